#pragma once
// Every row of every data file in the store, each as the text of its fields in file order:
// two snapshots are equal exactly when nothing was written, changed or removed in between.
// (Fields, not raw records: the padding between a record's fields carries no value.)

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::test {

using StoreSnapshot = std::map<std::string, std::vector<std::string>>;

inline std::string rowText(const dict::FileDef& def, const void* record) {
    std::string text;
    for (std::size_t i = 0; i < def.fields.size(); ++i) text += dict::fieldText(def, record, static_cast<int>(i)) + "|";
    return text;
}

inline StoreSnapshot snapshot(store::Database& db) {
    StoreSnapshot rows;
    for (const dict::FileDef* def : dict::allFiles()) {
        if (def->kind != dict::FileKind::Store) continue;
        const store::TableStatus there = db.fileExists(def->label);
        if (there.absent()) continue;
        std::vector<char> buffer(def->recordSize);
        store::FileBase file(db, *def, buffer.data());
        auto& out = rows[def->label];
        if (there.failed() || !file.setFileOrder()) {
            out.push_back("<unreadable>");
            continue;
        }
        while (file.next()) out.push_back(rowText(*def, buffer.data()));
    }
    return rows;
}

// What changed between two snapshots, one line per file ("" when nothing did).
inline std::string differences(const StoreSnapshot& before, const StoreSnapshot& after) {
    std::string out;
    auto rowsIn = [](const StoreSnapshot& s, const std::string& label) {
        auto it = s.find(label);
        return it == s.end() ? std::vector<std::string>{} : it->second;
    };
    std::map<std::string, bool> labels;
    for (const auto& [label, rows] : before) labels[label] = true;
    for (const auto& [label, rows] : after) labels[label] = true;
    for (const auto& [label, unused] : labels) {
        const auto a = rowsIn(before, label), b = rowsIn(after, label);
        if (a == b) continue;
        std::size_t changed = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) changed += a[i] != b[i] ? 1 : 0;
        out += label + ": " + std::to_string(a.size()) + " rows, now " + std::to_string(b.size()) + " (" +
               std::to_string(changed) + " changed)\n";
    }
    return out;
}

}  // namespace tova::test
