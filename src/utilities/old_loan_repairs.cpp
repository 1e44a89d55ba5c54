/*
 * Corrects VAT, financed amounts and insurance on stored loans, and lists the loans whose amount
 * changed. Writes are grouped in store frames, so a failure inside a group undoes that group, and
 * a failed save is told through one shared message. The row helpers share a convention: the
 * callback returns the status of its save, success also stands for a skipped row, and the first
 * failure ends the walk. The amount correction copies five files and then commits three passes in
 * turn, so an earlier pass stays when a later one fails.
 */
#include "utilities/old_loan_repairs.h"

#include <functional>

#include "core/config_row.h"
#include "dictionary/money.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::utilities {
namespace {

constexpr const char* kLoanType = "Loan";

bool isDeleted(const Text<20>& status) { return status == "DEL"; }

// The VAT rate of the configuration row into `rate` (0 when there is none). A row that cannot
// be read is told, and the repair writes nothing: it would write VAT at 0.
bool configVatRate(store::Database& db, Prompter& prompter, double& rate) {
    rec::CONFIG config;
    const store::ReadStatus st = core::readConfig(db, config);
    // On a failed read `rate` is left as it was, and the callers return at once, before they open
    // a frame. A missing row is not a failure and goes on with the rate of the fresh record.
    if (st.failed()) {
        store::reportFileError(prompter, rec::CONFIG::def().label, st);
        return false;
    }
    rate = config.VATRATE;
    return true;
}

// The result is fixed at false so that a caller can tell the user and give up in one return
// statement.
bool failed(Prompter& prompter, const std::string& title, const std::string& what, const store::Status& st) {
    prompter.inform(title, what + " could not be saved (" + st.text + ").|Nothing of it was changed.");
    return false;
}

// Runs a repair's `writes` in one frame and lands them. A failure is told once the frame has
// been rolled back: one to begin it as the Loans file's, any other as `what`'s.
bool repairInFrame(store::Database& db, Prompter& prompter, const std::string& title, const std::string& what,
                   const std::function<store::Status()>& writes) {
    store::Status begun, st;
    {
        // The inner block ends the frame before a message opens, so the frame is not held while
        // the user reads it. `begun` is kept apart from `st` because `writes` must not run without
        // a frame, and the two failures are worded differently.
        store::Transaction frame(db);
        begun = frame.status();
        if (begun) st = writes();
        // The commit's status replaces that of the writes, so a commit that fails is told like a
        // failed save.
        if (begun && st) st = frame.commit();
    }
    if (!begun) return failed(prompter, title, "The Loans file", begun);
    return st ? true : failed(prompter, title, what, st);
}

// Steps through a file in row order; `each` returns the status of its save (success when it
// saved nothing). Stops at the first failure.
template <class R, class Each>
store::Status everyRow(store::File<R>& file, Progress& progress, Each each) {
    ProgressCounter counter(progress, file.count());
    store::Status st = file.setFileOrder();
    while (st && (st = file.next())) {
        counter.step();
        if (auto saved = each(); !saved) return saved;
    }
    // Running off the end is the normal way out of the loop and counts as success. Any other
    // status, a failed setFileOrder included, goes back to the caller, whose frame is then not
    // committed.
    return st.code == store::Err::EndOfFile ? store::Status::success() : st;
}

// Points the file's buffer at the loan (client, loan number, loan type).
template <class R>
void identify(store::File<R>& file, const rec::LOANS& loan) {
    // Clearing first leaves no remains of an earlier row in the key's later parts, which would
    // otherwise shift the starting point of the search.
    file.clear();
    file.rec.CLIENT_ID = loan.CLIENT_ID;
    file.rec.LOAN_NO = loan.LOAN_NO;
    file.rec.LOAN_TYPE = loan.LOAN_TYPE;
}

// Calls `each` for every row of the loan, in the order of the file's key BY_CLIENT (client,
// loan number, loan type first); `each` returns the status of its save.
template <class R, class Each>
store::Status forEachRowOfLoan(store::File<R>& file, const rec::LOANS& loan, Each each) {
    identify(file, loan);
    // The key position is taken from the buffer just filled, and next() then overwrites that
    // buffer with each row. `loan` must therefore be a record of another file; if it were this
    // file's own buffer, the comparison below would always match itself.
    store::Status st = file.set(R::Key::BY_CLIENT);
    while (st && (st = file.next()) && file.rec.CLIENT_ID == loan.CLIENT_ID.view() &&
           file.rec.LOAN_NO == loan.LOAN_NO && file.rec.LOAN_TYPE == loan.LOAN_TYPE.view())
        if (auto saved = each(); !saved) return saved;
    // The walk ends well in two ways: at the end of the file, or on the first row of another loan,
    // where `st` is still success.
    return st.code == store::Err::EndOfFile || st ? store::Status::success() : st;
}

// The loan's copy in another file (ORIGLOAN, QLOANS), when it has one, gets the loan's VAT.
template <class R>
store::Status copyVat(store::File<R>& file, const rec::LOANS& loan) {
    identify(file, loan);
    const store::ReadStatus read = file.get(R::Key::BY_CLIENT);
    if (read.failed()) return read;
    // A loan without a copy in this file is normal, so nothing is written and the repair goes on.
    if (read.found() == store::Found::NoRow) return store::Status::success();
    file.rec.VAT = loan.VAT;
    return file.put();
}

// Each run replaces the .Bag copies of the run before, so they hold the data as it stood just
// before the latest run. All five are made in one frame: if one copy fails, the earlier set is
// still there.
store::Status keepCopies(store::Database& db) {
    const std::pair<const dict::FileDef*, const char*> copies[] = {
        {&rec::TRANSACT::def(), "Transact.Bag"}, {&rec::LOANS::def(), "Loans.Bag"},
        {&rec::QLOANS::def(), "QLoans.Bag"},     {&rec::ORIGLOAN::def(), "OrigLoan.Bag"},
        {&rec::SCHEDULE::def(), "Schedule.Bag"}};
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    for (const auto& [def, bag] : copies) {
        if (auto st = db.removeFileIfPresent(bag); !st) return st;
        if (auto st = db.ensureFile(*def); !st) return st;
        if (auto st = db.copyFile(def->label, bag, *def); !st) return st;
    }
    return frame.commit();
}

store::Status correctQuotations(store::Database& db, double rate, Progress& progress) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    store::File<rec::QLOANS> q(db);
    auto& r = q.rec;
    auto st = everyRow(q, progress, [&] {
        if (isDeleted(r.STATUS)) return store::Status::success();
        const double vat = feeVatOfCorrection(r.MTH_FEE, r.INIT_FEE, r.HAND_FEE, r.OPT_INS, rate);
        // Quotations are corrected downwards only. With 20.00 stored, a computed 15.00 is written,
        // while a computed 25.00 leaves the whole row alone, its LOAN_GRANTED included. Comparing
        // in cents keeps rounding noise in the stored doubles from counting as a difference.
        if (cents(vat) >= cents(r.VAT)) return store::Status::success();
        r.VAT = vat;
        if (r.PURCHASE > 0 && r.DEPOSIT > 0) r.LOAN_GRANTED = roundCents(r.PURCHASE - r.DEPOSIT);
        return q.put();
    });
    return st ? frame.commit() : st;
}

