/*
 * Makes the amount, text and date entries of the selling windows and turns amounts into text and
 * back. An amount is read in two ways: amountOf tells the user about a refused text, while
 * amountSoFar stays silent and gives 0. Each entry gets its object name here, so a window or a
 * test can find it by that name.
 */
#include "origination/ui/entry_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "dictionary/picture.h"
#include "report_kit/report_format.h"
#include "ui/calendar_popup.h"
#include "ui/field_binding.h"
#include "ui/number_entry.h"

namespace tova::origination::ui {

QString amountText(double amount) { return QString::fromStdString(report_kit::formatAmount(amount)); }
std::optional<double> amountOf(QLineEdit* entry, const QString& field, Prompter& prompter, const char* picture) {
    return tova::ui::typedNumber(entry, picture, field, prompter);
}

double amountSoFar(const QLineEdit* entry) {
    auto typed = readTypedNumber(entry->text().toStdString(), kAmountPicture);
    return typed.ok() ? typed.value : 0;
}

QLineEdit* amountEntry(QWidget* parent, const char* name) {
    auto* e = tova::ui::numberEntry(parent, kAmountPicture);
    e->setObjectName(name);
    e->setText(amountText(0));
    return e;
}

QLineEdit* textEntry(QWidget* parent, const char* name, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(width);
    return e;
}

QWidget* dateRow(QWidget* parent, QLineEdit*& entry, const char* name, DayNumber start, std::function<void()> picked) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    entry = new QLineEdit(tova::ui::dateText(start), row);
    entry->setObjectName(name);
    entry->setMaxLength(10);
    auto* pick = new QToolButton(row);
    pick->setText("...");
    h->addWidget(entry);
    h->addWidget(pick);
    // The click comes after dateRow has returned, so the handler holds the entry's pointer itself
    // and not the caller's variable.
    QLineEdit* e = entry;
    QObject::connect(pick, &QToolButton::clicked, row, [e, row, picked] {
        const auto current = tova::ui::parseDate(e->text()).value_or(0);
        if (auto day = tova::ui::Calendar_Popup("Select a Date", current, row)) {
            // setText emits no editingFinished; without `picked` the window would not learn of the
            // chosen date.
            e->setText(tova::ui::dateText(*day));
            if (picked) picked();
        }
    });
    return row;
}

}  // namespace tova::origination::ui
