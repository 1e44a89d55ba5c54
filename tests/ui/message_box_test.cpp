/*
 * Checks how a message is laid out as title, text, icon and buttons, then drives real message
 * boxes and the text and number prompts as a user would. The layout is compared as plain values,
 * with no window. The calls that show a window return only once it is closed, so those tests
 * arrange beforehand what will act on it, and compare what was seen after the call returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "ui/message_box.h"
#include "ui/qt_prompter.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

// What layoutMessage should make of one message. Message counts its default button from 1 and the
// layout from 0, so a default of 2 among Yes and No is expected here as 1.
struct LayoutCase {
    Message message;
    QString text;
    QMessageBox::Icon icon;
    QStringList buttons;
    int defaultButton;  // 0-based
    int escapeButton;
};

TEST(MessageBox, LayoutFollowsTheSystemsConventions) {
    const LayoutCase cases[] = {
        // A confirmation: No is the default and what Esc answers.
        {{"Delete User", "Are you Absolutely Sure?", Icon::Question, {"&Yes", "&No"}, 2},
         "Are you Absolutely Sure?", QMessageBox::Question, {"&Yes", "&No"}, 1, 1},
        // No buttons named: OK. Texts with '<' stay as typed; '|' starts a line.
        {{"Corruption Dedected", "Please run \"Qrevon.EXE\"for file <file>.|Error is X", Icon::Stop, {}, 1},
         "Please run \"Qrevon.EXE\"for file <file>.\nError is X", QMessageBox::Critical, {"&OK"}, 0, 0},
        {{"Warning", "One|Two|", Icon::Exclamation, {"&OK"}, 1}, "One\nTwo\n", QMessageBox::Warning, {"&OK"}, 0, 0},
        // Own buttons: the first is the default; Esc answers Cancel.
        {{"Print", "Print the receipt?", Icon::None, splitButtons("&Print|P&review|&Cancel"), 1},
         "Print the receipt?", QMessageBox::NoIcon, {"&Print", "P&review", "&Cancel"}, 0, 2},
        // Own buttons without a Cancel or No: Esc answers the last; a default beyond the
        // buttons is the last one.
        {{"Choose", "Which one?", Icon::Information, splitButtons("&Weekly|&Monthly"), 7},
         "Which one?", QMessageBox::Information, {"&Weekly", "&Monthly"}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.title);
        MessageLayout l = layoutMessage(c.message);
        EXPECT_EQ(l.title, QString::fromStdString(c.message.title));
        EXPECT_EQ(l.text, c.text);
        EXPECT_EQ(l.icon, c.icon);
        EXPECT_EQ(l.buttons, c.buttons);
        EXPECT_EQ(l.defaultButton, c.defaultButton);
        EXPECT_EQ(l.escapeButton, c.escapeButton);
    }
}

// The real box: what the user sees and what each key answers.
TEST(MessageBox, ShownBoxAnswersTheButtonPressed) {
    testing::app();
    struct Case {
        const char* name;
        Message message;
        std::function<void(QMessageBox*)> press;
        int expected;
    };
    auto key = [](Qt::Key k) { return [k](QMessageBox* box) { QTest::keyClick(box, k); }; };
    const Message yesNo{"Delete User", "Are you Absolutely Sure?", Icon::Question, {"&Yes", "&No"}, 2};
    const Message own{"Print", "Print <now>?|Second line", Icon::Exclamation, splitButtons("&Print|P&review|&Cancel"), 1};
    // The expected answers count from 1 while buttons() counts from 0: the click on at(2), Cancel,
    // answers 3. The hot key is the letter after '&', so "P&review" takes R and leaves P to
    // "&Print".
    const Case cases[] = {
        {"Enter takes the default No", yesNo, key(Qt::Key_Return), 2},
        {"Esc answers No", yesNo, key(Qt::Key_Escape), 2},
        {"the hot key Y answers Yes", yesNo, key(Qt::Key_Y), 1},
        {"Enter takes the first own button", own, key(Qt::Key_Return), 1},
        {"the hot key R presses Preview", own, key(Qt::Key_R), 2},
        {"a click on Cancel", own,
         [](QMessageBox* box) { box->buttons().at(2)->click(); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString shownText, shownTitle, defaultCaption;
        QStringList captions;
        auto watch = testing::whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            shownTitle = box->windowTitle();
            // As rich text, "<now>" could be read as a tag and not shown.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            for (auto* b : box->buttons()) captions << b->text();
            defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Comes last because it closes the box; everything compared after the call has been
            // read by then.
            c.press(box);
        });
        EXPECT_EQ(showMessage(c.message), c.expected);
        EXPECT_EQ(shownTitle, QString::fromStdString(c.message.title));
        EXPECT_EQ(shownText, layoutMessage(c.message).text);
        EXPECT_EQ(captions, layoutMessage(c.message).buttons);
        EXPECT_EQ(defaultCaption, layoutMessage(c.message).buttons[layoutMessage(c.message).defaultButton]);
    }
}

TEST(QtPrompter, TextPromptsMaskPasswordsAndCancel) {
    testing::app();
    QtPrompter prompter;
    struct Case {
        bool masked;
        bool accept;
        std::optional<std::string> expected;
    };
    // The last case types the text too and then cancels: the answer must be no value, neither what
    // was typed nor the "old" it started with.
    const Case cases[] = {{true, true, "secret pass"}, {false, true, "secret pass"}, {true, false, std::nullopt}};
    for (const auto& c : cases) {
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QString label;
        auto watch = testing::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            label = dialog->labelText();
            auto* entry = dialog->findChild<QLineEdit*>();
            ASSERT_NE(entry, nullptr);
            echo = entry->echoMode();
            // Selected so that the typing replaces "old" instead of being added to it.
            entry->selectAll();
            QTest::keyClicks(entry, "secret pass");
            if (c.accept) dialog->accept();
            else dialog->reject();
        });
        auto answer = prompter.askText("Login", "User Name|Password", "old", c.masked);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(echo, c.masked ? QLineEdit::Password : QLineEdit::Normal);
        EXPECT_EQ(label, "User Name\nPassword");
    }
}

// One askNumber call brings up three windows in turn: a prompt given "1,000", the refusal, and a
// second prompt given "84,50", which is read as 84.5.
TEST(QtPrompter, NumberPromptsTakeADecimalCommaAndAskAgainAfterARefusal) {
    testing::app();
    QtPrompter prompter;
    // Answers each window as it comes up: the prompt is typed into, the refusal is closed.
    struct State {
        std::deque<QString> typed{"1,000", "84,50"};
        std::vector<QString> messages;
        // The window already dealt with, so that a poll finding it still up does not answer it
        // twice. A QPointer turns null when its window is destroyed, so a later window at the same
        // address still counts as new.
        QPointer<QWidget> last;
        std::function<void()> poll;
    };
    auto state = std::make_shared<State>();
    // Held weakly because the function is stored in the State itself: a shared pointer would keep
    // the State alive for good. A poll still queued when the test ends finds it gone and stops.
    state->poll = [weak = std::weak_ptr<State>(state)] {
        auto s = weak.lock();
        if (!s) return;   // the test is over
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != s->last.data()) {
            s->last = w;
            if (auto* dialog = qobject_cast<QInputDialog*>(w); dialog && !s->typed.empty()) {
                auto* entry = dialog->findChild<QLineEdit*>();
                entry->selectAll();
                QTest::keyClicks(entry, s->typed.front());
                s->typed.pop_front();
                dialog->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                s->messages.push_back(box->text());
                box->buttons().front()->click();
            }
        }
        // Queues the next look whether or not a window was found; the dialogs' own event loops run
        // it while askNumber is still waiting.
        QTimer::singleShot(0, s->poll);
    };
    // Must be queued before askNumber, which does not return until its windows are answered.
    QTimer::singleShot(0, state->poll);
    auto value = prompter.askNumber("Refund", "Refund Value", "n-_13.2", "0.00");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 84.5);
    // Exactly one refusal, quoting the text as typed: the comma of "84,50" passes without a
    // message.
    EXPECT_EQ(state->messages, std::vector<QString>{"Refund Value: \"1,000\" is not a valid amount."});
}

}  // namespace
}  // namespace tova::ui
