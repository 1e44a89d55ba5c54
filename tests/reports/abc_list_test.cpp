// The ABC list on a small hand-worked book as at 20/08/2026: which loans are listed, their
// instalment, arrears and balance, the branch and grand totals, and the corrections the run
// makes first (branch codes, empty loan-0 records, stray "Insure" charges, re-totals).

#include "reports/abc_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "debtors_fixture.h"
#include "offscreen_support.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "reports/selection.h"
#include "reports/ui/client_report_entries.h"
#include "reports/ui/selection_dialogs.h"
#include "support/fault_backend.h"
#include "support/store_snapshot.h"
#include "store/server_copy.h"
#include "ui/report/report_preview.h"

namespace tova::reports::testing {
namespace {

// Stops the run after `steps` records.
class StopAfter : public Progress {
public:
    explicit StopAfter(int steps) : left_(steps) {}
    void step(int, std::int64_t) override { --left_; }
    bool cancelled() override { return left_ <= 0; }

private:
    int left_;
};

class AbcListTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        // ADAMS: listed; a stray "Insure" on the 15th; a lay-bye on the loan; three instalments.
        addClient("0010000001", "001", "ADAMS", "A");
        setFirstName("0010000001", "Anna");
        auto a = creditLoan("0010000001", 1, d26(6, 16), 1000);
        a.PURCHASE = 1000;
        a.INSURANCE_AMOUNT = 30;
        a.OPT_INS = 12;
        a.INIT_FEE = 100;
        a.MTH_FEE = 60;
        a.VAT = 24;
        a.WRITEOFF_AMOUNT = 3;
        addLoan(a);
        addCharge("0010000001", 1, "Int", d26(7, 16), 25);
        addCharge("0010000001", 1, "Insure", d26(7, 16), 10);
        addCharge("0010000001", 1, "Insure", d26(7, 15), 10);  // stray: deleted, counted nowhere
        addInstalment("0010000001", 1, d26(7, 16), 460);
        addInstalment("0010000001", 1, d26(8, 17), 459);
        addInstalment("0010000001", 1, d26(9, 16), 457);
        addRow("0010000001", 1, "Payment", d26(7, 16), 459);
        addRow("0010000001", 1, "LayBye", d26(7, 1), 100);
        // After the as-at date: in the balance (the loan's totals as they stand), not in the arrears.
        addRow("0010000001", 1, "Payment", d26(8, 25), 300);

        // BOTHA (branch code "002", repaired to "001"): a cash sale and a loan written off by
        // its last payment; neither is listed.
        addClient("0010000002", "002", "BOTHA", "B");
        auto cash = creditLoan("0010000002", 1, d26(6, 1), 800);
        cash.INTEREST_RATE = 0;
        cash.INTEREST_AMOUNT = 0;
        addLoan(cash);
        addLoan(creditLoan("0010000002", 2, d26(6, 1), 500));
        addRow("0010000002", 2, "Payment", d26(8, 1), 100, "BAD");

        // CELE: a loan covered by lay-byes; an empty loan-0 record with a lay-bye filed there.
        addClient("0010000003", "001", "CELE", "C");
        addLoan(creditLoan("0010000003", 1, d26(6, 1), 200));
        addRow("0010000003", 1, "LayBye", d26(6, 10), 200);
        auto empty = loan("0010000003", 0);
        addLoan(empty);
        rec::QLOANS q{};
        q.CLIENT_ID = "0010000003";
        q.LOAN_TYPE = "Short Term";
        addQuote(q);
        store::File<rec::ORIGLOAN> copies(*db);
        copies.clear();
        copies.rec.CLIENT_ID = "0010000003";
        copies.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(copies.add());
        addRow("0010000003", 0, "LayBye", d26(5, 1), 50);
        addRow("0010000003", 0, "Admin", d26(5, 1), 0);

        // DUBE: a loan from before the cut-over with a charge after it: all of it in arrears.
        addClient("0010000004", "001", "DUBE", "D");
        addLoan(creditLoan("0010000004", 1, dayNumber(2009, 1, 1), 300));
        addCharge("0010000004", 1, "Int", dayNumber(2009, 3, 16), 20);

