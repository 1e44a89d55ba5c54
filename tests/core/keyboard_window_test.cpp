// The core windows driven from the keyboard as branch staff work: hot keys in the frame and
// the lists, Enter in the login and password windows (a wrong password refused once), the users form saved with Alt+O, and
// decimal commas in the rate entries.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "core/configuration.h"
#include "core/login.h"
#include "core/ui/login_window.h"
#include "core/ui/main_frame.h"
#include "core/ui/maintenance_windows.h"
#include "core/ui/settings_windows.h"
#include "core_fixture.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/qt_prompter.h"
#include "ui_support.h"

namespace tova::core::testing {
namespace {

using tova::ui::BrowseWindow;
using tova::ui::EntryBinding;
using tova::ui::UpdateForm;

void retype(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

QLineEdit* entryOf(UpdateForm* form, const char* field) {
    return static_cast<EntryBinding*>(form->binding(field))->entry();
}

void closePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The program's own prompter, recording each message before its box is shown (a real box,
// which takes the focus from the field as it opens); every box is closed with OK as soon as
// it is up.
class ShownBoxes : public tova::ui::QtPrompter {
public:
    ShownBoxes() {
        closer_.setInterval(10);
        QObject::connect(&closer_, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        closer_.start();
    }
    int ask(const Message& message) override {
        texts.push_back(message.title + ": " + message.text);
        return QtPrompter::ask(message);
    }
    std::vector<std::string> texts;

private:
    QTimer closer_;
};

class KeyboardWindowTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        app();
        installWork();
        session.USER_CODE = 1;
        session.LOGPROG = "sysadmin";
    }
};

// Every letter pressed in every menu of the frame lands on a shown, working item or on
// nothing, and the menu bar's letters open their shown menu on every press.
TEST_F(KeyboardWindowTest, HiddenAndDisabledMenuItemsTakeNoHotKey) {
    Procedures procedures;
    std::vector<std::string> called;
    // Half the program's procedures exist, so that both working and disabled items are met.
    std::function<void(const std::vector<MenuItem>&)> register_ = [&](const std::vector<MenuItem>& items) {
        bool take = true;
        for (const auto& item : items) {
            register_(item.items);
            for (const auto& p : item.procedures) {
                if (take) procedures.add(p, [&called, p] { called.push_back(p); });
                take = !take;
            }
        }
    };
    register_(core::menuBar());

    for (const char* scope : {"001", "All"}) {
        SCOPED_TRACE(scope);
        session.USER_BRANCH = scope;
        ui::MainFrame frame(session, prompter, procedures);
        frame.applyStartup("Tova", false, "User: sysadmin");
        frame.show();
        ASSERT_TRUE(activate(&frame));
        std::vector<QAction*> wrong;
        QObject::connect(frame.menuBar(), &QMenuBar::triggered, [&](QAction* a) {
            if (!a->isVisible() || !a->isEnabled()) wrong.push_back(a);
        });

        for (QAction* top : frame.menuBar()->actions()) {
            const QChar letter = tova::ui::hotKey(top->text());
            if (!top->isVisible()) {
                EXPECT_TRUE(letter.isNull()) << top->text().toStdString();
                continue;
            }
            ASSERT_FALSE(letter.isNull()) << top->text().toStdString();
            const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter.unicode() - u'a'));
            // The shown menus sharing the letter open in turn, each once per round.
            std::set<QWidget*> owners, opened;
            for (QAction* other : frame.menuBar()->actions())
                if (other->isVisible() && tova::ui::hotKey(other->text()) == letter) owners.insert(other->menu());
            for (std::size_t press = 0; press < 2 * owners.size(); ++press) {
                QTest::keyClick(&frame, key, Qt::AltModifier);
                opened.insert(QApplication::activePopupWidget());
                closePopups();
            }
            EXPECT_EQ(opened, owners) << "Alt+" << char(letter.unicode());
            auto openTop = [&] {
                for (std::size_t press = 0; press < owners.size(); ++press) {
                    QTest::keyClick(&frame, key, Qt::AltModifier);
                    if (QApplication::activePopupWidget() == top->menu()) return;
                    closePopups();
                }
            };
            // Inside the menu, each letter goes to a shown, working item or nowhere.
            for (char c = 'a'; c <= 'z'; ++c) {
                if (!frame.isVisible()) {   // Exit was chosen
                    frame.show();
                    ASSERT_TRUE(activate(&frame));
                }
                openTop();
                QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_EQ(open, top->menu());
                QTest::keyClick(open, static_cast<Qt::Key>(Qt::Key_A + (c - 'a')));
                for (QWidget* w = QApplication::activePopupWidget(); w; w = nullptr)
                    if (auto* m = qobject_cast<QMenu*>(w); m && m->activeAction()) {
                        EXPECT_TRUE(m->activeAction()->isVisible() && m->activeAction()->isEnabled())
                            << top->text().toStdString() << " " << c << " -> "
                            << m->activeAction()->text().toStdString();
                    }
                closePopups();
            }
        }
        for (QAction* a : wrong) ADD_FAILURE() << "hidden or disabled item chosen: " << a->text().toStdString();

