#include "insurer/insurance_information.h"

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "dictionary/loan_type.h"
#include "dictionary/picture.h"
#include "dictionary/status_sets.h"
#include "platform/report_writer.h"
#include "reports/book_reading.h"
#include "platform/busy_bar.h"
#include "core/config_row.h"
#include "report_kit/report_format.h"
#include "store/walk.h"
#include "store/batched_frames.h"
#include "store/file.h"
#include "store/read_snapshot.h"

#include <limits>
#include <optional>

namespace tova::insurer {

namespace {

using accounts::LoanKey;

constexpr const char* kCurrentSection = "CURRENT DEBTORS";
constexpr const char* kNewSection = "NEW BUSINESS FOR THE MONTH";

bool closedStatus(const rec::LOANS& loan) {
    return statusIn(loan.STATUS.view(), kLoanOutOfBook);
}

std::string money(Cents c, const char* picture) { return format(fromCents(c), picture); }

std::vector<std::string> valueCells(const CoverValues& v) {
    return {money(v.deathSum, "n_12.2"),  money(v.deathMonthly, "n_10.2"), money(v.deathAnnual, "n_10.2"),
            money(v.goodsSum, "n_12.2"),  money(v.goodsMonthly, "n_10.2"), money(v.goodsAnnual, "n_10.2")};
}

// The loan's payments that count, in whole cents: all of them, and those before the period.
struct Payments {
    Cents paid = 0, paidBefore = 0;
    void see(const rec::TRANSACT& t, DayNumber periodStart) {
        if (!paymentCounts(t)) return;
        paid += cents(t.CREDIT);
        if (t.ZDATE < periodStart) paidBefore += cents(t.CREDIT);
    }
};

class BranchReport {
public:
    BranchReport(store::Database& db, const Session& session, const rec::CONFIG& config, DayNumber runDate,
                 ClockCount runTime, Progress& progress, InsuranceInformationRun& run)
        : db_(db), session_(session), config_(config), runDate_(runDate), runTime_(runTime), progress_(progress),
          run_(run), clients_(db), loans_(db), tra_(db), charges_(db), schedule_(db), retotalled_(db), loanRows_(db) {
        // Only what the report reads is decoded: the client's line and the clients it passes
        // over; the loan's status, date and price, its totals charged to date
        // (accounts::chargedToDate), the contract figures a charge's kind is told by
        // (accounts::chargeKind); a payment's fields (paymentCounts), a charge's,
        // and the last instalment's. A loan to write is read whole (retotalled_). Each handle
        // reads by one key only (the clients by branch, the rest by client), so the fields of
        // the files' other keys are not decoded either.
        (void)clients_.readFieldsByKey(rec::CLIENT::Key::BY_BRANCH_CODE, {"CLIENT_ID", "SURNAME", "INITIALS", "FIRSTNAME",
                                                                          "INACTIVE", "H_ADDR1", "H_ADDR3", "H_CODE"});
        (void)loans_.readFieldsByKey(rec::LOANS::Key::BY_CLIENT,
                                     {"STATUS", "LOAN_DATE", "PURCHASE", "LOAN_GRANTED", "INT1602", "INTCALC",
                                      "INS1602", "INSCALC", "OPTINS1602", "OPTINSCALC", "INIT_FEE", "HAND_FEE", "VAT",
                                      "DIVERSE_COSTS", "OPT_INS", "INSURANCE_AMOUNT", "WRITEOFF_AMOUNT"});
        (void)tra_.readFieldsByKey(rec::TRANSACT::Key::BY_CLIENT, {"ZDATE", "TYPE", "STATUS", "HIDDEN", "CREDIT"});
        (void)charges_.readFieldsByKey(rec::CSTAT::Key::BY_CLIENT, {"ZDATE", "TYPE", "DEBIT"});
        (void)schedule_.readFieldsByKey(rec::SCHEDULE::Key::BY_CLIENT, {"ZDATE", "AMOUNT", "RECEIVED"});
    }

