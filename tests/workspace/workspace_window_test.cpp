/*
 * Drives the client workspace and the windows it opens, and checks the lists and labels shown, the
 * messages, the session and the rows in the database. Tests add rows through the fixture, build a
 * window from context() and call start(), which fills the lists and puts the highlighted client in
 * the session; the other lists follow that client. Button actions go through press, some of them
 * to a procedure table that is set in the context before the window is built. Forms and browse
 * windows are modal, so the code that works them is queued with whenModal before the call that
 * opens them.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include "dictionary/money.h"
#include "ui/field_binding.h"
#include "ui/browse_window.h"
#include "ui/update_form.h"
#include "workspace/ui/client_windows.h"
#include "workspace/ui/client_workspace.h"
#include "workspace/ui/record_list.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

using ui::ClientWorkspace;

// Holds the check on how the lists depend on each other: client, then sale, then transaction.
class WorkspaceWindowTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
    core::ui::WindowContext context() { return core::ui::WindowContext{*db, session, prompter, nullptr, nullptr}; }
};

TEST_F(WorkspaceWindowTest, ListsFollowTheHighlightedClient) {
    addClient("0010000001", "Abrahams");
    addClient("0010000002", "Botha");
    addLoan("0010000002", 1, [](rec::LOANS& l) { l.LOAN_GRANTED = 900; });
    addLoan("0010000002", 2, [](rec::LOANS& l) { l.LOAN_GRANTED = 500; });
    // Both transactions belong to sale 2, so sale 1 must show none.
    addTransaction("0010000002", 2, "Payment", 100, 0);
    addTransaction("0010000002", 2, "Loan", 0, 500);
    addLoan("0010000003", 1);   // another client's sale: never listed

    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    EXPECT_EQ(window.clients()->rowCount(), 2);
    // start() highlights the first client, who has no sales, and writes the id to the session.
    EXPECT_EQ(session.CLIENT_ID, "0010000001");
    EXPECT_EQ(window.sales()->rowCount(), 0);

    window.clients()->moveBy(1);
    EXPECT_EQ(session.CLIENT_ID, "0010000002");
    ASSERT_EQ(window.sales()->rowCount(), 2);
    // The latest sale is under the cursor, with its own transactions.
    EXPECT_EQ(window.sales()->currentAs<rec::LOANS>()->LOAN_NO, 2);
    EXPECT_EQ(window.transactions()->rowCount(), 2);
    EXPECT_DOUBLE_EQ(window.totalCredit(), 100);
    EXPECT_DOUBLE_EQ(window.totalDebit(), 500);
    // Moving up to sale 1 must empty the transaction list, not leave sale 2's rows in it.
    window.sales()->moveBy(-1);
    EXPECT_EQ(window.transactions()->rowCount(), 0);
}

}  // namespace
}  // namespace tova::workspace::testing

namespace tova::workspace::testing {
namespace {

using ui::ClientWorkspace;

class WorkspacePathTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
    // The context refers to the fixture's own session and prompter, so what a window changes there
    // is seen by the test. Tests that need a procedure table assign it to the returned context.
    core::ui::WindowContext context() { return core::ui::WindowContext{*db, session, prompter, nullptr, nullptr}; }

    // The cast gives null for a binding of another kind; callers use the result unchecked, so name
    // only fields that are bound to an entry.
    static tova::ui::EntryBinding* entry(tova::ui::UpdateForm* form, const char* field) {
        return dynamic_cast<tova::ui::EntryBinding*>(form->binding(field));
    }
};

// Two modal windows open one inside the other: ?INSERT opens the ID window, its ?OK opens the
// client form, and saving the form lets both calls return. press therefore comes back only when
// the whole insert is done.
TEST_F(WorkspacePathTest, InsertAClientFromTheWorkspace) {
    addClient("0010000001", "Abrahams");
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.show();

    QWidget* idWindow = nullptr;
    bool formSeen = false;
    whenModal([&](QWidget* w) {
        idWindow = w;
        EXPECT_EQ(w->windowTitle(), "Verify New Client ID");
        auto* id = w->findChild<QLineEdit*>("GLO:ID_NUMBER");
        ASSERT_NE(id, nullptr);
        QTest::keyClicks(id, "8001015009087");
        // Queued before ?OK is clicked, because that click does not return until the form has
        // closed. The ID window is passed as `below` so that the poll does not take it for the
        // form.
        whenModal(
            [&](QWidget* f) {
                formSeen = true;
                auto* form = qobject_cast<tova::ui::UpdateForm*>(f);
                ASSERT_NE(form, nullptr);
                EXPECT_EQ(form->windowTitle(), "Adding a Client Record");
                // Typing the account number also fills the branch from its first three digits,
                // 001.
                QTest::keyClicks(f->findChild<QLineEdit*>("LOC:ACC_NO"), "0010001234");
                EXPECT_EQ(entry(form, "BRANCH_CODE")->value(), "001");
                QTest::keyClicks(entry(form, "SURNAME")->entry(), "Dlamini");
                QTest::keyClicks(entry(form, "FIRSTNAME")->entry(), "John");
                QTest::keyClicks(entry(form, "MIDDLENAME")->entry(), "Peter");
                EXPECT_EQ(entry(form, "INITIALS")->value(), "JP");
                // The ID typed earlier starts with 800101, read as 1 January 1980.
                EXPECT_EQ(entry(form, "ZDOB")->entry()->text(), "01/01/1980");
                form->okButton()->click();
            },
            idWindow);
        w->findChild<QPushButton*>("?OK")->click();
    });
    window.press("?INSERT");
    ASSERT_TRUE(formSeen);
    // Born on 1 January 1980, the client is 45 on the session's fixed date of 5 March 2025; with
    // the real clock this text would change each year.
    ASSERT_EQ(prompter.texts().front(), "ID Validation: Age : 45|Gender : Male|Citizenship : South African");

    store::File<rec::CLIENT> saved(*db);
    saved.clear();
    saved.rec.CLIENT_ID = "0010001234";
    ASSERT_TRUE(saved.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(saved.rec.ZDOB, dayNumber(1980, 1, 1));
    EXPECT_EQ(saved.rec.GENDER.str(), "Male");
    EXPECT_EQ(saved.rec.BRANCH_CODE.str(), "001");
    EXPECT_EQ(saved.rec.INITIALS.str(), "JP");
    EXPECT_EQ(saved.rec.ID_NUMBER.str(), "8001015009087");

    store::File<rec::AUDIT> audit(*db);
    ASSERT_TRUE(audit.setFileOrder());
    ASSERT_TRUE(audit.next());
    EXPECT_EQ(audit.rec.DESCRIP.str(), "Insert New Client");
    EXPECT_EQ(audit.rec.CLIENT_ID.str(), "0010001234");
    // A second next must fail: the insert writes one audit row and no more.
    EXPECT_FALSE(audit.next());
    EXPECT_EQ(rows<rec::C5REG_TE>(), 3);
    // The new client is under the cursor.
    EXPECT_EQ(session.CLIENT_ID, "0010001234");
    EXPECT_EQ(window.clients()->currentAs<rec::CLIENT>()->CLIENT_ID.str(), "0010001234");
}

// No whenModal is queued, since the refusal comes before the ID window would open.
TEST_F(WorkspacePathTest, InsertWithoutTheRightClosesTheWorkspace) {
    session.SECURITY = true;
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.show();
    window.press("?INSERT");
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Access Error: You do not have access rights to this option."});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(rows<rec::CLIENT>(), 0);
}

TEST_F(WorkspacePathTest, ButtonsOfLaterWorkAreDisabledUntilRegistered) {
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    // Buttons are already enabled or disabled once the window is built, from the table in the
    // context; this window has none and start() is not called.
    EXPECT_FALSE(window.button("?MAK_PAY")->isEnabled());
    // ?DELLAYBYE is the workspace's own action and needs no table entry.
    EXPECT_TRUE(window.button("?DELLAYBYE")->isEnabled());
    int calls = 0;
    const tova::ui::ProcedureTable table({{{tova::ui::Reach::Workspace, "?VAT_RECALC", core::Right::none(),
                                            [&](ui::WindowContext& a) {
                                                ++calls;
                                                EXPECT_EQ(a.client->CLIENT_ID.str(), "0010000001");
                                                EXPECT_EQ(a.sale->LOAN_NO, 1);
                                                return ui::After::Reset;
                                            }}}});
    // The table is set by pointer and so must outlive the window; `later` is built afterwards and
    // finds the entry.
    ctx.procedures = &table;
    addClient("0010000001", "Abrahams");
    addLoan("0010000001", 1);
    ClientWorkspace later(ctx, Workspace::Full);
    later.start();
    ASSERT_TRUE(later.button("?VAT_RECALC")->isEnabled());
    later.press("?VAT_RECALC");
    EXPECT_EQ(calls, 1);
}

TEST_F(WorkspacePathTest, DeleteLayByeOnAnEmptyListDeletesNothing) {
    // The lay-bye belongs to the second client while the first is highlighted, so the list is
    // empty although the file has a row.
    addClient("0010000001", "Abrahams");
    addClient("0010000002", "Botha");
    addTransaction("0010000002", 1, "LayBye", 50, 0);
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.tabs()->setCurrentIndex(window.quotationTab());
    EXPECT_EQ(window.layByes()->rowCount(), 0);
    // An answer is set in advance so that a question, if asked, gets one; the row count below then
    // shows that nothing was deleted.
    prompter.answer(1);
    window.press("?DELLAYBYE");
    EXPECT_EQ(prompter.texts().back(), "Delete Error: You cannot delete this transaction here.");
    EXPECT_EQ(rows<rec::TRANSACT>(), 1);
}

TEST_F(WorkspacePathTest, OverduePaymentShowsInRedOnEveryClientTab) {
    addClient("0010000001", "Abrahams");
    addLoan("0010000001", 1, [](rec::LOANS& l) { l.LOAN_GRANTED = 600; });
    // Due 28/02/2025, before the fixed 05/03/2025, so overdue and shown in red; the second
    // client's 28/03/2025 is still ahead.
    addInstalment("0010000001", 1, dayNumber(2025, 2, 28), 300, 0);
    addClient("0010000002", "Botha");
    addLoan("0010000002", 1, [](rec::LOANS& l) { l.LOAN_GRANTED = 600; });
    addInstalment("0010000002", 1, dayNumber(2025, 3, 28), 300, 0);
    // Both ids start with 001, so the branch workspace lists the same two clients as the full one.
    session.USER_BRANCH = "001";
    for (Workspace mode : {Workspace::Full, Workspace::Branch}) {
        SCOPED_TRACE(mode == Workspace::Full ? "workspace" : "branch workspace");
        auto ctx = context();
        ClientWorkspace window(ctx, mode);
        window.start();
        for (int tab : {ClientWorkspace::ClientNoTab, ClientWorkspace::SurnameTab, ClientWorkspace::IdNumberTab}) {
            SCOPED_TRACE(tab);
            EXPECT_EQ(window.paymentLabel(tab)->text(), "28/02/2025");
            EXPECT_TRUE(window.paymentLabel(tab)->styleSheet().contains("255,0,0"));
        }
        window.clients()->moveBy(1);
        for (int tab : {ClientWorkspace::ClientNoTab, ClientWorkspace::SurnameTab, ClientWorkspace::IdNumberTab}) {
            SCOPED_TRACE(tab);
            EXPECT_EQ(window.paymentLabel(tab)->text(), "28/03/2025");
            EXPECT_FALSE(window.paymentLabel(tab)->styleSheet().contains("255,0,0"));
        }
    }
}

// Incomes and expenses are never negative: the client form refuses a minus in each of them
// at the field; a negative total is its own to show.
TEST_F(WorkspacePathTest, ClientFormRefusesANegativeIncomeOrExpense) {
    auto ctx = context();
    store::File<rec::CLIENT> client(*db);
    client.clear();
    // The insert form is opened directly here, without the ID window, so the test puts the ID
    // number in the session itself.
    session.ID_NUMBER = "8001015009087";
    bool seen = false;
    whenModal([&](QWidget* w) {
        seen = true;
        auto* form = qobject_cast<tova::ui::UpdateForm*>(w);
        ASSERT_NE(form, nullptr);
        // Each field is paired with the prompt text its message quotes; the loop covers incomes
        // and expenses alike.
        for (auto [field, prompt] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"SALARY", "Nett Salary - After Payslip Deductions"},
                 {"OVERTIME", "Regular Allowances / Bonusses / Overtime"},
                 {"HP_3", "Spouse Salary NETT"},
                 {"RATES", "Micro and Other Loans"},
                 {"ACCOUNT_1", "Credit Card"}}) {
            SCOPED_TRACE(field);
            QLineEdit* e = entry(form, field)->entry();
            prompter.shown.clear();
            e->setText("-5");
            // setText clears the modified flag and does not emit editingFinished, so both are done
            // by hand to look like typing and leaving the entry.
            e->setModified(true);
            emit e->editingFinished();
            EXPECT_EQ(prompter.texts(),
                      std::vector<std::string>{"Adding a Client Record: " + std::string(prompt) + ": \"-5\" is not a valid amount."});
            e->setText("5");
        }
        form->cancelButton()->click();
    });
    // Returns only after the queued action has cancelled the form; `seen` then proves that the
    // action ran.
    ui::Update_Clients(ctx, client, tova::ui::Request::Insert);
    EXPECT_TRUE(seen);
}

TEST_F(WorkspacePathTest, BranchWorkspaceListsTheBranchOnly) {
    addClient("0010000001", "Abrahams");
    addClient("0020000001", "Botha");
    addClient("0010000002", "Cele", [](rec::CLIENT& c) { c.INACTIVE = 1; });
    addClient("0020000002", "Dube", [](rec::CLIENT& c) { c.INACTIVE = 1; });
    struct Case {
        const char* userBranch;
        const char* cliBranch;
        std::vector<std::string> shown, withInactive;
    };
    // USER_BRANCH decides when it names a branch: "001" wins over CLIBRANCH "002". With "All" or
    // an empty value CLIBRANCH is used, and the trailing space in "002 " does not matter.
    const Case cases[] = {
        {"All", "002 ", {"0020000001"}, {"0020000001", "0020000002"}},
        {"001", "002", {"0010000001"}, {"0010000001", "0010000002"}},
        {"", "001", {"0010000001"}, {"0010000001", "0010000002"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.userBranch) + "/" + c.cliBranch);
        session.USER_BRANCH = c.userBranch;
        session.CLIBRANCH = c.cliBranch;
        auto ctx = context();
        ClientWorkspace window(ctx, Workspace::Branch);
        window.start();
        auto listed = [&] {
            std::vector<std::string> ids;
            // The list is taken from its top, since ticking "Inactive" can leave it placed
            // elsewhere.
            window.clients()->toFirst();
            // The rows hold records as raw bytes, read here as the CLIENT layout; the cast is
            // right only for a list of clients.
            for (const auto& r : window.clients()->rows().rows())
                ids.push_back(reinterpret_cast<const rec::CLIENT*>(r.record.data())->CLIENT_ID.str());
            return ids;
        };
        EXPECT_EQ(listed(), c.shown);
        window.inactiveBox()->setChecked(true);
        EXPECT_EQ(listed(), c.withInactive);
        EXPECT_EQ(window.countLabel()->text().trimmed(), "4");   // every client of every branch
        // This workspace has no insert button at all, whereas ?PRN_CONT is there but disabled.
        EXPECT_EQ(window.button("?INSERT"), nullptr);
        EXPECT_FALSE(window.button("?PRN_CONT")->isEnabled());
    }
}

// The full workspace's list leaves the inactive clients out until "Inactive" is ticked, and
// keeps the highlighted client as the box is ticked and cleared.
TEST_F(WorkspacePathTest, TheInactiveBoxShowsTheInactiveClientsAroundTheHighlightedOne) {
    addClient("0010000001", "Abrahams");
    addClient("0010000002", "Cele", [](rec::CLIENT& c) { c.INACTIVE = 1; });
    addClient("0010000003", "Dlamini");
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    // Reads the rows without moving to the top first, because the highlight is what this test
    // follows.
    auto listed = [&] {
        std::vector<std::string> ids;
        for (const auto& r : window.clients()->rows().rows())
            ids.push_back(reinterpret_cast<const rec::CLIENT*>(r.record.data())->CLIENT_ID.str());
        return ids;
    };
    auto highlighted = [&] { return window.clients()->currentAs<rec::CLIENT>()->CLIENT_ID.str(); };
    window.clients()->toFirst();
    EXPECT_EQ(listed(), (std::vector<std::string>{"0010000001", "0010000003"}));
    window.clients()->setCurrentRow(1);
    ASSERT_EQ(highlighted(), "0010000003");
    // The inactive client comes in between, so client 3 goes from row 1 to row 2; the highlight
    // must follow the id and not the row number.
    window.inactiveBox()->setChecked(true);
    EXPECT_EQ(listed(), (std::vector<std::string>{"0010000001", "0010000002", "0010000003"}));
    EXPECT_EQ(highlighted(), "0010000003");
    window.inactiveBox()->setChecked(false);
    EXPECT_EQ(listed(), (std::vector<std::string>{"0010000001", "0010000003"}));
    EXPECT_EQ(highlighted(), "0010000003");
}

// The client list reads only the fields it shows; the remarks, the panel and the buttons'
// actions get the highlighted client whole, read again after an action changed it.
TEST_F(WorkspacePathTest, TheHighlightedClientIsGivenWhole) {
    addClient("0010000001", "Abrahams", [](rec::CLIENT& c) {
        c.REMARKS = "Pays on the 25th";
        c.PHONE_WORK = "0115551234";
        c.SALARY = 4000;
    });
    addClient("0010000002", "Botha", [](rec::CLIENT& c) {
        c.REMARKS = "Call after five";
        c.PHONE_WORK = "0215559876";
    });
    // Keeps a copy of the client as the action received it, to be checked after the window has
    // read again.
    std::optional<rec::CLIENT> given;
    const tova::ui::ProcedureTable table({{{tova::ui::Reach::Workspace, "?NLRENQ", core::Right::none(), [&](ui::WindowContext& a) {
                                                given = a.client;
                                                // The record is changed through its own File, which
                                                // the window does not see; After::Reset tells the
                                                // window to read it again.
                                                store::File<rec::CLIENT> c(*db);
                                                c.clear();
                                                c.rec.CLIENT_ID = a.client->CLIENT_ID;
                                                EXPECT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
                                                c.rec.REMARKS = "Moved to Durban";
                                                EXPECT_TRUE(c.put());
                                                return ui::After::Reset;
                                            }}}});
    auto ctx = context();
    ctx.procedures = &table;
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    QPlainTextEdit* remarks = nullptr;
    for (auto* edit : window.findChildren<QPlainTextEdit*>())
        if (edit->toolTip() == "General Remarks") remarks = edit;
    ASSERT_NE(remarks, nullptr);
    // Every label with the name is checked, so that no copy of it can lag behind.
    auto expectShown = [&](const char* remark, const char* phone) {
        EXPECT_EQ(remarks->toPlainText().toStdString(), remark);
        for (auto* label : window.findChildren<QLabel*>("REMARKS")) EXPECT_EQ(label->text().toStdString(), remark);
        for (auto* label : window.findChildren<QLabel*>("PHONE_WORK")) EXPECT_EQ(label->text().toStdString(), phone);
    };
    expectShown("Pays on the 25th", "0115551234");

    window.press("?NLRENQ");
    ASSERT_TRUE(given);
    // The copy was taken before the change was stored, so it has the old remark; SALARY checks
    // that further fields came with it.
    EXPECT_EQ(given->REMARKS.str(), "Pays on the 25th");
    EXPECT_EQ(given->SALARY, 4000.0);
    expectShown("Moved to Durban", "0115551234");

    window.clients()->moveBy(1);
    expectShown("Call after five", "0215559876");
}

TEST_F(WorkspacePathTest, RightMouseButtonIsRefused) {
    addClient("0010000001", "Abrahams");
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.show();
    // A list view gets its mouse events on the viewport, so the click goes there and not to the
    // view.
    QTest::mouseClick(window.clients()->view()->viewport(), Qt::RightButton);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Naughty Naughty: You cannot use the mouse to do this request"});
}

}  // namespace
}  // namespace tova::workspace::testing

namespace tova::workspace::testing {
namespace {

// Works the client form itself, opened with Update_Clients on a record read beforehand, with no
// workspace around it.
class ClientFormTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
    // The client need not exist: the first test adds a child for an id that has no client row.
    void addChild(const std::string& client, const std::string& name) {
        store::File<rec::XCHILD> child(*db);
        child.clear();
        child.rec.CLIENT_ID = client;
        child.rec.FIRSTNAME = name;
        ASSERT_TRUE(child.add());
    }
    // Reads client `id` into `client`.
    static void readInto(store::File<rec::CLIENT>& client, const std::string& id) {
        // The record is emptied first, so that a failed get does not leave an earlier client's
        // fields to pass the checks.
        client.clear();
        client.rec.CLIENT_ID = id;
        EXPECT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    }
    static tova::ui::EntryBinding* entry(tova::ui::UpdateForm* form, const char* field) {
        return dynamic_cast<tova::ui::EntryBinding*>(form->binding(field));
    }
    // Types `text` over an entry's value and leaves the entry.
    static void typeAndLeave(tova::ui::UpdateForm* form, const char* field, const char* text) {
        // Typing replaces the selected text and sets the modified flag; editingFinished is emitted
        // by hand since the focus does not move.
        QLineEdit* e = entry(form, field)->entry();
        e->selectAll();
        QTest::keyClicks(e, text);
        emit e->editingFinished();
    }
};

TEST_F(ClientFormTest, ChildrenAreTheClientsOwn) {
    addClient("0010000001", "Botha", [](rec::CLIENT& c) {
        c.EXTRA1 = "Reactivated";
        c.BLACKLISTED = 1;
    });
    addChild("0010000001", "Anna");
    addChild("0010000002", "Other");
    store::File<rec::CLIENT> client(*db);
    client.clear();
    client.rec.CLIENT_ID = "0010000001";
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));

    // -1 is no possible row count, so a callback that never ran fails the checks below.
    int listed = -1, listedAfter = -1;
    std::string primed;
    whenModal([&](QWidget* f) {
        auto* children = f->findChild<ui::RecordList*>("childrenList");
        ASSERT_NE(children, nullptr);
        listed = children->rowCount();
        // Queued before the click that opens the child form, with the client form as `below`.
        whenModal(
            [&](QWidget* c) {
                auto* childForm = qobject_cast<tova::ui::UpdateForm*>(c);
                ASSERT_NE(childForm, nullptr);
                EXPECT_EQ(childForm->windowTitle(), "Record Will Be Added");
                primed = dynamic_cast<tova::ui::EntryBinding*>(childForm->binding("CLIENT_ID"))->value();
                QTest::keyClicks(dynamic_cast<tova::ui::EntryBinding*>(childForm->binding("FIRSTNAME"))->entry(), "Ben");
                childForm->okButton()->click();
            },
            f);
        // Blocks until the child form has been saved, so the count on the next line already
        // includes the new child.
        f->findChild<QPushButton*>("child&Insert")->click();
        listedAfter = children->rowCount();
        qobject_cast<tova::ui::UpdateForm*>(f)->okButton()->click();
    });
    auto ctx = core::ui::WindowContext{*db, session, prompter, nullptr, nullptr};
    EXPECT_EQ(ui::Update_Clients(ctx, client, tova::ui::Request::Change), tova::ui::Response::Completed);
    EXPECT_EQ(listed, 1);
    // The test typed no client id in the child form: it was filled from the parent.
    EXPECT_EQ(primed, "0010000001");
    EXPECT_EQ(listedAfter, 2);
    // Two children added above and Ben; the one of 0010000002 is in the file but was not listed.
    EXPECT_EQ(rows<rec::XCHILD>(), 3);

    // Opening and saving a re-activated black-listed client leaves the black listing alone.
    client.clear();
    client.rec.CLIENT_ID = "0010000001";
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(client.rec.BLACKLISTED, 1);
}

// What the form works out while the user types: the gross income from the three incomes,
// the expense total and the nett income under the expenses, the salary day's text and its
// limit for the frequency chosen. The remarks, the salary time and the gross income worked
// out are saved with the client.
TEST_F(ClientFormTest, IncomeTotalsAndSalaryDayFollowTheEntries) {
    addClient("0010000001", "Botha", [](rec::CLIENT& c) { c.SALARY_FREQUENCY = "Weekly"; });
    store::File<rec::CLIENT> client(*db);
    readInto(client, "0010000001");

    whenModal([&](QWidget* f) {
        auto* form = qobject_cast<tova::ui::UpdateForm*>(f);
        ASSERT_NE(form, nullptr);
        auto shown = [f](const char* name) { return f->findChild<QLabel*>(name)->text().trimmed().toStdString(); };
        QLabel* dayText = nullptr;
        QLabel* dayNote = nullptr;
        // The day labels are found by their text before the frequency is changed; the pointers
        // then stay good while the text switches.
        for (auto* label : f->findChildren<QLabel*>()) {
            if (label->text() == "(week day):" || label->text() == "(day only):") dayText = label;
            if (label->text() == "(Day 1 = Mon)") dayNote = label;
        }
        ASSERT_TRUE(dayText && dayNote);

        typeAndLeave(form, "SALARY", "5000");
        typeAndLeave(form, "OVERTIME", "1000");
        typeAndLeave(form, "HP_3", "500");
        // 5000 + 1000 + 500 gives 6500, and with no expenses yet the nett income is the same.
        EXPECT_EQ(entry(form, "GROSS")->value(), "6500.00");
        EXPECT_EQ(shown("NETT_INCOME"), "6500.00");
        typeAndLeave(form, "RATES", "1500");
        typeAndLeave(form, "ACCOUNT_1", "250.50");
        // 1500 + 250.50 gives 1750.50, and 6500 - 1750.50 leaves 4749.50.
        EXPECT_EQ(shown("TOT_EXPENSE"), "1750.50");
        EXPECT_EQ(shown("NETT_INCOME"), "4749.50");

        // A weekly payday is a week day, at most 6; a monthly one a day of the month.
        EXPECT_EQ(dayText->text(), "(week day):");
        // isHidden asks about the label itself, so the result does not depend on whether its
        // parent is on screen.
        EXPECT_FALSE(dayNote->isHidden());
        typeAndLeave(form, "SALARY_DAY", "7");
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Day Error: Invalid payday, Must be <= 6"});
        for (auto* option : f->findChildren<QAbstractButton*>())
            if (option->text() == "Monthly") option->click();
        EXPECT_EQ(dayText->text(), "(day only):");
        EXPECT_TRUE(dayNote->isHidden());
        typeAndLeave(form, "SALARY_DAY", "25");
        // Still the one message from the weekly 7: day 25 is accepted once Monthly is chosen.
        EXPECT_EQ(prompter.texts().size(), 1u) << prompter.texts().back();

        f->findChild<QPlainTextEdit*>("CLI:REMARKS")->setPlainText("Pays on Fridays");
        f->findChild<QTimeEdit*>("CLI:SALARY_TIME")->setTime(QTime(8, 30));
        form->okButton()->click();
    });
    auto ctx = core::ui::WindowContext{*db, session, prompter, nullptr, nullptr};
    EXPECT_EQ(ui::Update_Clients(ctx, client, tova::ui::Request::Change), tova::ui::Response::Completed);

    // Read again from the file, so these are saved values and not what the form left in the
    // record.
    readInto(client, "0010000001");
    const rec::CLIENT& c = client.rec;
    // Compared in whole cents, 6500.00 as 650000, to keep rounding of doubles out.
    EXPECT_EQ(cents(c.GROSS), 650000);
    EXPECT_EQ(c.SALARY_FREQUENCY.str(), "Monthly");
    EXPECT_EQ(c.SALARY_DAY, 25);
    EXPECT_EQ(c.REMARKS.str(), "Pays on Fridays");
    EXPECT_EQ(c.SALARY_TIME, clockCount(8, 30, 0));
}

// A client opened to view offers nothing to change: the form's own entries are read-only and
// its buttons disabled, where the same client opened to change offers them.
TEST_F(ClientFormTest, ViewingOffersNothingToChange) {
    addClient("0010000001", "Botha", [](rec::CLIENT& c) { c.EXTRA1 = "Reactivated"; });
    struct Case {
        tova::ui::Request request;
        bool changes;
    };
    // The Change run shows that the same controls do become usable, so the View run cannot pass
    // just because they are disabled for every request.
    for (const Case& k : {Case{tova::ui::Request::Change, true}, Case{tova::ui::Request::View, false}}) {
        SCOPED_TRACE(k.changes ? "change" : "view");
        store::File<rec::CLIENT> client(*db);
        readInto(client, "0010000001");
        bool seen = false;
        whenModal([&](QWidget* f) {
            seen = true;
            auto* accountNo = f->findChild<QLineEdit*>("LOC:ACC_NO");
            EXPECT_EQ(accountNo->text(), "0010000001");
            EXPECT_EQ(accountNo->isReadOnly(), !k.changes);
            EXPECT_EQ(f->findChild<QPlainTextEdit*>("CLI:REMARKS")->isReadOnly(), !k.changes);
            EXPECT_EQ(f->findChild<QTimeEdit*>("CLI:SALARY_TIME")->isReadOnly(), !k.changes);
            auto* activation = f->findChild<QPushButton*>("?ACTIVATION");
            EXPECT_EQ(activation->text(), "Re-activated");
            EXPECT_EQ(activation->isEnabled(), k.changes);
            EXPECT_EQ(f->findChild<QCheckBox*>("CLI:INACTIVE")->isEnabled(), k.changes);
            for (const char* button : {"?EMPLOYER_LOOKUP", "?UNPOL_LOOKUP"})
                EXPECT_EQ(f->findChild<QAbstractButton*>(button)->isEnabled(), k.changes) << button;
            for (const char* button : {"child&Insert", "child&Change", "child&Delete"})
                EXPECT_EQ(f->findChild<QPushButton*>(button)->isEnabled(), k.changes) << button;
            // Leaves by Cancel in both runs, so the client is unchanged for the next one.
            qobject_cast<tova::ui::UpdateForm*>(f)->cancelButton()->click();
        });
        auto ctx = core::ui::WindowContext{*db, session, prompter, nullptr, nullptr};
        ui::Update_Clients(ctx, client, k.request);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace tova::workspace::testing

namespace tova::workspace::testing {
namespace {

class EmployerListTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
};

TEST_F(EmployerListTest, ChooseListKeepsTheLastHighlightedName) {
    for (const char* name : {"Alpha Mines", "Beta Farms", "Gamma Stores"}) {
        store::File<rec::EMPLOYER> emp(*db);
        emp.clear();
        emp.rec.NAME = name;
        ASSERT_TRUE(emp.add());
    }
    // Starts true, so the false expected below can only come from the callback.
    bool offersChanges = true;
    whenModal([&](QWidget* w) {
        auto* list = qobject_cast<tova::ui::BrowseWindow*>(w);
        ASSERT_NE(list, nullptr);
        offersChanges = list->insertButton() && list->insertButton()->isVisible();
        // One step down from Alpha Mines, the first name, reaches Beta Farms.
        list->moveBy(1);
        list->closeButton()->click();
    });
    store::File<rec::EMPLOYER> emp(*db);
    emp.clear();
    auto ctx = core::ui::WindowContext{*db, session, prompter, nullptr, nullptr};
    // Closing without a choice answers Cancelled, yet the name last highlighted stays in the
    // session for the caller.
    EXPECT_EQ(ui::Browse_Emp(ctx, emp, tova::ui::Request::Select), tova::ui::Response::Cancelled);
    EXPECT_EQ(session.EMP_NAME, "Beta Farms");
    EXPECT_FALSE(offersChanges);
}

}  // namespace
}  // namespace tova::workspace::testing
