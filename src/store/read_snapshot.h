#pragma once
// One read snapshot for the length of a block, typically a whole report: every read made
// outside a write frame inside the block sees the data of the moment the block began (see
// Backend::beginSnapshot). Corrections a report makes run in frames of their own and re-read
// what they change there, so they never write from the snapshot's older figures.
//
//   store::ReadSnapshot snapshot(db);   // a snapshot that cannot begin leaves the reads as
//   ... read the book ...               // they were: each sees the newest data

#include "store/backend.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::store {

class ReadSnapshot {
public:
    // A block that writes nothing while the snapshot lasts says so (ReadsOnly): the snapshot
    // may then be kept on the connection the block reads through, whose page cache serves it.
    // So may a block whose writes are frames of its own that each re-read what they change (a
    // report's corrections between its reads) and that needs one moment only between them
    // (ReadsBetweenFrames): each write frame ends the moment there, and the reads after it
    // share the newest one; the pages the block's reads and frames read are read once.
    enum class Use { ReadsAndWrites, ReadsOnly, ReadsBetweenFrames };

    explicit ReadSnapshot(Database& db, Use use = Use::ReadsAndWrites)
        : db_(db), use_(use), status_(begin(db.backend(), use)) {}
    ~ReadSnapshot() {
        if (!status_.ok()) return;
        if (use_ != Use::ReadsAndWrites)
            db_.backend().endReadOnlySnapshot();
        else
            db_.backend().endSnapshot();
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    const Status& status() const { return status_; }
    bool ok() const { return status_.ok(); }

private:
    static Status begin(Backend& backend, Use use) {
        return use == Use::ReadsAndWrites ? backend.beginSnapshot() : backend.beginReadOnlySnapshot();
    }

    Database& db_;
    Use use_;
    Status status_;
};

}  // namespace tova::store
