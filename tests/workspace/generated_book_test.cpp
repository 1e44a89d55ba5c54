// Generated books: a few seeded books driven through every posting routine of a loan as the
// windows call them (quotations issued as loans, cash sales, payments, early settlements and
// over-payments, deletions, refunds, discounts, the four write-offs and their reversals,
// monthly runs, interest recalculations, payment re-allocations). After every step each
// reader of a balance is held against the figures worked out from the raw rows
// (book_rules.h): per loan the loan account, the statement, the settlement, the payment
// proposal and the receipt; per client both panels, the existing commitment and the sales
// list's colour; per branch the ABC list and the management report's debtors. The stored
// totals must equal their re-total from the rows before anything re-totals them. Each book
// opens with a fixed sequence that reaches, for each of the four write-offs, a write-off after
// payments, a payment taken while written off, and the write-offs of a paid-up loan and of a
// loan in credit; every write-off and payment of the book is counted by case and kind, and
// each case must be reached.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account_queries.h"
#include "accounts/deletions.h"
#include "accounts/interest_recalc.h"
#include "accounts/interest_run.h"
#include "accounts/loan_account.h"
#include "accounts/loan_issue.h"
#include "accounts/loan_rows.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "accounts/payment_reallocation.h"
#include "accounts/receipt.h"
#include "accounts/refund.h"
#include "accounts/sales_discount.h"
#include "accounts/statement.h"
#include "accounts/write_offs.h"
#include "book_rules.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/cash_sale.h"
#include "origination/quotation_calculator.h"
#include "origination/quotation_posting.h"
#include "platform/profile_file.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "reports/abc_list.h"
#include "reports/management_report.h"
#include "store/database.h"
#include "store/file.h"
#include "support/all_rows.h"
#include "workspace/client_panel.h"
#include "workspace/client_record.h"
#include "workspace/list_rules.h"

namespace tova::book {
namespace {

using accounts::ActionContext;
using accounts::QueryRun;
using tova::fromCents;

// Three characters, where the session's BRANCH_ID has the four of "0010". The branch record, the
// ABC list and the management report use the short form.
constexpr const char* kBranch = "001";
// The book starts here. Monthly runs dated earlier are skipped, so the first that can take place
// is that of 16 January 2024.
const DayNumber kFirstDay = dayNumber(2024, 1, 8);

// The workspace's Query and Reverse Query buttons, numbered as their questions offer them.
enum QueryButton { kBad = 1, kDeleteSale = 2, kDeleteTransaction = 3, kRefund = 4, kRepossess = 5, kDiscount = 6,
                   kSmallBalance = 7, kWriteOff = 8 };
enum ReverseButton { kReverseBad = 1, kReverseRefund = 2, kReverseRepossession = 3, kReverseDiscount = 4,
                     kReverseSmallBalance = 5, kReverseWriteOff = 6 };

// Keeps one store, one session and one random generator for a whole book. An action draws a loan
// that suits it, runs the routine with its own scripted prompter and notes the outcome in the
// trail; the test then compares the readers with the rows. Clients, amounts, dates and choices
// come from the same generator, so adding, removing or reordering a single draw changes the rest
// of the book for a given seed. The standard leaves the distributions' algorithm open, so another
// standard library may also give another book.
class GeneratedBook : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        // Used for the folder name alone, so that runs side by side do not share a store. The book
        // itself draws from rng, seeded with the test parameter.
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-book-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        rng.seed(GetParam());

        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.NAME = "Tova Branch Mafikeng";
        config.rec.BRANCH_ID = "0010";
        config.rec.VATRATE = 15;
        ASSERT_TRUE(config.add());
        store::File<rec::BRANCH> branch(*db);
        branch.clear();
        branch.rec.BRANCH_ID = kBranch;
        branch.rec.SHORTNAME = "Mafikeng";
        ASSERT_TRUE(branch.add());

        // The book's calendar. Nothing here follows the real date: the test moves this field
        // forward between steps, and today() reads it.
        session.fixedToday = kFirstDay;
        session.fixedClock = clockCount(9, 0, 0);
        session.LOGPROG = "clerk";
        session.USER_CODE = 1;
        session.BRANCH_ID = "0010";
        session.TRAN_BRANCH = "0010";
        session.FUND_SOURCE = "Petty Cash";
        session.LOAN_TYPE = "Short Term";
        session.VAT_RATE = 15;
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        moneyIni = std::make_unique<ProfileFile>(folder / "Money.ini");

        const char* surnames[] = {"Mokoena", "Naidoo", "van Wyk"};
        const char* idNumbers[] = {"8001015009087", "8505120123088", "7709235123089"};
        // Comes after the session's date and branch are set, because priming a client takes the
        // session and the ID number is worked out against its today.
        for (int i = 0; i < 3; ++i) addClient(i + 1, surnames[i], idNumbers[i]);

