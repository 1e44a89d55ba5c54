#pragma once
// The window that enters an insurer server's upload settings: the host ("host" or
// "host:port"), FTPS or plain FTP, an optional CA file, and the log-in shared by both servers.
// The password is masked and never shown back: left blank, the stored one stays.

#include <QWidget>

#include "insurer/insurer_send.h"

namespace tova::insurer::ui {

class QtUploadSettingsEditor : public UploadSettingsEditor {
public:
    QtUploadSettingsEditor(Prompter& prompter, QWidget* parent) : prompter_(prompter), parent_(parent) {}
    bool edit(WorkstationSettings& settings, InsurerServer server) override;

private:
    Prompter& prompter_;
    QWidget* parent_;
};

// The sending window "Sending <file> ..." with Cancel.
std::unique_ptr<Progress> sendingWindow(const std::string& fileName, QWidget* parent);

}  // namespace tova::insurer::ui
