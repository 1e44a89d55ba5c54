// The lay-bye report (which rows are listed, the branch code repair, the dialog that insists
// on a branch) and the client list (its CSV against a golden file, the report in name order).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "debtors_fixture.h"
#include "offscreen_support.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "reports/client_list.h"
#include "reports/layby_report.h"
#include "reports/selection.h"
#include "reports/ui/client_report_entries.h"
#include "reports/ui/selection_dialogs.h"
#include "support/golden_text.h"

namespace tova::reports::testing {
namespace {

// gtest builds a new fixture for each test, so the recorder and the prompter start empty. The
// tests fill the book through the helpers below, run a report, then read back what was previewed,
// shown as a message or changed in the client file.
class ClientReportsTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        // Qt needs a QApplication before the first widget is constructed, and the lay-bye dialog
        // test opens some.
        ensureApp();
        // Just two codes resolve; for anything else the lookup answers that there is no such
        // branch.
        branches.find = [](const std::string& code) -> std::optional<std::string> {
            if (code == "001") return "Head Office";
            if (code == "002") return "Soweto";
            return std::nullopt;
        };
        // Answers as if nothing had been picked and leaves the text untouched, so a branch can
        // come only from what a test types.
        branches.browse = [](Session&, std::string&) { return false; };
    }
    // Changes one stored client: get by key, apply the change, put. The client must have been
    // added first. A failed ASSERT leaves only this helper; the calling test goes on.
    void setClient(const std::string& id, const std::function<void(rec::CLIENT&)>& change) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        change(clients.rec);
        ASSERT_TRUE(clients.put());
    }
    // Reads through a newly opened file, so the result is what was stored. The check is an EXPECT
    // because gtest's ASSERT macros return without a value and do not compile in a function that
    // returns one.
    rec::CLIENT client(const std::string& id) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        EXPECT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        return clients.rec;
    }
    void addRow(const std::string& id, int loanNo, const char* loanType, const char* type, DayNumber date,
                double credit, const char* status = "") {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = id;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        tra.rec.LOAN_TYPE = loanType;
        tra.rec.TYPE = type;
        tra.rec.ZDATE = date;
        tra.rec.CREDIT = credit;
        tra.rec.STATUS = status;
        // The counter moves on with each row, so rows alike in client, loan and date still differ
        // in ZUNIQUE.
        tra.rec.ZUNIQUE = "T" + std::to_string(++stamps);
        ASSERT_TRUE(tra.add());
    }
    // Output and branches go in as pointers to the fixture's members, so a test can read the
    // previews from output after the call, and the context must not outlive the fixture.
    ui::WindowContext context() { return {.db = *db, .session = session, .prompter = prompter, .output = &output, .branches = &branches}; }

    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    BranchLookup branches;
};

// Lines of the report body: those that start with a date.
std::vector<std::string> detailLines(const report::PageSet& pages) {
    // A dd/mm/yyyy date has its slashes at positions 2 and 5, as in "01/12/2026 0010000001 0". The
    // length test comes first so that both positions exist. A line holding "Report Date/Time" is
    // dropped even if it matches.
    std::vector<std::string> out;
    for (const auto& l : lines(pages))
        if (l.size() > 10 && l[2] == '/' && l[5] == '/' && l.find("Report Date/Time") == std::string::npos)
            out.push_back(l);
    return out;
}

