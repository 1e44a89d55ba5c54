#include "store/stamped_add.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tova::store {
namespace {

// The unique keys that hold the field: the only keys on which two stamps can clash.
std::vector<int> stampKeys(const dict::FileDef& def, int field) {
    std::vector<int> keys;
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        const auto& parts = def.keys[k].parts;
        if (def.keys[k].unique &&
            std::any_of(parts.begin(), parts.end(), [&](const dict::KeyPart& p) { return p.field == field; }))
            keys.push_back(static_cast<int>(k));
    }
    return keys;
}

// Moves `stamp` past every row that holds a stamp of the same day, written with as many
// digits, at or after it. Texts of one length order as their numbers, so one look at the
// highest such text per key is enough; when the next count needs one digit more, the rows
// of that width are looked at in turn.
Status passStampsOfFile(Backend& backend, const dict::FileDef& def, const std::vector<int>& keys, int field,
                        const void* record, ZuniqueStamp& stamp) {
    const std::string day = std::to_string(stamp.day);
    while (true) {
        const std::string low = stamp.text();
        const std::string high = day + std::string(low.size() - day.size(), '9');
        std::string highest;
        for (int key : keys) {
            std::string found;
            if (auto st = backend.highestText(def, key, field, record, low, high, found); !st) return st;
            highest = std::max(highest, found);
        }
        if (highest.empty()) return Status::success();
        stamp.clock = static_cast<ClockCount>(std::stoll(highest.substr(day.size())) + 1);
        if (stamp.text().size() <= low.size()) return Status::success();
    }
}

}  // namespace

Status passTakenStamps(std::initializer_list<FileBase*> files, std::string_view field, ZuniqueStamp& stamp) {
    // Passing one file's stamps may land on a stamp another file holds: round again until
    // no file moves it (one file is passed in one look).
    while (true) {
        const ZuniqueStamp before = stamp;
        for (FileBase* file : files) {
            const auto& def = file->def();
            const int index = def.fieldIndex(field);
            if (index < 0) return Status::error(Err::System, "no field " + std::string(field) + " in " + def.label);
            Database& db = file->database();
            if (auto st = db.ensureFile(def); !st) return st;
            const std::vector<char> record = file->saveBuffer();
            if (auto st = passStampsOfFile(db.backend(), def, stampKeys(def, index), index, record.data(), stamp); !st)
                return st;
        }
        if (stamp == before || files.size() == 1) return Status::success();
    }
}

Status addStamped(FileBase& file, std::string_view field, ZuniqueGenerator& stamps) {
    const auto& def = file.def();
    const int index = def.fieldIndex(field);
    if (index < 0) return Status::error(Err::System, "no field " + std::string(field) + " in " + def.label);
    Database& db = file.database();
    if (auto st = db.ensureFile(def); !st) return st;
    // The frame keeps other stations' writes out from the look at the stamps taken to the add:
    // the caller's frame when there is one, else one of its own.
    std::optional<Transaction> own;
    if (!db.inTransaction()) {
        own.emplace(db);
        if (!own->ok()) return own->status();
    }
    ZuniqueStamp stamp = stamps.nextStamp();
    if (auto st = passTakenStamps({&file}, field, stamp); !st) return st;
    std::vector<char> record = file.saveBuffer();
    dict::setFieldText(def, record.data(), index, stamp.text());
    file.restoreBuffer(record);
    if (auto st = file.add(); !st) return st;
    return own ? own->commit() : Status::success();
}

Status addStamped(RemoteTable& table, void* record, std::string_view field, ZuniqueGenerator& stamps) {
    const auto& def = table.def();
    const int index = def.fieldIndex(field);
    if (index < 0) return Status::error(Err::System, "no field " + std::string(field) + " in " + def.label);
    const std::vector<int> keys = stampKeys(def, index);
    // A table row that holds this stamp under one of the keys it can clash on. A look that
    // fails finds none: the add is then tried with the stamp, and a clash still refuses it.
    std::vector<char> probe(def.recordSize);
    auto taken = [&](const std::string& text) {
        for (int key : keys) {
            std::copy_n(static_cast<const char*>(record), def.recordSize, probe.data());
            dict::setFieldText(def, probe.data(), index, text);
            const ReadStatus look = table.get(key, probe.data());
            if (look.found() == Found::Row) return true;
        }
        return false;
    };
    // The add is tried first, so the usual add costs one statement; after a clash the next
    // free stamp is looked for by reading, not by failing adds. Another station may take the
    // free stamp between the look and the add; then the look goes on from there.
    constexpr int kMostTries = 10000;
    ZuniqueStamp stamp = stamps.nextStamp();
    for (int tries = 0; tries < kMostTries; ++tries) {
        dict::setFieldText(def, record, index, stamp.text());
        Status st = table.add(record);
        if (st.ok() || st.code != Err::DupKey || keys.empty()) return st;
        do {
            ++stamp.clock;
        } while (++tries < kMostTries && taken(stamp.text()));
    }
    return Status::error(Err::DupKey);
}

}  // namespace tova::store