        routines = accounts::RoutineTable{};
        accounts::registerWriteOffs(routines);
        // Wrapped because this routine also takes a progress object, which the table's signature
        // has no place for.
        routines["Calc_Statement_Balance"] = [](ActionContext& ctx) {
            NullProgress progress;
            return accounts::Calc_Statement_Balance(ctx, progress);
        };
        routines["Give_Sales_Discount"] = accounts::Give_Sales_Discount;
        routines["Reverse_Sales_Discount"] = accounts::Reverse_Sales_Discount;
        routines["Refund_Sale"] = accounts::Refund_Sale;
        routines["Reverse_Refund"] = accounts::Reverse_Refund;
        routines["Delete_Transaction"] = accounts::Delete_Transaction;
        routines["Delete_Sale"] = accounts::Delete_Sale;
    }
    void TearDown() override {
        // The database is closed before its folder is removed, since open files can block the
        // removal on some platforms. The error_code form keeps a failed clean-up from throwing.
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Pads the number to six digits behind the branch: 1 becomes "0010" + "00000" + "1", which is
    // "0010000001". The number may have at most six digits, as the length of the padding is an
    // unsigned subtraction.
    void addClient(int number, const char* surname, const char* idNumber) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        workspace::primeNewClient(clients.rec, session);
        const auto digits = std::to_string(number);
        clients.rec.CLIENT_ID = "0010" + std::string(6 - digits.size(), '0') + digits;
        clients.rec.SURNAME = surname;
        clients.rec.FIRSTNAME = "Thandi";
        clients.rec.INITIALS = workspace::initialsOf("Thandi", "");
        clients.rec.BRANCH_CODE = workspace::branchCodeOf(clients.rec.CLIENT_ID.view());
        clients.rec.ID_NUMBER = idNumber;
        clients.rec.EMPLOYER = "Department of Education";
        clients.rec.H_ADDR1 = "12 Main Road";
        clients.rec.H_ADDR2 = "Mafikeng";
        clients.rec.SALARY_FREQUENCY = "Monthly";
        clients.rec.SALARY_DAY = 28;
        // Has to follow the assignment of ID_NUMBER, which it reads from the record.
        workspace::deriveFromIdNumber(clients.rec, session.today());
        ASSERT_TRUE(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER));
        // issue() and cashSale() draw from this list with pick(3), so it has to hold three
        // clients.
        clientIds.push_back(clients.rec.CLIENT_ID.str());
    }

    // --- Randomness -------------------------------------------------------------------------

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // Both ends are included, and low may not exceed high.
    Cents between(Cents low, Cents high) { return std::uniform_int_distribution<Cents>(low, high)(rng); }
    // Writes an amount as a user types it, with a decimal comma and two digits of cents: 12345
    // gives "123,45" and 12305 gives "123,05". Meant for amounts of zero or more.
    static std::string typed(Cents c) {
        std::string digits = std::to_string(c % 100);
        return std::to_string(c / 100) + "," + (digits.size() < 2 ? "0" : "") + digits;
    }
    DayNumber today() const { return session.fixedToday; }

    // --- The book as it stands ---------------------------------------------------------------

    template <class R>
    std::vector<R> all() {
        return test::allRows<R>(*db);
    }

    // A loan is identified by client, number and type together; the number alone repeats between
    // clients.
    template <class R>
    static bool ofLoan(const R& row, const rec::LOANS& l) {
        return row.CLIENT_ID == l.CLIENT_ID && row.LOAN_NO == l.LOAN_NO && row.LOAN_TYPE == l.LOAN_TYPE;
    }

    // Groups the raw ledger rows and charges by loan, deleted loans included. The result is a copy
    // taken at the time of the call: later postings do not show in it, so code that needs the new
    // state calls again.
    std::vector<LoanBook> book() {
        std::vector<LoanBook> loans;
        const auto rows = all<rec::TRANSACT>();
        const auto charges = all<rec::CSTAT>();
        for (const auto& l : all<rec::LOANS>()) {
            LoanBook b{l, {}, {}};
            for (const auto& t : rows)
                if (ofLoan(t, l)) b.rows.push_back(t);
            for (const auto& c : charges)
                if (ofLoan(c, l)) b.charges.push_back(c);
            loans.push_back(std::move(b));
        }
        return loans;
    }

    // A loan of the book that passes `fits`, or nothing.
    template <class Fits>
    std::optional<LoanBook> anyLoan(Fits fits) {
        std::vector<LoanBook> found;
        for (auto& b : book())
            if (fits(b)) found.push_back(std::move(b));
        // Returns before drawing, because pick(0) has no valid range. An action that finds no loan
        // then does nothing.
        if (found.empty()) return std::nullopt;
        return found[static_cast<std::size_t>(pick(static_cast<int>(found.size())))];
    }

    static bool hasRow(const LoanBook& b, const char* status, const char* remark) {
        for (const auto& t : b.rows)
            if (t.STATUS == status && t.REMARKS == remark) return true;
        return false;
    }
    static bool written(const rec::LOANS& l) { return accounts::isWriteOffCode(l.STATUS.view()); }
    static bool deleted(const rec::LOANS& l) { return l.STATUS == "DEL"; }

    // Several routines take their loan from the session and not from an argument, so this has to
    // run before them. END_DATE is set as well, to the book's today.
    void selectLoan(const rec::LOANS& l) {
        session.CLIENT_ID = l.CLIENT_ID.str();
        session.LOAN_NO = l.LOAN_NO;
        session.LOAN_TYPE = "Short Term";
        session.END_DATE = today();
    }

    // --- The routines, as the windows call them ------------------------------------------------

    void issueLoan() { (void)issue(); }

    // A loan issued to one of the clients, as it stands after.
    rec::LOANS issue() {
        const std::string id = clientIds[static_cast<std::size_t>(pick(3))];
        session.CLIENT_ID = id;
        session.NEW_LOAN_NO = origination::nextSaleNumber(*db, id);
        origination::Quotation q;
        q.DATE = today();
        q.FREQUENCY = "Monthly";
        q.rates(7);
        q.firstRepaymentDate(28);
        // Drawn in whole units of 100 cents: 2500 becomes 250000 cents, a loan of 2500,00. Half of
        // the loans then have a deposit of a tenth, here 250, which makes the purchase 2750.
        const double loan = fromCents(between(1000, 8000) * 100);
        q.CASHDEP = pick(2) ? roundCents(loan * 0.1) : 0;
        q.LOAN_AMOUNT = loan;
        q.PURCHASE = loan + q.CASHDEP;
        q.HAND_FEE = pick(2) ? 115 : 0;
        q.INIT_FEE = pick(3) ? 150 + pick(350) : 0;
        // Three to twelve. The optional insurance, when drawn, is one percent of the loan for each
        // unit of the term: 2500 over 6 gives 150.
        q.TERM = 3 + pick(10);
        q.OPT_INS = pick(2) ? roundCents(loan * 0.01 * q.TERM) : 0;
        q.RECALC_PAY = 1;
        q.A_TOT = 60000;
        q.CONFIRM = 1;
        // The counter is shared with the cash sales and moves on each time, so document numbers do
        // not repeat within a book.
        q.INVNO = "GB" + std::to_string(++documents);
        ScriptedPrompter prompter;
        EXPECT_TRUE(q.generate(session.VAT_RATE, [](DayNumber) { return false; }, prompter)) << prompter.texts().size();
        session.END_DATE = today();
        EXPECT_TRUE(origination::postQuotation(*db, session, prompter, q));
        accounts::IssuedLoan issued;
        EXPECT_TRUE(accounts::issueQuotation(*db, session, prompter, id, session.NEW_LOAN_NO, issued)
                        .isDoneWith(accounts::QuotationIssue::Issued));
        note("issue loan " + id + " #" + std::to_string(session.NEW_LOAN_NO) + " of " + typed(cents(loan)));
        // Read from the store after the issue, so the caller gets the loan with what the posting
        // filled in.
        return loanNow(id, session.NEW_LOAN_NO);
    }

    // Needed wherever an earlier record may be out of date, as a caller's copy keeps its old
    // status. An unknown loan is recorded as a failure and answered with an empty record.
    rec::LOANS loanNow(const std::string& id, int loanNo) {
        for (const auto& l : all<rec::LOANS>())
            if (l.CLIENT_ID == id && l.LOAN_NO == loanNo) return l;
        ADD_FAILURE() << "no loan " << id << " #" << loanNo;
        return {};
    }

    void cashSale() {
        const std::string id = clientIds[static_cast<std::size_t>(pick(3))];
        session.CLIENT_ID = id;
        session.NEW_LOAN_NO = origination::nextSaleNumber(*db, id);
        origination::CashSale sale;
        sale.SALES_DESCRIP = "Table and chairs";
        sale.PURCHASE = fromCents(between(20000, 300000));
        sale.HAND_FEE = pick(2) ? 115 : 57.5;
        sale.INVNO = "CS" + std::to_string(++documents);
        // Takes the number the line above has just advanced, so a sale's invoice and receipt share
        // it, as in CS5 and R5. The two lines may not change places.
        sale.RECEIPT_NO = "R" + std::to_string(documents);
        sale.DATE = today();
        ScriptedPrompter prompter;
        ASSERT_TRUE(origination::postCashSale(*db, session, prompter, sale));
        note("cash sale " + id + " #" + std::to_string(session.NEW_LOAN_NO));
    }

    // Chooses the amount typed: the form's own proposal, a random part of the settlement, the
    // whole settlement, or the amount outstanding.
    enum class Pay { Proposal, Part, Settlement, Outstanding };

    // Make Payment: the re-total, the form opened with its proposal, the amount typed, Accept.
    void pay(Pay kind) {
        // Written-off loans are left in on purpose, so payments while a write-off stands also
        // occur in the random steps.
        auto b = anyLoan([](const LoanBook& x) { return !deleted(x.loan); });
        if (b) payOn(b->loan, kind);
    }
    void payOn(const rec::LOANS& loan, Pay kind) {
        // Both are taken from the record as passed in. A caller with an out-of-date copy would
        // have its payment counted as one on a live loan.
        const bool writtenOff = written(loan);
        const std::string code = loan.STATUS.str();
        selectLoan(loan);
        ScriptedPrompter prompter;
        rec::LOANS now;
        accounts::LoanFigures f;
        if (!accounts::retotalLoan(*db, session, prompter, session.CLIENT_ID, session.LOAN_NO, "Short Term", now, f)
                 .isDoneWith(accounts::LoanRetotal::Retotalled))
            return;
        auto draft = accounts::openPayment(*db, session, f, *moneyIni);
        // The form takes no more than the settlement amount.
        Cents credit = cents(draft.row.CREDIT);
        switch (kind) {
            case Pay::Proposal: break;
            // From one cent up to one cent below the settlement. A settlement of a single cent or
            // less has no smaller part, so the credit becomes 0 and no payment is made.
            case Pay::Part: credit = f.settlement > 1 ? between(1, f.settlement - 1) : 0; break;
            case Pay::Settlement: credit = f.settlement; break;   // early, or over the balance
            case Pay::Outstanding: credit = std::min(f.amountLeft, f.settlement); break;
        }
        if (credit <= 0) return;
        draft.row.CREDIT = fromCents(credit);
        report::RecordingReportOutput receipt;
        accounts::PaymentServices services{*db, session, prompter, receipt, *moneyIni, ""};
        const auto outcome = accounts::acceptPayment(services, draft);
        note("pay " + typed(credit) + " on " + session.CLIENT_ID + " #" + std::to_string(session.LOAN_NO) +
             (outcome ? "" : " (refused)"));
        // A payment that was turned down is noted in the trail but not counted. The tally goes
        // under the status the loan had before the payment.
        if (writtenOff && outcome) ++reached[code][kPaidWhileWrittenOff];
    }

    // Query (or Reverse Query): the question answered with `button`, Yes to what follows, the
    // date and loan asked given as `date` and the loan's number.
    core::Result<QueryRun> query(const rec::LOANS& loan, int button, ScriptedPrompter& prompter, DayNumber date,
                                 std::optional<rec::TRANSACT> selected = std::nullopt, bool reverse = false) {
        prompter.answer(button).answer(1).answer(1).answer(1);
        ActionContext ctx{*db, session, prompter, selected};
        const int loanNo = loan.LOAN_NO;
        // Stands in for the window that asks for date and loan: it writes both into the session
        // and returns true, as if accepted.
        const auto askDateLoan = [loanNo, date](Session& s) {
            s.LOAN_NO = loanNo;
            s.END_DATE = date;
            return true;
        };
        return reverse ? accounts::Reverse_Query_Action(ctx, loan, askDateLoan, routines)
                       : accounts::Query_Action(ctx, loan, askDateLoan, routines);
    }
    core::Result<QueryRun> reverseQuery(const rec::LOANS& loan, int button, ScriptedPrompter& prompter) {
        return query(loan, button, prompter, today(), std::nullopt, true);
    }
    // A query that does not reach its routine is marked in the trail and is no test failure. The
    // readers have to agree with the rows after it in either case.
    void noteQuery(const std::string& what, const rec::LOANS& l, const core::Result<QueryRun>& result) {
        note(what + " " + l.CLIENT_ID.str() + " #" + std::to_string(l.LOAN_NO) +
             (result.isDoneWith(QueryRun::RoutineDone) ? "" : " (not done)"));
    }

    // Draws among payments and not among loans, so a loan with many payments is chosen more often.
    // Payments with a blank status or REC are candidates, on loans that are not deleted.
    void deletePayment() {
        std::vector<std::pair<rec::LOANS, rec::TRANSACT>> payments;
        for (const auto& b : book())
            if (!deleted(b.loan))
                for (const auto& t : b.rows)
                    if (t.TYPE == "Payment" && (t.STATUS.blank() || t.STATUS == "REC")) payments.emplace_back(b.loan, t);
        if (payments.empty()) return;
        const auto& [loan, row] = payments[static_cast<std::size_t>(pick(static_cast<int>(payments.size())))];
        ScriptedPrompter prompter;
        // The query gets the payment's own date and the row as the selected one, not today's date.
        noteQuery("delete the payments of " + typed(cents(row.CREDIT)) + " on", loan,
                  query(loan, kDeleteTransaction, prompter, row.ZDATE, row));
    }

    void deleteSale() {
        // Candidates have a blank status and no payment row with a blank status. The query is then
        // given the date of the loan.
        auto b = anyLoan([](const LoanBook& x) {
            if (!x.loan.STATUS.blank()) return false;
            for (const auto& t : x.rows)
                if (t.TYPE == "Payment" && t.STATUS.blank()) return false;
            return true;
        });
        if (!b) return;
        ScriptedPrompter prompter;
        noteQuery("delete sale", b->loan, query(b->loan, kDeleteSale, prompter, b->loan.LOAN_DATE));
    }

    void refund() {
        auto b = anyLoan([](const LoanBook& x) { return !deleted(x.loan); });
        // From 10,00 to 500,00, in cents.
        if (b) refundOn(b->loan, between(1000, 50000));
    }
    void refundOn(const rec::LOANS& loan, Cents a) {
        ScriptedPrompter prompter;
        prompter.answerText(typed(a));
        noteQuery("refund " + typed(a) + " on", loan, query(loan, kRefund, prompter, today()));
    }

    void reverseRefund() {
        auto b = anyLoan([](const LoanBook& x) { return hasRow(x, "CV", "Refund"); });
        if (b) reverseRefundOn(b->loan);
    }
    void reverseRefundOn(const rec::LOANS& loan) {
        ScriptedPrompter prompter;
        prompter.answerText("1");
        noteQuery("reverse the refund of", loan, reverseQuery(loan, kReverseRefund, prompter));
    }

    void discount() {
        // The lower limit keeps the range below valid: with 2001 cents outstanding, half is 1000,
        // so the draw runs from 1000 to 1000. A smaller balance could put the upper end below the
        // lower one.
        auto b = anyLoan([](const LoanBook& x) { return !deleted(x.loan) && figuresOf(x).outstanding > 2000; });
        if (!b) return;
        ScriptedPrompter prompter;
        const Cents d = between(1000, figuresOf(*b).outstanding / 2);
        prompter.answerText(typed(d));
        noteQuery("discount " + typed(d) + " on", b->loan, query(b->loan, kDiscount, prompter, today()));
    }

    void reverseDiscount() {
        auto b = anyLoan([](const LoanBook& x) { return hasRow(x, "DIS", "Sales Discount"); });
        if (!b) return;
        ScriptedPrompter prompter;
        noteQuery("reverse the discount of", b->loan, reverseQuery(b->loan, kReverseDiscount, prompter));
    }

    struct Kind {
        int button;
        const char* name;
        const char* code;
    };
    // The code has to be the status the write-off leaves on the loan. Write-offs are counted under
    // this code and payments under the loan's stored status, so a difference would split the tally
    // and the final check would miss a case.
    static constexpr Kind kKinds[] = {{kBad, "bad debt", "BAD"},
                                      {kRepossess, "repossess", "REP"},
                                      {kSmallBalance, "small balance", "SBX"},
                                      {kWriteOff, "write off", "XOF"}};

    void writeOff() {
        auto b = anyLoan([](const LoanBook& x) { return x.loan.STATUS.blank(); });
        if (b) writeOffOn(*b, kKinds[pick(4)]);
    }
    // The write-off of `b`, counted by the cases it reaches.
    void writeOffOn(const LoanBook& b, const Kind& kind) {
        // Worked out from the copy in b before the query runs, because the cases describe the loan
        // as it was before the write-off.
        const Figures before = figuresOf(b);
        ScriptedPrompter prompter;
        const auto result = query(b.loan, kind.button, prompter, today());
        noteQuery(kind.name, b.loan, result);
        if (!result.isDoneWith(QueryRun::RoutineDone)) return;
        auto& cases = reached[kind.code];
        // The cases overlap. A loan with payments and a balance of 0 counts as paid up and also as
        // written off after payments. Without a payment, a balance of 0 counts as neither.
        if (before.repaid > 0) ++cases[kAfterPayments];
        if (before.balance == 0 && before.repaid > 0) ++cases[kPaidUp];
        if (before.balance < 0) ++cases[kInCredit];
    }

    void reverseWriteOff() {
        auto b = anyLoan([](const LoanBook& x) { return written(x.loan); });
        if (b) reverseWriteOffOn(b->loan);
    }
    void reverseWriteOffOn(const rec::LOANS& loan) {
        // The loan passed has to carry one of these four codes, as at() throws for another status.
        // Callers therefore pass a loan read after its write-off.
        const std::map<std::string, int> buttons{
            {"BAD", kReverseBad}, {"REP", kReverseRepossession}, {"SBX", kReverseSmallBalance}, {"XOF", kReverseWriteOff}};
        ScriptedPrompter prompter;
        noteQuery("reverse the write-off of", loan, reverseQuery(loan, buttons.at(loan.STATUS.str()), prompter));
    }

    // The monthly run up to the last 16th on or before today, once per month.
    void monthlyRun() {
        using namespace std::chrono;
        year_month_day day = calendarDate(today());
        // On 10 February the run is that of 16 January; on 16 February it is that day's own. Going
        // back a month happens for days 1 to 15 alone, which exist in every month.
        if (day.day() < std::chrono::day{16}) day -= months{1};
        const DayNumber runDate = dayNumber(day.year() / day.month() / 16);
        // Keeps a month from being run twice and skips a run dated before the book began. When
        // several months have gone by, a single run to the latest 16th is made.
        if (runDate <= lastRun || runDate < kFirstDay) return;
        ScriptedPrompter prompter;
        const auto started = accounts::startRun(*db, prompter, runDate);
        ASSERT_TRUE(started.isDone()) << started.status().text;
        NullProgress progress;
        const auto run = accounts::runInterest(*db, session, accounts::monthlyRun(), runDate, progress);
        ASSERT_TRUE(run.failure.ok()) << run.failure.text;
        // Reached after a successful run alone, since the assertions above return first.
        lastRun = runDate;
        note("monthly run to " + std::to_string(runDate));
    }

    // A written-off loan owes what was written off whatever its charges since; the
    // recalculation would change the charges its statement lists, so it is left to live loans.
    void recalculate() {
        auto b = anyLoan([](const LoanBook& x) { return !deleted(x.loan) && !written(x.loan) && !x.charges.empty(); });
        if (!b) return;
        ScriptedPrompter prompter;
        session.VAT_RATE = 15;
        // Any day from the loan's date to the day before today. For a loan issued today the
        // difference is 0, and the max turns it into pick(1), which gives the loan's date itself.
        const DayNumber start = b->loan.LOAN_DATE + pick(std::max(1, today() - b->loan.LOAN_DATE));
        const auto outcome =
            accounts::recalculateInterest(*db, session, prompter, accounts::LoanKey::of(b->loan), start, today());
        // A failure ends the step, while another outcome short of done is accepted and left to the
        // readers' check.
        ASSERT_FALSE(outcome.isFailed()) << outcome.status().text;
        note("recalculate " + b->loan.CLIENT_ID.str() + " #" + std::to_string(b->loan.LOAN_NO) + " from " +
             std::to_string(start));
    }

    void reallocate() {
        auto b = anyLoan([](const LoanBook& x) { return !deleted(x.loan); });
        if (!b) return;
        // The routine called below is given no loan, so the session has to name it first.
        selectLoan(b->loan);
        ScriptedPrompter prompter;
        ASSERT_FALSE(accounts::Reallocate_Payments(*db, session, prompter).isFailed());
        note("re-allocate " + b->loan.CLIENT_ID.str() + " #" + std::to_string(b->loan.LOAN_NO));
    }

    void step() {
        struct Action {
            int weight;
            void (GeneratedBook::*run)();
        };
        // The weights add up to 86, so a payment of the proposal is drawn 14 times in 86. The
        // table takes member functions without arguments, which is why each kind of payment has a
        // small function of its own.
        static const Action actions[] = {
            {10, &GeneratedBook::issueLoan},  {3, &GeneratedBook::cashSale},
            {14, &GeneratedBook::payProposal}, {6, &GeneratedBook::payPart},
            {4, &GeneratedBook::paySettlement}, {2, &GeneratedBook::payOutstanding},
            {4, &GeneratedBook::deletePayment}, {2, &GeneratedBook::deleteSale},
            {5, &GeneratedBook::refund},      {4, &GeneratedBook::reverseRefund},
            {4, &GeneratedBook::discount},    {3, &GeneratedBook::reverseDiscount},
            {6, &GeneratedBook::writeOff},    {5, &GeneratedBook::reverseWriteOff},
            {8, &GeneratedBook::monthlyRun},  {3, &GeneratedBook::recalculate},
            {3, &GeneratedBook::reallocate},
        };
        int total = 0;
        for (const auto& a : actions) total += a.weight;
        int at = pick(total);
        for (const auto& a : actions) {
            // Walks down the weights: with 12 drawn, the first action's 10 is passed over and
            // leaves 2, which is below the cash sale's 3, so a cash sale runs.
            if (at < a.weight) {
                (this->*a.run)();
                return;
            }
            at -= a.weight;
        }
    }
    void payProposal() { pay(Pay::Proposal); }
    void payPart() { pay(Pay::Part); }
    void paySettlement() { pay(Pay::Settlement); }
    void payOutstanding() { pay(Pay::Outstanding); }

    // The trail is printed when the test fails, and lists the steps that led there in order.
    void note(const std::string& what) { trail << "  day " << today() << ": " << what << "\n"; }

    // --- The readers against the rows ---------------------------------------------------------

    void checkEveryReader() {
        const auto loans = book();
        std::map<std::string, Cents> full, branch, commitment;
        Cents abc = 0, debtors = 0;
        std::map<std::string, rec::CLIENT> clients;
        for (const auto& c : all<rec::CLIENT>()) clients[c.CLIENT_ID.str()] = c;

        // The stored totals first, before any reader re-totals a loan.
        for (const auto& b : loans) {
            const auto& l = b.loan;
            const std::string name = l.CLIENT_ID.str() + " #" + std::to_string(l.LOAN_NO);
            const Figures f = figuresOf(b);
            EXPECT_EQ(cents(l.AMOUNT_REPAID), f.repaid) << name << ": LOA:AMOUNT_REPAID";
            EXPECT_EQ(cents(l.INTCALC), f.finance) << name << ": LOA:INTCALC";
            EXPECT_EQ(cents(l.INSCALC), f.insurance) << name << ": LOA:INSCALC";
            EXPECT_EQ(cents(l.OPTINSCALC), f.optional) << name << ": LOA:OPTINSCALC";
            // A payment taken while a write-off stands is posted unsplit; the reversal splits it.
            if (!written(l)) EXPECT_EQ(f.paidParts, f.repaid) << name << ": the paid parts";
        }
        for (const auto& b : loans) {
            const auto& l = b.loan;
            const std::string name = l.CLIENT_ID.str() + " #" + std::to_string(l.LOAN_NO);
            const Figures f = figuresOf(b);

            accounts::LoanFigures module;
            ASSERT_TRUE(accounts::currentFigures(*db, l, module));
            EXPECT_EQ(module.balance, f.balance) << name << ": the loan account's balance";
            EXPECT_EQ(module.settlement, f.settlement) << name << ": the settlement";
            EXPECT_EQ(module.amountLeft, f.outstanding) << name << ": the outstanding amount";

            // A deleted loan still has its figures checked above, but no statement, proposal or
            // receipt is asked for it.
            if (!deleted(l)) {
                accounts::Statement s;
                ASSERT_TRUE(accounts::collectStatementLines(*db, l, s));
                EXPECT_EQ(s.balance, f.balance) << name << ": the statement";

                selectLoan(l);
                const Cents proposal = accounts::proposePayment(*db, session, module);
                // The proposal is held to a range and not to an exact amount: never negative and
                // never above the settlement.
                EXPECT_GE(proposal, 0) << name << ": the payment proposal";
                EXPECT_LE(proposal, f.settlement) << name << ": the payment proposal";

                // Exists in memory alone. The receipt needs a payment to print from, and adding
                // one to the store would change the book being checked.
                rec::TRANSACT payment;
                payment.CLIENT_ID = l.CLIENT_ID;
                payment.LOAN_NO = l.LOAN_NO;
                payment.LOAN_TYPE = l.LOAN_TYPE;
                payment.TYPE = "Payment";
                payment.ZDATE = today();
                const std::string receipt = report::pageText(accounts::receiptPages(*db, session, payment).pages.at(0));
                const std::string owing = "The Balance Owing on Loan No: " + std::to_string(l.LOAN_NO) + " is R ";
                // The line has to be absent as well as present at the right times: it is expected
                // when something is outstanding and INTEREST_EARLY is zero, and may not appear
                // otherwise.
                if (f.outstanding > 0 && cents(l.INTEREST_EARLY) == 0)
                    EXPECT_NE(receipt.find(owing), std::string::npos) << name << ": the receipt";
                else
                    EXPECT_EQ(receipt.find(owing), std::string::npos) << name << ": the receipt";
            }

            const std::string id = l.CLIENT_ID.str();
            // The three sums differ in the loans they leave out. With balances of 100 on a live
            // loan, 50 on a REP one, 30 on a BAD one and 20 on a deleted one, full is 100, branch
            // 180 and commitment 150.
            if (l.STATUS.blank()) full[id] += f.balance;
            if (!deleted(l)) branch[id] += f.balance;
            if (!deleted(l) && !(l.STATUS == "BAD")) commitment[id] += f.balance;
            const bool live = !deleted(l) && !written(l);
            // A loan with neither an interest rate nor an interest amount is left out of the ABC
            // total, yet still counts among the debtors.
            const bool charged = l.INTEREST_RATE != 0 || cents(l.INTEREST_AMOUNT) != 0;
            if (live && charged && clients[id].INACTIVE != 1 && l.LOAN_DATE <= today()) abc += f.balance;
            if (live && l.LOAN_DATE <= today()) debtors += f.balance;
        }

        for (const auto& id : clientIds) {
            // A client without loans has no entry in the sums; the lookup then makes one of 0,
            // which is the balance expected.
            EXPECT_EQ(cents(workspace::Compute_Client_Balance(*db, id, workspace::Workspace::Full).value()), full[id])
                << id << ": the full workspace's balance";
            EXPECT_EQ(cents(workspace::Compute_Client_Balance(*db, id, workspace::Workspace::Branch).value()), branch[id])
                << id << ": the branch workspace's balance";
            ScriptedPrompter prompter;
            const auto panel =
                workspace::Refresh_Client_Panel(*db, session, prompter, clients[id], workspace::Workspace::Full);
            // A panel without a balance reads as -1 and not as 0, so it does not pass for a client
            // who owes nothing.
            EXPECT_EQ(cents(panel.balance.value_or(-1)), full[id]) << id << ": the panel";
            EXPECT_EQ(cents(session.BALST), commitment[id]) << id << ": GLO:BALST";
            for (const auto& b : loans) {
                if (!(b.loan.CLIENT_ID == id) || deleted(b.loan) || b.loan.STATUS == "BAD") continue;
                const auto colours = workspace::saleColours(b.loan, panel.ledgerOf(b.loan), 9, 9, false);
                // One cent outstanding still counts as settled: 1 gives dark green and 2 gives
                // red.
                const bool owing = figuresOf(b).outstanding > 1;
                EXPECT_EQ(colours.background, owing ? workspace::rgb::red : workspace::rgb::darkGreen)
                    << id << " #" << b.loan.LOAN_NO << ": the sales list's colour";
            }
        }

        // The ABC list takes its date and branch from the session, whereas the management report
        // below gets them as arguments. The pages are thrown away because the grand total is what
        // is compared.
        session.END_DATE = today();
        session.BRANCH = kBranch;
        NullProgress progress;
        const auto run = reports::runAbcList(*db, session, progress, [](report::Page&&) {});
        EXPECT_TRUE(run.failures.empty());
        EXPECT_EQ(run.grand.balance, abc) << "the ABC list";

        store::Status error;
        const auto management =
            reports::computeManagementFigures(*db, kBranch, kFirstDay, today(), today(), 15, progress, error);
        // Stops here on an error, because the next line reads through the result.
        ASSERT_TRUE(management) << error.text;
        EXPECT_EQ(management->CLOS_BAL, debtors) << "the management report's debtors";
    }

    std::filesystem::path folder;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<ProfileFile> moneyIni;
    Session session;
    std::mt19937 rng;
    std::vector<std::string> clientIds;
    accounts::RoutineTable routines;
    int documents = 0;
    // Zero until the first run, and so earlier than any run date of the book.
    DayNumber lastRun = 0;
    std::ostringstream trail;

    // What the book reached, by write-off code and case.
    enum Case { kAfterPayments, kPaidWhileWrittenOff, kPaidUp, kInCredit, kCases };
    std::map<std::string, std::array<int, kCases>> reached;

    // For each kind: a loan paid in part and written off, then paid while written off; a loan
    // paid up and written off; a loan in credit (a refund paid out with the settlement, then
    // reversed) written off, and that write-off reversed at once. Each step is checked.
    void openingSequence() {
        // Runs one step and checks the readers after it. The date moves by one to five days. Once
        // something has failed the remaining steps are passed over, since an ASSERT in a helper
        // leaves that helper alone and would not stop the sequence.
        auto stepped = [this](auto&& action) {
            if (HasFailure()) return;
            session.fixedToday += 1 + pick(5);
            action();
            if (!HasFailure()) checkEveryReader();
        };
        // Reads the loan afresh with its rows, so the figures before a write-off include the
        // payments made since it was issued.
        auto bookOf = [this](const rec::LOANS& l) {
            for (auto& b : book())
                if (b.loan.CLIENT_ID == l.CLIENT_ID && b.loan.LOAN_NO == l.LOAN_NO) return b;
            return LoanBook{l, {}, {}};
        };
        // Thirteen steps for each of the four kinds, so 52 steps are checked before the random
        // ones begin.
        for (const auto& kind : kKinds) {
            rec::LOANS part, paidUp, credit;
            stepped([&] { part = issue(); });
            stepped([&] { payOn(part, Pay::Part); });
            stepped([&] { writeOffOn(bookOf(part), kind); });
            // Read again because the copy in part still has the blank status from its issue, and
            // the payment would not be counted as one on a written-off loan.
            stepped([&] { payOn(loanNow(part.CLIENT_ID.str(), part.LOAN_NO), Pay::Part); });

            stepped([&] { paidUp = issue(); });
            stepped([&] { payOn(paidUp, Pay::Settlement); });
            stepped([&] { writeOffOn(bookOf(paidUp), kind); });

            stepped([&] { credit = issue(); });
            // Has to come before the settlement, which then covers the refund too. Reversing the
            // refund afterwards leaves more paid than owed, and so a loan in credit.
            stepped([&] { refundOn(credit, 12345); });
            stepped([&] { payOn(loanNow(credit.CLIENT_ID.str(), credit.LOAN_NO), Pay::Settlement); });
            stepped([&] { reverseRefundOn(credit); });
            stepped([&] { writeOffOn(bookOf(credit), kind); });
            // The reversal picks its button by the loan's status, so it needs the record as it is
            // after the write-off.
            stepped([&] { reverseWriteOffOn(loanNow(credit.CLIENT_ID.str(), credit.LOAN_NO)); });
        }
    }
};

