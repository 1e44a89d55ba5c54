/*
 * Checks the small prompt windows, the outstanding list and the contract values by what they leave
 * in the session, the prompter and their return values. For the modal prompts a test sets the
 * session, queues keystrokes and button presses with drive, and only then calls the window
 * function, which returns once the queued action has closed the window. The refund window is shown
 * without blocking and worked directly, and contractValues is called without a window.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dictionary/money.h"
#include "workspace/outstanding.h"
#include "workspace/ui/client_windows.h"
#include "workspace/ui/selling_actions.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

class WorkspacePromptTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
    core::ui::WindowContext context() { return core::ui::WindowContext{*db, session, prompter, nullptr, nullptr}; }

    // Types into the prompt's entries and presses its buttons in order, then closes it by
    // its close box when it is still open.
    void drive(std::vector<std::pair<const char*, const char*>> typed, std::vector<const char*> buttons) {
        // The lists are captured by value because drive returns before the window exists.
        whenModal([typed, buttons](QWidget* w) {
            for (auto [name, text] : typed) {
                auto* e = w->findChild<QLineEdit*>(name);
                ASSERT_NE(e, nullptr) << name;
                // Whatever the entry opened with would otherwise mix with the typed text.
                e->clear();
                QTest::keyClicks(e, text);
            }
            for (const char* b : buttons) {
                auto* button = w->findChild<QPushButton*>(b);
                ASSERT_NE(button, nullptr) << b;
                // An earlier button may have closed the window, so the remaining ones are skipped.
                if (w->isVisible()) button->click();
            }
            if (w->isVisible()) w->close();
        });
    }
};

TEST_F(WorkspacePromptTest, LoanNumberPrompts) {
    // A loanAfter of 7 is the number set before each run, so it means the prompt kept the old one.
    // A null date is the prompt without a date entry; an empty one leaves that entry cleared.
    struct Case {
        bool withDate;
        const char* loanNo;
        const char* date;
        std::vector<const char*> buttons;
        bool cancelled;
        int loanAfter;
        DayNumber dateAfter;
        std::vector<std::string> messages;
    };
    const std::string noLoan = "Loan No Error: Please enter the Loan No";
    // In the first row "0" draws the message and leaves the window open; drive then closes it,
    // which cancels, so LOAN_NO is still 7 and CANCELLED is true.
    const Case cases[] = {
        {false, "0", nullptr, {"?ACCEPT"}, true, 7, 0, {noLoan}},     // stays open; closed by its box
        {false, "0", nullptr, {"?ACCEPT", "?CANCEL"}, true, 7, 0, {noLoan}},
        {false, "12", nullptr, {"?ACCEPT"}, false, 12, 0, {}},
        {true, "3", "", {"?ACCEPT"}, false, 3, 0, {}},                // the date may stay empty
        {true, "3", "14/02/2025", {"?ACCEPT"}, false, 3, dayNumber(2025, 2, 14), {}},
        {true, "5", "14/02/2025", {"?CANCEL"}, true, 7, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.loanNo) + (c.withDate ? " with date" : ""));
        session.LOAN_NO = 7;
        session.END_DATE = 0;
        session.CANCELLED = false;
        prompter.shown.clear();
        std::vector<std::pair<const char*, const char*>> typed{{"?GLO:LOAN_NO", c.loanNo}};
        if (c.date) typed.push_back({"?GLO:END_DATE", c.date});
        drive(typed, c.buttons);
        auto ctx = context();
        if (c.withDate) ui::Get_Date_Loan_No(ctx);
        else ui::Get_Loan_No(ctx);
        EXPECT_EQ(session.CANCELLED, c.cancelled);
        EXPECT_EQ(session.LOAN_NO, c.loanAfter);
        EXPECT_EQ(session.END_DATE, c.dateAfter);
        EXPECT_EQ(prompter.texts(), c.messages);
    }
}

TEST_F(WorkspacePromptTest, DebtCounsellorAmount) {
    struct Case {
        const char* amount;
        std::vector<const char*> buttons;
        // cancelledBefore is the opposite of the expected flag where a button should set it, so an
        // untouched flag fails the case.
        bool cancelledBefore, cancelled;
        double amountAfter;
        std::vector<std::string> messages;
    };
    const std::string zero = "Amount Error: Amount cannot be ZERO";
    // A comma before two digits is taken as the decimal point, so "84,50" gives 84.50, while
    // "1,000" is refused and the amount stays 0. OK sets the flag to false even when it refuses
    // the amount.
    const Case cases[] = {
        {"0", {"?OKBUTTON"}, true, false, 0, {zero}},    // then closed by its box: the flag stays 0
        {"1250.50", {"?OKBUTTON"}, true, false, 1250.50, {}},
        {"84,50", {"?OKBUTTON"}, true, false, 84.50, {}},
        {"1,000", {"?OKBUTTON"}, true, false, 0,
         {"Debt Counsellor Amount: Amount established by Debt Counsellor: \"1,000\" is not a valid amount."}},
        {"1250.50", {"?CANCELBUTTON"}, false, true, 0, {}},
        {"1250.50", {}, true, true, 0, {}},                // the close box leaves the flag alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " " + std::to_string(c.buttons.size()));
        session.DEBTCOUNAMT = 0;
        session.CANCELLED = c.cancelledBefore;
        prompter.shown.clear();
        drive({{"?GLO:DEBTCOUNAMT", c.amount}}, c.buttons);
        auto ctx = context();
        ui::Debt_Couns_Win(ctx);
        EXPECT_EQ(session.CANCELLED, c.cancelled);
        EXPECT_DOUBLE_EQ(session.DEBTCOUNAMT, c.amountAfter);
        EXPECT_EQ(prompter.texts(), c.messages);
    }
}

TEST_F(WorkspacePromptTest, LayByeRefundTakesAmountsAsTyped) {
    // The 3 comes back from loanNoValue; show does not block, so the test works the window itself.
    ui::RefundWindow w(prompter, 3);
    w.show();
    w.refund()->selectAll();
    QTest::keyClicks(w.refund(), "84.5.0");
    w.okButton()->click();
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Lay Bye Refund: Refund Value: \"84.5.0\" is not a valid amount."});
    EXPECT_TRUE(w.isVisible());
    // Selecting what is in the entry lets the new keystrokes replace it.
    w.refund()->selectAll();
    QTest::keyClicks(w.refund(), "84,50");
    w.okButton()->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(cents(w.refundValue()), 8450);
    EXPECT_EQ(w.loanNoValue(), 3);
}

TEST_F(WorkspacePromptTest, OutstandingListsWhatIsOwed) {
    addLoan("0010000001", 1, [](rec::LOANS& l) {
        l.LOAN_GRANTED = 500;
        l.AMOUNT_REPAID = 499.98;
    });
    // 500 less 499.995 leaves half a cent, which is not listed; the 0.02 left on loan 1 is.
    addLoan("0010000001", 2, [](rec::LOANS& l) {
        l.LOAN_GRANTED = 500;
        l.AMOUNT_REPAID = 499.995;
    });
    session.CLIENT_ID = "0010000001";
    QStringList shown;
    whenModal([&](QWidget* w) {
        auto* list = w->findChild<QTableWidget*>("?QUE:LOAN_NO");
        for (int r = 0; r < list->rowCount(); ++r) shown << list->item(r, 0)->text() + " " + list->item(r, 1)->text();
        w->findChild<QPushButton*>("?OKBUTTON")->click();
    });
    auto ctx = context();
    ui::Outstanding(ctx);
    EXPECT_EQ(shown, QStringList{"1 R0.02"});
}

TEST_F(WorkspacePromptTest, ContractValuesOfASale) {
    addClient("0010000001", "Dlamini", [](rec::CLIENT& c) {
        c.FIRSTNAME = "John";
        c.MIDDLENAME = "Peter";
        c.INITIALS = "JP";
        c.SALARY_FREQUENCY = "Fortnightly";
    });
    addLoan("0010000001", 2, [](rec::LOANS& l) {
        // Six months paid fortnightly, two instalments a month, give the 12 expected below.
        l.WRITEOFF_AMOUNT = 6;   // the term in months
        l.LOAN_DATE = dayNumber(2025, 1, 10);
    });
    // The first row has no amount: its date still counts as the first date, but the instalment is
    // taken from a later row, 210.50 and not the final 190.
    addInstalment("0010000001", 2, dayNumber(2025, 1, 31), 0, 0);
    addInstalment("0010000001", 2, dayNumber(2025, 2, 14), 210.50, 0);
    addInstalment("0010000001", 2, dayNumber(2025, 6, 27), 190, 0);
    // Sale 3 has a later date and a larger amount that must not reach sale 2's values.
    addInstalment("0010000001", 3, dayNumber(2025, 9, 27), 999, 0);
    auto v = contractValues(*db, "0010000001", 2).value();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->firstNames, "John Peter");
    EXPECT_EQ(v->clientName, "JP Dlamini");
    EXPECT_EQ(v->instalments, 12);
    EXPECT_DOUBLE_EQ(v->instalment, 210.50);
    EXPECT_EQ(v->firstDate, dayNumber(2025, 1, 31));
    EXPECT_EQ(v->lastDate, dayNumber(2025, 6, 27));
    EXPECT_EQ(v->saleDate, dayNumber(2025, 1, 10));
    // No loan 4 was added, so the value is empty rather than filled with zeros.
    EXPECT_FALSE(contractValues(*db, "0010000001", 4).value());
    // Without a schedule the instalment fields stay 0.
    addLoan("0010000001", 5);
    v = contractValues(*db, "0010000001", 5).value();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->firstDate, 0);
    EXPECT_DOUBLE_EQ(v->instalment, 0);
}

}  // namespace
}  // namespace tova::workspace::testing
