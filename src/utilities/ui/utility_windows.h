#pragma once
// The utilities' windows: back-up and restore, the key rebuild, the account-number dialog
// and the progress windows of the exports, the conversion and the corrections. Each gathers
// what the user chose and calls the domain code in src/utilities.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "core/session.h"
#include "platform/drive_map.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/database.h"
#include "ui/window_context.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tova::utilities::ui {

// The program's one context (ui/window_context.h).
using tova::ui::WindowContext;

// The window of both archive procedures: a status line, "&Process", "&Close", the entry
// "Select Archive File:" and "..." for the file dialog.
class ArchiveWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Backup, Restore };
    ArchiveWindow(Kind kind, std::string archiveName, std::function<void(ArchiveWindow&)> process,
                  QWidget* parent = nullptr);

    std::string archiveName() const;
    void setStatus(const std::string& status);
    QString status() const;

    // The file dialog ("Choose the Archive File", "Achive|*.Zip"); tests replace it.
    std::function<QString()> chooseFile;

    QLineEdit* nameEntry() const { return name_; }
    QPushButton* processButton() const { return process_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* lookupButton() const { return lookup_; }

private:
    void statusUpdate();

    QLabel* status_;
    QLineEdit* name_;
    QPushButton* process_;
    QPushButton* close_;
    QPushButton* lookup_;
};

void Backup_Data(WindowContext& ctx);
void Restore_Data(WindowContext& ctx);

// "Rebuild Data Files": the status line, "&Process" and "&Cancel".
class RebuildWindow : public QDialog {
    Q_OBJECT
public:
    RebuildWindow(store::Database& db, Prompter& prompter, QWidget* parent = nullptr);
    QString status() const;
    QPushButton* processButton() const { return process_; }

private:
    QLabel* status_;
    QPushButton* process_;
};

void Rebuild_Indexes(WindowContext& ctx);

// "Account Number Change": the two numbers; the new one is checked when it is left or
// accepted and on OK. Sets session.CANCELLED.
class AccountNoChangeDialog : public QDialog {
    Q_OBJECT
public:
    AccountNoChangeDialog(store::Database& db, Session& session, Prompter& prompter, QWidget* parent = nullptr);
    QLineEdit* oldEntry() const { return old_; }
    QLineEdit* newEntry() const { return new_; }
    QPushButton* okButton() const { return ok_; }

    void accept() override;
    void reject() override;

private:
    bool newNumberFree();

    store::Database& db_;
    Session& session_;
    Prompter& prompter_;
    QLineEdit* old_;
    QLineEdit* new_;
    QPushButton* ok_;
    bool checking_ = false;
};

void AccountNo_Change(WindowContext& ctx);
void Change_Account_Numbers(WindowContext& ctx);

// Runs the export of the menu item's procedure with its "Importing Data" window.
void runExport(WindowContext& ctx, const char* procedure);

// Start-up's conversion with its "Updating data, please wait ..." window.
void Convert_Files(store::Database& db, Prompter& prompter, QWidget* parent);

void Correct_Loan_Amounts(WindowContext& ctx);
void Fix_Zero_VAT(WindowContext& ctx);
void Remove_Insurance(WindowContext& ctx);

}  // namespace tova::utilities::ui