        // EVANS: inactive; nothing listed, nothing corrected.
        addClient("0010000005", "001", "EVANS", "E");
        setInactive("0010000005");
        addLoan(creditLoan("0010000005", 1, d26(6, 1), 100));
        addCharge("0010000005", 1, "Insure", d26(7, 15), 10);

        // FRANS: a loan dated after the as-at date.
        addClient("0010000006", "001", "FRANS", "F");
        addLoan(creditLoan("0010000006", 1, d26(9, 1), 900));

        // GUMEDE of Soweto.
        addClient("0020000001", "002", "GUMEDE", "G");
        addLoan(creditLoan("0020000001", 1, d26(6, 1), 400));
        addInstalment("0020000001", 1, d26(8, 16), 200);

        session.END_DATE = d26(8, 20);
        session.SHORTNAME = "";
    }

    static rec::LOANS creditLoan(const char* client, int no, DayNumber date, double granted) {
        auto l = loan(client, no);
        l.LOAN_DATE = date;
        l.LOAN_GRANTED = granted;
        l.INTEREST_RATE = 36.5;
        l.INTEREST_AMOUNT = 150;
        return l;
    }
    template <class F>
    void changeClient(const char* id, F change) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        change(clients.rec);
        ASSERT_TRUE(clients.put());
    }
    void setFirstName(const char* id, const char* name) {
        changeClient(id, [name](rec::CLIENT& c) { c.FIRSTNAME = name; });
    }
    void setInactive(const char* id) {
        changeClient(id, [](rec::CLIENT& c) { c.INACTIVE = 1; });
    }
    void addInstalment(const char* client, int no, DayNumber date, double amount) {
        store::File<rec::SCHEDULE> s(*db);
        s.clear();
        s.rec.CLIENT_ID = client;
        s.rec.LOAN_NO = static_cast<std::int16_t>(no);
        s.rec.LOAN_TYPE = "Short Term";
        s.rec.ZDATE = date;
        s.rec.AMOUNT = amount;
        ASSERT_TRUE(s.add());
    }
    void addRow(const char* client, int no, const char* type, DayNumber date, double credit, const char* status = "") {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = client;
        t.rec.LOAN_NO = static_cast<std::int16_t>(no);
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.TYPE = type;
        t.rec.ZDATE = date;
        t.rec.CREDIT = credit;
        t.rec.STATUS = status;
        t.rec.ZUNIQUE = "T" + std::to_string(++stamps);
        ASSERT_TRUE(t.add());
    }
    rec::LOANS stored(const char* client, int no) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(no);
        loans.rec.LOAN_TYPE = "Short Term";
        EXPECT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT)) << client << " " << no;
        return loans.rec;
    }
    template <class R>
    std::vector<R> rowsOf(const char* client) {
        store::File<R> f(*db);
        std::vector<R> out;
        if (f.setFileOrder())
            while (f.next())
                if (f.rec.CLIENT_ID == client) out.push_back(f.rec);
        return out;
    }
    std::string branchOf(const char* id) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        EXPECT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        return clients.rec.BRANCH_CODE.str();
    }
};

bool contains(const std::vector<std::string>& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

// Keeps the branches the run names in its window.
class BranchesShown : public NullProgress {
public:
    void status(std::string_view branch, std::string_view) override { shown.emplace_back(branch); }
    std::vector<std::string> shown;
};

TEST_F(AbcListTest, ListsTheLiveLoansWithTheirFiguresAndTotals) {
    BranchesShown progress;
    auto run = runAbcList(*db, session, progress);
    EXPECT_EQ(progress.shown, (std::vector<std::string>{"Head Office", "Soweto"}));
    ASSERT_TRUE(run.pages);
    EXPECT_TRUE(run.failures.empty());
    auto all = lines(*run.pages);
    std::vector<std::string> listed;
    for (const auto& l : all)
        if (l.rfind("00", 0) == 0) listed.push_back(l);
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "0010000001 1 Anna ADAMS 1000.00 0.00 460.00 16/07/2026   3 300.00 300.00 16/07/2026",
                          "0010000004 1 DUBE 0.00 0.00 0.00   0 320.00 320.00",
                          "0020000001 1 GUMEDE 0.00 0.00 200.00 16/08/2026   0 200.00 400.00",
                      }));
    for (const char* expected : {"Credit Granted 1300.00 Total for Head Office 460.00 620.00 620.00",
                                 "Credit Granted 400.00 Total for Soweto 200.00 200.00 400.00",
                                 "Credit Granted 1700.00 Total 660.00 820.00 1020.00", "Arrears % 80.39",
                                 "As at 20/08/2026"})
        EXPECT_TRUE(contains(all, expected)) << expected;
    EXPECT_EQ(run.grand.balance, 102000);
}

