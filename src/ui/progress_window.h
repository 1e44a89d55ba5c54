#pragma once
// The window that runs while a report reads its files or a batch run works ("Generating
// Report"): the work's name, a progress bar, the start time, the time now, the elapsed time,
// the number of records read, and a Cancel button where the work may be stopped. It is the
// Qt side of tova::Progress, so domain code drives it without knowing it is a window.

#include <QDialog>
#include <QElapsedTimer>
#include <QTime>

#include "ui/window_fit.h"
#include "platform/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tova::ui {

class ProgressWindow : public Dialog, public Progress {
    Q_OBJECT
public:
    ProgressWindow(const QString& caption, const QString& text, bool cancelAllowed, QWidget* parent = nullptr);
    // The usual report window: "Generating Report" with "<name>, please wait ..."-style text.
    explicit ProgressWindow(const QString& text, QWidget* parent = nullptr)
        : ProgressWindow(QStringLiteral("Generating Report"), text, false, parent) {}

    // Shows the record count as "n of total" (for walks over a file of known size).
    void setTotal(std::int64_t total) { total_ = total; }

    void step(int percent, std::int64_t records) override;
    bool cancelled() override { return cancelled_; }
    void status(std::string_view branch, std::string_view stepText) override;

    QProgressBar* bar() const { return bar_; }
    QLabel* recordsLabel() const { return records_; }
    QLabel* branchLabel() const { return branch_; }
    QLabel* stepLabel() const { return stepText_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    QPushButton* cancelButton() const { return cancel_; }

    // h:mm:ss of a duration in milliseconds.
    static QString elapsedText(qint64 ms);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void redisplay(int percent, std::int64_t records);

    bool cancelAllowed_;
    bool cancelled_ = false;
    QTime started_;
    QElapsedTimer clock_;
    qint64 lastShown_ = -1;
    int lastPercent_ = -1;
    std::int64_t total_ = -1;
    QProgressBar* bar_;
    QLabel* startLabel_;
    QLabel* now_;
    QLabel* elapsed_;
    QLabel* records_;
    QLabel* branch_;
    QLabel* stepText_;
    QPushButton* cancel_ = nullptr;
};

}  // namespace tova::ui