    // The branch's report; false when the user stopped the run or a read failed. One walk of
    // the branch feeds both sections: the current debtors' lines are written as they come,
    // the new business's kept until that section begins. `next` is the branch reported after
    // it (blank: none), whose clients' rows the walk tells after this branch's.
    bool build(const std::string& id, const std::string& next, BranchCover& cover, report::PageSet& pages) {
        report::ReportWriter writer(layout(cover.shortName));
        writer.setHeadings(headings(kCurrentSection));
        newLines_.clear();
        const bool walked = walk(id, next, cover, writer);
        // The re-totals land before the report is finished, those made before a stop too.
        if (auto st = batch_.finish(); !st) run_.failures.push_back("Corrections: " + st.text);
        if (!walked) return false;
        writer.newPage();
        writer.setHeadings(headings(kNewSection));
        for (const auto& cells : newLines_) writer.detail(cells);
        totals(cover, writer);
        writer.newPage();
        pages = writer.finish();
        return true;
    }

    store::Status error = store::Status::success();

private:
    report::Layout layout(const std::string& shortName) const {
        report::Layout l = insuranceInformationPage(shortName);
        l.footer = report_kit::standardFooter(session_, runDate_, runTime_);
        l.footer.branchId = config_.BRANCH_ID.str();
        return l;
    }
    std::vector<std::string> headings(const char* section) const {
        return {section, "From " + report_kit::formatDate(session_.START_DATE) + " to " +
                             report_kit::formatDate(session_.END_DATE)};
    }

    // The branch's clients are walked once, and every loan's totals are checked against its
    // rows: the walk of the loan's transactions that checks it also gives the payments its
    // line needs, so its rows are read once, and a new sale is listed with the totals it was
    // just brought up to. The reading holds no writer lock: a loan whose totals change is
    // re-read and written in a frame of its own nested in a batch, opened by the first such
    // loan. Batches land after a few hundred re-totals or 50 ms of holding the writer lock,
    // rather than each loan landing with a synced commit of its own; a kill loses the open
    // batch whole, and the next run re-totals those loans again.
    bool walk(const std::string& id, const std::string& next, BranchCover& cover, report::ReportWriter& writer) {
        // A read that fails ends the branch's report: its pages are not made (error).
        bool cancelled = false;
        auto walked = reports::forEachBranchClient(
            clients_, id,
            [&](const rec::CLIENT& client) {
                // Between clients the window repaints and its Cancel is heard.
                if (!bar_.step()) {
                    cancelled = true;
                    return store::Walk::Stop;
                }
                return listClient(client, cover, writer) ? store::Walk::Next : store::Walk::Stop;
            },
            [&](const std::vector<const rec::CLIENT*>& ahead) {
                // Each client's loans, their payments, charges and schedules are read in turn.
                reports::expectClientRows(loans_, rec::LOANS::Key::BY_CLIENT, ahead);
                reports::expectClientRows(tra_, rec::TRANSACT::Key::BY_CLIENT, ahead);
                reports::expectClientRows(charges_, rec::CSTAT::Key::BY_CLIENT, ahead);
                reports::expectClientRows(schedule_, rec::SCHEDULE::Key::BY_CLIENT, ahead);
            },
            next);
        if (!walked) error = walked;
        if (cancelled) run_.cancelled = true;
        return !cancelled && error.ok();
    }