store::Status correctIssuedCopies(store::Database& db, double rate, Progress& progress) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    store::File<rec::ORIGLOAN> o(db);
    auto& r = o.rec;
    auto st = everyRow(o, progress, [&] {
        // Unlike the quotations, issued copies are limited by date and need original interest; a
        // loan dated on the cut-over day itself is still corrected.
        if (isDeleted(r.STATUS) || r.INTEREST_ORG == 0 || r.LOAN_DATE > loanAmountCutOver())
            return store::Status::success();
        bool changed = false;
        const double vat = feeVatOfCorrection(r.MTH_FEE, r.INIT_FEE, r.HAND_FEE, r.OPT_INS, rate);
        if (!sameCents(vat, r.VAT)) {
            r.VAT = vat;
            changed = true;
        }
        // Purchase 1000.00 less deposit 200.00 against a stored 850.00 gives 800.00. With either
        // of the two at zero there is nothing to derive the amount from, and it stays.
        if (r.PURCHASE > 0 && r.DEPOSIT > 0 && !sameCents(r.PURCHASE - r.DEPOSIT, r.LOAN_GRANTED)) {
            r.LOAN_GRANTED = roundCents(r.PURCHASE - r.DEPOSIT);
            changed = true;
        }
        // Rows that already agree are not written, so a second run over corrected data saves
        // nothing here.
        return changed ? o.put() : store::Status::success();
    });
    return st ? frame.commit() : st;
}