        // A hot key on a blank shows no underline.
        for (QMenu* m : frame.menuBar()->findChildren<QMenu*>())
            for (QAction* a : m->actions()) EXPECT_FALSE(a->text().contains("& ")) << a->text().toStdString();
        frame.close();
    }
}

// Change and Close share C: Alt+C moves between them, Enter presses the one reached. A list
// that offers no Change lets Close have the letter outright; a hidden Select takes no S.
TEST_F(KeyboardWindowTest, ListButtonsSharingALetter) {
    store::File<rec::BRANCH> branch(*db);
    ui::WindowContext ctx{*db, session, prompter};
    std::string formCaption;
    QString afterTwoPresses;
    bool selectTookS = false;
    whenModal([&](QWidget* w) {
        auto* list = qobject_cast<BrowseWindow*>(w);
        ASSERT_TRUE(list);
        QTimer::singleShot(5000, list, [list] { list->closeList(); });
        ASSERT_TRUE(activate(list));
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(list, Qt::Key_S, Qt::AltModifier);   // Select is hidden outside a lookup
        selectTookS = QApplication::focusWidget() != before || !list->isVisible();
        QTest::keyClick(list, Qt::Key_C, Qt::AltModifier);
        if (QApplication::focusWidget() != list->changeButton()) QTest::keyClick(list, Qt::Key_C, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), list->changeButton());
        whenModal(
            [&](QWidget* form) {
                formCaption = form->windowTitle().toStdString();
                static_cast<UpdateForm*>(form)->cancelButton()->click();
            },
            list);
        QTest::keyClick(list->changeButton(), Qt::Key_Return);
        ASSERT_TRUE(activate(list));
        ASSERT_EQ(QApplication::focusWidget(), list->changeButton());
        QTest::keyClick(list, Qt::Key_C, Qt::AltModifier);
        auto* reached = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_TRUE(reached);
        afterTwoPresses = reached->text();
        QTest::keyClick(reached, Qt::Key_Return);
    });
    EXPECT_EQ(ui::Browse_Branch(ctx, branch, ui::Request::None), ui::Response::Completed);
    EXPECT_FALSE(selectTookS);
    EXPECT_EQ(formCaption, "Record Will Be Changed");
    EXPECT_EQ(afterTwoPresses, "&Close");

    // Opened to view only: Change is hidden, so Alt+C closes at once.
    whenModal([&](QWidget* w) {
        auto* list = qobject_cast<BrowseWindow*>(w);
        ASSERT_TRUE(list);
        QTimer::singleShot(5000, list, [list] { list->closeList(); });
        ASSERT_TRUE(activate(list));
        QTest::keyClick(list, Qt::Key_C, Qt::AltModifier);
        QApplication::processEvents();
        QTest::qWait(0);
    });
    EXPECT_EQ(ui::Browse_Branch(ctx, branch, ui::Request::View), ui::Response::Completed);
}

