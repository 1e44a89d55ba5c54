#pragma once
// One file read once in the order of one of its keys, beside a walk of another file in the
// same order: a merge join. A run over the loans in key order asks each file's stream for the
// rows of the loan in hand (the rows whose leading key fields equal the loan's), and the
// stream hands them from one cursor that only moves forward, instead of seeking every loan's
// rows afresh. Nothing is held but the cursor's page.
//
// The order is the store's own: texts compare as their bytes with trailing blanks ignored
// (the back-ends store them clipped and order them bytewise), numbers by value, a descending
// key part reversed. A group with no rows is handed nothing. The cursor reads on to the group
// asked for only when the row in hand (the first past the last group) is of that group or past
// it; when rows of groups nobody asked for lie between (orphans, loans the walk passes over,
// a walk in another order jumping ahead), the group is sought afresh instead of stepped to.
// A walk in another order than the key's (the loans' stored order) therefore still gets every
// group's rows, at a seek for each group that does not follow the one before.
//
// What the stream read ahead is as old as the read: a caller that writes in frames calls
// restart() when a new frame opens, so that every row it hands was read inside the frame that
// uses it (another connection may have changed the rows between two frames). Asking for a
// group that lies before the last one asked for also seeks afresh, so a walk that steps back
// (a loan whose key changed meanwhile) still gets its rows.
//
//   store::KeyStream<rec::CSTAT> charges(db, rec::CSTAT::Key::BY_CLIENT, 3);
//   auto st = store::forEach(loans, rec::LOANS::Key::BY_CLIENT, [&](const rec::LOANS& loan) {
//       return charges.forEachOf(rec::LOANS::def(), &loan, [&](const rec::CSTAT& c) { ... });
//   });

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "dictionary/file_def.h"
#include "store/file.h"
#include "store/status.h"

namespace tova::store {

class KeyStreamBase {
public:
    // `buffer` is the record buffer of `file`; `want` and `last` are records of the file.
    KeyStreamBase(FileBase& file, void* buffer, void* want, void* last, int key, int parts)
        : file_(file), buffer_(buffer), want_(want), last_(last), key_(key), parts_(parts) {}
    KeyStreamBase(const KeyStreamBase&) = delete;
    KeyStreamBase& operator=(const KeyStreamBase&) = delete;

    // Drops what was read ahead: the next group is sought afresh.
    void restart() { positioned_ = false; }
    // The row identity of the row being handed.
    std::int64_t rowId() const { return file_.rowId(); }

protected:
    // Takes the group's key values from `probe` (a record of `probeDef`, fields matched by
    // name) and positions the cursor at the group's first row or past it.
    Status seekGroup(const dict::FileDef& probeDef, const void* probe);
    // The next row of the group in the file's buffer; false at the group's end.
    Status nextOfGroup(bool& got);

private:
    // Fills the key parts of the group's record from the probe's fields of the same names.
    void takeGroupKey(const dict::FileDef& probeDef, const void* probe);

    FileBase& file_;
    void* buffer_;
    void* want_;   // the group's key values (a record of the file)
    void* last_;   // the group asked for before it
    int key_;
    int parts_;
    bool positioned_ = false;
    bool haveRow_ = false;   // the buffer holds a row read but not yet handed or passed
    bool atEnd_ = false;
    const dict::FileDef* probeDef_ = nullptr;
    std::vector<int> probeFields_;   // per key part, the probe's field of its name (-1: none)
};

// The file and the two key records of a stream, built before the stream that uses them.
template <class R>
struct KeyStreamRows {
    explicit KeyStreamRows(Database& db) : file(db) {}
    File<R> file;
    R want{};
    R last{};
};

template <class R>
class KeyStream : private KeyStreamRows<R>, public KeyStreamBase {
    using Rows = KeyStreamRows<R>;

public:
    // Groups are the rows equal in the first `parts` parts of `key`.
    KeyStream(Database& db, typename R::Key key, int parts)
        : Rows(db), KeyStreamBase(this->file, &this->file.rec, &this->want, &this->last, static_cast<int>(key), parts) {}

    // Decodes only these fields of the rows handed (and the key's): see FileBase::readFields.
    // Named before the first group is asked for.
    Status readFields(std::initializer_list<std::string_view> fields) {
        restart();
        return Rows::file.readFields(fields);
    }

    // Calls `each(row)` for every row of the group of `probe` (a record of `probeDef`), in key
    // order; rowId() is the row's identity while `each` runs. A read failure is returned.
    template <class F>
    Status forEachOf(const dict::FileDef& probeDef, const void* probe, F each) {
        if (auto st = seekGroup(probeDef, probe); !st) return st;
        for (;;) {
            bool got = false;
            if (auto st = nextOfGroup(got); !st) return st;
            if (!got) return Status::success();
            each(static_cast<const R&>(Rows::file.rec));
        }
    }
};

}  // namespace tova::store