// The loan's "Loan" transactions carry the new amount; its last schedule row takes up the
// difference, so the rows add up to the loan total again.
store::Status carryNewAmount(store::Database& db, const rec::LOANS& loan) {
    // No frame is opened here: these writes belong to the one correctLoans holds, so the loan, its
    // transactions and its schedule land together. `loan` must already carry the new amount and
    // VAT.
    store::File<rec::TRANSACT> tra(db);
    auto st = forEachRowOfLoan(tra, loan, [&] {
        if (!(tra.rec.TYPE == kLoanType)) return store::Status::success();
        tra.rec.DEBIT = loan.LOAN_GRANTED;
        tra.rec.CAPITAL = loan.LOAN_GRANTED;
        return tra.put();
    });
    if (!st) return st;

    store::File<rec::SCHEDULE> sch(db);
    std::int64_t last = 0, sumCents = 0, lastCents = 0;
    st = forEachRowOfLoan(sch, loan, [&] {
        // Each row overwrites the one before, so after the walk these hold the last row in key
        // order, while the sum covers all rows.
        last = sch.rowId();
        lastCents = cents(sch.rec.AMOUNT);
        sumCents += lastCents;
        return store::Status::success();
    });
    if (!st) return st;
    // A loan without schedule rows has nothing to adjust, and its transactions keep their new
    // amount.
    if (last == 0) return store::Status::success();
    // The walk has read past the last row, or up to the end, so that row must be read back before
    // it can be changed and saved.
    if (auto again = sch.reget(last); !again) return again;
    // The other rows stay, and the last one takes what is left of the total. With rows of 100.00,
    // 100.00 and 100.00 and a new total of 280.00, it becomes 280.00 - (300.00 - 100.00) = 80.00.
    // Whole cents keep the sum exact.
    const std::int64_t lastAmount = cents(correctionLoanTotal(loan)) - (sumCents - lastCents);
    if (lastAmount == lastCents) return store::Status::success();
    sch.rec.AMOUNT = static_cast<double>(lastAmount) / 100.0;
    return sch.put();
}

