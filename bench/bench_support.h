#pragma once
// What the benchmarks that race the store against plain SQLite share: milliseconds between
// two instants, the client numbers of a generated book, opening the store's database file
// with plain SQLite, filling a file with plain prepared inserts, and the statements a plain
// program prepares for a file.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "dictionary/file_def.h"
#include "plain_sqlite.h"
#include "store/database.h"
#include "store/sqlite_backend.h"

namespace tova::bench {

inline double millis(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The i-th client of a generated book at branch 001.
inline std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "001%07d", i);
    return buf;
}

// The store's database in `folder`, opened with plain SQLite under the owner password as the
// store opens its own: no connection mutex (one thread uses it), the same connection settings
// (journal, sync, page cache), so both sides of a comparison work under the same cache.
inline sqlite3* openPlain(const std::filesystem::path& folder, const char* password) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(store::Database::dataPath(folder).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_key(db, password, static_cast<int>(std::strlen(password)));
    for (const char* pragma : store::SqliteBackend::kConnectionPragmas) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    return db;
}

// Rows added with plain prepared inserts in one frame (the store's adds would only time the
// generator): `fillRow(r, i)` fills the i-th of `count` cleared rows.
template <class R, class Fill>
void fill(sqlite3* db, int count, Fill fillRow) {
    const auto& def = R::def();
    std::string marks;
    for (std::size_t i = 0; i < def.fields.size(); ++i) marks += i ? ",?" : "?";
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO " + def.label + "(" + columns(def) + ") VALUES(" + marks + ")").c_str(), -1,
                       &ins, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    R r;
    for (int i = 0; i < count; ++i) {
        def.clear(&r);
        fillRow(r, i);
        bindAll(ins, def, &r);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
}

// A plain program on the store's database: opened as the store opens it (openPlain), the
// insert of a whole row, and the update of a whole row by its row id and version (the version
// moves on as the store's updates do).
struct PlainStatements {
    sqlite3* db = nullptr;
    void open(const std::filesystem::path& folder, const char* password) { db = openPlain(folder, password); }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "plain: %s\n", sqlite3_errmsg(db));
        return s;
    }
    std::string insert(const dict::FileDef& def) {
        std::string marks;
        for (std::size_t i = 0; i < def.fields.size(); ++i) marks += i ? ",?" : "?";
        return "INSERT INTO " + def.label + "(" + columns(def) + ") VALUES(" + marks + ")";
    }
    std::string update(const dict::FileDef& def) {
        std::string set;
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            set += (i ? ",\"" : "\"") + def.fields[i].name + "\"=?" + std::to_string(i + 1);
        const auto n = def.fields.size();
        return "UPDATE " + def.label + " SET " + set + ",_ver=_ver+1 WHERE _rid=?" + std::to_string(n + 1) +
               " AND _ver=?" + std::to_string(n + 2);
    }
};

}  // namespace tova::bench
