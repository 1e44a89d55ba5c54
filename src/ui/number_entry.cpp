#include "ui/number_entry.h"

#include <QLineEdit>
#include <string>

namespace tova::ui {

std::optional<double> typedNumber(QLineEdit* entry, std::string_view picture, const QString& field,
                                  Prompter& prompter) {
    const std::string text = entry->text().toStdString();
    const auto typed = readTypedNumber(text, picture);
    if (typed.ok()) return typed.value;
    prompter.ask(numberRefusal(entry->window()->windowTitle().toStdString(), field.toStdString(), text, typed.fault,
                               std::string(picture)));
    entry->setFocus();
    entry->selectAll();
    return std::nullopt;
}

}  // namespace tova::ui
