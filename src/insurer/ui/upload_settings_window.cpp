/*
 * Builds the modal form that edits one insurer server's upload settings, and makes the progress
 * window shown while a file is sent. edit fills the fields from the workstation settings, the OK
 * handler keeps the form open until the input is complete, and the settings are written only after
 * the form was accepted. The server entry is chosen by the InsurerServer argument, while user name
 * and password share one InsurerUpload section, so saving them for one server changes them for the
 * other.
 */
#include "insurer/ui/upload_settings_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "ui/progress_window.h"
#include "ui/window_fit.h"

namespace tova::insurer::ui {

namespace {

// These are positions in the connection list, so they must follow the order in which edit adds its
// two items.
constexpr int kFtps = 0;
constexpr int kPlain = 1;

}  // namespace

bool QtUploadSettingsEditor::edit(WorkstationSettings& settings, InsurerServer which) {
    const auto current = uploadServer(settings, which);
    const auto currentUser = settings.value("InsurerUpload", "User").value_or("");

    tova::ui::Dialog dialog(parent_);
    dialog.setWindowTitle(which == InsurerServer::FuneralPlan ? "Funeral Plan Upload Settings"
                                                              : "Credit Life Upload Settings");
    auto* form = new QFormLayout(&dialog);
    // The widgets are created without a parent. Adding them to the form hands them to the dialog,
    // which deletes them when it goes out of scope at the end of edit.
    auto* host = new QLineEdit(QString::fromStdString(current ? current->host : ""));
    host->setMaxLength(255);
    auto* mode = new QComboBox;
    mode->addItems({"FTPS (encrypted)", "Plain FTP (unencrypted)"});
    // With no server stored yet the form starts on FTPS; plain FTP is preselected only when the
    // stored server has tls off.
    mode->setCurrentIndex(current && !current->tls ? kPlain : kFtps);
    auto* caFile = new QLineEdit(QString::fromStdString(current ? current->caFile : ""));
    auto* user = new QLineEdit(QString::fromStdString(currentUser));
    user->setMaxLength(64);
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    password->setMaxLength(64);
    form->addRow("&Server:", host);
    form->addRow("&Connection:", mode);
    form->addRow("C&A file:", caFile);
    form->addRow("&User name:", user);
    form->addRow("&Password:", password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const bool stored = settings.secret("InsurerUpload", "Password").has_value();
        if (host->text().trimmed().isEmpty() || user->text().trimmed().isEmpty() ||
            (password->text().isEmpty() && !stored)) {
            prompter_.inform(dialog.windowTitle().toStdString(), "Enter the server, the user name and the password.",
                             Icon::Exclamation);
            // Leaving the handler without accept() keeps the dialog open with everything typed so
            // far.
            return;
        }
        if (mode->currentIndex() == kPlain &&
            !prompter_.confirm(dialog.windowTitle().toStdString(),
                               "Plain FTP sends the password and the file unencrypted.|Use plain FTP for this server?",
                               Icon::Exclamation))
            return;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    host->setFocus();
    if (dialog.exec() != QDialog::Accepted) return false;

    UploadServer server{host->text().trimmed().toStdString(), mode->currentIndex() == kFtps,
                        caFile->text().trimmed().toStdString()};
    // Each later save runs only if the ones before it succeeded, and one message covers a failure
    // of any of them.
    bool ok = static_cast<bool>(setUploadServer(settings, which, server));
    ok = ok && settings.setValue("InsurerUpload", "User", user->text().trimmed().toStdString());
    if (!password->text().isEmpty()) {
        Secret secret(password->text().toStdString());
        password->clear();
        ok = ok && settings.setSecret("InsurerUpload", "Password", secret);
    }
    if (!ok) prompter_.inform(dialog.windowTitle().toStdString(), "The upload settings could not be saved.", Icon::Stop);
    return ok;
}

std::unique_ptr<Progress> sendingWindow(const std::string& fileName, QWidget* parent) {
    auto window = std::make_unique<tova::ui::ProgressWindow>(
        QStringLiteral("Upload"), QString::fromStdString("Sending " + fileName + " ..."), true, parent);
    // Shown before it is handed over; the caller owns the window through the returned pointer.
    window->show();
    return window;
}

}  // namespace tova::insurer::ui
