#pragma once
// The entries the selling windows share: amounts, texts sized to their fields, and date
// entries with their calendar button.

#include <QString>
#include <functional>

#include "dictionary/day_number.h"

class QLineEdit;
class QWidget;

namespace tova::origination::ui {

QString amountText(double amount);
double amountOf(const QLineEdit* entry);

QLineEdit* amountEntry(QWidget* parent, const char* name);
QLineEdit* textEntry(QWidget* parent, const char* name, int width);

// A date entry (dd/mm/yyyy) with its "..." calendar button; `picked` runs after a date was
// chosen in the calendar (typing ends with the entry's own signals).
QWidget* dateRow(QWidget* parent, QLineEdit*& entry, const char* name, DayNumber start,
                 std::function<void()> picked = {});

}  // namespace tova::origination::ui