    // One client's lines; false when a read failed (error).
    bool listClient(const rec::CLIENT& client, BranchCover& cover, report::ReportWriter& writer) {
        // The reading between re-totals does not keep the writer lock.
        if (auto st = batch_.landIfDue(); !st) run_.failures.push_back("Corrections: " + st.text);
        if (client.INACTIVE == 1 || client.FIRSTNAME == "CASH SALE" || client.SURNAME == "CASH SALE") return true;
        const std::string address = coverAddress(client);
        // The client's loans are read in the moment their rows are read in while no batch
        // opens or lands in between (a batch's frame reads the newest rows, and its landing
        // lets other stations write): then a loan's check takes its record as it was read.
        const int readIn = batch_.landings();
        const bool inBatch = batch_.open();
        // Kept from client to client: a loan's record is too large to allocate for each, and
        // only the fields read are copied into it (the others stay blank).
        std::size_t count = 0;
        loans_.clear();
        loans_.rec.CLIENT_ID = client.CLIENT_ID;
        loans_.rec.LOAN_NO = 0;
        loans_.rec.LOAN_TYPE = kShortTerm;
        auto read = store::forEachInRange(loans_, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& l) {
            if (l.STATUS == "DEL") return;
            if (count == clientLoans_.size()) clientLoans_.emplace_back();
            loans_.copyFieldsRead(&clientLoans_[count++]);
        });
        if (!read) {
            error = read;
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            rec::LOANS& loan = clientLoans_[i];
            // The re-total walks the loan's payments too; when it fails they are read again.
            std::optional<Payments> payments;
            payments.emplace();
            if (auto st = retotalCharges(loan, batch_.open() == inBatch && batch_.landings() == readIn, *payments);
                !st) {
                payments.reset();
                run_.failures.push_back("Loan " + loan.CLIENT_ID.str() + " " + std::to_string(loan.LOAN_NO) +
                                        ": " + st.text);
            }

            if (closedStatus(loan)) continue;
            const bool current = loan.LOAN_DATE < session_.START_DATE;
            if (!current && loan.LOAN_DATE > session_.END_DATE) continue;
            CoverValues values;
            bool paidUp = false;
            const bool shown = evaluate(loan, payments, values, paidUp);
            if (!error.ok()) return false;
            if (!shown) continue;
            if (paidUp) {
                cover.paidUp += values;
                ++cover.paidUpCount;
            }
            std::vector<std::string> cells = {client.CLIENT_ID.str(), client.SURNAME.str(),
                                              client.INITIALS.str(), address};
            for (auto& v : valueCells(values)) cells.push_back(std::move(v));
            if (current)
                writer.detail(cells);
            else
                newLines_.push_back(std::move(cells));
            (current ? cover.current : cover.newBusiness) += values;
            ++(current ? cover.currentCount : cover.newCount);
            ++cover.totalCount;
        }
        return error.ok();
    }

    // Brings the loan's three charged totals up to date from its statement rows through the
    // loan account's tally, and counts its payments, each of its rows read once. A loan whose
    // totals are right is only read: `current` says that `loan` was read in the moment its
    // rows are read in, so it stands as stored; otherwise it is read again first. One that
    // needs a change is re-read whole in a frame of its own, nested in the batch so that a
    // loan that fails undoes only its own rows, which writes only those fields (and
    // LOA:SENT). `loan` gets the loan as stored, its totals as written.
    store::Status retotalCharges(rec::LOANS& loan, bool current, Payments& payments) {
        const LoanKey key = LoanKey::of(loan);
        if (!current) {
            accounts::keyTo(loans_, key);
            if (auto st = loans_.get(rec::LOANS::Key::BY_CLIENT); !st) return st;
            loans_.copyFieldsRead(&loan);
        }
        payments = {};
        auto st = accounts::forEachLoanRow(tra_, rec::TRANSACT::Key::BY_CLIENT, key,
                                           [&](const rec::TRANSACT& t) { payments.see(t, session_.START_DATE); });
        if (!st) return st;
        accounts::LoanRowsTally tally(loan, std::numeric_limits<DayNumber>::max());
        st = accounts::forEachLoanRow(charges_, rec::CSTAT::Key::BY_CLIENT, key,
                                      [&](const rec::CSTAT& c) { tally.see(c); });
        if (!st) return st;
        // The loan keeps the row as stored until a write lands.
        if (!accounts::chargeTotalsDiffer(loan, tally.rows())) return st;

        if (auto begun = batch_.beginUnit(); !begun) return begun;
        st = writeTotals(key, loan, payments);
        if (auto ended = batch_.endUnit(); !ended) run_.failures.push_back("Corrections: " + ended.text);
        return st;
    }