// The captions print whole: the columns' "Seq #" and "Term" and the totals' "Credit Granted"
// were cut at the edge of their boxes ("Seq", "Ter", "Credit Gran").
TEST_F(AbcListTest, ItsCaptionsPrintWhole) {
    NullProgress progress;
    auto run = runAbcList(*db, session, progress);
    ASSERT_TRUE(run.pages);
    const std::string printed = printedText(*run.pages);
    for (const char* caption : {"Account No Seq # First Name Surname", "Date 1st Term Arrears Balance",
                                "Credit Granted 1300.00 Total for Head", "Credit Granted 1700.00 Total"}) {
        EXPECT_NE(printed.find(caption), std::string::npos) << caption << " in\n" << printed;
    }
}

// A repossession that was reversed leaves its hidden payment row and the reversal of it on a
// live loan: neither is money received, so the arrears and the last payment date stay.
TEST_F(AbcListTest, AReversedWriteOffsHiddenRowsAreNoPayment) {
    for (double credit : {200.0, 0.0}) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = "0010000001";
        t.rec.LOAN_NO = 1;
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.TYPE = "Payment";
        t.rec.ZDATE = d26(8, 1);
        t.rec.CREDIT = credit;
        t.rec.DEBIT = 200 - credit;
        t.rec.STATUS = "REP";
        t.rec.REMARKS = "Repossession";
        t.rec.HIDDEN = 1;
        t.rec.ZUNIQUE = "T" + std::to_string(++stamps);
        ASSERT_TRUE(t.add());
    }
    NullProgress progress;
    auto run = runAbcList(*db, session, progress);
    ASSERT_TRUE(run.pages);
    EXPECT_TRUE(contains(lines(*run.pages),
                         "0010000001 1 Anna ADAMS 1000.00 0.00 460.00 16/07/2026   3 300.00 300.00 16/07/2026"));
}

TEST_F(AbcListTest, CorrectionsComeFirstAndDeleteNoMoney) {
    NullProgress progress;
    session.BRANCH = "002";  // the branch codes are repaired over the whole file all the same
    auto run = runAbcList(*db, session, progress);
    ASSERT_TRUE(run.pages);
    EXPECT_EQ(branchOf("0010000002"), "001");
    auto all = lines(*run.pages);
    EXPECT_FALSE(contains(all, "Credit Granted 1300.00 Total for Head Office 460.00 620.00 620.00"));
    EXPECT_TRUE(contains(all, "Credit Granted 400.00 Total 200.00 200.00 400.00"));
    EXPECT_TRUE(contains(all, "Arrears % 50.00"));

    session.BRANCH = "001";
    run = runAbcList(*db, session, progress);
    // The stray charge is gone and counted in no total.
    auto charges = rowsOf<rec::CSTAT>("0010000001");
    EXPECT_EQ(std::count_if(charges.begin(), charges.end(), [](const rec::CSTAT& c) { return c.ZDATE == d26(7, 15); }), 0);
    EXPECT_EQ(cents(stored("0010000001", 1).INSCALC), 1000);
    EXPECT_EQ(cents(stored("0010000001", 1).AMOUNT_REPAID), 75900);
    // The write-off code of the last payment.
    EXPECT_EQ(stored("0010000002", 2).STATUS.str(), "BAD");
    // The empty loan-0 record is gone; its lay-bye stays.
    EXPECT_TRUE(rowsOf<rec::QLOANS>("0010000003").empty());
    EXPECT_TRUE(rowsOf<rec::ORIGLOAN>("0010000003").empty());
    auto loans = rowsOf<rec::LOANS>("0010000003");
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(loans[0].LOAN_NO, 1);
    auto rows = rowsOf<rec::TRANSACT>("0010000003");
    std::vector<std::string> kept;
    for (const auto& r : rows) kept.push_back(std::to_string(r.LOAN_NO) + " " + r.TYPE.str());
    EXPECT_EQ(kept, (std::vector<std::string>{"1 LayBye", "0 LayBye"}));
    // An inactive client's records are left alone.
    EXPECT_EQ(rowsOf<rec::CSTAT>("0010000005").size(), 1u);
}

