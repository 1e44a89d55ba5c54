// The menu entries of the debtors reports, driven offscreen: the preset selection, Accept
// running the report into the preview, Cancel doing nothing at all.
#include "reports/ui/debtors_report_entries.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "debtors_fixture.h"
#include "platform/report_output.h"
#include "platform/prompter.h"
#include "reports/selection.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/progress_window.h"

namespace tova::reports::testing {
namespace {

// Qt allows one application object per process, so the first test creates it and later ones find
// it through instance(). QApplication takes argc by reference and goes on using argv, which is why
// all three variables are static. The object is never deleted here and lasts as long as the
// process.
void ensureApp() {
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Acts on the selection dialog as soon as it is open.
void whenSelectionOpens(std::function<void(SelectionDialog&)> act) {
    // The zero timer fires only once an event loop runs, here the one the modal dialog starts. So
    // this must be called before the menu entry, which does not return until the dialog closes.
    // The timer keeps its own copy of act, but whatever act captured by reference must still be
    // alive when the entry runs.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
        // A null here means that no modal window is open or that it is of another type. The
        // assertion leaves only this callback, not the test that set it up.
        ASSERT_TRUE(dialog);
        act(*dialog);
    });
}

class DebtorsEntriesTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        ensureApp();
        addClient("A1", "001", "ADAMS", "AB");
        // The only charge in the book: its 10.10 is the figure looked for in the interest list and
        // in the management report's total.
        addCharge("A1", 1, "Int", d26(12, 1), 10.10);
        // Stands in for the branch lookup the dialogs use: 001 is the one code it knows, and
        // browsing always reports that nothing was chosen.
        branches.find = [](const std::string& code) -> std::optional<std::string> {
            if (code == "001") return "Head Office";
            return std::nullopt;
        };
        branches.browse = [](Session&, std::string&) { return false; };
    }
    // The context refers to the fixture's own members, so contexts built in one test share one
    // recorder and one prompter, and what they record adds up until it is cleared.
    ui::WindowContext context() { return {.db = *db, .session = session, .prompter = prompter, .output = &output, .branches = &branches}; }

    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    BranchLookup branches;
};

TEST_F(DebtorsEntriesTest, InterestInsurancePresetsTheReportingMonthAndPreviews) {
    session.BRANCH = "002";  // left from an earlier report: the entry asks all branches again
    QString start, end, branch;
    whenSelectionOpens([&](SelectionDialog& d) {
        start = d.startField()->text();
        end = d.endField()->text();
        branch = d.branchField()->text();
        d.acceptButton()->click();
    });
    auto ctx = context();
    ui::Print_Interest_Insurance(ctx);
    // Today is fixed at 14/12/2026, so the reporting month runs from 17/11 to 16/12 and its end
    // lies two days ahead of today.
    EXPECT_EQ(start, "17/11/2026");
    EXPECT_EQ(end, "16/12/2026");
    EXPECT_EQ(branch, "");
    // Stops the test when nothing was previewed, as front() on an empty list is undefined.
    ASSERT_EQ(output.previewed.size(), 1u);
    auto all = lines(output.previewed.front());
    EXPECT_NE(std::find(all.begin(), all.end(), "01/12/2026 A1 ADAMS AB 1 10.10"), all.end());
}