// The administrator adds a user keyboard-first: the form starts in its first editable
// field, and Alt+O with the cursor still in the password saves once with no refusal.
TEST_F(KeyboardWindowTest, UsersFormSavedWithAltOFromThePassword) {
    addUser(1, "sysadmin", "admin-pass");
    ui::WindowContext ctx{*db, session, prompter};
    store::File<rec::BUSERS> users(*db);
    std::string firstFocus;
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<UpdateForm*>(w);
        ASSERT_TRUE(form);
        QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });
        ASSERT_TRUE(activate(form));
        firstFocus = QApplication::focusWidget()->objectName().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), "Mokoena");
        retype(entryOf(form, "IDNUMBER"), "8001015009087");
        retype(entryOf(form, "USERNAME"), "clerk01");
        auto* password = form->findChild<QLineEdit*>("PASSWORD");
        password->setFocus();
        QTest::keyClicks(password, "clerk-pass");
        QTest::keyClick(password, Qt::Key_O, Qt::AltModifier);
        QApplication::processEvents();
    });
    EXPECT_EQ(ui::UpdateBUsers(ctx, users, ui::Request::Insert), ui::Response::Completed);
    EXPECT_EQ(firstFocus, "SURNAME");
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
    EXPECT_EQ(readUser(2).SURNAME, "Mokoena");
    store::File<rec::BUSERS> check(*db);
    int clerks = 0;
    for (bool more = check.setFileOrder() && check.next(); more; more = static_cast<bool>(check.next()))
        clerks += check.rec.USERNAME == "clerk01";
    EXPECT_EQ(clerks, 1);
}

// A form filled in from the keyboard: it opens in its first field, Enter moves from field to
// field and on the last one saves; a duplicate key sends the focus back to the key's field.
TEST_F(KeyboardWindowTest, BranchFormFilledWithEnter) {
    ui::WindowContext ctx{*db, session, prompter};
    store::File<rec::BRANCH> branch(*db);
    std::vector<std::string> visited;
    std::string afterRefusal;
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<UpdateForm*>(w);
        ASSERT_TRUE(form);
        QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });
        ASSERT_TRUE(activate(form));
        const char* typed[] = {"001", "North", "1 Main Road", "", "Polokwane", "0700", "", "015 000 0000"};
        for (const char* text : typed) {
            QWidget* entry = QApplication::focusWidget();
            visited.push_back(entry->objectName().toStdString());
            QTest::keyClicks(entry, text);
            QTest::keyClick(entry, Qt::Key_Return);
        }
        // "001" exists: refused, and the focus is back on the branch id.
        afterRefusal = QApplication::focusWidget()->objectName().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), "002");
        QTest::keyClick(form, Qt::Key_O, Qt::AltModifier);
    });
    EXPECT_EQ(ui::UpdateBranch(ctx, branch, ui::Request::Insert), ui::Response::Completed);
    EXPECT_EQ(visited, (std::vector<std::string>{"BRANCH_ID", "SHORTNAME", "ADD1", "ADD2", "TOWN", "CODE", "FAX", "TEL"}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message.title, "Duplicate Key Error");
    EXPECT_EQ(afterRefusal, "BRANCH_ID");
    store::File<rec::BRANCH> check(*db);
    check.clear();
    check.rec.BRANCH_ID = "002";
    ASSERT_TRUE(check.get(rec::BRANCH::Key::BY_BRANCHID));
    EXPECT_EQ(check.rec.TOWN, "Polokwane");
    EXPECT_EQ(check.rec.TEL, "015 000 0000");
}