// `corrected` is filled while the rows are walked, before the commit, so its content counts only
// when success is returned.
store::Status correctLoans(store::Database& db, double rate, Progress& progress, std::vector<CorrectedLoan>& corrected) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    store::File<rec::LOANS> loans(db);
    store::File<rec::CLIENT> clients(db);
    auto& r = loans.rec;
    auto st = everyRow(loans, progress, [&] {
        if (isDeleted(r.STATUS) || r.INTEREST_ORG == 0 || r.LOAN_DATE > loanAmountCutOver())
            return store::Status::success();
        clients.clear();
        clients.rec.CLIENT_ID = r.CLIENT_ID;
        const store::ReadStatus clientRead = clients.get(rec::CLIENT::Key::BY_CLIENT);
        // The client is read just for the report's names. A missing client leaves them blank, but
        // a failed read stops the pass.
        if (clientRead.failed()) return static_cast<store::Status>(clientRead);
        const bool haveClient = clientRead.found() == store::Found::Row;
        // Taken before the amount is overwritten, as both the comparison below and the report's
        // old amount need it.
        const double before = r.LOAN_GRANTED;
        bool changed = false;
        const double vat = feeVatOfCorrection(r.MTH_FEE, r.INIT_FEE, r.HAND_FEE, r.OPT_INS, rate);
        if (!sameCents(vat, r.VAT)) {
            r.VAT = vat;
            changed = true;
        }
        const bool newAmount = r.PURCHASE > 0 && r.DEPOSIT > 0 && !sameCents(r.PURCHASE - r.DEPOSIT, before);
        if (newAmount) {
            r.LOAN_GRANTED = roundCents(r.PURCHASE - r.DEPOSIT);
            changed = true;
        }
        if (changed)
            if (auto saved = loans.put(); !saved) return saved;
        // A loan whose VAT alone changed is saved but not listed, and its transactions and
        // schedule are not touched.
        if (!newAmount) return store::Status::success();
        corrected.push_back({r.CLIENT_ID.str(), r.LOAN_NO, haveClient ? clients.rec.FIRSTNAME.str() : "",
                             haveClient ? clients.rec.SURNAME.str() : "", before, r.LOAN_GRANTED});
        return carryNewAmount(db, r);
    });
    return st ? frame.commit() : st;
}

}  // namespace

// The passes skip loans dated later than this day, so the day itself is still corrected. With
// insuranceCutOff it is the other way round: its day keeps its insurance and removal starts on the
// next.
DayNumber loanAmountCutOver() { return dayNumber(2009, 2, 16); }
DayNumber insuranceCutOff() { return dayNumber(2017, 7, 31); }

// The rate is a percentage: fees of 100.00 and 50.00 at a rate of 14 give 150 * 14 / 100 = 21.00.
double feeVatOfCorrection(double mthFee, double initFee, double handFee, double optIns, double vatRate) {
    return roundCents((mthFee + initFee + handFee + optIns) * vatRate / 100.0);
}

double correctionLoanTotal(const rec::LOANS& l) {
    return roundCents(l.LOAN_GRANTED + l.INTEREST_AMOUNT + l.INSURANCE_AMOUNT + l.INIT_FEE + l.MTH_FEE + l.VAT +
                      l.OPT_INS + l.HAND_FEE);
}

bool correctLoanAmounts(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                        std::vector<CorrectedLoan>& corrected) {
    constexpr const char* title = "Correct Loan Amounts";
    double rate = 0;
    if (!configVatRate(db, prompter, rate)) return false;
    session.VAT_RATE = rate;
    // The copies come before the first pass, so they show none of its changes; if they cannot be
    // made, no pass runs.
    if (auto st = keepCopies(db); !st) return failed(prompter, title, "The back-up copies (.Bag)", st);
    if (auto st = correctQuotations(db, session.VAT_RATE, progress); !st)
        return failed(prompter, title, "The QLoans file", st);
    if (auto st = correctIssuedCopies(db, session.VAT_RATE, progress); !st)
        return failed(prompter, title, "The OrigLoan file", st);
    // A local list keeps the caller's own unchanged when the loans pass fails after some loans
    // were already noted.
    std::vector<CorrectedLoan> listed;
    if (auto st = correctLoans(db, session.VAT_RATE, progress, listed); !st)
        return failed(prompter, title, "The Loans file", st);
    corrected = std::move(listed);
    return true;
}

