/*
 * Converts between day numbers and QDate, and runs a modal month calendar built on that pair.
 * Calendar_Popup() creates the dialog, waits in exec() and then asks picked(), which goes by the
 * dialog's result code and so has an answer only once the dialog was accepted. "No date" is 0 on
 * one side and an invalid QDate on the other.
 */
#include "ui/calendar_popup.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tova::ui {

QDate toQDate(DayNumber day) {
    // Negative numbers count as no date too, so -5 sent through both conversions comes back as 0.
    if (day <= 0) return {};
    auto ymd = calendarDate(day);
    return QDate(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                 static_cast<int>(static_cast<unsigned>(ymd.day())));
}

DayNumber fromQDate(const QDate& date) {
    if (!date.isValid()) return 0;
    return dayNumber(date.year(), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

CalendarPopup::CalendarPopup(const QString& title, DayNumber current, QWidget* parent) : Dialog(parent) {
    setWindowTitle(title);
    calendar_ = new QCalendarWidget(this);
    calendar_->setGridVisible(true);
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    QDate start = toQDate(current);
    // With no current date today is preselected, so pressing OK at once returns today's number,
    // not 0.
    calendar_->setSelectedDate(start.isValid() ? start : QDate::currentDate());
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

std::optional<DayNumber> CalendarPopup::picked() const {
    if (result() != QDialog::Accepted) return std::nullopt;
    return fromQDate(calendar_->selectedDate());
}

std::optional<DayNumber> Calendar_Popup(const QString& title, DayNumber current, QWidget* parent) {
    CalendarPopup popup(title, current, parent);
    popup.exec();
    return popup.picked();
}

}  // namespace tova::ui
