#pragma once
// The floor under a report's time: one sequential read, in one read transaction, of every
// table and index the report reads (a table stepped row by row through its own b-tree, an
// index stepped entry by entry as a covering scan), on a connection opened as the plain
// programs open theirs. No program that reads those rows can read them for less; the table of
// scripts/bench-table shows each side against it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "plain_db.h"
#include "process_usage.h"

namespace tova::bench {

// One table or index read whole, or a range of it (a report of one branch reads the range of
// the branch's accounts, whose numbers begin with its code).
struct FloorRead {
    const dict::FileDef* file;
    int key = -1;        // the key's index; -1: the table itself, in row order
    std::string where;   // the range read; empty: all of it
    bool rows = false;   // the table's rows reached through the key's range (not only the key)
};

// The statement that steps through one table or index: a count of a column each row of it
// holds (the row id's neighbour `_ver` for a table's row, the key's last part for an index
// entry), so that every row is reached and its record opened.
inline std::string floorSql(const FloorRead& r) {
    const std::string table = "\"" + r.file->label + "\"";
    const std::string where = r.where.empty() ? "" : " WHERE " + r.where;
    if (r.key < 0) return "SELECT count(_ver) FROM " + table + where;
    const auto& key = r.file->keys[static_cast<std::size_t>(r.key)];
    const auto& last = r.file->fields[static_cast<std::size_t>(key.parts.back().field)].name;
    return "SELECT count(" + (r.rows ? std::string("_ver") : "\"" + last + "\"") + ") FROM " + table + " INDEXED BY \"" +
           r.file->label + "__" + key.name + "\"" + where;
}

// A whole table and one of its keys, each read in its own order.
inline std::vector<FloorRead> tableAndKey(const dict::FileDef& file, int key) {
    return {{&file, -1, {}, false}, {&file, key, {}, false}};
}

// Several tables, each with one of its keys.
inline std::vector<FloorRead> tablesAndKeys(std::initializer_list<std::pair<const dict::FileDef*, int>> files) {
    std::vector<FloorRead> reads;
    for (const auto& [file, key] : files)
        for (auto& r : tableAndKey(*file, key)) reads.push_back(std::move(r));
    return reads;
}

// The reads of `reads` in one read transaction, timed from when the connection is open (its
// key derived) and the statements prepared: the wall and processor milliseconds. `rows` gets
// the rows stepped.
struct FloorTime {
    double ms = 0, cpuMs = 0;
};
inline FloorTime readFloor(const std::filesystem::path& folder, const char* password,
                           const std::vector<FloorRead>& reads, long long* rows = nullptr) {
    plain::Db db(folder, password);
    std::vector<std::unique_ptr<plain::Query>> queries;
    for (const auto& r : reads) queries.push_back(std::make_unique<plain::Query>(db, floorSql(r)));
    const double cpu = processProcessorMs();
    const auto a = std::chrono::steady_clock::now();
    long long stepped = 0;
    {
        plain::ReadTransaction snapshot(db);
        for (auto& q : queries)
            while (q->step()) stepped += q->i(0);
    }
    FloorTime t;
    t.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
    t.cpuMs = processProcessorMs() - cpu;
    if (rows) *rows = stepped;
    return t;
}

}  // namespace tova::bench
