#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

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
    addTransaction("0010000002", 2, "Payment", 100, 0);
    addTransaction("0010000002", 2, "Loan", 0, 500);
    addLoan("0010000003", 1);   // another client's sale: never listed

    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    EXPECT_EQ(window.clients()->rowCount(), 2);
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
    core::ui::WindowContext context() { return core::ui::WindowContext{*db, session, prompter, nullptr, nullptr}; }

    static tova::ui::EntryBinding* entry(tova::ui::UpdateForm* form, const char* field) {
        return dynamic_cast<tova::ui::EntryBinding*>(form->binding(field));
    }
};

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
        whenModal(
            [&](QWidget* f) {
                formSeen = true;
                auto* form = qobject_cast<tova::ui::UpdateForm*>(f);
                ASSERT_NE(form, nullptr);
                EXPECT_EQ(form->windowTitle(), "Adding a Client Record");
                QTest::keyClicks(f->findChild<QLineEdit*>("LOC:ACC_NO"), "0010001234");
                EXPECT_EQ(entry(form, "BRANCH_CODE")->value(), "001");
                QTest::keyClicks(entry(form, "SURNAME")->entry(), "Dlamini");
                QTest::keyClicks(entry(form, "FIRSTNAME")->entry(), "John");
                QTest::keyClicks(entry(form, "MIDDLENAME")->entry(), "Peter");
                EXPECT_EQ(entry(form, "INITIALS")->value(), "JP");
                EXPECT_EQ(entry(form, "ZDOB")->entry()->text(), "01/01/1980");
                form->okButton()->click();
            },
            idWindow);
        w->findChild<QPushButton*>("?OK")->click();
    });
    window.press("?INSERT");
    ASSERT_TRUE(formSeen);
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
    EXPECT_FALSE(audit.next());
    EXPECT_EQ(rows<rec::C5REG_TE>(), 3);
    // The new client is under the cursor.
    EXPECT_EQ(session.CLIENT_ID, "0010001234");
    EXPECT_EQ(window.clients()->currentAs<rec::CLIENT>()->CLIENT_ID.str(), "0010001234");
}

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
    EXPECT_FALSE(window.button("?MAK_PAY")->isEnabled());
    EXPECT_TRUE(window.button("?DELLAYBYE")->isEnabled());
    int calls = 0;
    const tova::ui::ProcedureTable table({{{tova::ui::Reach::Workspace, "?VAT_RECALC", [&](ui::WindowContext& a) {
                                                ++calls;
                                                EXPECT_EQ(a.client->CLIENT_ID.str(), "0010000001");
                                                EXPECT_EQ(a.sale->LOAN_NO, 1);
                                                return ui::After::Reset;
                                            }}}});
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
    addClient("0010000001", "Abrahams");
    addClient("0010000002", "Botha");
    addTransaction("0010000002", 1, "LayBye", 50, 0);
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.tabs()->setCurrentIndex(window.quotationTab());
    EXPECT_EQ(window.layByes()->rowCount(), 0);
    prompter.answer(1);
    window.press("?DELLAYBYE");
    EXPECT_EQ(prompter.texts().back(), "Delete Error: You cannot delete this transaction here.");
    EXPECT_EQ(rows<rec::TRANSACT>(), 1);
}

TEST_F(WorkspacePathTest, OverduePaymentShowsInRedOnEveryClientTab) {
    addClient("0010000001", "Abrahams");
    addLoan("0010000001", 1, [](rec::LOANS& l) { l.LOAN_GRANTED = 600; });
    addInstalment("0010000001", 1, dayNumber(2025, 2, 28), 300, 0);
    addClient("0010000002", "Botha");
    addLoan("0010000002", 1, [](rec::LOANS& l) { l.LOAN_GRANTED = 600; });
    addInstalment("0010000002", 1, dayNumber(2025, 3, 28), 300, 0);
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
    session.ID_NUMBER = "8001015009087";
    bool seen = false;
    whenModal([&](QWidget* w) {
        seen = true;
        auto* form = qobject_cast<tova::ui::UpdateForm*>(w);
        ASSERT_NE(form, nullptr);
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
            e->setModified(true);
            emit e->editingFinished();
            EXPECT_EQ(prompter.texts(),
                      std::vector<std::string>{"Adding a Client Record: " + std::string(prompt) + ": \"-5\" is not a valid amount."});
            e->setText("5");
        }
        form->cancelButton()->click();
    });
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
            window.clients()->toFirst();
            for (const auto& r : window.clients()->rows().rows())
                ids.push_back(reinterpret_cast<const rec::CLIENT*>(r.record.data())->CLIENT_ID.str());
            return ids;
        };
        EXPECT_EQ(listed(), c.shown);
        window.inactiveBox()->setChecked(true);
        EXPECT_EQ(listed(), c.withInactive);
        EXPECT_EQ(window.countLabel()->text().trimmed(), "4");   // every client of every branch
        EXPECT_EQ(window.button("?INSERT"), nullptr);
        EXPECT_FALSE(window.button("?PRN_CONT")->isEnabled());
    }
}

TEST_F(WorkspacePathTest, RightMouseButtonIsRefused) {
    addClient("0010000001", "Abrahams");
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.show();
    QTest::mouseClick(window.clients()->view()->viewport(), Qt::RightButton);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Naughty Naughty: You cannot use the mouse to do this request"});
}

}  // namespace
}  // namespace tova::workspace::testing

namespace tova::workspace::testing {
namespace {

class ClientFormTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
    void addChild(const std::string& client, const std::string& name) {
        store::File<rec::XCHILD> child(*db);
        child.clear();
        child.rec.CLIENT_ID = client;
        child.rec.FIRSTNAME = name;
        ASSERT_TRUE(child.add());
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

    int listed = -1, listedAfter = -1;
    std::string primed;
    whenModal([&](QWidget* f) {
        auto* children = f->findChild<ui::RecordList*>("childrenList");
        ASSERT_NE(children, nullptr);
        listed = children->rowCount();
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
        f->findChild<QPushButton*>("child&Insert")->click();
        listedAfter = children->rowCount();
        qobject_cast<tova::ui::UpdateForm*>(f)->okButton()->click();
    });
    auto ctx = core::ui::WindowContext{*db, session, prompter, nullptr, nullptr};
    EXPECT_EQ(ui::Update_Clients(ctx, client, tova::ui::Request::Change), tova::ui::Response::Completed);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(primed, "0010000001");
    EXPECT_EQ(listedAfter, 2);
    EXPECT_EQ(rows<rec::XCHILD>(), 3);

    // Opening and saving a re-activated black-listed client leaves the black listing alone.
    client.clear();
    client.rec.CLIENT_ID = "0010000001";
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(client.rec.BLACKLISTED, 1);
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
    bool offersChanges = true;
    whenModal([&](QWidget* w) {
        auto* list = qobject_cast<tova::ui::BrowseWindow*>(w);
        ASSERT_NE(list, nullptr);
        offersChanges = list->insertButton() && list->insertButton()->isVisible();
        list->moveBy(1);
        list->closeButton()->click();
    });
    store::File<rec::EMPLOYER> emp(*db);
    emp.clear();
    auto ctx = core::ui::WindowContext{*db, session, prompter, nullptr, nullptr};
    EXPECT_EQ(ui::Browse_Emp(ctx, emp, tova::ui::Request::Select), tova::ui::Response::Cancelled);
    EXPECT_EQ(session.EMP_NAME, "Beta Farms");
    EXPECT_FALSE(offersChanges);
}

}  // namespace
}  // namespace tova::workspace::testing