TEST_F(ClientReportsTest, LayByesOfTheBranchInThePeriod) {
    addClient("0010000001", "001", "ADAMS", "A");
    setClient("0010000001", [](rec::CLIENT& c) { c.FIRSTNAME = "Anna"; });
    addClient("0010000002", "013", "BOTHA", "B");  // wrong branch code: repaired, then listed
    addClient("0020000001", "002", "CELE", "C");
    addClient("0020000002", "001", "DUBE", "D");   // repaired to "002": not listed for "001"
    addClient("0010000003", "001", "EVANS", "E");
    setClient("0010000003", [](rec::CLIENT& c) { c.INACTIVE = 1; });
    // EVANS above is inactive and this client is named CASH SALE. Both get a row inside the period
    // and have the right branch, yet neither is expected on the list.
    addClient("0010000004", "001", "CASH SALE", "");
    const DayNumber start = d26(12, 1), end = d26(12, 14);
    addRow("0010000001", 0, "Short Term", "LayBye", start, 50);        // loan 0, start date: listed
    addRow("0010000001", 1, "Short Term", "LayBye", end, 20.10);       // end date: listed
    addRow("0010000001", 2, "Med Term", "LayBye", d26(12, 5), 30);     // any loan type: listed
    // From here to the Payment row, each row fails in one respect: status, date or type. Its 99
    // would also show up in the total if it were listed.
    addRow("0010000001", 1, "Short Term", "LayBye", d26(12, 6), 99, "DEL");
    addRow("0010000001", 1, "Short Term", "LayBye", d26(12, 6), 99, "JNL");
    addRow("0010000001", 1, "Short Term", "LayBye", d26(11, 30), 99);  // before the period
    addRow("0010000001", 1, "Short Term", "LayBye", d26(12, 15), 99);  // after it
    addRow("0010000001", 1, "Short Term", "Payment", d26(12, 6), 99);
    addRow("0010000002", 1, "Short Term", "LayBye", d26(12, 7), 10);
    for (const char* other : {"0020000001", "0020000002", "0010000003", "0010000004"})
        addRow(other, 1, "Short Term", "LayBye", d26(12, 7), 99);

    // The report takes its period and branch from the session, so they are set before the run.
    session.START_DATE = start;
    session.END_DATE = end;
    session.BRANCH = "001";
    NullProgress progress;
    auto run = runLayByeReport(*db, session, progress);
    ASSERT_TRUE(run.pages);
    EXPECT_TRUE(run.failures.empty());
    // The order follows client and loan number rather than date: the 14/12 row of loan 1 stands
    // before the 05/12 row of loan 2. BOTHA has no first name, so the surname follows the loan
    // number directly.
    EXPECT_EQ(detailLines(*run.pages),
              (std::vector<std::string>{"01/12/2026 0010000001 0 Anna ADAMS 50.00",
                                        "14/12/2026 0010000001 1 Anna ADAMS 20.10",
                                        "05/12/2026 0010000001 2 Anna ADAMS 30.00",
                                        "07/12/2026 0010000002 1 BOTHA 10.00"}));
    auto all = lines(*run.pages);
    // 50.00 + 20.10 + 30.00 + 10.00 = 110.10, the four listed rows.
    EXPECT_NE(std::find(all.begin(), all.end(), "Total 110.10"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "From 01/12/2026 to 14/12/2026"), all.end());
    // The repaired code equals the first three digits of the client id: 0010000002 goes from 013
    // to 001, and 0020000002 from 001 to 002. Both must be stored, even for the client that was
    // not printed, with SENT at 0.
    for (auto [id, branch] : {std::pair{"0010000002", "001"}, {"0020000002", "002"}}) {
        EXPECT_EQ(client(id).BRANCH_CODE.str(), branch) << id;
        EXPECT_EQ(client(id).SENT, 0) << id;
    }

    // The lay-byes of branch 002 all lie in December, so January yields no detail lines. The
    // report must still produce pages and a zero total.
    session.BRANCH = "002";
    session.START_DATE = d26(1, 1);
    session.END_DATE = d26(1, 31);
    run = runLayByeReport(*db, session, progress);
    ASSERT_TRUE(run.pages);
    EXPECT_TRUE(detailLines(*run.pages).empty());
    all = lines(*run.pages);
    EXPECT_NE(std::find(all.begin(), all.end(), "Total 0.00"), all.end());
}

TEST_F(ClientReportsTest, LayByeDialogInsistsOnABranch) {
    // Accepted with no branch: the message, and the dialog again; cancelled then: nothing.
    QString start;
    // The handler has to be in place before Print_LayByes is called, because that call returns
    // only when its dialogs are done.
    whenSelectionOpens([&](SelectionDialog& d) {
        start = d.startField()->text();
        // Set before accept is clicked, so that the second opening finds a handler that cancels
        // it.
        whenSelectionOpens([](SelectionDialog& again) { again.cancelButton()->click(); });
        d.acceptButton()->click();
    });
    auto ctx = context();
    ui::Print_LayByes(ctx);
    EXPECT_EQ(start, "01/12/2026");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message.title, "Branch Error");
    EXPECT_EQ(prompter.shown[0].message.text, "Please select a Branch for this report");
    EXPECT_TRUE(output.previewed.empty());

    addClient("0010000001", "001", "ADAMS", "A");
    addRow("0010000001", 1, "Short Term", "LayBye", d26(12, 2), 75);
    // The dates stay as the dialog offers them, and the row of 02/12 has to fall inside them.
    whenSelectionOpens([](SelectionDialog& d) {
        d.branchField()->setText("001");
        d.acceptButton()->click();
    });
    ui::Print_LayByes(ctx);
    // One preview in all, since the cancelled call added none.
    ASSERT_EQ(output.previewed.size(), 1u);
    EXPECT_EQ(detailLines(output.previewed[0]), (std::vector<std::string>{"02/12/2026 0010000001 1 ADAMS 75.00"}));
}

