#pragma once
// Message boxes as the system shows them: a title, a text in which '|' starts a new line,
// one of the icons stop, question, exclamation (or information, or none), and either the
// standard buttons or the caller's own, '&' marking each button's hot key. The answer is
// the number of the button pressed, counted from 1.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompter.h"

class QWidget;

namespace tova::ui {

// What a message becomes on the screen; worked out apart from showing it so that the
// conventions can be checked without a window.
struct MessageLayout {
    QString title;
    QString text;                 // lines separated by '\n'
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;          // captions in order, '&' before the hot key
    int defaultButton = 0;        // 0-based: pressed by Enter
    int escapeButton = 0;         // 0-based: pressed by Esc or the window's close box
};

MessageLayout layoutMessage(const Message& message);

// "&Print|P&review|&Cancel" -> {"&Print", "P&review", "&Cancel"}.
std::vector<std::string> splitButtons(std::string_view captions);

// The system's text convention: '|' starts a new line.
QString messageText(std::string_view text);

// Makes the box at least as wide as its caption; blank hot keys show no underline.
void fitMessageBox(QMessageBox& box);

// Shows the message modally and returns the 1-based number of the button pressed.
int showMessage(const Message& message, QWidget* parent = nullptr);

// The usual forms: buttons written as one text with '|' between the captions.
int message(QWidget* parent, const std::string& title, const std::string& text, Icon icon = Icon::None,
            std::string_view buttons = "&OK", int defaultButton = 1);

}  // namespace tova::ui
