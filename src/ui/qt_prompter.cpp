/*
 * Puts the program's questions to the user in modal dialogs, choosing the parent window afresh for
 * each one.
 */
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "ui/message_box.h"

namespace tova::ui {

QWidget* QtPrompter::parentWindow() const {
    // The QPointer turns null once its widget is destroyed, so a closed window falls back to the
    // active one, if there is one.
    return parent_ ? parent_.data() : QApplication::activeWindow();
}

int QtPrompter::ask(const Message& message) { return showMessage(message, parentWindow()); }

std::optional<std::string> QtPrompter::askText(const std::string& title, const std::string& prompt,
                                               const std::string& initial, bool masked) {
    QInputDialog dialog(parentWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(messageText(prompt));
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(QString::fromStdString(initial));
    // The echo mode belongs to the single-line editor, so a masked prompt must not use the
    // multi-line one.
    if (masked) dialog.setOption(QInputDialog::UsePlainTextEditForTextInput, false);
    // Cancelling gives no value, which callers can tell from an accepted empty text.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

}  // namespace tova::ui
