// The client documents the workspace prints: the five funeral-plan forms (straight to the
// printer, no client data, the plan table from the plan's options) and the sale summary's
// button, once through the real preview offscreen.

#include "reports/client_documents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "debtors_fixture.h"
#include "offscreen_support.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "reports/ui/client_documents_actions.h"
#include "ui/report/report_preview.h"
#include "workspace/ui/workspace_actions.h"

namespace tova::reports::testing {
namespace {

// Prints the funeral-plan forms and a sale's summary, first by calling the print functions and
// then through the workspace's button table. Setup puts one client and two plan options on file;
// the forms must show the options where they have a plan table, and never the client. A recording
// output keeps printed and previewed pages apart, so a test can tell which way a document went.
// The sale summary also runs once in the real preview, which a timer closes.
class ClientDocumentsTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        // The second test opens real widgets, which need a QApplication to exist first.
        ensureApp();
        addClient("A1", "001", "MOKOENA", "T");
        store::File<rec::UNPOL> plans(*db);
        // The larger cover is stored first, so the rising order expected on the page cannot come
        // from the order of adding.
        for (auto [cover, premium] : {std::pair{10000.0, 85.0}, {5000.0, 49.5}}) {
            plans.clear();
            plans.rec.UNPOL = cover;
            plans.rec.UNPREM = premium;
            ASSERT_TRUE(plans.add());
        }
    }
    // Joins the pages into one string, so that positions found in it can be compared to tell which
    // text comes first.
    static std::string text(const report::PageSet& pages) {
        std::string all;
        for (const auto& l : lines(pages)) all += l + " ";  // a wrapped heading reads on
        return all;
    }
};

TEST_F(ClientDocumentsTest, FuneralPlanFormsGoStraightToThePrinterWithTheirHeadings) {
    using Print = bool (*)(store::Database&, report::ReportOutput&);
    // The print functions take only the database and the output, so no client or session is handed
    // to them. planTable says whether the form must list the plan options.
    struct Case {
        Print print;
        std::vector<const char*> expected;
        bool planTable;
    };
    const std::vector<Case> cases = {
        {Print_Unity_Application,
         {"MEMBER APPLICATION FORM", "Name of Scheme", "DETAILS OF PRINCIPAL INSURED", "ARE YOU EMPLOYED?",
          "If \"Yes\" please provide details of your Employer below",
          "DETAILS OF PRINCIPAL SPOUSE AND DEPENDANT CHILDREN (If a dependent does not appear below then no claim "
          "will be paid)",
          "BENEFICIARY DETAILS", "PRODUCT SELECTION", "PREMIUM CALCULATION", "PRINCIPAL INSURED DECLARATION",
          "PRINCIPAL INSURED ACCEPTANCE AND SIGNATURE", "Cell:", "Work:"},
         true},
        {Print_Unity_AnnexA,
         {"Annexure A to Application Form", "DETAILS OF MAIN MEMBER FOR COMBINED DEBIT ORDER MANDATE", "DEBIT ORDER",
          "Policy number:", "Name of bank:"},
         false},
        {Print_Unity_AnnexB,
         {"Annexure B to Application Form", "SECURITY - CESSION FORM", "POLICY HOLDER / BORROWER CONSENT",
          "FULL NAME OF BORROWER", "IDENTITY NUMBER", "FINANCE PROVIDER", "SIGNATURE"},
         false},
        {Print_Unity_Employed,
         {"Confirmation of Cover : Employed", "FUNERAL POLICY WITH RETRENCHMENT BENEFIT", "INSURED EVENTS",
          "ELEGIBLE AGE", "SUM INSURED", "SPECIFIC RESTRICTIONS, EXCLUSIONS, PROVISIONS AND CONDITIONS",
          "PREMIUM PAYMENT", "CANCELLATION RIGHT", "MISREPRESENTATION", "REPUDIATION OF A CLAIM AND TIME BAR",
          "CLAIM NOTIFICATION PERIOD", "IN THE EVENT OF A CLAIM", "COMPLAINTS PROCEDURE",
          "INFORMATION REGARDING THE FINANCIAL SERVICES PROVIDER"},
         true},
        {Print_Unity_Unemployed, {"Confirmation of Cover : Unemployed", "SUM INSURED", "COMPLAINTS PROCEDURE"}, true},
    };
    for (const auto& c : cases) {
        // A new output for each form, so exactly one printed document is expected each time.
        report::RecordingReportOutput output;
        EXPECT_TRUE(c.print(*db, output));
        EXPECT_TRUE(output.previewed.empty());
        // Must hold before the first printed document is read below.
        ASSERT_EQ(output.printed.size(), 1u);
        const std::string page = text(output.printed[0]);
        for (const char* expected : c.expected) EXPECT_NE(page.find(expected), std::string::npos) << expected;
        // The client is on file, so the missing name shows that the form does not pick one up from
        // the database.
        EXPECT_EQ(page.find("MOKOENA"), std::string::npos);
        // The cover and premium of each option, in cover order.
        auto small = page.find("R 5000.00 R 49.50"), large = page.find("R 10000.00 R 85.00");
        // Compared with planTable, the check works both ways: the forms with a table must list
        // 5000.00 before 10000.00, and the two annexures must not.
        EXPECT_EQ(small != std::string::npos && large != std::string::npos && small < large, c.planTable)
            << page;
    }
}