// Enter in the password, or on the focused Login button, logs in; Enter in the user name
// moves on to the password.
TEST_F(KeyboardWindowTest, EnterLogsIn) {
    addUser(2, "teller1", "teller-pass");
    for (bool onButton : {false, true}) {
        SCOPED_TRACE(onButton ? "Enter on the Login button" : "Enter in the password");
        Session fresh = session;
        fresh.USER_CODE = 0;
        ScriptedPrompter quiet;
        ui::LoginWindow window(*db, fresh, quiet);
        window.show();
        ASSERT_TRUE(activate(&window));
        EXPECT_EQ(QApplication::focusWidget(), window.userName());
        QTest::keyClicks(window.userName(), "teller1");
        QTest::keyClick(window.userName(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), window.password());
        QTest::keyClicks(window.password(), "teller-pass");
        if (onButton) {
            QTest::keyClick(window.password(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), window.loginButton());
            QTest::keyClick(window.loginButton(), Qt::Key_Return);
        } else {
            QTest::keyClick(window.password(), Qt::Key_Return);
        }
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(fresh.USER_CODE, 2);
        EXPECT_EQ(quiet.texts(), std::vector<std::string>{});
    }
}

// A wrong password, shown as the program shows its refusal: one Enter or click on the login,
// one message, and the window stays open with the password to type again.
TEST_F(KeyboardWindowTest, OneWrongPasswordOneMessage) {
    addUser(2, "teller1", "teller-pass");
    using Press = std::function<void(ui::LoginWindow&)>;
    const struct {
        const char* how;
        Press press;
    } cases[] = {
        {"Enter in the password", [](ui::LoginWindow& w) { QTest::keyClick(w.password(), Qt::Key_Return); }},
        {"a click on Login", [](ui::LoginWindow& w) { QTest::mouseClick(w.loginButton(), Qt::LeftButton); }},
        {"Tab to Login, then Enter",
         [](ui::LoginWindow& w) {
             QTest::keyClick(w.password(), Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), w.loginButton());
             QTest::keyClick(w.loginButton(), Qt::Key_Return);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Session fresh = session;
        fresh.USER_CODE = 0;
        ShownBoxes boxes;
        ui::LoginWindow window(*db, fresh, boxes);
        boxes.setParent(&window);
        window.show();
        ASSERT_TRUE(activate(&window));
        QTest::keyClicks(window.userName(), "teller1");
        QTest::keyClick(window.userName(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), window.password());
        QTest::keyClicks(window.password(), "wrong-pass");
        c.press(window);
        QTest::qWait(50);   // whatever the boxes' focus brings about once they are gone
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Password ERROR: Incorrect Password"});
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(fresh.USER_CODE, 0);
        // Offscreen no window manager activates the window again once the box is gone: the
        // field it gives the focus to then is the window's own focus.
        EXPECT_EQ(window.focusWidget(), window.password());
        window.reject();
    }
}

// Change Password from the keyboard: a wrong old password sends the focus back to it; Enter
// through the three entries changes the password.
TEST_F(KeyboardWindowTest, EnterChangesThePassword) {
    addUser(2, "teller1", "teller-pass");
    session.USER_CODE = 2;
    ui::PasswordWindow window(*db, session, prompter);
    window.show();
    ASSERT_TRUE(activate(&window));
    EXPECT_EQ(QApplication::focusWidget(), window.oldPassword());
    QTest::keyClicks(window.oldPassword(), "not-my-pass");
    QTest::keyClick(window.oldPassword(), Qt::Key_Return);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Password ERROR: Wrong Old Password"});
    EXPECT_EQ(QApplication::focusWidget(), window.oldPassword());
    retype(window.oldPassword(), "teller-pass");
    QTest::keyClick(window.oldPassword(), Qt::Key_Return);
    QTest::keyClicks(window.newPassword(), "fresh-pass");
    QTest::keyClick(window.newPassword(), Qt::Key_Return);
    QTest::keyClicks(window.confirmation(), "fresh-pass");
    QTest::keyClick(window.confirmation(), Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(prompter.texts().size(), 1u);
    Session other;
    ScriptedPrompter quiet;
    EXPECT_EQ(Login(*db, other, quiet).loginPressed("teller1", "fresh-pass"), LoginResult::LoggedIn);
}

// Leaving Change Password or Configure System with Esc or Cancel over an entry whose check
// would refuse it shows nothing and changes nothing: the entry's check does not run as the
// window closes or on the way to Cancel.
TEST_F(KeyboardWindowTest, EscAndCancelLeaveWithoutCheckingTheEntry) {
    addUser(1, "sysadmin", "admin-pass");
    auto cancelOf = [](QWidget* window) {
        for (auto* b : window->findChildren<QPushButton*>())
            if (b->text() == "&Cancel") return b;
        return static_cast<QPushButton*>(nullptr);
    };
    for (bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        {
            ui::PasswordWindow window(*db, session, prompter);
            window.show();
            ASSERT_TRUE(activate(&window));
            QTest::keyClicks(window.oldPassword(), "not-my-pass");
            if (esc) QTest::keyClick(window.oldPassword(), Qt::Key_Escape);
            else QTest::mouseClick(cancelOf(&window), Qt::LeftButton);
            EXPECT_FALSE(window.isVisible());
        }
        {
            ConfigForm config(*db, session, prompter);
            ASSERT_TRUE(config.open());
            ui::ConfigWindow window(config);
            window.show();
            ASSERT_TRUE(activate(&window));
            retype(window.vatRate(), "abc");
            if (esc) QTest::keyClick(window.vatRate(), Qt::Key_Escape);
            else QTest::mouseClick(cancelOf(&window), Qt::LeftButton);
            EXPECT_FALSE(window.isVisible());
        }
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
        EXPECT_DOUBLE_EQ(readConfig().VATRATE, 15);
        ScriptedPrompter quiet;
        EXPECT_EQ(Login(*db, session, quiet).loginPressed("sysadmin", "admin-pass"), LoginResult::LoggedIn);
    }
}

// A decimal comma is the decimal point in the rate entries; nothing is stored other than
// what was meant.
TEST_F(KeyboardWindowTest, DecimalCommaInRateEntries) {
    addUser(1, "sysadmin", "admin-pass");
    struct Case {
        const char* typed;
        double stored;
    };
    const Case cases[] = {{"7,25", 7.25}, {"7.25", 7.25}, {"1,5", 1.5}, {"15", 15}};
    ui::WindowContext ctx{*db, session, prompter};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        store::File<rec::BDETAL> detail(*db);
        ASSERT_TRUE(detail.setFileOrder() && detail.next());
        whenModal([&](QWidget* w) {
            auto* form = qobject_cast<UpdateForm*>(w);
            ASSERT_TRUE(form);
            QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });
            ASSERT_TRUE(activate(form));
            retype(entryOf(form, "REPORATE"), c.typed);
            QTest::keyClick(entryOf(form, "REPORATE"), Qt::Key_O, Qt::AltModifier);
        });
        EXPECT_EQ(ui::UpdateBDetal(ctx, detail, ui::Request::Change), ui::Response::Completed);
        store::File<rec::BDETAL> check(*db);
        ASSERT_TRUE(check.setFileOrder() && check.next());
        EXPECT_DOUBLE_EQ(check.rec.REPORATE, c.stored);

        ConfigForm config(*db, session, prompter);
        ASSERT_TRUE(config.open());
        ui::ConfigWindow window(config);
        window.show();
        ASSERT_TRUE(activate(&window));
        EXPECT_EQ(QApplication::focusWidget(), window.vatRate());
        retype(window.vatRate(), c.typed);
        QTest::keyClick(window.vatRate(), Qt::Key_Return);   // on to Security
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(readConfig().VATRATE, c.stored);
    }
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{});

    // A third decimal is refused, naming the field, rather than dropped as it is typed.
    ConfigForm config(*db, session, prompter);
    ASSERT_TRUE(config.open());
    ui::ConfigWindow window(config);
    window.show();
    ASSERT_TRUE(activate(&window));
    retype(window.vatRate(), "12,345");
    EXPECT_EQ(window.vatRate()->text(), "12,345");
    window.acceptButton()->click();
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Update Config Data: Vat Rate: \"12,345\" is not a valid amount."});
    EXPECT_DOUBLE_EQ(readConfig().VATRATE, 15);
}

}  // namespace
}  // namespace tova::core::testing
