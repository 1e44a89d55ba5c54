#pragma once
// The calendar pop-up beside date entries: a month calendar under a title, opened at the
// field's date (today when the field holds none). A date picked (double click, Enter or OK)
// is returned; closing the calendar without a pick returns nothing and changes nothing.

#include <QDate>
#include <QDialog>
#include <optional>

#include "ui/window_fit.h"
#include "dictionary/day_number.h"

class QCalendarWidget;
class QPushButton;

namespace tova::ui {

QDate toQDate(DayNumber day);  // an invalid QDate for 0
DayNumber fromQDate(const QDate& date);

class CalendarPopup : public Dialog {
    Q_OBJECT
public:
    CalendarPopup(const QString& title, DayNumber current, QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return calendar_; }
    QPushButton* okButton() const { return ok_; }
    // The picked date, when the calendar was closed with a pick.
    std::optional<DayNumber> picked() const;

private:
    QCalendarWidget* calendar_;
    QPushButton* ok_;
};

std::optional<DayNumber> Calendar_Popup(const QString& title, DayNumber current, QWidget* parent = nullptr);

}  // namespace tova::ui
