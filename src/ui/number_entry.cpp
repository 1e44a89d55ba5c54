#include "ui/number_entry.h"

#include <QLineEdit>
#include <string>

#include "dictionary/picture.h"
#include "ui/window_fit.h"

namespace tova::ui {

QLineEdit* numberEntry(QWidget* parent, std::string_view picture) {
    auto* entry = new QLineEdit(parent);
    entry->setAlignment(Qt::AlignRight);
    sizeEntry(entry, static_cast<int>(format(0, picture).size()));
    return entry;
}

std::optional<double> typedNumber(QLineEdit* entry, std::string_view picture, const QString& field,
                                  Prompter& prompter, const std::function<bool(double)>& fits) {
    const std::string text = entry->text().toStdString();
    auto typed = readTypedNumber(text, picture);
    if (typed.ok() && fits && !fits(typed.value)) typed.fault = TypedNumber::Fault::Range;
    if (!typed.ok()) {
        prompter.ask(numberRefusal(entry->window()->windowTitle().toStdString(), field.toStdString(), text,
                                   typed.fault, std::string(picture)));
        entry->setFocus();
        entry->selectAll();
        return std::nullopt;
    }
    // The value as the picture shows it; a blank entry stays blank. Whether the clerk
    // changed the entry is still known to the window's steps that follow.
    if (!entry->text().trimmed().isEmpty()) {
        const QString shown = QString::fromStdString(format(typed.value, picture)).trimmed();
        if (shown != entry->text()) {
            const bool changed = entry->isModified();
            entry->setText(shown);
            entry->setModified(changed);
        }
    }
    return typed.value;
}

}  // namespace tova::ui