TEST_F(ClientDocumentsTest, WorkspaceButtonsPrintTheFormsAndPreviewTheSaleSummary) {
    report::RecordingReportOutput recorded;
    // The actions are given a pointer to the recording output, which is declared first and so
    // outlives the table.
    const tova::ui::ProcedureTable recording({ui::clientDocumentActions(&recorded)});
    const tova::ui::ProcedureTable onScreen({ui::clientDocumentActions()});
    // The same table is looked up with two reaches: the full workspace finds the five form
    // buttons, while the branch workspace finds none of them but does have the sale summary.
    workspace::ui::WorkspaceActions full(recording, tova::ui::Reach::Workspace),
        branch(recording, tova::ui::Reach::BranchWorkspace), fullOnScreen(onScreen, tova::ui::Reach::Workspace),
        branchOnScreen(onScreen, tova::ui::Reach::BranchWorkspace);
    ScriptedPrompter prompter;
    tova::ui::WindowContext a{*db, session, prompter};
    for (const char* control :
         {"?UNITY_APPLICATION", "?UNITY_ANNEXA", "?UNITY_ANNEXB", "?UNITY_EMPLOYED", "?UNITY_UNEMPLOYED"}) {
        // Checked first because the button's action is called through this pointer below.
        ASSERT_NE(full.find(control), nullptr) << control;
        EXPECT_EQ(branch.find(control), nullptr) << control;
        (*full.find(control))(a);
    }
    EXPECT_EQ(recorded.printed.size(), 5u);
    EXPECT_TRUE(recorded.previewed.empty());

    // No sale highlighted: nothing.
    EXPECT_EQ((*branch.find("?LOAN_SUMMARY"))(a), workspace::ui::After::Nothing);
    EXPECT_TRUE(recorded.previewed.empty());

    // The highlighted sale's summary in the real preview; Exit prints nothing.
    auto sale = loan("A1", 3);
    sale.LOAN_GRANTED = 500;
    addLoan(sale);
    std::string shown;
    // The preview holds up the call that opens it, so a repeating timer looks for its window from
    // within the running event loop. Declared after the string it fills, the timer is also
    // destroyed before it.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<tova::ui::ReportPreview*>(w); preview && preview->isVisible()) {
                // The page count is read before Exit is triggered, while the preview is still
                // open. If no preview appears the string stays empty and the check below fails.
                shown = "pages " + std::to_string(preview->navigator().pageCount());
                preview->exitAction()->trigger();
            }
    });
    // Must be running before the button is pressed, or nothing would close the preview.
    watcher.start(10);
    a.sale = sale;
    // A different loan number on purpose: finding 3 afterwards shows that the action moved the
    // session to the highlighted sale.
    session.LOAN_NO = 9;
    (*fullOnScreen.find("?LOAN_SUMMARY"))(a);
    EXPECT_EQ(shown, "pages 1");
    EXPECT_EQ(session.CLIENT_ID, "A1");
    EXPECT_EQ(session.LOAN_NO, 3);
}

}  // namespace
}  // namespace tova::reports::testing
