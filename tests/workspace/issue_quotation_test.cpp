// Issue Quotation from the workspace, driven offscreen: the quotation date, the client
// checks, the enquiry step, and the quotation form under the client's next sale number.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "dictionary/money.h"
#include "origination/ui/afford_window.h"
#include "reports/ui/selection_dialogs.h"
#include "workspace/ui/selling_actions.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

// Runs the action "?INSERT:2" from end to end against the fixture's database, session and
// prompter. The press method starts it, callbacks work the modal windows it opens, and an enquiry
// function given by the test takes the place of the bureau's step. A test learns how far the
// action came from whether the enquiry was asked, whether formSeen was set and what the prompter
// last showed. Results are then read back from the session and the stored quotation.
class IssueQuotationTest : public WorkspaceTest {
protected:
    void SetUp() override {
        app();
        WorkspaceTest::SetUp();
        store::File<rec::BDETAL> branch(*db);
        branch.clear();
        branch.rec.REPORATE = 7;
        ASSERT_TRUE(branch.add());
        client = addClient("0010000001", "Mokoena", [](rec::CLIENT& c) {
            c.SALARY_FREQUENCY = "Monthly";
            c.SALARY_DAY = 28;
            c.SALARY = 12000;
            c.DATE_EMPLOYED = dayNumber(2019, 1, 1);
        });
    }

    // Presses Issue Quotation with `enquiry` as the bureau's step; `form` drives the quotation
    // form when it opens.
    void press(ui::QuotationEnquiry enquiry, std::function<void(origination::ui::AffordWindow&)> form = {}) {
        // The table is built afresh for each press, because the enquiry function is part of the
        // actions it holds.
        const tova::ui::ProcedureTable procedures({ui::sellingActions(std::move(enquiry))});
        const ui::WorkspaceActions table(procedures, tova::ui::Reach::Workspace);
        ui::WindowContext ctx{*db, session, prompter};
        ctx.client = client;
        // This has to be armed before the action is called: the dialog is modal, so the call at
        // the end does not return until a callback has closed it.
        whenModal([&](QWidget* w) {
            auto* date = qobject_cast<reports::SelectionDialog*>(w);
            ASSERT_NE(date, nullptr) << w->windowTitle().toStdString();
            // The form's callback is armed before the date is accepted, since that click lets the
            // action move on to the form.
            if (form)
                whenModal(
                    [&](QWidget* f) {
                        auto* afford = qobject_cast<origination::ui::AffordWindow*>(f);
                        ASSERT_NE(afford, nullptr) << f->windowTitle().toStdString();
                        formSeen = true;
                        form(*afford);
                        // A failed ASSERT in the form callback leaves only that callback, so the
                        // form may still be open; rejecting it lets the waiting action return.
                        if (afford->isVisible()) afford->reject();
                    },
                    w);
            date->acceptButton()->click();
        });
        (*table.find("?INSERT:2"))(ctx);
    }

    // QLineEdit emits editingFinished when a user leaves the field or presses Enter, not on
    // setText, so it is emitted by hand for the form to take the value.
    static void type(QLineEdit* e, const char* text) {
        e->setText(text);
        Q_EMIT e->editingFinished();
    }

    ScriptedPrompter prompter;
    rec::CLIENT client;
    bool formSeen = false;
};

TEST_F(IssueQuotationTest, TheEnquiryThenTheFormUnderTheNextSaleNumber) {
    std::string enquiredFor;
    auto enquiry = [&](ui::WindowContext& a, const rec::CLIENT& c) {
        enquiredFor = c.CLIENT_ID.str();
        // The enquiry passes its reference on through the session, and returning true lets the
        // action continue to the form.
        a.session.NLR_ENQ_REF = "NLR00000042";
        return true;
    };
    press(enquiry, [&](origination::ui::AffordWindow& w) {
        EXPECT_EQ(session.NEW_LOAN_NO, 1);
        type(w.entry("LOC:PAYSLIP_DATE"), "28/02/2025");
        type(w.entry("LOC:PURCHASE"), "5750.00");
        type(w.entry("LOC:CASHDEP"), "750.00");
        type(w.entry("LOC:HAND_FEE"), "115.00");
        type(w.entry("LOC:TERM"), "3");
        w.generateButton()->click();
        w.confirm()->click();
        ASSERT_TRUE(w.okButton()->isVisibleTo(&w));
        session.PRINT_FLAG = false;   // no preview of the quotation here
        w.okButton()->click();
        EXPECT_TRUE(w.saved());
    });
    EXPECT_TRUE(formSeen);
    EXPECT_EQ(enquiredFor, "0010000001");
    store::File<rec::QLOANS> q(*db);
    q.clear();
    q.rec.CLIENT_ID = "0010000001";
    q.rec.LOAN_NO = 1;
    q.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(q.get(rec::QLOANS::Key::BY_CLIENT));
    // The purchase of 5750.00 less the cash deposit of 750.00 gives 5000.00; the 115.00 fee is not
    // part of it.
    EXPECT_EQ(cents(q.rec.LOAN_GRANTED), cents(5000));
    EXPECT_EQ(q.rec.NLR_REG.str(), "NLR00000042") << "the enquiry's reference goes with the quotation";
    EXPECT_EQ(session.CLIENT_ID, "0010000001");
    EXPECT_EQ(session.LOAN_TYPE, "Short Term");
}

TEST_F(IssueQuotationTest, StopsBeforeTheForm) {
    // The user ended the action in the enquiry step.
    bool asked = false;
    // The comma operator sets asked first and then returns false, which ends the action.
    press([&](ui::WindowContext&, const rec::CLIENT&) { return asked = true, false; });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(formSeen);

    // An inactive client is refused before the enquiry.
    client.INACTIVE = 1;
    // The stored row is made inactive as well as the copy handed to the action. Fetching it first
    // means put changes INACTIVE and keeps the other fields.
    store::File<rec::CLIENT> c(*db);
    c.clear();
    c.rec.CLIENT_ID = "0010000001";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    c.rec.INACTIVE = 1;
    ASSERT_TRUE(c.put());
    asked = false;
    press([&](ui::WindowContext&, const rec::CLIENT&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(prompter.texts().back(), "Inactive Client: Client is Inactive - Cannot issue a quotation");

    // Without the right to issue, with security on.
    c.rec.INACTIVE = 0;
    ASSERT_TRUE(c.put());
    session.SECURITY = true;
    session.RIGHT_ISSUE = 0;
    // The press before left asked false, so it needs no reset here.
    press([&](ui::WindowContext&, const rec::CLIENT&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(prompter.texts().back(), "Access Error: You do not have access rights to this option.");
    EXPECT_EQ(session.CANCELLED, kCancelled);
}

}  // namespace
}  // namespace tova::workspace::testing
