/*
 * Has a return written, tells the user what went wrong and uploads the file once it is ready.
 * sendFuneral and Send_Credit_Life follow one path: an announcement, the writer, fileReady as the
 * gate, then deliverReturn. The funeral path also carries its period through the session's
 * START_DATE and END_DATE. The senders return nothing; failures reach the user through the
 * Prompter, in whose texts "|" parts the lines.
 */
#include "insurer/insurer_send.h"

#include <system_error>

#include "insurer/credit_life_return.h"
#include "insurer/funeral_returns.h"

namespace tova::insurer {
namespace {

constexpr const char* kUploadError = "Upload Error";

// Names the loans left out because their client row was not found.
void reportMissingClients(Prompter& prompter, const std::string& title, const std::vector<std::string>& clients) {
    if (clients.empty()) return;
    std::string text = "No client was found for the loans of these accounts; they are not in the file:";
    for (const auto& id : clients) text += "|" + id;
    prompter.inform(title, text, Icon::Exclamation);
}

}  // namespace

bool deliverReturn(SendContext& ctx, const std::filesystem::path& file, InsurerServer which) {
    std::error_code ec;
    // The error_code overload does not throw, and ec is not looked at: a script that is absent or
    // cannot be removed does not hold up the upload.
    std::filesystem::remove(file.parent_path() / "XFtp.Txt", ec);
    const std::string name = file.filename().string();
    // Each pass reads the settings afresh, so the next attempt uses what the editor has just
    // stored. It goes round only after the editor returned true, and keeps reopening it while the
    // server or the log-in is still missing.
    for (;;) {
        auto server = uploadServer(ctx.settings, which);
        auto login = uploadLogin(ctx.settings);
        if (!server || !login) {
            if (!ctx.editor.edit(ctx.settings, which)) {
                ctx.prompter.inform(kUploadError,
                                    "The file " + name + " was not sent: the upload settings were not entered.|"
                                    "The file stays in the working folder and can be sent again.",
                                    Icon::Exclamation);
                return false;
            }
            continue;
        }
        std::unique_ptr<Progress> window = ctx.sending ? ctx.sending(name) : nullptr;
        const UploadResult result = ctx.uploader.upload(*server, *login, file, window ? *window : ctx.progress);
        // Closes the sending window before any message opens; without `sending` the pointer is
        // null and this does nothing.
        window.reset();
        if (result.sent) return true;
        std::string text = uploadFailureText(file, *server, result);
        for (auto& c : text)
            if (c == '\n') c = '|';
        // Only a refused log-in offers another try, since new settings can cure it. Declining, or
        // cancelling the editor, ends with false and no further message.
        if (result.loginRefused) {
            if (ctx.prompter.confirm(kUploadError, text + "|Enter the upload settings again?", Icon::Exclamation) &&
                ctx.editor.edit(ctx.settings, which))
                continue;
            return false;
        }
        ctx.prompter.inform(kUploadError, text, Icon::Exclamation);
        return false;
    }
}

namespace {

// Tells a failed read or write; true when the file may be sent.
bool fileReady(SendContext& ctx, const ReturnOutcome& out, const std::string& title) {
    // The order matters: after a failed read the list of missing clients may be incomplete, so it
    // is not shown. Missing clients alone do not stop the sending; a file error does.
    if (!out.status) {
        ctx.prompter.inform(title, "The data files could not be read (" + out.status.text + ").|The file " +
                                       out.file.filename().string() + " was neither written nor sent.",
                            Icon::Stop);
        return false;
    }
    reportMissingClients(ctx.prompter, title, out.missingClients);
    if (!out.fileError.empty()) {
        ctx.prompter.inform("File Error", out.fileError, Icon::Question);
        return false;
    }
    return true;
}

void sendFuneral(SendContext& ctx, FuneralReturn which, const std::string& notice) {
    ctx.prompter.ask({"VERY IMPORTANT", notice, Icon::Question, {"&OK"}, 1});
    // The preset goes into the session because askPeriod works on those two fields; the period is
    // read back from them afterwards.
    const Period preset = funeralPeriod(ctx.session.today());
    ctx.session.START_DATE = preset.start;
    ctx.session.END_DATE = preset.end;
    if (ctx.askPeriod && !ctx.askPeriod()) return;
    const Period period{ctx.session.START_DATE, ctx.session.END_DATE};
    const FuneralOutcome out = writeFuneralReturn(ctx.db, ctx.session.WORK_FOLDER, which, period, ctx.progress);
    // Comes ahead of fileReady, so the list still appears when the rows were read but the file
    // could not be written.
    if (which == FuneralReturn::Policies && out.status && ctx.printPolicies) ctx.printPolicies(out);
    if (!fileReady(ctx, out, "Generating Spreadsheet")) return;
    deliverReturn(ctx, out.file, InsurerServer::FuneralPlan);
}

}  // namespace

void Send_Unity_Underwriter(SendContext& ctx) {
    sendFuneral(ctx, FuneralReturn::Underwriter,
                "The UnitySure Underwriter file is being prepared.|Please ensure that you are connected to the Internet.");
}

void Send_Unity_Policies(SendContext& ctx) {
    sendFuneral(ctx, FuneralReturn::Policies,
                "The UnitySure file is being prepared. Please ensure that you are connected to the Internet.");
}

void Send_Credit_Life(SendContext& ctx) {
    ctx.prompter.ask({"VERY IMPORTANT",
                      "The Credit Life file is being prepared. Please ensure that you are connected to the Internet. "
                      "Please wait until the \"Black\" screen has cleared itself. DO NOT SWITCH OFF!!",
                      Icon::Question,
                      {"&OK"},
                      1});
    const ReturnOutcome out =
        writeCreditLifeReturn(ctx.db, ctx.session.WORK_FOLDER, ctx.session.today(), ctx.session.VERSION, ctx.progress);
    if (!fileReady(ctx, out, "Generating Credit Life")) return;
    deliverReturn(ctx, out.file, InsurerServer::CreditLife);
}

}  // namespace tova::insurer