// The list reads a loan's figures only; a loan whose stored totals are wrong is written back
// whole: the re-totalled fields change (and LOA:SENT goes to 0), every other field stays.
TEST_F(AbcListTest, ARetotalledLoanIsWrittenWholeWithEveryOtherFieldKept) {
    addClient("0010000007", "001", "HOLT", "H");
    auto l = creditLoan("0010000007", 1, d26(6, 16), 500);
    l.INSURANCE_AMOUNT = 30;
    l.WRITEOFF_AMOUNT = 3;
    l.REMARKS = std::string(1000, 'r');
    l.SALES_DESCRIP = "Lounge suite, three pieces";
    l.COMMENTS = "Collect on Fridays";
    l.INVNO = "INV0042";
    l.NLR_REG = "NLR123";
    l.X_ID = "CLERK";
    l.INTCALCDATE = d26(7, 16);
    l.REPAY_DATE = d26(9, 16);
    l.REMTERM = 2;
    l.CASHDEP = 5;
    l.SENT = 1;
    l.INSCALC = 99;        // one charge of 10.00 stands
    l.AMOUNT_REPAID = 0;   // one payment of 100.00 counts
    addLoan(l);
    addCharge("0010000007", 1, "Insure", d26(7, 16), 10);
    addRow("0010000007", 1, "Payment", d26(7, 16), 100);
    rec::LOANS expected = stored("0010000007", 1);
    expected.INSCALC = 10;
    expected.AMOUNT_REPAID = 100;
    expected.SENT = 0;

    NullProgress progress;
    auto run = runAbcList(*db, session, progress);
    ASSERT_TRUE(run.pages);
    EXPECT_TRUE(run.failures.empty());
    const rec::LOANS after = stored("0010000007", 1);
    EXPECT_EQ(test::rowText(rec::LOANS::def(), &after), test::rowText(rec::LOANS::def(), &expected));
}

TEST_F(AbcListTest, AStoppedRunOffersNothingAndKeepsItsCorrections) {
    StopAfter progress(9);  // past the branch codes, inside the first branch
    auto run = runAbcList(*db, session, progress);
    EXPECT_FALSE(run.pages);
    EXPECT_EQ(branchOf("0010000002"), "001");
    EXPECT_DOUBLE_EQ(arrearsPercent({}), 0.0);
}