TEST_P(GeneratedBook, EveryReaderAgreesWithTheRowsAfterEveryStep) {
    // Three loans on the first day, before the date moves, so the book is not empty when the
    // sequence starts.
    for (int i = 0; i < 3; ++i) issueLoan();
    openingSequence();
    for (int n = 0; n < 60 && !HasFailure(); ++n) {
        // Moves by 0 to 6 days, so several steps can fall on the same day.
        session.fixedToday += pick(7);
        step();
        // Stops at the step that failed, which makes it the last one in the trail. Checking the
        // readers after a broken step would only add failures that follow from it.
        if (HasFailure()) break;
        checkEveryReader();
    }
    const char* caseNames[] = {"a write-off after payments", "a payment taken while written off",
                               "a write-off of a paid-up loan", "a write-off of a loan in credit"};
    for (const auto& kind : kKinds) {
        for (int c = 0; c < kCases; ++c) {
            // A kind that was never counted gets an entry of zeros here, and so fails the check
            // below instead of being passed over.
            const int count = reached[kind.code][static_cast<std::size_t>(c)];
            trail << "  " << kind.code << ", " << caseNames[c] << ": " << count << "\n";
            EXPECT_GE(count, 1) << kind.code << ": " << caseNames[c] << " is not reached";
        }
    }
    if (HasFailure()) ADD_FAILURE() << "seed " << GetParam() << ", the steps so far:\n" << trail.str();
}

// Each seed is a test of its own, with its own store and tally, so each of the three books has to
// reach every case.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedBook, ::testing::Values(7u, 19u, 2024u));

}  // namespace
}  // namespace tova::book
