// The real libcurl upload against a local FTP(S) server that the test starts on 127.0.0.1
// (pyftpdlib, run by /usr/bin/python3, stopped by its process id): the file arrives byte for
// byte, a refused log-in and a missing folder keep the server's reply, an untrusted
// certificate and a server without TLS are refused before any log-in, nothing listening and a
// cancel fail cleanly, and the password shows up in no file and no output.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "insurer_fixture.h"
#include "platform/insurer_upload.h"

namespace tova::insurer {
namespace {

namespace fs = std::filesystem;
using testing::bytesOf;

constexpr const char* kUser = "tova";
constexpr const char* kFtpPassword = "s3cret-Pa55word";

fs::path makeTempFolder(const char* name) {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / (std::string(name) + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

// One server process, killed by its process id when the object goes.
class FtpServer {
public:
    FtpServer(const fs::path& root, bool tls, const fs::path& cert = {}, const fs::path& key = {}) {
        QStringList args = {QString::fromStdString(std::string(TOVA_FIXTURES) + "/ftp/ftp_server.py"),
                            QString::fromStdString(root.string()), kUser, kFtpPassword, tls ? "tls" : "plain"};
        if (tls) args << QString::fromStdString(cert.string()) << QString::fromStdString(key.string());
        process_.start("/usr/bin/python3", args);
        if (!process_.waitForStarted(10000)) return;
        // The server prints its port once it listens.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        port_ = QString::fromUtf8(process_.readLine()).trimmed().toInt();
    }
    ~FtpServer() { stop(); }

    // Stops the server and gives what it wrote to its error output (its log).
    std::string stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
        log_ += process_.readAllStandardError().toStdString();
        return log_;
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
    std::string log_;
};

struct Quiet : Progress {
    void step(int, std::int64_t) override {}
    bool cancelled() override { return stop; }
    bool stop = false;
};

class UploadFtpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certFolder = makeTempFolder("tova-ftp-cert-");
        cert = certFolder / "cert.pem";
        key = certFolder / "key.pem";
        // A certificate for the address 127.0.0.1: the CA file the client is told to trust.
        const int rc = QProcess::execute(
            "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", QString::fromStdString(key.string()), "-out", QString::fromStdString(cert.string()),
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_EQ(rc, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(certFolder); }

    void SetUp() override {
        work = makeTempFolder("tova-ftp-work-");
        root = makeTempFolder("tova-ftp-root-");
        fs::create_directories(root / "public_html" / "admin");
        file = work / "Cred0305.csv";
        std::ofstream(file, std::ios::binary) << "Credit Life,Tova\r\nC001,\"SMITH, JOHN\",     R12.50\r\n";
    }
    void TearDown() override {
        for (const auto& entry : fs::recursive_directory_iterator(work))
            if (entry.is_regular_file())
                EXPECT_EQ(bytesOf(entry.path()).find(kFtpPassword), std::string::npos) << entry.path();
        fs::remove_all(work);
        fs::remove_all(root);
    }

    UploadResult send(const FtpServer& server, bool tls, const std::string& caFile, const char* password = kFtpPassword,
                      bool cancel = false) {
        return sendTo(server.host(), tls, caFile, password, cancel);
    }
    // One upload with the program's output captured: the password must not be in it.
    UploadResult sendTo(const std::string& host, bool tls, const std::string& caFile, const char* password,
                        bool cancel) {
        Quiet progress;
        progress.stop = cancel;
        CurlInsurerUploader uploader(5, 10);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        UploadResult r = uploader.upload({host, tls, caFile}, {kUser, Secret(password)}, file, progress);
        const std::string output = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(output.find(password), std::string::npos) << "the password was written to the output";
        return r;
    }

    static inline fs::path certFolder, cert, key;
    fs::path work, root, file;
};

TEST_F(UploadFtpTest, FtpsDeliversTheFileByteForByte) {
    FtpServer server(root, true, cert, key);
    ASSERT_GT(server.port(), 0);
    const UploadResult r = send(server, true, cert.string());
    EXPECT_TRUE(r.sent) << r.lastReply << " / " << r.error;
    EXPECT_EQ(r.lastReply.substr(0, 3), "226");  // the transfer is done only on 226
    EXPECT_EQ(bytesOf(root / "public_html" / "admin" / "Cred0305.csv"), bytesOf(file));  // CR LF kept
    const std::string log = server.stop();
    EXPECT_EQ(log.find(kFtpPassword), std::string::npos);
    EXPECT_NE(log.find("logged in"), std::string::npos) << log;  // what the refusals below look for
}

TEST_F(UploadFtpTest, PlainFtpWhenTheServerSpeaksNothingElse) {
    FtpServer server(root, false);
    ASSERT_GT(server.port(), 0);
    const UploadResult r = send(server, false, "");
    EXPECT_TRUE(r.sent) << r.lastReply << " / " << r.error;
    EXPECT_EQ(bytesOf(root / "public_html" / "admin" / "Cred0305.csv"), bytesOf(file));
}

TEST_F(UploadFtpTest, RefusalsKeepTheServersReplyAndTheFile) {
    FtpServer server(root, true, cert, key);
    ASSERT_GT(server.port(), 0);
    const UploadResult wrong = send(server, true, cert.string(), "not-the-password");
    EXPECT_FALSE(wrong.sent);
    EXPECT_TRUE(wrong.loginRefused);
    EXPECT_EQ(wrong.lastReply.substr(0, 3), "530") << wrong.lastReply;
    const std::string text = uploadFailureText(file, {server.host(), true, ""}, wrong);
    EXPECT_NE(text.find("530"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(file));

    fs::remove(root / "public_html" / "admin");
    const UploadResult missing = send(server, true, cert.string());
    EXPECT_FALSE(missing.sent);
    EXPECT_FALSE(missing.loginRefused);
    EXPECT_EQ(missing.lastReply.substr(0, 3), "550") << missing.lastReply;
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(UploadFtpTest, NoLogInWithoutTrustedEncryption) {
    {
        // A certificate the client does not trust: refused before the user name is sent.
        FtpServer server(root, true, cert, key);
        ASSERT_GT(server.port(), 0);
        const UploadResult r = send(server, true, "");
        EXPECT_FALSE(r.sent);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(server.stop().find("logged in"), std::string::npos);
    }
    {
        // A plain server asked for TLS: its refusal of AUTH is kept, no password goes out.
        FtpServer server(root, false);
        ASSERT_GT(server.port(), 0);
        const UploadResult r = send(server, true, cert.string());
        EXPECT_FALSE(r.sent);
        EXPECT_FALSE(r.lastReply.empty() && r.error.empty());
        const std::string text = uploadFailureText(file, {server.host(), true, ""}, r);
        EXPECT_NE(text.find("could not be sent"), std::string::npos);
        EXPECT_EQ(server.stop().find("logged in"), std::string::npos);
        EXPECT_FALSE(fs::exists(root / "public_html" / "admin" / "Cred0305.csv"));
    }
}

TEST_F(UploadFtpTest, NothingListeningAndCancel) {
    int freePort = 0;
    {
        FtpServer gone(root, false);
        freePort = gone.port();
    }
    ASSERT_GT(freePort, 0);
    const UploadResult none = sendTo("127.0.0.1:" + std::to_string(freePort), true, "", kFtpPassword, false);
    EXPECT_FALSE(none.sent);
    EXPECT_FALSE(none.error.empty());

    FtpServer server(root, true, cert, key);
    ASSERT_GT(server.port(), 0);
    const UploadResult cancelled = send(server, true, cert.string(), kFtpPassword, true);
    EXPECT_FALSE(cancelled.sent);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_NE(uploadFailureText(file, {server.host(), true, ""}, cancelled).find("The upload was cancelled."),
              std::string::npos);
}

}  // namespace
}  // namespace tova::insurer