// The corrections land in batches of many loans. A store that stops landing anything part-way
// (as a kill would) leaves every loan either corrected whole (its stray charge gone and its
// insurance re-totalled) or untouched (both as they were), and a second run corrects the rest.
TEST_F(AbcListTest, AFaultInsideABatchLeavesEachLoanWholeOrUntouchedAndASecondRunFinishes) {
    constexpr int kLoans = 400;
    {
        store::Transaction frame(*db);
        for (int i = 0; i < kLoans; ++i) {
            char id[11];
            std::snprintf(id, sizeof id, "0019%06d", i);
            addClient(id, "001", "BATCH", "B");
            auto l = creditLoan(id, 1, d26(6, 16), 100);
            l.INSURANCE_AMOUNT = 30;
            l.INSCALC = 20;   // both charges, the stray one included
            addLoan(l);
            addCharge(id, 1, "Insure", d26(7, 16), 10);
            addCharge(id, 1, "Insure", d26(7, 15), 10);   // stray
        }
        ASSERT_TRUE(frame.commit());
    }
    auto state = [&](int i) {
        char id[11];
        std::snprintf(id, sizeof id, "0019%06d", i);
        const auto charges = rowsOf<rec::CSTAT>(id);
        const bool strayGone = charges.size() == 1;
        const Cents insured = cents(stored(id, 1).INSCALC);
        if (strayGone && insured == 1000) return 'W';    // whole
        if (!strayGone && insured == 2000) return 'U';   // untouched
        return '?';
    };
    auto& faults = test::injectFaults(*db);
    // Every frame fails to land from the 250th on: a loan's own frame then, and the batch
    // around it when it ends.
    faults.failAt(test::FaultBackend::Op::Commit, 250, test::FaultBackend::Fault::IoError, 1 << 30);
    NullProgress progress;
    auto broken = runAbcList(*db, session, progress);
    ASSERT_TRUE(faults.fired());
    EXPECT_FALSE(broken.failures.empty());
    std::string states;
    for (int i = 0; i < kLoans; ++i) states += state(i);
    EXPECT_EQ(states.find('?'), std::string::npos) << states;
    EXPECT_NE(states.find('W'), std::string::npos) << "an earlier batch landed";
    EXPECT_NE(states.find('U'), std::string::npos) << "the failing batch landed nothing";

    faults.clear();
    auto second = runAbcList(*db, session, progress);
    EXPECT_TRUE(second.failures.empty());
    for (int i = 0; i < kLoans; ++i) EXPECT_EQ(state(i), 'W') << i;
}

// A batch lands after its corrections, or once it has held the writer lock for its time; clients
// and loans that needed nothing are no reason to land it (on the data server every landing is
// waited on). A second run over a corrected book corrects nothing: each commit is a landing.
TEST_F(AbcListTest, ABatchOfLoansThatNeedNoCorrectionLandsOnlyForItsTime) {
    constexpr int kClients = 600;
    {
        store::Transaction frame(*db);
        for (int i = 0; i < kClients; ++i) {
            char id[11];
            std::snprintf(id, sizeof id, "0018%06d", i);
            addClient(id, "001", "QUIET", "Q");
            addLoan(creditLoan(id, 1, d26(6, 16), 100));
            storedLoanRetotalled(id);
        }
        ASSERT_TRUE(frame.commit());
    }
    NullProgress progress;
    ASSERT_TRUE(runAbcList(*db, session, progress).failures.empty());
    auto& store = test::injectFaults(*db);
    const auto began = std::chrono::steady_clock::now();
    const auto again = runAbcList(*db, session, progress);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(again.failures.empty());
    // The last batch's landing, and one for each 50 ms the run took at most.
    const auto byTime = std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 50;
    EXPECT_LE(store.calls(test::FaultBackend::Op::Commit), 1 + byTime) << "the run took " << byTime * 50 << "+ ms";
}

TEST_F(AbcListTest, MenuEntryAsksTheDateAndBranch) {
    ensureApp();
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    BranchLookup branches;
    branches.find = [](const std::string& code) -> std::optional<std::string> {
        return code == "001" ? std::optional<std::string>("Head Office") : std::nullopt;
    };
    branches.browse = [](Session&, std::string&) { return false; };
    ui::WindowContext ctx{.db = *db, .session = session, .prompter = prompter, .output = &output, .branches = &branches};

    whenSelectionOpens([](SelectionDialog& d) { d.cancelButton()->click(); });
    ui::Print_ABC_List(ctx);
    EXPECT_TRUE(output.previewed.empty());
    EXPECT_EQ(branchOf("0010000002"), "002");  // a cancelled dialog changes nothing

    whenSelectionOpens([](SelectionDialog& d) { d.acceptButton()->click(); });
    ui::Print_ABC_List(ctx);
    ASSERT_EQ(output.previewed.size(), 1u);
    auto all = lines(output.previewed[0]);
    EXPECT_TRUE(contains(all, "As at 14/12/2026"));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AbcListTest, OnScreenThePreviewShowsThePagesAsTheyAreMade) {
    ensureApp();
    ScriptedPrompter prompter;
    BranchLookup branches;
    branches.find = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    branches.browse = [](Session&, std::string&) { return false; };
    ui::WindowContext ctx{.db = *db, .session = session, .prompter = prompter, .branches = &branches};
    int pages = 0;
    bool landscape = false, printable = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<tova::ui::ReportPreview*>(QApplication::activeModalWidget())) {
            pages = preview->navigator().pageCount();
            printable = preview->printAction()->isEnabled();
            landscape = preview->zoomedPage() == nullptr && !preview->cells().empty() &&
                        preview->cells().front()->width() > preview->cells().front()->height();
            preview->exitAction()->trigger();
        }
    });
    watcher.start(10);
    whenSelectionOpens([](SelectionDialog& d) { d.acceptButton()->click(); });
    ui::Print_ABC_List(ctx);
    EXPECT_EQ(pages, 3);  // a page per branch, then the grand totals
    EXPECT_TRUE(printable);
    EXPECT_TRUE(landscape);
    EXPECT_EQ(branchOf("0010000002"), "001");
}