report::PageSet loanAmountReport(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                 ClockCount runTime, const std::vector<CorrectedLoan>& corrected) {
    report::Layout layout;
    layout.company = report_kit::headerAddress(config);
    layout.title = "CORRECTED LOAN AMOUNT ERRORS";
    // Landscape: the two amounts' captions in bold are wider than a portrait line leaves them
    // after the names of 20 capitals.
    layout.landscape = true;
    // Each column starts a little past the end of the one before: the first takes 0 to 60 and the
    // next begins at 62, while the last ends at 436 + 134 = 570. Widening one means moving those
    // after it.
    layout.columns = {{"Account No", 0, 60},
                      {"Seq #", 62, 30, report::Align::Right},
                      {"First Name", 100, 106},
                      {"Surname", 212, 106},
                      {"Existing Loan Amount", 330, 100, report::Align::Right},
                      {"New Calculated Loan Amount", 436, 134, report::Align::Right}};
    layout.footer = report_kit::standardFooter(session, runDate, runTime);
    layout.footer.branchId = config.BRANCH_ID.str();
    report::ReportWriter writer(layout);
    for (const auto& c : corrected)
        writer.detail({c.clientId, std::to_string(c.loanNo), c.firstName.substr(0, 20), c.surname.substr(0, 20),
                       report_kit::formatAmount(c.before), report_kit::formatAmount(c.after)});
    return writer.finish();
}

void Correct_Loan_Amounts(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                          report::ReportOutput& output) {
    // Date and time are taken before the correction, so the report carries the moment the run
    // began, not the moment it ended.
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    std::vector<CorrectedLoan> corrected;
    if (!correctLoanAmounts(db, session, prompter, progress, corrected)) return;
    output.preview(loanAmountReport(core::configForPage(db, prompter), session, runDate, runTime, corrected), session.PRINT_FLAG);
}

bool Fix_Zero_VAT(store::Database& db, Prompter& prompter, Progress& progress) {
    double rate = 0;
    if (!configVatRate(db, prompter, rate)) return false;
    return repairInFrame(db, prompter, "Zero VAT Utility", "The VAT correction", [&] {
        store::File<rec::LOANS> loans(db);
        store::File<rec::ORIGLOAN> orig(db);
        store::File<rec::QLOANS> quotes(db);
        store::File<rec::TRANSACT> tra(db);
        auto& l = loans.rec;
        return everyRow(loans, progress, [&]() -> store::Status {
            // A VAT that rounds to no cents, such as 0.004, counts as missing, and so does a
            // negative one.
            if (l.INTEREST_AMOUNT == 0 || cents(l.VAT) > 0) return store::Status::success();
            // The base here is the initiation and handling fees alone, not the four fees of
            // feeVatOfCorrection: 100.00 and 50.00 at a rate of 14 give 21.00, whatever the
            // monthly fee is.
            l.VAT = roundCents((l.INIT_FEE + l.HAND_FEE) * rate / 100.0);
            if (auto saved = loans.put(); !saved) return saved;
            if (auto saved = copyVat(orig, l); !saved) return saved;
            if (auto saved = copyVat(quotes, l); !saved) return saved;
            // `l` refers to the loans buffer, which stays on this loan while the other files are
            // searched and written, so all of them get the same VAT.
            return forEachRowOfLoan(tra, l, [&] {
                if (!(tra.rec.TYPE == kLoanType)) return store::Status::success();
                tra.rec.VAT_AMOUNT = l.VAT;
                return tra.put();
            });
        });
    });
}

bool Remove_Insurance(store::Database& db, Prompter& prompter, Progress& progress) {
    const DayNumber cutOff = insuranceCutOff();
    return repairInFrame(db, prompter, "Remove Insurance", "The insurance removal", [&] {
        store::File<rec::LOANS> loans(db);
        auto st = everyRow(loans, progress, [&] {
            if (loans.rec.LOAN_DATE <= cutOff || loans.rec.INSURANCE_AMOUNT == 0) return store::Status::success();
            loans.rec.INSURANCE_AMOUNT = 0;
            return loans.put();
        });
        store::File<rec::TRANSACT> tra(db);
        // Both walks share one frame, so a failure among the transactions also brings back the
        // loans' insurance. The progress count runs through once per file.
        if (st)
            st = everyRow(tra, progress, [&] {
                // A transaction is judged by its own date, not its loan's, so a later transaction
                // of an older loan loses its insurance too.
                if (tra.rec.ZDATE <= cutOff || tra.rec.INSURANCE == 0) return store::Status::success();
                tra.rec.INSURANCE = 0;
                return tra.put();
            });
        return st;
    });
}

}  // namespace tova::utilities
