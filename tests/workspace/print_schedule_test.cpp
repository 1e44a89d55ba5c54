// The Quotation tab's Print Schedule opens a preview that does not block the workspace: the
// action returns while the preview stays open, and the preview still paints the schedule's
// pages afterwards.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "origination/quotation_calculator.h"
#include "origination/quotation_posting.h"
#include "origination/sale_documents.h"
#include "ui/report/report_preview.h"
#include "workspace/ui/selling_actions.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

// Prepares a posted quotation and runs the action "?BUTTON25" on it, then examines the window that
// the action leaves behind. SetUp generates the quotation, posts it and reads the stored row back,
// and that row is what the action receives. The test finds the preview among the application's
// top-level widgets and compares its first page, pixel by pixel, with one built directly from the
// same data.
class PrintScheduleTest : public WorkspaceTest {
protected:
    void SetUp() override {
        app();
        WorkspaceTest::SetUp();
        client = addClient("0010000001", "Mokoena");
        session.VAT_RATE = 15;
        session.CLIENT_ID = "0010000001";
        session.NEW_LOAN_NO = 1;
        session.END_DATE = session.today();
        origination::Quotation q;
        q.DATE = session.today();
        q.FREQUENCY = "Monthly";
        q.rates(7);
        q.firstRepaymentDate(28);
        // The figures agree with each other: a purchase of 4400 less a cash deposit of 400 leaves
        // 4000 to lend.
        q.LOAN_AMOUNT = 4000;
        q.PURCHASE = 4400;
        q.CASHDEP = 400;
        q.INIT_FEE = 500;
        q.TERM = 6;
        q.RECALC_PAY = 1;
        q.A_TOT = 15000;
        q.CONFIRM = 1;
        // The quotation has to be generated before it is posted. A failed ASSERT in SetUp keeps
        // the test body from running on a half-made quotation.
        ASSERT_TRUE(q.generate(15, [](DayNumber) { return false; }, prompter));
        ASSERT_TRUE(origination::postQuotation(*db, session, prompter, q));
        store::File<rec::QLOANS> quotations(*db);
        ASSERT_TRUE(quotations.setFileOrder() && quotations.next());
        quotation = quotations.rec;
    }

    // The preview windows open now.
    static std::vector<tova::ui::ReportPreview*> openPreviews() {
        // The pointers are borrowed from Qt and not owned. Hidden previews are left out, so a
        // closed one that still exists is not counted.
        std::vector<tova::ui::ReportPreview*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<tova::ui::ReportPreview*>(w); p && p->isVisible()) found.push_back(p);
        return found;
    }

    ScriptedPrompter prompter;
    rec::CLIENT client;
    rec::QLOANS quotation;
};

TEST_F(PrintScheduleTest, ThePreviewPaintsTheScheduleAfterTheActionHasReturned) {
    session.PRINT_FLAG = true;
    const tova::ui::ProcedureTable procedures({ui::sellingActions()});
    const ui::WorkspaceActions table(procedures, tova::ui::Reach::Workspace);
    {
        // The context lives only in this block, so the preview is examined after the context it
        // was opened from has gone.
        ui::WindowContext ctx{*db, session, prompter};
        ctx.client = client;
        ctx.quotation = quotation;
        EXPECT_EQ((*table.find("?BUTTON25"))(ctx), ui::After::Nothing);
    }
    const auto previews = openPreviews();
    ASSERT_EQ(previews.size(), 1u) << "the schedule's preview stays open, not blocking the workspace";
    tova::ui::ReportPreview* preview = previews.front();
    EXPECT_FALSE(preview->isModal());

    // The same pages made afresh, in a preview of the same size, paint the same picture.
    session.CLIENT_ID = quotation.CLIENT_ID.str();
    // The page builder takes no client or sale number as arguments; it is told which quotation to
    // use through the session.
    session.LOAN_NO = quotation.LOAN_NO;
    const report::PageSet pages = origination::quoteSchedulePages(*db, session);
    ASSERT_FALSE(pages.empty());
    tova::ui::ReportPreview expected(pages, true);
    // Both windows need the same size, or the grabbed images could differ in scale alone.
    expected.resize(preview->size());
    expected.show();
    QApplication::processEvents();

    // Unlike update, repaint paints at once, so the open preview is drawn before its cells are
    // read.
    preview->repaint();
    ASSERT_EQ(preview->navigator().pageCount(), static_cast<int>(pages.size()));
    // Guards the calls to front below, which are undefined on an empty list.
    ASSERT_FALSE(preview->cells().empty());
    ASSERT_EQ(preview->cells().size(), expected.cells().size());
    const QImage shown = preview->cells().front()->grab().toImage();
    EXPECT_EQ(shown, expected.cells().front()->grab().toImage());
    preview->close();
}

}  // namespace
}  // namespace tova::workspace::testing
