// The login's refusal of a wrong password as the program shows it: real message boxes, each
// taking the focus from the password entry as it opens. One key press or click on the login,
// one message; the window stays open with the password to type again.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/ui/login_window.h"
#include "core_fixture.h"
#include "ui/qt_prompter.h"
#include "ui_support.h"

namespace tova::core::testing {
namespace {

// The program's own prompter, recording each message before its box is shown; every box is
// closed with OK as soon as it is up.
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

class LoginRefusalTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        app();
        installWork();
        addUser(1, "sysadmin", "admin-pass");
    }
};

TEST_F(LoginRefusalTest, OneWrongPasswordOneMessage) {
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
        ShownBoxes boxes;
        ui::LoginWindow window(*db, fresh, boxes);
        boxes.setParent(&window);
        window.show();
        ASSERT_TRUE(activate(&window));
        QTest::keyClicks(window.userName(), "sysadmin");
        QTest::keyClick(window.userName(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), window.password());
        QTest::keyClicks(window.password(), "wrong-pass");
        c.press(window);
        // Whatever the boxes' focus brings about once they are gone.
        QTest::qWait(50);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Password ERROR: Incorrect Password"});
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.halted());
        // Offscreen, no window manager gives the window back its activation once the box is
        // gone: the field it will give the focus to is the window's own focus.
        EXPECT_EQ(window.focusWidget(), window.password());
        window.reject();
    }
}

}  // namespace
}  // namespace tova::core::testing
