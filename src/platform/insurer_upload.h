#pragma once
// Delivers an insurer return to the insurer's server: log-in, CWD public_html, CWD admin,
// TYPE I, STOR under the file's own name, QUIT. The transfer is built in (libcurl); no script
// and no outside program is used, so the password never lands in a file or a command line.
//
// The settings live in the workstation settings, section [InsurerUpload]:
//   FuneralHost=, FuneralTls=, FuneralCaFile=   the funeral-plan server
//   CreditHost=,  CreditTls=,  CreditCaFile=    the credit-life server
//   User=                                       one user name for both
//   Password=                                   a secret
// A host is "host" or "host:port"; Tls is "1" (FTPS: TLS on control and data, certificate and
// host name verified) or "0" (plain FTP, which sends the password and the file unencrypted).

#include <filesystem>
#include <optional>
#include <string>

#include "platform/progress.h"
#include "platform/workstation_settings.h"

namespace tova {

enum class InsurerServer { FuneralPlan, CreditLife };

struct UploadServer {
    std::string host;    // "host" or "host:port"
    bool tls = true;     // FTPS on control and data
    std::string caFile;  // certificates to trust besides the system's; empty = the system's
};

struct UploadLogin {
    std::string user;
    Secret password;
};

struct UploadResult {
    bool sent = false;         // the server answered the transfer with 226
    bool loginRefused = false; // the server refused the user name or password (530)
    bool cancelled = false;
    std::string lastReply;     // the server's last reply line, when there was one
    std::string error;         // the transfer library's error text, when there was one
};

class InsurerUploader {
public:
    virtual ~InsurerUploader() = default;
    // Sends `file` under its own name. `progress` is stepped while the file goes out and its
    // cancelled() aborts the transfer.
    virtual UploadResult upload(const UploadServer& server, const UploadLogin& login,
                                const std::filesystem::path& file, Progress& progress) = 0;
};

// The real transfer. Connect timeout and stall limit in seconds.
class CurlInsurerUploader : public InsurerUploader {
public:
    explicit CurlInsurerUploader(long connectTimeout = 30, long stallSeconds = 60)
        : connectTimeout_(connectTimeout), stallSeconds_(stallSeconds) {}
    UploadResult upload(const UploadServer& server, const UploadLogin& login, const std::filesystem::path& file,
                        Progress& progress) override;

private:
    long connectTimeout_;
    long stallSeconds_;
};

// The upload settings of a workstation.
std::optional<UploadServer> uploadServer(const WorkstationSettings& settings, InsurerServer which);
std::optional<UploadLogin> uploadLogin(const WorkstationSettings& settings);
ProfileStatus setUploadServer(WorkstationSettings& settings, InsurerServer which, const UploadServer& server);
ProfileStatus setUploadLogin(WorkstationSettings& settings, const UploadLogin& login);

// The message of a failed upload: names the file, the server and the server's last reply
// (else the library's error text) and says the file stays to be sent again.
std::string uploadFailureText(const std::filesystem::path& file, const UploadServer& server, const UploadResult& result);

}  // namespace tova
