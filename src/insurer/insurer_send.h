#pragma once
// Sending an insurer return that has been written: the upload settings are asked for when
// missing (and offered again after a refused log-in), a failure is told in "Upload Error"
// and the file always stays in the working folder to be sent again.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/session.h"
#include "platform/insurer_upload.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/database.h"

namespace tova::insurer {

// Enters the upload settings of one server (and the shared log-in); false when cancelled.
class UploadSettingsEditor {
public:
    virtual ~UploadSettingsEditor() = default;
    virtual bool edit(WorkstationSettings& settings, InsurerServer server) = 0;
};

struct FuneralOutcome;

// Everything a sender needs.
struct SendContext {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    WorkstationSettings& settings;
    InsurerUploader& uploader;
    UploadSettingsEditor& editor;
    Progress& progress;
    // The window shown while a file goes out ("Sending <file> ...", with Cancel); when not
    // given, `progress` serves.
    std::function<std::unique_ptr<Progress>(const std::string& fileName)> sending = nullptr;
    // The period dialog over the session's START_DATE and END_DATE; false when cancelled.
    std::function<bool()> askPeriod = nullptr;
    // Shows the printed list "UnitySure Policies" of a policy return.
    std::function<void(const FuneralOutcome&)> printPolicies = nullptr;
};

// Uploads `file` to the server; true when it arrived. Removes an old "XFtp.Txt" of the
// file's folder (a script of the former ftp client holding the password in clear).
bool deliverReturn(SendContext& ctx, const std::filesystem::path& file, InsurerServer server);

// Utilities > "Resend UnitySure Data" runs the policy return and then the underwriter
// return; start-up runs them the other way round. Each asks its period; a cancelled period
// dialog writes and sends nothing.
void Send_Unity_Underwriter(SendContext& ctx);
void Send_Unity_Policies(SendContext& ctx);

// Utilities > "Re-send Credit Life": builds last month's credit-life return and sends it.
void Send_Credit_Life(SendContext& ctx);

}  // namespace tova::insurer