TEST_F(ClientReportsTest, ClientListFileAndReportInNameOrder) {
    addClient("0010000001", "001", "SMITH", "J");
    setClient("0010000001", [](rec::CLIENT& c) {
        c.FIRSTNAME = "John";
        c.PHONE_WORK = "012 555 0199";
        c.H_ADDR3 = "Rustenburg, North West";
    });
    addClient("0010000002", "001", "SMITH", "A");
    setClient("0010000002", [](rec::CLIENT& c) {
        c.FIRSTNAME = "Anna";
        c.INACTIVE = 1;  // listed all the same
    });
    // Added last and with the highest id, yet expected first, so the order cannot be that of entry
    // or id. The comma in the surname is also the CSV separator, which brings the writing of such
    // a field under the golden comparison.
    addClient("0010000003", "001", "ADAMS, JR", "P");
    setClient("0010000003", [](rec::CLIENT& c) {
        c.FIRSTNAME = "Peter";
        c.PHONE_HOME = "011 555 0101";
        c.PHONE_CELL = "082 555 0101";
        c.H_ADDR3 = "Mafikeng";
    });
    auto ctx = context();
    ui::Print_Client_List(ctx);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message.title, "CSV File");
    EXPECT_EQ(prompter.shown[0].message.text, "A file ClientList.CSV will be created in your " + root.string() + " folder");

    // Binary mode keeps the line ends as they are in the file, so the comparison covers them too.
    std::ifstream in(root / "ClientList.CSV", std::ios::binary);
    std::stringstream csv;
    csv << in.rdbuf();
    const std::string golden = testing_support::readGolden("client_list.csv");
    EXPECT_EQ(csv.str(), golden) << testing_support::firstDifference(golden, csv.str());

    ASSERT_EQ(output.previewed.size(), 1u);
    auto all = lines(output.previewed[0]);
    // Gives the index of a line, or all.size() if it is missing. The chain of strict comparisons
    // below ends at all.size(), so it proves that every line is present as well as in order.
    auto at = [&](const std::string& text) { return std::find(all.begin(), all.end(), text) - all.begin(); };
    EXPECT_LT(at("Surname First Name Tel (H) Tel (W) Cell"), at("ADAMS, JR Peter Mafikeng 011 555 0101 082 555 0101"));
    EXPECT_LT(at("ADAMS, JR Peter Mafikeng 011 555 0101 082 555 0101"), at("SMITH Anna"));
    EXPECT_LT(at("SMITH Anna"), at("SMITH John Rustenburg, North West 012 555 0199"));
    EXPECT_LT(at("SMITH John Rustenburg, North West 012 555 0199"), static_cast<long>(all.size()));
}

TEST_F(ClientReportsTest, EmptyClientListAndAFileThatCannotBeWritten) {
    NullProgress progress;
    auto run = runClientList(*db, session, progress);
    ASSERT_TRUE(run.pages);
    EXPECT_TRUE(run.fileError.empty());
    std::ifstream in(root / "ClientList.CSV", std::ios::binary);
    std::stringstream csv;
    csv << in.rdbuf();
    // With no clients the file still gets its heading line, ended by CRLF.
    EXPECT_EQ(csv.str(), "Surname,Firstname,Home Tel No,Work Tel No,Cell No,Town\r\n");
    auto all = lines(*run.pages);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.rfind("SMITH", 0) == 0; }), 0);

    // A folder where the file should be: the failure names the file.
    std::filesystem::remove(root / "ClientList.CSV");
    // The file of the first run had to be removed first, since create_directory does not replace a
    // file. A directory of that name cannot be opened for writing, which forces the error.
    std::filesystem::create_directory(root / "ClientList.CSV");
    run = runClientList(*db, session, progress);
    EXPECT_NE(run.fileError.find("ClientList.CSV"), std::string::npos) << run.fileError;
}

}  // namespace
}  // namespace tova::reports::testing
