// The client workspace on a large client file: the client list's first page and a locator
// jump to the last client, against a plain program reading the same windows with SQLite calls
// alone (the list's columns only, on a connection opened as the store opens its own); and one
// client panel refresh for a client with 100 loans and 3,600 schedule rows against its plain
// program (plain_client_panel.h). Both sides' windows and panels are compared. Prints the
// figures. TOVA_BENCH_CLIENTS changes the number of clients (1,000,000). With the sitting's data
// server (TOVA_BENCH_SERVER, server_race.h) the store's list windows are timed there too, each
// action's round trips counted, the windows compared with the embedded store's.
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/session.h"
#include "instructions.h"
#include "plain_client_panel.h"
#include "plain_db.h"
#include "server_race.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"
#include "ui/browse_rows.h"
#include "workspace/client_panel.h"

namespace {

using namespace tova;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kPassword = "bench-owner-password";
constexpr int kPage = 20;
constexpr int kRepeats = 200;

int clientCount() {
    const char* v = std::getenv("TOVA_BENCH_CLIENTS");
    return v ? std::max(100, std::atoi(v)) : 1000000;
}

std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d%07d", i % 7 + 1, i);
    return buf;
}

double millis(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void bindAll(sqlite3_stmt* s, const dict::FileDef& def, const void* rec) {
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        const char* p = static_cast<const char*>(rec) + f.offset;
        int col = static_cast<int>(i + 1);
        switch (f.type) {
        case dict::FieldType::Byte: sqlite3_bind_int(s, col, *reinterpret_cast<const std::uint8_t*>(p)); break;
        case dict::FieldType::Short: { std::int16_t v; std::memcpy(&v, p, 2); sqlite3_bind_int(s, col, v); break; }
        case dict::FieldType::Long:
        case dict::FieldType::Date: { std::int32_t v; std::memcpy(&v, p, 4); sqlite3_bind_int(s, col, v); break; }
        case dict::FieldType::Real: { double v; std::memcpy(&v, p, 8); sqlite3_bind_double(s, col, v); break; }
        case dict::FieldType::Text: {
            int n = f.width;
            while (n > 0 && p[n - 1] == ' ') --n;
            sqlite3_bind_text(s, col, p, n, SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

std::string columns(const dict::FileDef& def) {
    std::string c;
    for (const auto& f : def.fields) c += ",\"" + f.name + "\"";
    return c;
}

// The client file made by the store, filled with plain prepared inserts (a million store
// adds would only time the generator).
// The bench's data must open; a bench that went on without it would time nothing and crash.
std::unique_ptr<store::Database> openOrStop(const fs::path& folder, store::Database::Mode mode) {
    store::Status st;
    auto db = store::Database::open(folder, kPassword, mode, st);
    if (!db) {
        std::fprintf(stderr, "cannot open the bench's data in %s: %s\n", folder.c_str(), st.detail.c_str());
        std::exit(1);
    }
    return db;
}

fs::path makeStore(int clients) {
    fs::path folder = fs::temp_directory_path() / "tova-bench-workspace";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        auto db = openOrStop(folder, store::Database::Mode::CreateNew);
        (void)db->createFile(rec::CLIENT::def());
    }
    sqlite3* db = nullptr;
    sqlite3_open(store::Database::dataPath(folder).c_str(), &db);
    sqlite3_key(db, kPassword, static_cast<int>(std::strlen(kPassword)));
    const auto& def = rec::CLIENT::def();
    std::string marks;
    for (std::size_t i = 0; i < def.fields.size(); ++i) marks += i ? ",?" : "?";
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO CLIENT(" + columns(def).substr(1) + ") VALUES(" + marks + ")").c_str(), -1, &ins,
                       nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    rec::CLIENT c;
    for (int i = 0; i < clients; ++i) {
        def.clear(&c);
        c.NUMBER = i + 1;
        c.CLIENT_ID = clientId(i);
        c.SURNAME = "Surname" + std::to_string((i * 7919) % clients);
        c.FIRSTNAME = "Thabo";
        c.INACTIVE = i % 50 == 0 ? 1 : 0;
        bindAll(ins, def, &c);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return folder;
}

// The labels of the timed loops' instruction counts (instructions.h): the rows' names in the
// printed table, each loop repeating its window kRepeats times.
std::string firstLabel(const char* side) {
    return std::string("first page of 20: ") + side + " x" + std::to_string(kRepeats);
}
std::string locateLabel(const char* side) {
    return std::string("locator to the last client: ") + side + " x" + std::to_string(kRepeats);
}

struct Times {
    double first = 0, locate = 0;
    std::string shown;   // the rows of both windows, the list's columns, one row a line
    std::string firstWindow, locateWindow;  // each window's rows (the store's side)
};

// A row of the list as it shows it: the list's columns.
std::string listed(std::string_view id, std::string_view surname, std::string_view firstName, std::string_view initials,
                   std::string_view idNumber, std::string_view middleName, int blacklisted) {
    return std::string(id) + "|" + std::string(surname) + "|" + std::string(firstName) + "|" + std::string(initials) +
           "|" + std::string(idNumber) + "|" + std::string(middleName) + "|" + std::to_string(blacklisted) + "\n";
}

std::string shownRows(const ui::BrowseRows& rows) {
    std::string text;
    for (const auto& row : rows.rows()) {
        const auto& c = *reinterpret_cast<const rec::CLIENT*>(row.record.data());
        text += listed(c.CLIENT_ID.view(), c.SURNAME.view(), c.FIRSTNAME.view(), c.INITIALS.view(), c.ID_NUMBER.view(),
                       c.MIDDLENAME.view(), c.BLACKLISTED);
    }
    return text;
}

// The client workspace's list reads its columns and what its colouring tests (its key's
// fields and the client number come with them), not whole client rows; the inactive
// clients are left out by the store's bound on INACTIVE as it reads.
void setUpList(ui::BrowseRows& rows) {
    rows.readFields({"CLIENT_ID", "SURNAME", "FIRSTNAME", "INITIALS", "ID_NUMBER", "MIDDLENAME", "BLACKLISTED",
                     "INACTIVE"},
                    ui::BrowseRows::KeyFields::ListKey);
    rows.readBetween("INACTIVE", 0, 0);
    rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
    rows.setCapacity(kPage);
}

Times runStore(const fs::path& folder, const std::string& lastId) {
    auto db = openOrStop(folder, store::Database::Mode::OpenExisting);
    // Opening starts the page check, which reads every page of the data on a thread of its
    // own; the list is timed once it is done, as the plain program, which starts none, is.
    db->waitForPageCheck();
    ui::BrowseRows rows(*db, rec::CLIENT::def());
    setUpList(rows);
    Times t;
    // Both sides are timed warm: a tenth of the runs first, untimed (the page check has just
    // read the whole file through the processor's caches).
    for (int i = 0; i < kRepeats / 10; ++i) (void)rows.first(), (void)rows.locateValue(lastId);
    auto a = Clock::now();
    {
        bench::CountedPart counted(firstLabel("store"));
        for (int i = 0; i < kRepeats; ++i) (void)rows.first();
    }
    auto b = Clock::now();
    t.firstWindow = shownRows(rows);
    t.shown = t.firstWindow;
    auto c = Clock::now();
    {
        bench::CountedPart counted(locateLabel("store"));
        for (int i = 0; i < kRepeats; ++i) (void)rows.locateValue(lastId);
    }
    auto d = Clock::now();
    t.locateWindow = shownRows(rows);
    t.shown += t.locateWindow;
    t.first = millis(a, b) / kRepeats;
    t.locate = millis(c, d) / kRepeats;
    return t;
}

// The plain program: the window's rows read with the list's columns only, inactive clients
// left out by the statement; the locator's window from the client on, topped up with the rows
// before it when the file ends first, both in one read transaction. As the floor, the same
// statements read one column (the row's version) and make no row of text.
class PlainList {
public:
    PlainList(const fs::path& folder, bool floor)
        : db_(folder, kPassword), floor_(floor),
          first_(db_, select() + " WHERE INACTIVE=0 ORDER BY CLIENT_ID,_rid LIMIT ?1"),
          after_(db_, select() + " WHERE CLIENT_ID>=?1 AND INACTIVE=0 ORDER BY CLIENT_ID,_rid LIMIT ?2"),
          before_(db_, select() + " WHERE CLIENT_ID<?1 AND INACTIVE=0 ORDER BY CLIENT_ID DESC,_rid DESC LIMIT ?2"),
          begin_(db_, "BEGIN"), commit_(db_, "COMMIT") {}

    void first() {
        rows_.clear();
        read(first_.bind(1, kPage));
    }
    void locate(const std::string& id) {
        rows_.clear();
        begin_.run();
        read(after_.bind(1, std::string_view(id)).bind(2, kPage));
        const int n = static_cast<int>(rows_.size());
        if (n < kPage) {
            // The rows before come last first: they go in front, in key order.
            after_rows_.swap(rows_);
            rows_.clear();
            read(before_.bind(1, std::string_view(id)).bind(2, kPage - n));
            std::reverse(rows_.begin(), rows_.end());
            rows_.insert(rows_.end(), after_rows_.begin(), after_rows_.end());
        }
        commit_.run();
    }
    std::string shown() const {
        std::string text;
        for (const auto& r : rows_) text += r;
        return text;
    }

private:
    std::string select() const {
        return floor_ ? "SELECT _ver FROM CLIENT"
                      : "SELECT CLIENT_ID,SURNAME,FIRSTNAME,INITIALS,ID_NUMBER,MIDDLENAME,BLACKLISTED FROM CLIENT";
    }

    void read(bench::plain::Query& q) {
        while (q.step())
            rows_.push_back(floor_ ? std::string()
                                   : listed(q.t(0), q.t(1), q.t(2), q.t(3), q.t(4), q.t(5), static_cast<int>(q.i(6))));
    }

    bench::plain::Db db_;
    bool floor_;
    bench::plain::Query first_, after_, before_, begin_, commit_;
    std::vector<std::string> rows_, after_rows_;
};

Times runPlain(const fs::path& folder, const std::string& lastId, bool floor = false) {
    PlainList list(folder, floor);
    Times t;
    for (int i = 0; i < kRepeats / 10; ++i) list.first(), list.locate(lastId);
    auto a = Clock::now();
    {
        std::optional<bench::CountedPart> part;   // the floor's instructions are not counted
        if (!floor) part.emplace(firstLabel("plain"));
        for (int i = 0; i < kRepeats; ++i) list.first();
    }
    auto b = Clock::now();
    t.shown = list.shown();
    auto c = Clock::now();
    {
        std::optional<bench::CountedPart> part;
        if (!floor) part.emplace(locateLabel("plain"));
        for (int i = 0; i < kRepeats; ++i) list.locate(lastId);
    }
    auto d = Clock::now();
    t.shown += list.shown();
    t.first = millis(a, b) / kRepeats;
    t.locate = millis(c, d) / kRepeats;
    return t;
}

// One of the list's actions (the first page, or the locator when `locate`) on the sitting's data
// server, the three ways of server_race.h: the same warm-up as the embedded store's, then the
// action repeated; its window compared with the embedded store's (`embedded`, a file).
bench::server::Round listOnServer(const store::ServerLogin& login, const fs::path& folder, int clients,
                                  const std::string& lastId, bool locate, const fs::path& embedded) {
    const std::string source = "tova_bench_workspace_" + std::to_string(clients);
    bench::server::copyToServer(login, source, folder, kPassword);
    return bench::server::race(
        locate ? "locator to the last client" : "first page of 20", login, source,
        [&](const store::ServerLogin& copy, bench::server::Way way, const fs::path& out) {
            return bench::server::run(copy, way, [&](const store::ServerLogin& reach, auto counted) {
                auto db = bench::server::openRun(reach);
                ui::BrowseRows rows(*db, rec::CLIENT::def());
                setUpList(rows);
                for (int i = 0; i < kRepeats / 10; ++i) (void)rows.first(), (void)rows.locateValue(lastId);
                bool ok = true;
                counted(bench::server::trafficOf(*db), [&] {
                    for (int i = 0; i < kRepeats; ++i) ok = (locate ? rows.locateValue(lastId) : rows.first()) && ok;
                    return 0;
                });
                bench::writeOutput(out, shownRows(rows));
                return ok;
            });
        },
        embedded);
}

void BM_ClientListAgainstPlainSqlite(benchmark::State& state) {
    const int clients = clientCount();
    std::string lastId;
    for (int i = 0; i < clients; ++i) lastId = std::max(lastId, clientId(i));
    fs::path folder = makeStore(clients);
    Times s, p, f;
    for (auto _ : state) {
        s = runStore(folder, lastId);
        p = runPlain(folder, lastId);
        f = runPlain(folder, lastId, true);
    }
    std::printf("\n%d clients%18s %10s %10s %10s %8s\n", clients, "", "store ms", "plain ms", "floor ms", "ratio");
    std::printf("%-28s %10.3f %10.3f %10.3f %8.2f\n", "first page of 20", s.first, p.first, f.first, s.first / p.first);
    std::printf("%-28s %10.3f %10.3f %10.3f %8.2f\n", "locator to the last client", s.locate, p.locate, f.locate,
                s.locate / p.locate);
    const bool same = s.shown == p.shown && !s.shown.empty();
    std::printf("windows: %s\n", same ? "the same on both sides" : ("DIFFER: store\n" + s.shown + "plain\n" + p.shown).c_str());
    state.counters["first_ratio"] = s.first / p.first;
    state.counters["locate_ratio"] = s.locate / p.locate;
    if (!same) state.SkipWithError("the windows differ");
    if (const auto login = bench::server::sittingServer()) {
        for (const bool locate : {false, true}) {
            const auto embedded = bench::outputPath(locate ? "locator" : "first page", "store");
            bench::writeOutput(embedded, locate ? s.locateWindow : s.firstWindow);
            const auto round = listOnServer(*login, folder, clients, lastId, locate, embedded);
            std::printf("%s\n", bench::server::line(locate ? "locator to the last client" : "first page of 20",
                                                    locate ? s.locate : s.first, round, "windows", "lines", kRepeats)
                                     .c_str());
            if (!round.check.same) state.SkipWithError(("server: " + round.check.text("windows")).c_str());
        }
        std::fflush(stdout);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ClientListAgainstPlainSqlite)->Iterations(1)->Unit(benchmark::kSecond);

// The panel's figures as text, in whole cents, to compare both sides'.
std::string panelText(const workspace::ClientPanel& panel, const Session& s) {
    bench::plain::PanelFigures f;
    f.employerWarning = panel.employerWarning;
    f.issueQuotationEnabled = panel.issueQuotationEnabled;
    f.balance = cents(panel.balance.value_or(0));   // a panel whose read failed has none: the output check tells
    f.nextPayment = panel.nextPayment;
    f.overdue = panel.overdue;
    f.balst = cents(s.BALST);
    return f.text();
}

void BM_PanelRefresh(benchmark::State& state) {
    fs::path folder = fs::temp_directory_path() / "tova-bench-panel";
    fs::remove_all(folder);
    fs::create_directories(folder);
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
    (void)db->createAll();
    rec::CLIENT client;
    client.CLIENT_ID = "0010000001";
    {
        store::Transaction frame(*db);
        store::File<rec::LOANS> loans(*db);
        store::File<rec::SCHEDULE> sched(*db);
        for (int n = 1; n <= 100; ++n) {
            loans.clear();
            loans.rec.CLIENT_ID = client.CLIENT_ID;
            loans.rec.LOAN_NO = static_cast<std::int16_t>(n);
            loans.rec.LOAN_TYPE = "Short Term";
            loans.rec.LOAN_GRANTED = 1000;
            loans.rec.INTEREST_AMOUNT = 200;
            loans.rec.INTCALC = 150;
            loans.rec.AMOUNT_REPAID = n < 100 ? 1200 : 300;   // all but the last paid up
            (void)loans.add();
            for (int i = 0; i < 36; ++i) {
                sched.clear();
                sched.rec.CLIENT_ID = client.CLIENT_ID;
                sched.rec.LOAN_NO = static_cast<std::int16_t>(n);
                sched.rec.LOAN_TYPE = "Short Term";
                sched.rec.ZDATE = dayNumber(2025, 1, 28) + i * 30;
                sched.rec.AMOUNT = 33.34;
                sched.rec.RECEIVED = n < 100 ? 33.34 : 0;
                (void)sched.add();
            }
        }
        // The last loan's refund and a payment of it: the balance counts the refund.
        store::File<rec::TRANSACT> tra(*db);
        for (const char* type : {"Payment", "Sales"}) {
            tra.clear();
            tra.rec.CLIENT_ID = client.CLIENT_ID;
            tra.rec.LOAN_NO = 100;
            tra.rec.LOAN_TYPE = "Short Term";
            tra.rec.ZDATE = dayNumber(2025, 2, 1);
            tra.rec.TYPE = type;
            tra.rec.ZUNIQUE = type;
            if (tra.rec.TYPE == "Payment") {
                tra.rec.CREDIT = 300;
            } else {
                tra.rec.DEBIT = tra.rec.CAPITAL = 50;
                tra.rec.STATUS = "CV";
                tra.rec.REMARKS = "Refund";
                tra.rec.EXPENSE = "Refund";
            }
            (void)tra.add();
        }
        (void)frame.commit();
    }
    constexpr int kRefreshes = 20;
    for (auto _ : state) {
        Session session;
        ScriptedPrompter prompter;
        std::string storeText;
        auto a = Clock::now();
        for (int i = 0; i < kRefreshes; ++i) {
            auto panel = workspace::Refresh_Client_Panel(*db, session, prompter, client, workspace::Workspace::Full);
            storeText = panelText(panel, session);
        }
        const double storeMs = millis(a, Clock::now()) / kRefreshes;
        bench::plain::Db plainDb(folder, kPassword);
        bench::plain::ClientPanel plain(plainDb, session);
        bench::plain::PanelClient plainClient{client.CLIENT_ID.str(), "", "", false, false, 0};
        std::string plainText;
        auto b = Clock::now();
        for (int i = 0; i < kRefreshes; ++i) plainText = plain.refresh(plainClient).text();
        const double plainMs = millis(b, Clock::now()) / kRefreshes;
        std::printf("\npanel refresh, 100 loans and 3,600 schedule rows: store %.2f ms  plain %.2f ms  ratio %.2f\n",
                    storeMs, plainMs, storeMs / plainMs);
        std::printf("panel: %s", storeText == plainText ? ("the same on both sides: " + storeText).c_str()
                                                        : ("DIFFERS: store " + storeText + "       plain " + plainText).c_str());
        state.counters["ratio"] = storeMs / plainMs;
        if (storeText != plainText) state.SkipWithError("the panels differ");
    }
    db.reset();
    fs::remove_all(folder);
}
BENCHMARK(BM_PanelRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
