// Counters and a bulk writer stamping the same queue files at once, each in a process of its
// own with its own stamp generator, as workstations are. scripts/stamp-stress runs it:
//
//   bench_stamp_stress make   <folder> [server.env]   a book of 10,000 clients and 20,000 loans
//   bench_stamp_stress export <folder> [server.env]   Export for CompuScan over every loan
//   bench_stamp_stress post   <folder> [server.env] <station> <payments>
//                                                     payments of R10 on the station's own loans
//   bench_stamp_stress check  <folder> [server.env]   every queued bureau row has a stamp of its own
//
// Without server.env the book is the folder's own data; with it (the file scripts/pg-test-server
// writes) the book is on that server. Each command prints one line of figures; post and check
// end with 1 when a payment failed or a stamp repeats.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "accounts/loan_account.h"
#include "accounts/payment_bureau.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "bureau/bureau_export.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/profile_file.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/database.h"
#include "store/file.h"
#include "store/postgres_backend.h"
#include "server_book.h"

namespace {

using namespace tova;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 10000;        // two loans each
constexpr int kLoansPerStation = 10;   // a station pays only its own loans
constexpr const char* kPassword = "stress-owner-password";
constexpr const char* kBranch = "0010";

std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "001%07d", i);
    return buf;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The server login of a server.env file (empty host when it names no server).
store::ServerLogin serverLogin(const std::string& envFile) {
    std::string why;
    if (auto login = bench::server::serverEnvLogin(envFile, why)) return *login;
    std::fprintf(stderr, "no PostgreSQL server: %s\n", why.c_str());
    return {};
}

std::unique_ptr<store::Database> openBook(const fs::path& folder, const std::string& envFile,
                                          store::Database::Mode mode) {
    store::Status st;
    auto db = envFile.empty() ? store::Database::open(folder, kPassword, mode, st)
                              : store::Database::openServer(folder, serverLogin(envFile), mode, st);
    if (!db) {
        std::fprintf(stderr, "store: %s (%s)\n", st.text.c_str(), st.detail.c_str());
        std::exit(2);
    }
    return db;
}

Session sessionOf(int station) {
    Session s;
    s.TRAN_BRANCH = kBranch;
    s.LOGPROG = "Station" + std::to_string(station);
    s.END_DATE = s.today();
    return s;
}

int make(store::Database& db) {
    auto a = Clock::now();
    if (auto st = db.createAll(); !st) return std::fprintf(stderr, "create: %s\n", st.detail.c_str()), 2;
    store::Transaction frame(db);
    store::File<rec::CONFIG> config(db);
    config.rec.VATRATE = 15;
    config.rec.BRANCH_ID = kBranch;
    bool ok = config.add().ok();
    store::File<rec::MLCB> mlcb(db);
    mlcb.rec.BNCHCODE = "BR0010";
    ok = ok && mlcb.add().ok();
    const DayNumber today = Session().today();
    store::File<rec::CLIENT> clients(db);
    store::File<rec::LOANS> loans(db);
    store::File<rec::SCHEDULE> schedule(db);
    for (int c = 0; c < kClients && ok; ++c) {
        clients.clear();
        clients.rec.NUMBER = c + 1;
        clients.rec.CLIENT_ID = clientId(c);
        clients.rec.SURNAME = "Client " + std::to_string(c);
        clients.rec.ID_NUMBER = "80010150" + std::to_string(10000 + c % 90000).substr(0, 5);
        ok = clients.add().ok();
        for (int n = 1; n <= 2 && ok; ++n) {
            loans.clear();
            auto& l = loans.rec;
            l.CLIENT_ID = clientId(c);
            l.LOAN_NO = static_cast<std::int16_t>(n);
            l.LOAN_TYPE = "Short Term";
            l.LOAN_DATE = today - 30;
            l.REPAY_DATE = today + 150;
            l.WRITEOFF_AMOUNT = 6;
            l.LOAN_GRANTED = 3000;
            l.INTEREST_AMOUNT = 500;
            l.INTEREST_RATE = 20;
            l.BRANCH_ID = kBranch;
            ok = loans.add().ok();
        }
    }
    // The loans the stations pay (the first ones of the book) have their schedules.
    for (int i = 0; i < 16 * kLoansPerStation && ok; ++i) {
        for (int m = 0; m < 6 && ok; ++m) {
            schedule.clear();
            schedule.rec.CLIENT_ID = clientId(i / 2);
            schedule.rec.LOAN_NO = static_cast<std::int16_t>(i % 2 + 1);
            schedule.rec.LOAN_TYPE = "Short Term";
            schedule.rec.ZDATE = today + 30 * m;
            schedule.rec.AMOUNT = 583.33;
            schedule.rec.BRANCH_ID = kBranch;
            ok = schedule.add().ok();
        }
    }
    if (!ok || !frame.commit()) return std::fprintf(stderr, "the book could not be written\n"), 2;
    std::printf("book: %d clients, %d loans in %.1f s\n", kClients, 2 * kClients, seconds(a, Clock::now()));
    return 0;
}

