#include "reports/bureau_reports.h"

#include "accounts/loan_account.h"
#include "bureau/bureau_figures.h"
#include "dictionary/loan_components.h"
#include "dictionary/money.h"
#include "dictionary/text.h"
#include "reports/book_reading.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/walk.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::reports {

namespace {

using report::Align;

std::string period(const Session& s) { return report_kit::formatDate(s.START_DATE) + " to " + report_kit::formatDate(s.END_DATE); }

bool inPeriod(DayNumber day, const Session& s) { return day >= s.START_DATE && day <= s.END_DATE; }

// The report's page frame: title, header lines and the standard footer of this run.
// A read that fails is kept in `incomplete`: the report stops reading there and its last page
// says so (finished()).
report::Layout frame(store::Database& db, const Session& s, std::string title, bool company, bool landscape,
                     store::FileFailure& incomplete) {
    const rec::CONFIG config = report_kit::readHeaderConfig(db, incomplete);
    report::Layout layout;
    layout.landscape = landscape;
    if (company) layout.company = report_kit::headerAddress(config);
    layout.title = std::move(title);
    layout.footer = report_kit::standardFooter(s, s.today(), s.clock());
    layout.footer.branchId = config.BRANCH_ID.str();
    return layout;
}

// Walks a file on from where it is set, stepping the progress by the rows the cursor read (a
// row test's passed-over rows among them), until `each` answers false; false when stopped. A
// failed read ends the walk, kept in `incomplete`.
template <class R, class Each>
bool walkRows(store::File<R>& file, const store::Status& positioned, Progress& progress,
              store::FileFailure& incomplete, Each each) {
    if (!incomplete.set(file.label(), positioned)) return true;
    ProgressCounter counter(progress, file.count());
    bool stopped = false;
    auto st = store::walk(file, [&](const R& row) {
        if (!counter.stepTo(file.rowsRead())) {
            stopped = true;
            return store::Walk::Stop;
        }
        return each(row) && !incomplete.failed() ? store::Walk::Next : store::Walk::Stop;
    });
    if (st && !stopped && !counter.stepTo(file.rowsRead())) stopped = true;
    incomplete.set(file.label(), st);
    return !stopped;
}

// The pages, the last saying when a read failed before the end.
report::PageSet finished(report::ReportWriter& writer, const store::FileFailure& incomplete) {
    report_kit::noteIfIncomplete(writer, incomplete);
    return writer.finish();
}

// The client's name as a report line shows it; a client that is not there leaves the
// separator alone, as does one whose read failed (kept in `incomplete`). The key is the client
// number alone, so only it is set for the look-up (blanking the whole 11,424-byte record first
// cost a fifth of Print_Enquiry_Success); a row not read is blanked after.
std::string clientName(store::File<rec::CLIENT>& clients, std::string_view clientId, bool surnameFirst,
                       store::FileFailure& incomplete) {
    clients.rec.CLIENT_ID = clientId;
    const store::ReadStatus st = clients.get(rec::CLIENT::Key::BY_CLIENT);
    if (st.found() != store::Found::Row) clients.clear();
    if (st.failed()) incomplete.set(clients.label(), st);
    const auto& c = clients.rec;
    return firstBytes(surnameFirst ? c.SURNAME.str() + ", " + c.INITIALS.str() : c.INITIALS.str() + " " + c.SURNAME.str(),
               26);
}

std::optional<report::PageSet> enquiryErrors(store::Database& db, const Session& s) {
    store::FileFailure incomplete;
    auto layout = frame(db, s, "NLR ENQUIRY ERRORS", false, true, incomplete);
    layout.headings = {"Period " + period(s)};
    layout.columns = {{"Client No", 0, 60},   {"Loan Type", 64, 50},  {"Enq No", 118, 106},
                      {"Reg No", 228, 75},    {"NLR Error", 307, 280}, {"Job ID No", 591, 60, Align::Right}};
    report::ReportWriter writer(layout);
    store::File<rec::C5ERROR> results(db);
    auto st = store::forEachInFileOrder(results, [&](const rec::C5ERROR& r) {
        if (!inPeriod(r.DATE, s)) return;
        writer.detail({r.CLIENT_ID.str(), r.LOAN_TYPE.str(), r.NLR_ENQ_REF_NO.str(), r.NLR_LOAN_REG_NO.str(),
                       r.ERROR.str(), std::to_string(r.JOBID)});
    });
    incomplete.set(results.label(), st);
    return finished(writer, incomplete);
}

std::optional<report::PageSet> noNlrNumbers(store::Database& db, const Session& s, Progress& progress) {
    store::FileFailure incomplete;
    auto layout = frame(db, s, "NO NLR ENQUIRY/ NLR REGISTRATION No's", false, false, incomplete);
    layout.columns = {{"Client No", 0, 60},      {"Loan Type", 64, 60},
                      {"Loan No", 128, 40, Align::Right}, {"Loan Date", 172, 60},
                      {"Loan Granted", 236, 70, Align::Right}, {"NLR Enquiry No", 312, 110}};
    report::ReportWriter writer(layout);
    store::File<rec::LOANS> loans(db);
    // The line's fields and those lacksNlrNumbers() weighs (the status, the numbers, the
    // contract totals against the repaid), with the fields of the walk's key only: the other
    // key's (the write-off date) would be decoded for nothing. What a written-off loan owes is
    // read from its ledger by its key and status.
    (void)loans.readFieldsByKey(rec::LOANS::Key::BY_CLIENT, {"LOAN_DATE", "LOAN_GRANTED", "NLR_REG", "MFRC_REG", "STATUS", "INTEREST_AMOUNT",
                            "DIVERSE_COSTS", "INSURANCE_AMOUNT", "INIT_FEE", "MTH_FEE", "VAT", "OPT_INS", "HAND_FEE",
                            "AMOUNT_REPAID"});
    (void)loans.readWhere({"STATUS", "NLR_REG", "MFRC_REG"}, bureau::lacksNlrNumbersByStatus);
    const store::Status positioned = loans.setFirst(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    bool done = walkRows(loans, positioned, progress, incomplete, [&](const rec::LOANS& l) {
        std::optional<std::int64_t> writtenOffOwed;
        if (!incomplete.set(rec::TRANSACT::def().label, accounts::writtenOffOwed(db, l, writtenOffOwed))) return false;
        if (bureau::lacksNlrNumbers(l, writtenOffOwed))
            writer.detail({l.CLIENT_ID.str(), l.LOAN_TYPE.str(), std::to_string(l.LOAN_NO), report_kit::formatDate(l.LOAN_DATE),
                           report_kit::formatAmount(l.LOAN_GRANTED), l.NLR_REG.str()});
        return true;
    });
    if (!done) return std::nullopt;
    return finished(writer, incomplete);
}

std::optional<report::PageSet> enquirySuccess(store::Database& db, const Session& s, Progress& progress) {
    store::FileFailure incomplete;
    auto layout = frame(db, s, "Loans by Date", true, true, incomplete);
    layout.headings = {"Selection: " + period(s)};
    layout.columns = {{"Date", 0, 55},
                      {"Client No", 58, 50},
                      {"Client Name", 112, 136},
                      {"Loan No", 252, 40, Align::Right},
                      {"Granted", 296, 60, Align::Right},
                      {"Enquiry", 362, 70},
                      {"Registration", 436, 106},
                      {"", 546, 60}};
    report::ReportWriter writer(layout);
    store::File<rec::LOANS> loans(db);
    store::File<rec::CLIENT> clients(db);
    // The line's fields and the status countsForEnquirySuccess() weighs; the client's name.
    (void)loans.readFieldsByKey(rec::LOANS::Key::BY_CLIENT, {"LOAN_DATE", "LOAN_GRANTED", "NLR_REG", "MFRC_REG", "STATUS"});
    (void)clients.readFieldsByKey(rec::CLIENT::Key::BY_CLIENT, {"SURNAME", "INITIALS"});
    // Only the loans granted in the period can count: on a data server the others never travel.
    (void)loans.readBetween("LOAN_DATE", s.START_DATE, s.END_DATE);
    (void)loans.readWhere({"LOAN_DATE", "STATUS"}, [&](const rec::LOANS& l) {
        return bureau::countsForEnquirySuccess(l, s.START_DATE, s.END_DATE);
    });
    int totLoans = 0, totEnq = 0, totReg = 0;
    {
        const store::Status positioned = loans.setFirst(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
        bool done = walkRows(loans, positioned, progress, incomplete, [&](const rec::LOANS& l) {
            if (!bureau::countsForEnquirySuccess(l, s.START_DATE, s.END_DATE)) return true;
            writer.detail({report_kit::formatDate(l.LOAN_DATE), firstBytes(l.CLIENT_ID.view(), 8),
                           clientName(clients, l.CLIENT_ID.view(), false, incomplete), std::to_string(l.LOAN_NO),
                           report_kit::formatAmount(l.LOAN_GRANTED), firstBytes(l.NLR_REG.view(), 12), l.MFRC_REG.str(),
                           l.LOAN_TYPE.str()});
            ++totLoans;
            if (!l.NLR_REG.blank()) ++totEnq;
            if (!l.MFRC_REG.blank()) ++totReg;
            return true;
        });
        if (!done) return std::nullopt;
    }
    writer.blank();
    writer.total({"", "", "Total Loans Granted", std::to_string(totLoans)});
    writer.total({"", "", "Enquiries", std::to_string(totEnq), bureau::percentText(totEnq, totLoans)});
    writer.total({"", "", "Registrations", std::to_string(totReg), bureau::percentText(totReg, totLoans)});
    return finished(writer, incomplete);
}

std::optional<report::PageSet> nlrEnquiries(store::Database& db, const Session& s, Progress& progress) {
    store::FileFailure incomplete;
    auto layout = frame(db, s, "NLR Enquiry Report", true, false, incomplete);
    layout.headings = {period(s)};
    layout.columns = {{"Date", 0, 55},
                      {"Time", 58, 35},
                      {"Client ID", 96, 60},
                      {"Loan #", 160, 35, Align::Right},
                      {"Loan Type", 200, 60},
                      {"Job ID", 264, 50, Align::Right},
                      {"On Line", 320, 35, Align::Right},
                      {"Remarks", 360, 100}};
    report::ReportWriter writer(layout);
    store::File<rec::C5EHIST> enquiries(db);
    int printed = 0;
    enquiries.clear();
    enquiries.rec.DATE = s.START_DATE;
    {
        const store::Status positioned = enquiries.set(rec::C5EHIST::Key::BY_DATE_CLIENT);
        bool done = walkRows(enquiries, positioned, progress, incomplete, [&](const rec::C5EHIST& e) {
            if (e.DATE > s.END_DATE) return false;  // the key is in date order
            writer.detail({report_kit::formatDate(e.DATE), report_kit::formatTime(e.TIME), e.CLIENT_NO.str(), std::to_string(e.LOAN_NO),
                           e.LOAN_TYPE.str(), e.JOBID == 0 ? std::string() : std::to_string(e.JOBID),
                           std::to_string(e.ONLINE), bureau::enquiryRemark(e)});
            ++printed;
            return true;
        });
        if (!done) return std::nullopt;
    }
    writer.blank();
    writer.total({"TotalEnquiries", "", std::to_string(printed)});
    return finished(writer, incomplete);
}

std::optional<report::PageSet> nlrNumbers(store::Database& db, const Session& s, Progress& progress) {
    store::FileFailure incomplete;
    auto layout = frame(db, s, "Loans by Date", true, true, incomplete);
    layout.headings = {"Selection: " + period(s)};
    layout.columns = {{"Date", 0, 55},
                      {"Client No", 58, 50},
                      {"Client Name", 112, 136},
                      {"Granted", 252, 60, Align::Right},
                      {"Finance", 316, 60, Align::Right},
                      {"Diverse", 380, 60, Align::Right},
                      {"Total", 444, 60, Align::Right},
                      {"NLR Enquiry", 510, 90},
                      {"MFRC Registration", 604, 90}};
    report::ReportWriter writer(layout);
    store::File<rec::LOANS> loans(db);
    store::File<rec::CLIENT> clients(db);
    // The line's fields, the status that tells a written-off loan, and the charges to date its
    // charges before the write-off may be worked out from.
    (void)loans.readFieldsByKey(rec::LOANS::Key::BY_CLIENT, {"LOAN_DATE", "LOAN_GRANTED", "INTEREST_AMOUNT", "DIVERSE_COSTS", "INSURANCE_AMOUNT",
                            "INIT_FEE", "MTH_FEE", "VAT", "OPT_INS", "HAND_FEE", "NLR_REG", "MFRC_REG", "STATUS",
                            "INT1602", "INTCALC", "INS1602", "INSCALC", "OPTINS1602", "OPTINSCALC"});
    (void)clients.readFieldsByKey(rec::CLIENT::Key::BY_CLIENT, {"SURNAME", "INITIALS"});
    (void)loans.readWhere({"LOAN_DATE"}, [&](const rec::LOANS& l) { return inPeriod(l.LOAN_DATE, s); });
    const store::Status positioned = loans.setFirst(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    bool done = walkRows(loans, positioned, progress, incomplete, [&](const rec::LOANS& l) {
        if (!inPeriod(l.LOAN_DATE, s)) return true;
        // A write-off replaced the charge totals with what was outstanding of them; the loan was
        // charged what they were before it.
        rec::LOANS charged;
        if (!incomplete.set(rec::TRANSACT::def().label, accounts::chargedBeforeWriteOff(db, l, charged))) return false;
        const Components contract = contractTotals(charged);
        const Cents total = contract.sum();
        const Cents diverse = total - contract[Part::Capital] - contract[Part::Finance];
        writer.detail({report_kit::formatDate(l.LOAN_DATE), firstBytes(l.CLIENT_ID.view(), 8),
                       clientName(clients, l.CLIENT_ID.view(), true, incomplete),
                       report_kit::formatAmount(fromCents(contract[Part::Capital])),
                       report_kit::formatAmount(fromCents(contract[Part::Finance])),
                       report_kit::formatAmount(fromCents(diverse)), report_kit::formatAmount(fromCents(total)),
                       firstBytes(l.NLR_REG.view(), 16), firstBytes(l.MFRC_REG.view(), 16)});
        return true;
    });
    if (!done) return std::nullopt;
    return finished(writer, incomplete);
}

}  // namespace

std::optional<std::pair<DayNumber, DayNumber>> bureauReportPreset(BureauReport report, DayNumber today) {
    switch (report) {
        case BureauReport::EnquiryErrors:
        case BureauReport::EnquirySuccess:
            return std::pair{dayNumber(yearOf(today), monthOf(today), 1), today};
        case BureauReport::NlrEnquiries:
        case BureauReport::NlrNumbers:
            return std::pair{today, today};
        case BureauReport::NoNlrNumbers:
            break;
    }
    return std::nullopt;
}

std::string bureauReportProgressText(BureauReport report) {
    switch (report) {
        case BureauReport::NoNlrNumbers: return "Printing No NLR Registration No's, please wait ...";
        case BureauReport::EnquirySuccess: return "Printing Loans Granted, please wait ...";
        case BureauReport::NlrEnquiries: return "Printing NLR Enquiries, please wait ...";
        case BureauReport::NlrNumbers: return "Printing NLR No's, please wait ...";
        case BureauReport::EnquiryErrors: break;
    }
    return {};
}

std::optional<report::PageSet> runBureauReport(BureauReport report, store::Database& db, const Session& session,
                                               Progress& progress) {
    // The figures of one moment; nothing is written while they are read.
    store::ReadSnapshot snapshot(db, store::ReadSnapshot::Use::ReadsOnly);
    switch (report) {
        case BureauReport::EnquiryErrors: return enquiryErrors(db, session);
        case BureauReport::NoNlrNumbers: return noNlrNumbers(db, session, progress);
        case BureauReport::EnquirySuccess: return enquirySuccess(db, session, progress);
        case BureauReport::NlrEnquiries: return nlrEnquiries(db, session, progress);
        case BureauReport::NlrNumbers: return nlrNumbers(db, session, progress);
    }
    return std::nullopt;
}

}  // namespace tova::reports