    // The re-total's own frame: the loan and its rows re-read there, its totals written when
    // they differ. `loan` becomes the loan as stored now.
    store::Status writeTotals(const LoanKey& key, rec::LOANS& loan, Payments& payments) {
        store::Transaction frame(db_);
        if (!frame.ok()) return frame.status();
        accounts::LoanRows rows;
        if (auto st = readForRetotal(key, rows, payments); !st) return st;
        auto& l = retotalled_.rec;
        if (accounts::applyChargeTotals(l, rows)) {
            l.SENT = 0;
            if (auto st = retotalled_.put(); !st) return st;
        }
        loan = l;
        return frame.commit();
    }

    // The loan as stored, the sums of its rows and its payments.
    store::Status readForRetotal(const LoanKey& key, accounts::LoanRows& rows, Payments& payments) {
        accounts::keyTo(retotalled_, key);
        if (auto st = retotalled_.get(rec::LOANS::Key::BY_CLIENT); !st) return st;
        payments = {};
        return loanRows_.read(retotalled_.rec, rows,
                              [&](const rec::TRANSACT& t) { payments.see(t, session_.START_DATE); });
    }

    // The loan's cover; false when a fully paid loan's last instalment lies before the
    // period (the loan is left out). `paidUp`: paid up within the period. `known`: the
    // loan's payments when they were read already.
    bool evaluate(const rec::LOANS& loan, const std::optional<Payments>& known, CoverValues& values, bool& paidUp) {
        const Cents owed = accounts::chargedToDate(loan).sum();
        Payments payments;
        store::Status st;
        if (known)
            payments = *known;
        else
            st = accounts::forEachLoanRow(tra_, rec::TRANSACT::Key::BY_CLIENT, LoanKey::of(loan),
                                          [&](const rec::TRANSACT& t) { payments.see(t, session_.START_DATE); });
        if (!st) error = st;
        const Cents paid = payments.paid, paidBefore = payments.paidBefore;
        values = coverOf(owed, paidBefore, loan.PURCHASE);
        paidUp = false;
        if (owed > paid) return true;
        // The last instalment alone: the loan's range read backwards, one row.
        rec::SCHEDULE last{};
        accounts::keyTo(schedule_, LoanKey::of(loan));
        st = schedule_.setRange(rec::SCHEDULE::Key::BY_CLIENT, 3);
        if (st) {
            schedule_.limitNextPage(1);
            st = schedule_.previous();
            if (st) last = schedule_.rec;
        }
        if (st.code == store::Err::EndOfFile) st = store::Status::success();
        if (!st) error = st;
        if (last.ZDATE < session_.START_DATE) return false;
        paidUp = cents(last.AMOUNT) <= cents(last.RECEIVED) && last.ZDATE <= session_.END_DATE;
        return true;
    }

    void totals(const BranchCover& c, report::ReportWriter& writer) {
        auto line = [&](const char* caption, long count, const CoverValues* values) {
            std::vector<std::string> cells = {"", caption, "", format(static_cast<double>(count), "n_6")};
            if (values)
                for (auto& v : valueCells(*values)) cells.push_back(std::move(v));
            writer.total(cells);
        };
        writer.blank();
        line("Current Debtors", c.currentCount, &c.current);
        line("New Business for the Month", c.newCount, &c.newBusiness);
        line("Paid up Accounts for period", c.paidUpCount, &c.paidUp);
        line("Total Accounts", c.totalCount, nullptr);
    }

    store::Database& db_;
    const Session& session_;
    const rec::CONFIG& config_;
    DayNumber runDate_;
    ClockCount runTime_;
    Progress& progress_;
    InsuranceInformationRun& run_;
    store::File<rec::CLIENT> clients_;
    store::File<rec::LOANS> loans_;
    store::File<rec::TRANSACT> tra_;
    store::File<rec::CSTAT> charges_;
    store::File<rec::SCHEDULE> schedule_;
    store::File<rec::LOANS> retotalled_;   // the loan being re-totalled, as stored
    std::vector<rec::LOANS> clientLoans_;  // the loans of the client in hand
    std::vector<std::vector<std::string>> newLines_;  // the new business's lines, kept for its section
    accounts::LoanRowReader loanRows_;
    BusyBar bar_{progress_};
    store::BatchedFrames batch_{db_};   // the re-totals' frames
};

}  // namespace