int exportRun(store::Database& db, const fs::path& folder) {
    Session session = sessionOf(99);
    NullProgress progress;
    std::string failedFile;
    auto a = Clock::now();
    // What the bureau is told of a written-off loan comes from the loan account, as the export's
    // window gives it.
    auto st = bureau::exportForBureau(db, session, "BR0010", folder / bureau::kExportFileName, progress,
                                      accounts::writtenOffForBureauOn(db), failedFile);
    const std::string why = st ? "" : " on " + failedFile + ": " + st.text + " " + st.detail;
    std::printf("export: %s in %.1f s%s\n", st ? "done" : "FAILED", seconds(a, Clock::now()), why.c_str());
    std::ofstream(folder / "export.done") << (st ? "done\n" : "failed\n");
    return st ? 0 : 1;
}

int post(store::Database& db, const fs::path& folder, int station, int payments) {
    Session session = sessionOf(station);
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    ProfileFile money(folder / ("Money" + std::to_string(station) + ".ini"));
    accounts::PaymentServices sv{db, session, prompter, output, money, ""};
    int posted = 0, failed = 0, refused = 0;
    std::string firstFailure;
    auto a = Clock::now();
    for (int i = 0; i < payments; ++i) {
        const int loan = station * kLoansPerStation + i % kLoansPerStation;
        session.CLIENT_ID = clientId(loan / 2);
        session.LOAN_NO = loan % 2 + 1;
        session.LOAN_TYPE = "Short Term";
        rec::LOANS row;
        accounts::LoanFigures figures;
        const std::size_t shownBefore = prompter.shown.size();
        if (!accounts::retotalLoan(db, session, prompter, session.CLIENT_ID, session.LOAN_NO, session.LOAN_TYPE, row,
                                   figures)
                 .isDoneWith(accounts::LoanRetotal::Retotalled)) {
            ++failed;
        } else {
            accounts::PaymentDraft d = accounts::openPayment(db, session, figures, money);
            d.row.CREDIT = 10;
            const auto paid = accounts::acceptPayment(sv, d);
            if (paid) ++posted;
            else if (paid.isRefused()) ++refused;
            else ++failed;
        }
        if (firstFailure.empty() && prompter.shown.size() > shownBefore)
            firstFailure = prompter.shown.back().message.title + " / " + prompter.shown.back().message.text;
    }
    std::printf("station %d: %d posted, %d failed, %d refused in %.1f s%s%s\n", station, posted, failed, refused,
                seconds(a, Clock::now()), firstFailure.empty() ? "" : "; first message: ", firstFailure.c_str());
    return failed + refused == 0 ? 0 : 1;
}

// Walks a file and counts its rows and the rows whose stamp (with what else its unique key
// holds, `keyText`) an earlier row already had.
template <class R, class KeyText>
void stampsOf(store::Database& db, KeyText keyText, std::int64_t& rows, std::int64_t& repeats) {
    store::File<R> f(db);
    std::set<std::string> seen;
    rows = repeats = 0;
    if (!f.setFileOrder()) return;
    while (f.next()) {
        ++rows;
        if (!seen.insert(keyText(f.rec)).second) ++repeats;
    }
}

int check(store::Database& db) {
    std::int64_t bb = 0, bbRepeats = 0, paid = 0, paidRepeats = 0;
    stampsOf<rec::C5NLR_BB>(db, [](const rec::C5NLR_BB& r) { return std::string(r.ZUNIQUE.view()); }, bb, bbRepeats);
    stampsOf<rec::PAID>(
        db, [](const rec::PAID& r) { return std::string(r.BRANCH_ID.view()) + "/" + std::string(r.ZUNIQUE.view()); },
        paid, paidRepeats);
    std::printf("C5NLR_BB: %lld rows, %lld repeated stamps; PAID: %lld payments, %lld repeated stamps\n",
                static_cast<long long>(bb), static_cast<long long>(bbRepeats), static_cast<long long>(paid),
                static_cast<long long>(paidRepeats));
    return bbRepeats + paidRepeats == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_stamp_stress make|export|check <folder> [server.env]\n"
                 "       bench_stamp_stress post <folder> [server.env] <station> <payments>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const fs::path folder = argv[2];
    int next = 3;
    std::string envFile;
    const int numbers = command == "post" ? 2 : 0;
    if (argc - next > numbers) envFile = argv[next++];
    if (argc - next != numbers) return usage();
    if (command == "make") {
        fs::create_directories(folder);
        return make(*openBook(folder, envFile, store::Database::Mode::CreateNew));
    }
    auto db = openBook(folder, envFile, store::Database::Mode::OpenExisting);
    if (command == "export") return exportRun(*db, folder);
    if (command == "post") return post(*db, folder, std::atoi(argv[next]), std::atoi(argv[next + 1]));
    if (command == "check") return check(*db);
    return usage();
}
