/*
 * Turns the progress calls of running work into redraws of a modal window. The window has no loop
 * of its own here: step() and status() show it and let Qt handle pending events, and a click on
 * Cancel gets through while they do. Cancelling only sets a flag, so the work has to ask
 * cancelled() and stop by itself.
 */
#include "ui/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tova::ui {

ProgressWindow::ProgressWindow(const QString& caption, const QString& text, bool cancelAllowed, QWidget* parent)
    : Dialog(parent), cancelAllowed_(cancelAllowed), started_(QTime::currentTime()) {
    setWindowTitle(caption);
    // The work pumps events while it runs, so the rest of the program must not take input that
    // could start something else in the middle of it.
    setWindowModality(Qt::ApplicationModal);
    clock_.start();

    auto* name = new QLabel(text, this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    startLabel_ = new QLabel(started_.toString(QStringLiteral("HH:mm:ss")), this);
    now_ = new QLabel(startLabel_->text(), this);
    elapsed_ = new QLabel(elapsedText(0), this);
    records_ = new QLabel(QStringLiteral("0"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(bar_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Start Time:"), startLabel_);
    form->addRow(QStringLiteral("Time Now:"), now_);
    form->addRow(QStringLiteral("Elapsed Time:"), elapsed_);
    form->addRow(QStringLiteral("Records:"), records_);
    layout->addLayout(form);
    // The branch and step lines stay hidden until the work names them.
    branch_ = new QLabel(this);
    branch_->setObjectName(QStringLiteral("StatusBranch"));
    branch_->hide();
    stepText_ = new QLabel(this);
    stepText_->setObjectName(QStringLiteral("StatusStep"));
    stepText_->hide();
    layout->addWidget(branch_);
    layout->addWidget(stepText_);
    // Without permission to cancel, cancel_ stays null, and callers of cancelButton() must allow
    // for that.
    if (cancelAllowed_) {
        cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
        connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(cancel_);
        layout->addLayout(row);
    }
    setMinimumWidth(360);
}

// Whole seconds are split by division and remainder: 3,725,000 ms is 3725 s, shown as 1:02:05.
// Hours are neither padded nor wrapped at 24.
QString ProgressWindow::elapsedText(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void ProgressWindow::redisplay(int percent, std::int64_t records) {
    bar_->setValue(std::clamp(percent, 0, 100));
    // A negative total means none was set; a total of zero is a known one and reads "0 of 0".
    records_->setText(total_ >= 0 ? QStringLiteral("%1 of %2").arg(records).arg(total_) : QString::number(records));
    now_->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    elapsed_->setText(elapsedText(clock_.elapsed()));
}

void ProgressWindow::step(int percent, std::int64_t records) {
    // The window is redrawn when the percentage moves and otherwise about ten times a second,
    // so a long walk does not spend its time repainting.
    const qint64 now = clock_.elapsed();
    // With the same percentage, a call 60 ms after the last redraw returns here and one 100 ms
    // after it draws. The first call gets through because lastShown_ starts at -1. A skipped call
    // handles no events either, so a click on Cancel waits for a later one.
    if (percent == lastPercent_ && lastShown_ >= 0 && now - lastShown_ < 100) return;
    lastPercent_ = percent;
    lastShown_ = now;
    redisplay(percent, records);
    if (!isVisible()) show();
    QApplication::processEvents();
}

void ProgressWindow::status(std::string_view branch, std::string_view stepText) {
    // The length is passed because a string_view need not end in a zero byte.
    branch_->setText(QString::fromUtf8(branch.data(), static_cast<qsizetype>(branch.size())));
    stepText_->setText(QString::fromUtf8(stepText.data(), static_cast<qsizetype>(stepText.size())));
    branch_->setVisible(!branch.empty());
    stepText_->setVisible(!stepText.empty());
    if (!isVisible()) show();
    QApplication::processEvents();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // The close box counts as Cancel where the work may be cancelled, and is ignored otherwise.
    if (cancelAllowed_) cancelled_ = true;
    // The window stays open while the work winds down.
    event->ignore();
}

// Escape arrives here in a QDialog. The base method is not called, since it would hide the window
// under work that is still running.
void ProgressWindow::reject() {
    if (cancelAllowed_) cancelled_ = true;
}

}  // namespace tova::ui
