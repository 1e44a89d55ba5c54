/*
 * Sends one file by FTP through libcurl and keeps the server and log-in settings the transfer
 * needs. upload() sets up a handle whose callbacks share one Transfer: readFile() feeds it the
 * file, onProgress() reports and cancels, and keepReplies() notes the server's last line. The
 * outcome is then judged from libcurl's code, the last response number and the cancelled flag
 * together. The settings functions read and write the same keys, with a prefix that keeps the two
 * servers apart.
 */
#include "platform/insurer_upload.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace tova {
namespace {

constexpr const char* kSection = "InsurerUpload";

const char* prefix(InsurerServer which) { return which == InsurerServer::FuneralPlan ? "Funeral" : "Credit"; }

// What the callbacks share during one upload; libcurl hands it back to them as the user pointer.
// The file and the progress belong to the caller of the transfer.
struct Transfer {
    std::FILE* in = nullptr;
    Progress* progress = nullptr;
    std::string lastReply;
    bool cancelled = false;
};

std::size_t readFile(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // A count of 0 tells libcurl that the file has ended.
    return std::fread(buffer, size, count, t->in);
}

// Keeps the server's replies only (never what was sent, which holds the password).
int keepReplies(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    // With verbose on, libcurl also passes its own notes and the outgoing commands here; only
    // incoming header lines, which for FTP are the replies, go further.
    if (type != CURLINFO_HEADER_IN) return 0;
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) static_cast<Transfer*>(user)->lastReply = line;
    return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    // The total is 0 until libcurl knows it, so the division is guarded; 512 of 2048 bytes gives
    // 25.
    const int percent = ulTotal > 0 ? static_cast<int>(ulNow * 100 / ulTotal) : 0;
    t->progress->step(percent, 0);
    if (t->progress->cancelled()) {
        t->cancelled = true;
        // Any value but 0 makes libcurl abort the transfer. The flag is set first so that the
        // result can tell a cancel from a failure.
        return 1;
    }
    return 0;
}

void globalInit() {
    static std::once_flag once;
    // Threads that arrive together wait here until the one initialisation is done, so no handle is
    // made before it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

UploadResult CurlInsurerUploader::upload(const UploadServer& server, const UploadLogin& login,
                                         const std::filesystem::path& file, Progress& progress) {
    UploadResult result;
    globalInit();
    // Declared before the curl handle and so closed after it, on each way out of the function.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) {
        result.error = "The file could not be opened.";
        return result;
    }
    // The size is measured by seeking to the end; the position must go back to the start, since
    // readFile() reads from wherever the file stands.
    std::fseek(in.get(), 0, SEEK_END);
    const long size = std::ftell(in.get());
    std::fseek(in.get(), 0, SEEK_SET);

    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.error = "The transfer could not be started.";
        return result;
    }
    Transfer t{in.get(), &progress, {}, false};
    char errorText[CURL_ERROR_SIZE] = {};
    const std::string url = "ftp://" + server.host + "/public_html/admin/" + file.filename().string();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERNAME, login.user.c_str());
    // libcurl copies string options, so the text passed here need not last beyond the call.
    curl_easy_setopt(c, CURLOPT_PASSWORD, login.password.reveal().c_str());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    // One CWD is sent for each folder of the URL, public_html and then admin, each relative to
    // where the last one led.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readFile);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connectTimeout_);
    // Less than one byte a second for stallSeconds_ seconds ends the transfer. No limit is set on
    // the whole time, so a slow upload goes on while bytes still move.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stallSeconds_);
    // libcurl leaves progress off by default; without this line onProgress() would not be called
    // and a cancel would go unseen.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // The debug callback sees the replies; verbose output goes nowhere else.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &keepReplies);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    if (server.tls) {
        // CURLUSESSL_ALL makes the transfer fail when the server will not use TLS, instead of
        // going on in plain FTP.
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!server.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, server.caFile.c_str());
    }

    const CURLcode code = curl_easy_perform(c);
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    result.lastReply = t.lastReply;
    result.cancelled = t.cancelled;
    // Either sign is enough: libcurl's own verdict or a last reply of 530.
    result.loginRefused = code == CURLE_LOGIN_DENIED || response == 530;
    // Both are needed: a transfer without a library error still counts as unsent unless the last
    // reply was 226.
    result.sent = code == CURLE_OK && response == 226;
    if (!result.sent) result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    return result;
}

std::optional<UploadServer> uploadServer(const WorkstationSettings& settings, InsurerServer which) {
    const std::string p = prefix(which);
    auto host = settings.value(kSection, p + "Host");
    if (!host || host->empty()) return std::nullopt;
    UploadServer server;
    server.host = *host;
    // Only the exact value "0" turns TLS off; a missing key or any other text leaves it on.
    server.tls = settings.value(kSection, p + "Tls").value_or("1") != "0";
    server.caFile = settings.value(kSection, p + "CaFile").value_or("");
    return server;
}

std::optional<UploadLogin> uploadLogin(const WorkstationSettings& settings) {
    auto user = settings.value(kSection, "User");
    auto password = settings.secret(kSection, "Password");
    // A log-in counts as set only when both halves are there and not empty.
    if (!user || user->empty() || !password || password->empty()) return std::nullopt;
    return UploadLogin{*user, *password};
}

ProfileStatus setUploadServer(WorkstationSettings& settings, InsurerServer which, const UploadServer& server) {
    const std::string p = prefix(which);
    // Stops at the first key that cannot be stored and returns its status; the keys after it are
    // not tried.
    if (auto st = settings.setValue(kSection, p + "Host", server.host); !st) return st;
    if (auto st = settings.setValue(kSection, p + "Tls", server.tls ? "1" : "0"); !st) return st;
    return settings.setValue(kSection, p + "CaFile", server.caFile);
}

ProfileStatus setUploadLogin(WorkstationSettings& settings, const UploadLogin& login) {
    if (auto st = settings.setValue(kSection, "User", login.user); !st) return st;
    return settings.setSecret(kSection, "Password", login.password);
}

std::string uploadFailureText(const std::filesystem::path& file, const UploadServer& server, const UploadResult& result) {
    std::string why = !result.lastReply.empty() ? result.lastReply : result.error;
    // A cancel overrides the server's last reply, which would otherwise be given as the reason.
    if (result.cancelled) why = "The upload was cancelled.";
    return "The file " + file.filename().string() + " could not be sent to " + server.host + ".\n" + why +
           "\nThe file stays in the working folder and can be sent again.";
}

}  // namespace tova