CoverValues& CoverValues::operator+=(const CoverValues& o) {
    deathSum += o.deathSum;
    deathMonthly += o.deathMonthly;
    deathAnnual += o.deathAnnual;
    goodsSum += o.goodsSum;
    goodsMonthly += o.goodsMonthly;
    goodsAnnual += o.goodsAnnual;
    return *this;
}

CoverValues coverOf(Cents owed, Cents paidBefore, double purchase) {
    CoverValues v;
    v.deathSum = owed - paidBefore;
    v.deathMonthly = cents(fromCents(v.deathSum) * 0.01);
    v.deathAnnual = v.deathMonthly * 12;
    v.goodsSum = cents(purchase);
    v.goodsMonthly = cents(purchase * 0.0065);
    v.goodsAnnual = v.goodsMonthly * 12;
    return v;
}

report::Layout insuranceInformationPage(const std::string& shortName) {
    using report::Align;
    report::Layout l;
    l.landscape = true;
    l.title = "INSURANCE INFORMATION  " + shortName;
    // At 6.8 points one line holds a surname of 25 capitals, an address of two 30-character
    // lines and the postal code, and the six amounts at the widest their pictures print
    // (bold on the totals lines).
    l.fontSize = 6.8;
    l.lineHeight = 10;
    l.columns = {{"Account #", 0, 44},
                 {"Surname", 46, 112},
                 {"", 160, 15},
                 {"Address", 177, 288},
                 {"|Sum|Insured", 469, 55, Align::Right},
                 {"DEATH|Monthly|Premium", 526, 46, Align::Right},
                 {"|Annual|Premium", 574, 46, Align::Right},
                 {"|Sum|Insured", 624, 55, Align::Right},
                 {"GOODS|Monthly|Premium", 681, 46, Align::Right},
                 {"|Annual|Premium", 729, 46, Align::Right}};
    return l;
}

std::string coverAddress(const rec::CLIENT& client) {
    return (client.H_ADDR1.str() + ", " + client.H_ADDR3.str() + ", " + report_kit::postalCodeText(client.H_CODE)).substr(0, 90);
}

InsuranceInformationRun runInsuranceInformation(
    store::Database& db, Session& session, Progress& progress,
    const std::function<void(report::PageSet&&, const BranchCover&)>& print) {
    InsuranceInformationRun run;
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    // A read that fails makes no report: the run answers the read's error.
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) {
        run.readError = st.text;
        return run;
    }
    std::vector<std::pair<std::string, std::string>> branches;
    {
        store::File<rec::BRANCH> file(db);
        auto st = store::forEach(file, rec::BRANCH::Key::BY_BRANCHID, [&](const rec::BRANCH& b) {
            if (session.BRANCH.empty() || b.BRANCH_ID == session.BRANCH)
                branches.emplace_back(b.BRANCH_ID.str(), b.SHORTNAME.str());
        });
        if (!st) {
            run.readError = st.text;
            return run;
        }
    }
    // What is read between the re-totals' batches is of one moment, every branch's (the rows
    // read ahead past one branch's clients serve the next); each re-total re-reads its loan in
    // its own frame. The snapshot ends before the last branch's pages are handed on, so that a
    // preview of a one-branch run does not keep it open.
    std::optional<store::ReadSnapshot> snapshot;
    snapshot.emplace(db, store::ReadSnapshot::Use::ReadsBetweenFrames);
    BranchReport report(db, session, config, runDate, runTime, progress, run);
    for (std::size_t b = 0; b < branches.size(); ++b) {
        const auto& [id, shortName] = branches[b];
        session.SHORTNAME = shortName;
        BranchCover cover;
        cover.shortName = shortName;
        report::PageSet pages;
        const std::string next = b + 1 < branches.size() ? branches[b + 1].first : std::string();
        if (!report.build(id, next, cover, pages)) {
            if (!report.error.ok()) run.readError = report.error.text;
            return run;
        }
        if (b + 1 == branches.size()) snapshot.reset();
        print(std::move(pages), cover);
    }
    return run;
}

}  // namespace tova::insurer
