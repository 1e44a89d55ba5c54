/*
 * Puts the data utilities behind Qt windows, from backup and key rebuilding to exports and loan
 * repairs. The windows gather and check input, while functions of tova::utilities do the work and
 * report through the prompter, a status label or a progress window. The account number change
 * hands its answers over in the session: the dialog sets the two numbers and the CANCELLED flag,
 * and the update reads them afterwards. The work is called directly from the window code, so
 * status labels are repainted at once instead of waiting for the event loop.
 */
#include "utilities/ui/utility_windows.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "store/file.h"
#include "ui/progress_window.h"
#include "ui/ok_cancel_row.h"
#include "ui/report/qt_report_output.h"
#include "ui/wait_cursor.h"
#include "utilities/account_number_change.h"
#include "utilities/backup_restore.h"
#include "utilities/data_exports.h"
#include "utilities/index_rebuild.h"
#include "utilities/layout_conversion.h"
#include "utilities/old_loan_repairs.h"
#include "core/config_row.h"
#include "store/error_report.h"

namespace tova::utilities::ui {

ArchiveWindow::ArchiveWindow(Kind kind, std::string initialName, std::function<void(ArchiveWindow&)> process,
                             QWidget* parent)
    : QDialog(parent) {
    const bool backup = kind == Kind::Backup;
    setWindowTitle(backup ? "Backup TPS Files" : "Restore Data Files");
    setObjectName(backup ? "Backup_Data" : "Restore_Data");
    status_ = new QLabel(this);
    status_->setObjectName("Status");
    // Room for about 80 characters is kept from the start, since the first status is short and
    // later ones can be longer.
    status_->setMinimumWidth(status_->fontMetrics().averageCharWidth() * 80);
    name_ = new QLineEdit(QString::fromStdString(initialName), this);
    name_->setObjectName("ArchiveName");
    name_->setMaxLength(static_cast<int>(kArchiveNameMax));
    lookup_ = new QPushButton("...", this);
    process_ = new QPushButton("&Process", this);
    close_ = new QPushButton("&Close", this);
    // Qt makes a dialog's push buttons auto-default, so Enter in the name field would press one of
    // them. With that off, Enter just refreshes the status and cannot start a backup or restore.
    for (auto* b : {lookup_, process_, close_}) b->setAutoDefault(false);

    auto* entry = new QHBoxLayout;
    entry->addWidget(new QLabel("Select Archive File:", this));
    entry->addWidget(name_, 1);
    entry->addWidget(lookup_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(process_);
    buttons->addWidget(close_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(status_);
    all->addLayout(entry);
    all->addLayout(buttons);

    // The lookup button calls the chooser through this member, so another function can take its
    // place. A backup may name a new file, while a restore has to pick an existing one.
    chooseFile = [this, backup] {
        return backup ? QFileDialog::getSaveFileName(this, "Choose the Archive File", QDir::currentPath(),
                                                     "Achive (*.Zip)")
                      : QFileDialog::getOpenFileName(this, "Choose the Archive File", QDir::currentPath(),
                                                     "Achive (*.Zip)");
    };
    connect(lookup_, &QPushButton::clicked, this, [this] {
        const auto chosen = chooseFile();
        // A cancelled file dialog returns an empty string, and the name already entered is kept.
        if (!chosen.isEmpty()) name_->setText(chosen.left(static_cast<int>(kArchiveNameMax)));
        statusUpdate();
    });
    connect(name_, &QLineEdit::returnPressed, this, &ArchiveWindow::statusUpdate);
    connect(process_, &QPushButton::clicked, this, [this, process] {
        // Process does nothing while the name is blank, so the callback can count on having one.
        if (clip(this->archiveName()).empty()) return;
        process(*this);
    });
    // Close ends the window by accept, but the callers do not look at the result and go on in the
    // same way however it was closed.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    setStatus("Select an Archive File");
    name_->setFocus();
}

std::string ArchiveWindow::archiveName() const { return name_->text().toStdString(); }
void ArchiveWindow::setStatus(const std::string& status) {
    status_->setText(QString::fromStdString(status));
    // Painted at once, because the event loop does not run during the long work that usually
    // follows and the text would otherwise appear too late.
    status_->repaint();
}
QString ArchiveWindow::status() const { return status_->text(); }
void ArchiveWindow::statusUpdate() { setStatus(archiveNameStatus(archiveName())); }

// The drive mapping the context names, else this workstation's.
static DriveMap drivesOf(const WindowContext& ctx) { return ctx.drives ? *ctx.drives : DriveMap::fromSettings(*ctx.settings); }

void Backup_Data(WindowContext& ctx) {
    if (!backupMayRun(ctx.db, ctx.prompter)) return;
    // The window's callback holds `drives` by reference, so it must be declared before the window
    // and outlive it.
    const DriveMap drives = drivesOf(ctx);
    findBackupInstallDrive(ctx.session, drives);
    ctx.prompter.inform("Backup Notification",
                        "This process only backups the TPS files. You need to use Navicat to backup the SQL files");
    ArchiveWindow window(ArchiveWindow::Kind::Backup, archiveNameOf(core::configForPage(ctx.db, ctx.prompter)),
                         [&ctx, &drives](ArchiveWindow& w) {
                             w.setStatus("Generating Archive File, Please Wait ...");
                             // The status text is filled in by the backup and shown after the
                             // inner block, when the normal cursor is back.
                             std::string status;
                             {
                                 tova::ui::WaitCursor wait;
                                 backupArchives(ctx.db, ctx.session, w.archiveName(), drives, ctx.prompter, status);
                             }
                             w.setStatus(status);
                         },
                         ctx.parent);
    window.exec();
    // The name is saved once the window closes, even if no archive was made, and is offered again
    // next time. A failed save is told but does not stop the clean-up below.
    if (auto st = saveArchiveName(ctx.db, window.archiveName()); !st)
        store::reportFileError(ctx.prompter, rec::CONFIG::def().label, st);
    removeBitmapArchive(ctx.session, drives);
}

void Restore_Data(WindowContext& ctx) {
    const DriveMap drives = drivesOf(ctx);
    if (!restoreMayRun(ctx.db, ctx.session, ctx.prompter)) return;
    ArchiveWindow window(ArchiveWindow::Kind::Restore, archiveNameOf(core::configForPage(ctx.db, ctx.prompter)),
                         [&ctx, &drives](ArchiveWindow& w) {
                             // Asked at every press of Process, before anything is touched; a
                             // refusal leaves the window open with its status unchanged.
                             if (!ctx.prompter.confirm("Restore Data", kRestoreQuestion, Icon::Exclamation)) return;
                             std::string status;
                             (void)ctx.settings->prepare();  // WIN.INI lives in the settings folder
                             {
                                 tova::ui::WaitCursor wait;
                                 restoreArchive(ctx.db, ctx.session, w.archiveName(), drives,
                                                ctx.settings->winIni(), ctx.prompter, status);
                             }
                             w.setStatus(status);
                         },
                         ctx.parent);
    window.exec();
    if (auto st = saveArchiveName(ctx.db, window.archiveName()); !st)
        store::reportFileError(ctx.prompter, rec::CONFIG::def().label, st);
}

RebuildWindow::RebuildWindow(store::Database& db, Prompter& prompter, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Rebuild Data Files");
    setObjectName("Rebuild_Indexes");
    status_ = new QLabel("Press PROCESS to Rebuild Files", this);
    status_->setObjectName("Status");
    status_->setMinimumWidth(status_->fontMetrics().averageCharWidth() * 40);
    process_ = new QPushButton("&Process", this);
    auto* cancel = new QPushButton("&Cancel", this);
    auto* all = new QVBoxLayout(this);
    all->addWidget(status_);
    all->addLayout(tova::ui::okCancelRow(process_, cancel));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // `db` and `prompter` are captured by reference and used long after the constructor has
    // returned, so both must outlive the window.
    connect(process_, &QPushButton::clicked, this, [this, &db, &prompter] {
        RebuildOutcome outcome;
        {
            // The block ends the wait cursor before the message below can open.
            tova::ui::WaitCursor wait;
            outcome = rebuildIndexes(db, [this](const std::string& text) {
                status_->setText(QString::fromStdString(text));
                status_->repaint();
            });
        }
        // When all went well no message appears; the "Rebuild Complete" left in the status line is
        // the answer.
        if (!outcome.complete()) prompter.inform("Rebuild Data Files", outcome.report());
    });
}

QString RebuildWindow::status() const { return status_->text(); }

void Rebuild_Indexes(WindowContext& ctx) {
    RebuildWindow window(ctx.db, ctx.prompter, ctx.parent);
    window.exec();
}

AccountNoChangeDialog::AccountNoChangeDialog(store::Database& db, Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent), db_(db), session_(session), prompter_(prompter) {
    setWindowTitle("Account Number Change");
    setObjectName("AccountNo_Change");
    old_ = new QLineEdit(this);
    new_ = new QLineEdit(this);
    old_->setObjectName("OldAccountNo");
    new_->setObjectName("NewAccountNo");
    for (auto* e : {old_, new_}) e->setMaxLength(10);
    ok_ = new QPushButton("&OK", this);
    auto* cancel = new QPushButton("&Cancel", this);
    auto* fields = new QFormLayout;
    fields->addRow("Old Account No", old_);
    fields->addRow("New Account No", new_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addLayout(tova::ui::okCancelRow(ok_, cancel));
    // QDialog::accept and reject are virtual, so these connections reach the overrides below with
    // their checks and session flags.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // editingFinished comes on Enter and again whenever the field loses focus. The modified flag
    // limits the check to once per edit, and it is cleared first because the check may open a
    // message that takes the focus.
    connect(new_, &QLineEdit::editingFinished, this, [this] {
        if (!new_->isModified()) return;
        new_->setModified(false);
        newNumberFree();
    });
    old_->setFocus();
}

bool AccountNoChangeDialog::newNumberFree() {
    // A message opened by the check can move the focus and bring the check in again. The flag
    // turns that inner call into a plain "free", so the user does not get the same message twice.
    if (checking_) return true;
    checking_ = true;
    const store::ReadStatus read = isClientNumber(db_, new_->text().toStdString());
    if (read.failed()) store::reportFileError(prompter_, rec::CLIENT::def().label, read);
    const bool taken = read.found() != store::Found::NoRow;   // a number not known free is not taken up
    if (read.found() == store::Found::Row) prompter_.inform(kAccountNumberError, kNewNumberTaken);
    checking_ = false;
    if (taken) new_->setFocus();
    return !taken;
}

// The dialog closes just when the read succeeded and there is no refusal; until then the session
// keeps its earlier values.
void AccountNoChangeDialog::accept() {
    store::Status read;
    const auto refusal = accountChangeRefusal(db_, old_->text().toStdString(), new_->text().toStdString(), read);
    if (!read) {
        store::reportFileError(prompter_, rec::CLIENT::def().label, read);
        return;
    }
    // The field to return to is found from the refusal's wording: a text containing "Old" selects
    // the old number, any other the new one. Rewording a refusal can therefore move the focus.
    if (!refusal.empty()) {
        prompter_.inform(kAccountNumberError, refusal);
        (refusal.find("Old") != std::string::npos ? old_ : new_)->setFocus();
        return;
    }
    session_.OLD_CLIENT_ID = old_->text().toStdString();
    session_.NEW_CLIENT_ID = new_->text().toStdString();
    session_.CANCELLED = false;
    QDialog::accept();
}

// Escape and the window's close button also end in reject, so they cancel just as the Cancel
// button does.
void AccountNoChangeDialog::reject() {
    session_.CANCELLED = true;
    QDialog::reject();
}

void AccountNo_Change(WindowContext& ctx) {
    AccountNoChangeDialog dialog(ctx.db, ctx.session, ctx.prompter, ctx.parent);
    // Cancelled is assumed before the dialog opens, and a successful accept alone clears it, so no
    // way of leaving can pass for consent.
    ctx.session.CANCELLED = true;
    dialog.exec();
}

void Change_Account_Numbers(WindowContext& ctx) {
    // Numbers of an earlier change are wiped first, so they cannot be mistaken for this run's
    // answers.
    ctx.session.OLD_CLIENT_ID.clear();
    ctx.session.NEW_CLIENT_ID.clear();
    AccountNo_Change(ctx);
    if (ctx.session.CANCELLED) return;
    tova::ui::ProgressWindow progress("Account Number Utility", "Updating Records, please wait ...", false, ctx.parent);
    // The label's parent is the progress window, which deletes it along with itself.
    auto* fileText = new QLabel(&progress);
    fileText->setObjectName("FileText");
    progress.layout()->addWidget(fileText);
    progress.show();
    tova::ui::WaitCursor wait;
    changeAccountNumber(ctx.db, ctx.session.OLD_CLIENT_ID, ctx.session.NEW_CLIENT_ID, ctx.prompter, progress,
                        [&](const std::string& text, std::int64_t records) {
                            fileText->setText(QString::fromStdString(text));
                            progress.setTotal(records);
                        });
}

void runExport(WindowContext& ctx, const char* procedure) {
    const auto* exportDef = findExport(procedure);
    // A procedure name that is not in the export table ends here without a message.
    if (!exportDef) return;
    tova::ui::ProgressWindow progress("Importing Data", "Processing Files, please wait ...", false, ctx.parent);
    progress.show();
    utilities::runExport(ctx.db, *exportDef, ctx.db.folder(), ctx.prompter, progress);
}

void Convert_Files(store::Database& db, Prompter& prompter, QWidget* parent) {
    tova::ui::ProgressWindow progress("Updating data, please wait ...", "Updating data, please wait ...", false, parent);
    progress.show();
    // The qualifier is needed: inside this namespace the plain name finds the window version,
    // whose third parameter is a parent widget.
    utilities::Convert_Files(db, prompter, progress);
}

// Follows the same steps as the utilities function of this name, but hides the progress window
// before the preview, so a change to the sequence belongs in both.
void Correct_Loan_Amounts(WindowContext& ctx) {
    tova::ui::ProgressWindow progress("Printing Loan Amount Errors, please wait ...", ctx.parent);
    progress.show();
    const DayNumber runDate = ctx.session.today();
    const ClockCount runTime = ctx.session.clock();
    std::vector<CorrectedLoan> corrected;
    {
        tova::ui::WaitCursor wait;
        // On failure the user has already been told, so no report is shown.
        if (!correctLoanAmounts(ctx.db, ctx.session, ctx.prompter, progress, corrected)) return;
    }
    progress.hide();
    tova::ui::QtReportOutput output(ctx.prompter, ctx.parent);
    output.preview(loanAmountReport(core::configForPage(ctx.db, ctx.prompter), ctx.session, runDate, runTime, corrected),
                   ctx.session.PRINT_FLAG);
}

void Fix_Zero_VAT(WindowContext& ctx) {
    tova::ui::ProgressWindow progress("Zero VAT Utility", "Updating VAT Errors, please wait ...", false, ctx.parent);
    progress.show();
    tova::ui::WaitCursor wait;
    // The result can be dropped, because the repair shows its own message when it fails.
    utilities::Fix_Zero_VAT(ctx.db, ctx.prompter, progress);
}

void Remove_Insurance(WindowContext& ctx) {
    tova::ui::ProgressWindow progress("Removing Insurance, please wait ...", ctx.parent);
    progress.show();
    utilities::Remove_Insurance(ctx.db, ctx.prompter, progress);
}

}  // namespace tova::utilities::ui