// On the data server the list prints the same pages, and its round trips grow with the rows it
// reads, not with the clients and loans: each client's quotation, loans, charges, transactions
// and schedule are read for many clients at once, scattered as they are in the files' key order.
// The book is one of clients with many rows each, and one of clients with a few: a page of the
// latter's rows holds many clients. Their loans need no correction: the list only reads, and a
// batch of clients read is no reason to land.
class AbcListRoundTrips : public AbcListTest, public ::testing::WithParamInterface<int> {};

TEST_P(AbcListRoundTrips, GrowWithTheRowsReadNotWithTheLoans) {
    if (!store::testing::TestServer::get().available()) GTEST_SKIP() << store::testing::TestServer::get().reason();
    const int rowsPerLoan = GetParam();
    // Rows the list reads per client: the client, its loan, two charges, the loan's
    // transactions and instalments (the quotation and the issue-time copy it looks up are none).
    const std::int64_t rowsPerClient = 1 + 1 + 2 + 2 * rowsPerLoan;
    int added = 0;
    const auto addClients = [&](int clients) {
        store::Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = added; i < added + clients; ++i) {
            // Numbered against the names' order, so that each client's rows lie apart.
            const std::string id = "001" + std::to_string(9000000 - i * 7);
            addClient(id, "001", "SURNAME" + std::to_string(100000 + i), "S");
            addLoan(creditLoan(id.c_str(), 1, d26(1, 10), 1000 + i));
            addCharge(id, 1, "Int", d26(2, 16), 25);
            addCharge(id, 1, "Int", d26(3, 16), 25);
            for (int k = 0; k < rowsPerLoan; ++k) {
                addRow(id.c_str(), 1, "Payment", d26(1, 16) + k * 3, 5);
                addInstalment(id.c_str(), 1, d26(1, 16) + k * 7, 30);
            }
            storedLoanRetotalled(id);
        }
        ASSERT_TRUE(frame.commit());
        added += clients;
    };
    const auto trips = store::testing::roundTripsAtTwoSizes(*db, root, addClients, [&](store::Database& where) {
        NullProgress progress;
        const AbcRun run = runAbcList(where, session, progress);
        EXPECT_TRUE(run.failures.empty());
        EXPECT_TRUE(run.pages) << "a run printed nothing";
        return run.pages ? lines(*run.pages) : std::vector<std::string>{};
    });
    RecordProperty("waits_at_40", static_cast<int>(trips.at40));
    RecordProperty("waits_at_400", static_cast<int>(trips.at400));
    RecordProperty("server_ms_at_400", static_cast<int>(trips.serverTimeAt400.count()));
    EXPECT_GT(trips.linesAt400, trips.linesAt40);
    // Beside the rows read, the batches its corrections read in land on their time.
    EXPECT_LE(trips.at400 - trips.at40, 360 * rowsPerClient / 200 + trips.timedLandings())
        << "40 clients: " << trips.at40 << " waits, 400 clients: " << trips.at400 << " in "
        << trips.serverTimeAt400.count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(RowsPerLoan, AbcListRoundTrips, ::testing::Values(40, 5));

}  // namespace
}  // namespace tova::reports::testing
