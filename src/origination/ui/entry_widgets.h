#pragma once
// The entries the selling windows share: amounts, texts sized to their fields, and date
// entries with their calendar button.

#include <QString>
#include <functional>
#include <optional>

#include "dictionary/day_number.h"
#include "platform/prompter.h"

class QLineEdit;
class QWidget;

namespace tova::origination::ui {

// The picture the amount entries of the selling windows read through.
inline constexpr const char* kAmountPicture = "n-_12.2";
// The picture of an amount that is never negative (the income and expense lines of an
// affordability assessment): a minus is refused at the field.
inline constexpr const char* kUnsignedAmountPicture = "n_12.2";

QString amountText(double amount);
// The amount typed in `entry` through `picture` (the window kit's typedNumber); nullopt
// after the refusal naming `field` was shown.
std::optional<double> amountOf(QLineEdit* entry, const QString& field, Prompter& prompter,
                               const char* picture = kAmountPicture);
// The amount typed so far, for running totals while the clerk types; 0 while the text is
// no amount (the entry itself is refused when it is accepted).
double amountSoFar(const QLineEdit* entry);

QLineEdit* amountEntry(QWidget* parent, const char* name);
QLineEdit* textEntry(QWidget* parent, const char* name, int width);

// A date entry (dd/mm/yyyy) with its "..." calendar button; `picked` runs after a date was
// chosen in the calendar (typing ends with the entry's own signals).
QWidget* dateRow(QWidget* parent, QLineEdit*& entry, const char* name, DayNumber start,
                 std::function<void()> picked = {});

}  // namespace tova::origination::ui