TEST_F(DebtorsEntriesTest, ACancelledSelectionDoesNothing) {
    whenSelectionOpens([](SelectionDialog& d) { d.cancelButton()->click(); });
    auto ctx = context();
    ui::Print_Interest_Insurance(ctx);
    EXPECT_TRUE(output.previewed.empty());
    // No message either: cancelling is silent.
    EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(DebtorsEntriesTest, AuditTrailForOneBranch) {
    whenSelectionOpens([](SelectionDialog& d) {
        d.branchField()->setText("001");
        // QLineEdit does not send editingFinished for setText, so the test sends it as leaving the
        // field would.
        emit d.branchField()->editingFinished();
        d.acceptButton()->click();
    });
    auto ctx = context();
    ui::Print_Audit_Trail(ctx);
    ASSERT_EQ(output.previewed.size(), 1u);
    auto all = lines(output.previewed.front());
    EXPECT_NE(std::find(all.begin(), all.end(), "AUDIT TRAIL  Head Office"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "From 17/11/2026 to 16/12/2026"), all.end());
    EXPECT_TRUE(prompter.texts().empty());
}

// No selection is scripted here: these five entries are expected to go straight to the preview.
TEST_F(DebtorsEntriesTest, LoanChecksPreviewTheirReports) {
    auto zero = loan("Z9", 0);
    addLoan(zero);
    struct Case {
        void (*entry)(ui::WindowContext&);
        const char* title;
    } cases[] = {{ui::Print_VAT_Errors, "VAT ERRORS"},
                 {ui::Print_Possible_Cash_Sales, "Possible Cash Sales"},
                 {ui::Print_Loan_Errors, "Loan Errors"},
                 {ui::Print_Insurance_Errors, "Insurance Errors"},
                 {ui::Print_QLoan_Errors, "QLoan / Loan Errors"}};
    for (const auto& c : cases) {
        // Cleared for each entry so that the count of one below belongs to this entry alone.
        output.previewed.clear();
        auto ctx = context();
        c.entry(ctx);
        ASSERT_EQ(output.previewed.size(), 1u) << c.title;
        auto all = lines(output.previewed.front());
        EXPECT_NE(std::find(all.begin(), all.end(), c.title), all.end()) << c.title;
    }
}

// Unlike the reporting month of the interest list, this preset starts on the 1st and ends on the
// fixed today, the 14th.
TEST_F(DebtorsEntriesTest, SalesPresetsThisMonthUpToToday) {
    QString start, end;
    whenSelectionOpens([&](SelectionDialog& d) {
        start = d.startField()->text();
        end = d.endField()->text();
        d.acceptButton()->click();
    });
    auto ctx = context();
    ui::Print_Sales(ctx);
    EXPECT_EQ(start, "01/12/2026");
    EXPECT_EQ(end, "14/12/2026");
    ASSERT_EQ(output.previewed.size(), 1u);
    auto all = lines(output.previewed.front());
    EXPECT_NE(std::find(all.begin(), all.end(), "Period: 01/12/2026 to 14/12/2026"), all.end());

    // The first run's preview is dropped, so that a page found after the cancelled run could only
    // come from that run.
    output.previewed.clear();
    whenSelectionOpens([](SelectionDialog& d) { d.cancelButton()->click(); });
    ui::Print_Sales(ctx);
    EXPECT_TRUE(output.previewed.empty());
}

TEST_F(DebtorsEntriesTest, ManagementReportNeedsABranch) {
    QString start, end;
    whenSelectionOpens([&](SelectionDialog& d) {
        start = d.startField()->text();
        end = d.endField()->text();
        // The branch field is left as it opened, so the entry has to refuse after Accept: one
        // message and no preview.
        d.acceptButton()->click();  // all branches
    });
    auto ctx = context();
    ui::Print_Management_Report(ctx);
    EXPECT_EQ(start, "01/12/2026");
    EXPECT_EQ(end, "14/12/2026");
    EXPECT_TRUE(output.previewed.empty());
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Branch Error: For Management Report you need to select a Branch!"});

    // Forgets the refusal, so the empty check at the end covers only the second run.
    prompter.shown.clear();
    whenSelectionOpens([](SelectionDialog& d) {
        d.branchField()->setText("001");
        emit d.branchField()->editingFinished();
        d.acceptButton()->click();
    });
    ui::Print_Management_Report(ctx);
    ASSERT_EQ(output.previewed.size(), 1u);
    auto all = lines(output.previewed.front());
    EXPECT_NE(std::find(all.begin(), all.end(), "BRANCH   001  Head Office"), all.end());
    // The 10.10 charge of 01/12 falls inside the preset period and belongs to a client of branch
    // 001.
    EXPECT_NE(std::find(all.begin(), all.end(), "MONTHLY TOTAL R10.10"), all.end());
    EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(DebtorsEntriesTest, ProgressWindowShowsTheBranchAndTheStep) {
    tova::ui::ProgressWindow window(QStringLiteral("Printing Management Report, please wait ..."));
    // isHidden() tells whether the label itself was hidden, whatever its parent's state. The
    // window is never shown in this test, so isVisible() would be false before and after the
    // status call.
    EXPECT_TRUE(window.branchLabel()->isHidden());
    // Called through the Progress interface, the way a running report reaches the window.
    Progress& progress = window;
    progress.status("Head Office", "Calulating Queries");
    EXPECT_EQ(window.branchLabel()->text(), "Head Office");
    EXPECT_EQ(window.stepLabel()->text(), "Calulating Queries");
    EXPECT_FALSE(window.stepLabel()->isHidden());
}

}  // namespace
}  // namespace tova::reports::testing
