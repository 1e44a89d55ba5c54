#pragma once
// A handle on one data file with its record buffer: what a procedure uses to read and
// write the rows of a file. Reads fill the buffer; add and put write the buffer; put and
// del act on exactly the row last read, and fail with Err::Changed when another
// connection changed or removed that row since it was read.
//
// A read that fails is a failure, never the end of the file nor a missing row: get(), next()
// and previous() answer a ReadStatus (status.h), which tells the row read, no row (not found,
// the end of the file or range) and a failure apart.
//
//   store::File<rec::LOANS> loans(db);
//   loans.rec.CLIENT_ID = "0010000001";
//   loans.rec.LOAN_NO = 1;
//   loans.rec.LOAN_TYPE = "Short Term";
//   auto st = loans.get(rec::LOANS::Key::BY_CLIENT);
//   if (st.failed()) return st;                        // the read failed: say so
//   if (st.isNotFound()) ...                           // there is no such loan
//
// A walk reads to the end with store::forEach and its kin (walk.h), which answer success only
// at the end of the file or the range:
//
//   loans.clear(); loans.rec.CLIENT_ID = id;           // the client's loans: one key part
//   auto st = store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& l) { ... });
//   if (!st) return st;                                // cut short by a failed read
//
// A step by hand tells the end in the same way:
//
//   for (;;) {
//       auto st = loans.next();
//       if (st.isEndOfFile()) break;                   // the last row was read
//       if (!st) return st;
//       ...
//   }
//
// A reader that needs a few fields of wide rows names them, and the reads then decode only
// those (and the fields of the file's keys) instead of the whole record:
//
//   store::File<rec::CLIENT> clients(db);
//   clients.readFields({"SURNAME", "INITIALS"});       // REMARKS is never decoded nor copied

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/file_def.h"
#include "store/backend.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::store {

class FileBase {
public:
    FileBase(Database& db, const dict::FileDef& def, void* buffer);
    virtual ~FileBase() = default;
    FileBase(const FileBase&) = delete;
    FileBase& operator=(const FileBase&) = delete;

    const dict::FileDef& def() const { return def_; }
    Database& database() { return db_; }
    const std::string& label() const { return def_.label; }

    void clear();                              // blank the record buffer

    // Reads the row whose key components equal those in the buffer (the first one, in
    // insertion order, when the key allows duplicates).
    ReadStatus get(int key);

    // Positions on a key for next()/previous(): set() at the buffer's key values (next
    // reads the first row >= them, previous the last row <= them); setFirst()/setLast()
    // at either end. Without a key, file order (insertion order).
    Status set(int key);
    Status setFirst(int key);
    Status setLast(int key);
    Status setFileOrder();
    // Positions like set(), and next()/previous() then read only the rows whose first
    // `parts` key components equal the buffer's: the cursor stops at the end of a client's
    // or a loan's rows instead of reading a page of the rows after them.
    Status setRange(int key, int parts);
    ReadStatus next();                         // Err::EndOfFile past the end
    ReadStatus previous();

    // Reads again the row with this row identity (e.g. the row a list showed).
    ReadStatus reget(std::int64_t rowId);

    Status add();                              // insert the buffer as a new row
    // Gives the auto-numbered key's field the next number (one above the highest) and adds
    // the row, in one frame; retries on a clash of that key only.
    Status addNumbered(int key);
    Status put();                              // change the row last read
    // Changes, in the row last read (through the field list or whole), the fields of the list
    // that differ from the row as read; the fields left out keep what the row holds, whatever
    // the buffer holds in them. A walk that charges wide rows reads and writes only what it
    // uses. Err::System when the row read was already written (read it again first).
    Status putFieldsRead();
    Status del();                              // delete the row last read

    // The row last read, added or written: its identity and version, for putFieldsAt().
    RowRef rowRef() const { return {rowId_, version_}; }
    // Writes the fields named, from the buffer, to the row `ref` (a rowRef() kept from an
    // earlier read or write of this file), leaving its other fields as they are; `ref` takes
    // the row's new version. For a run that must only write once an outside party has
    // answered: the reads were made before the call, and no read can then fail the write. A
    // back-end that writes whole records (neither the local store nor the server) reads the row
    // first. Err::Changed when another connection changed or removed the row since (inside a
    // frame on the server, perhaps at the frame's next wait); Err::System for a name the file
    // lacks. The handle's own position and last row are not touched.
    Status putFieldsAt(RowRef& ref, std::initializer_list<std::string_view> fields);

    Status count(std::int64_t& rows);          // rows in the file
    // Rows in the file for a display (a scroll bar, a test); 0 when the store fails, so
    // never for a decision: use the Status form there.
    std::int64_t count();
    Status empty();                            // remove every row

    // The next page the cursor reads holds at most `rows` rows; the pages after it are sized
    // as usual. Call after set()/setFirst()/setLast(), which drop it: for a cursor that reads
    // only a few rows ahead (a key stream beside a walk).
    void limitNextPage(int rows) {
        nextPageLimit_ = rows;
        nextPageExact_ = false;
    }
    // The next page the cursor reads holds `rows` rows, fewer or more than usual; the pages
    // after it are sized as usual. Call after set()/setFirst()/setLast()/placeOn(), which drop
    // it: for a caller that knows how many rows it is about to read (a list filling its
    // window), so that they come in one read and no more are decoded than it shows.
    void sizeNextPage(int rows) {
        nextPageLimit_ = rows;
        nextPageExact_ = true;
    }
    // The walk means to read on through every row from here: where the back-end reads in
    // pages of its own (the data server), the next page is as large as one read brings, and
    // so are the pages after it, each sent ahead while the walk takes the one before. Call
    // as sizeNextPage().
    void readOnInWholePages();

    // Whether the next next() or previous() in the direction last read reads a page from the
    // store (the page read ahead is used up and the store has more): the moment for
    // sizeNextPage().
    bool pageUsedUp() const { return pageNext_ >= page_.size() && !pageEnd_; }

    // The rows the cursor has read from the store and not yet handed on (they follow the row
    // last read, in its direction): what a walk that drives reads of other files by the rows it
    // reads tells those files (expectRanges). rowAhead(i) is a record of the file, the fields
    // of the field list decoded, or null for a row the row test passes over.
    std::size_t rowsAhead() const { return page_.size() - std::min(pageNext_, page_.size()); }
    const void* rowAhead(std::size_t i) const {
        const FetchedRow& row = page_[pageNext_ + i];
        return row.test == FetchedRow::Test::Failed ? nullptr : row.record.data();
    }
    // Tells the store the ranges this handle's reads by `key` are about to read, in that order:
    // `count` of them, range i the rows whose first `parts` key values `place(i)` sets in the
    // buffer (a client's loans, while a walk reads the branch's clients). On the data server
    // the rows of many ranges then come in one exchange (Backend::expectRanges); every read
    // still answers what it would have answered. The local store ignores it, and `place` is
    // not called. The buffer and the position are as before the call.
    void expectRanges(int key, int parts, int count, const std::function<void(int)>& place);
    // The rows of the range of key `key` whose first `parts` values are those of `values` (a
    // record of the file), as this handle's reads would give them (its field list, filter and
    // row test; a row the test passes over is left out), when the store holds every one of
    // them read ahead; an empty list otherwise. Nothing is read and the position stays: a walk
    // that tells other files the rows it reads next (expectRanges) tells them the range it
    // reads after this one too, when the store already holds it (a branch's clients while the
    // walk reads the branch before). A range of more than `most` rows is not handed over (its
    // records, kept until the next call, take as much memory as a page of the walk's). The
    // local store holds nothing.
    std::vector<const void*> heldRange(int key, int parts, const void* values, int most);

    // Sits on the row `other` (a handle on the same file) last read by next() or previous(),
    // in `other`'s order, as though this handle had read that row itself, without reading
    // it again: next() and previous() go on from there. Err::NotOpen when `other` has read
    // no row since it was positioned.
    Status placeOn(const FileBase& other);

    // The field list: from now on every read of this handle (get, next, previous, reget)
    // decodes into the buffer only the fields named and the fields of every key of the file
    // (the cursor positions by them); the other fields are blanked once here and are never
    // written by a read, so they stay blank (texts blank, numbers zero) unless the caller sets
    // them. A row read through a field list is not whole: put() on it fails (Err::System)
    // rather than write blanks over the fields left out (putFieldsRead() writes the fields of
    // the list that changed); del() works, and so does placeOn()
    // from a handle with the same list or none. Name the list before positioning the handle:
    // naming it (or ending it with readAllFields()) drops the position. Err::System for a
    // name the file does not have, and the list is left as it was.
    Status readFields(std::initializer_list<std::string_view> fields);
    // The same for a list of names made at run time (a list's columns).
    Status readFields(const std::vector<std::string>& fields);
    // The field list of a handle read by one key only: the fields named and that key's fields
    // are decoded, not the fields of the file's other keys (a walk of a loan's rows by their
    // client key decodes neither the branch's unique number nor an expense code). Positioning
    // the handle on another key or in file order, or getting by another key, then fails with
    // Err::System; reget() reads any row. Otherwise as readFields().
    Status readFieldsByKey(int key, std::initializer_list<std::string_view> fields);
    Status readFieldsByKey(int key, const std::vector<std::string>& fields);
    void readAllFields();
    bool readsAllFields() const { return subset_.fields.empty(); }
    // Copies the fields this handle's reads decode (every field, or those of its field list)
    // from its buffer into `record`, a record of the same file: what a reader that keeps the
    // rows it read needs to copy, the fields left out being blank in both.
    void copyFieldsRead(void* record) const;

    // A filter on a number or date field: from now on the reads by key (get, next, previous)
    // return only the rows whose value of `field` lies from `low` to `high`, as though the
    // others were not in the file (reget() still reads any row). When the field is a part of
    // the key being read, the test is made on the key's entry, so the rows outside are never
    // read from the file at all (a client's ledger rows of one period: the date is the last
    // part of the key). Name it before positioning the handle: naming it (or ending it with
    // readEveryRow()) drops the position. Err::System for a name the file lacks or a text.
    Status readBetween(std::string_view field, std::int64_t low, std::int64_t high);
    void readEveryRow();

    // A row test for a walk: from now on next() and previous() hand on only the rows for which
    // `passes` answers true, passing over the others as though they were not in the file
    // (get() and reget() still read any row). `passes` is asked of a record in which only the
    // fields named (and the key's) need be decoded, and must look at nothing else; a back-end
    // that can (SQLite) decodes the rest of the row only when it passes, so the rows a walk
    // skips cost little more than the fields its test reads. A walk whose callback tests the
    // row anyway gives its first cheap part here: the loans without bureau numbers are those
    // whose status and numbers pass, and of them those still owing. rowsRead() counts the rows
    // passed over too. Name it after the field list, and before positioning the handle: naming
    // it (or a field list, or ending it with readEveryRowTested()) drops the position.
    // Err::System for a name the file, or the field list, does not have.
    Status readWhere(std::initializer_list<std::string_view> fields, std::function<bool(const void* record)> passes);
    void readEveryRowTested();
    // The rows next() and previous() have read since the handle was last positioned, those the
    // row test passed over included: how far a walk has come, for its progress.
    std::int64_t rowsRead() const { return rowsRead_; }

    bool hasRow() const { return rowId_ != 0; }  // the buffer holds a row read from the file
    std::int64_t rowId() const { return rowId_; }

    // Record-buffer snapshot, e.g. to restore a form's buffer after a failed save.
    std::vector<char> saveBuffer() const;
    void restoreBuffer(const std::vector<char>& saved);

protected:
    Database& db_;
    const dict::FileDef& def_;
    void* buffer_;

private:
    enum class Dir { Forward, Backward };
    Status ensureOpen();
    Status step(Dir dir);
    Status fill(Dir dir);
    void take(const FetchedRow& row);
    void dropPage() { pageNext_ = page_.size(); }
    // The first page after a position: small, so single reads stay cheap, unless the cursor
    // holds a range, which is never read past.
    int firstPageSize() const { return rangeParts_ > 0 ? 64 : 8; }
    // The largest page: 512 rows, or as many as fill kPageBytes of records when they are wide.
    // A page's record buffers are written as its rows are read and read back soon after; a
    // page of wide records that outgrows the processor's second-level cache (512 loans are
    // over a megabyte) costs a cache miss on every field written and read. Never under 64
    // rows, from which the SQLite back-end reads a page past a row by two statements rather
    // than testing the whole key on every row.
    static constexpr std::size_t kPageBytes = 128 * 1024;
    int largestPage() const { return static_cast<int>(std::clamp<std::size_t>(kPageBytes / def_.recordSize, 64, 512)); }
    // A new position's reading: no page read ahead, the range held (0: none).
    void startPages(int rangeParts);
    // No position: the next next() or previous() fails until the handle is positioned again.
    void dropPosition();

    // Copies the fields a read decoded from `record` into the buffer: all, or the field list's.
    void copyRead(const RecordBytes& record);
    // Whether a row read by a step passes the row test (true without one).
    bool passesTest(const FetchedRow& row) const;
    // Moves the image of the row last handed on out of the position's record (which a row
    // passed over is about to take).
    void keepImage();
    // Reads the key values of the position when a row test passed over it without decoding them.
    Status knowAnchor();
    // Makes `record` (a record of the file) the position's key values.
    void takeAnchor(const char* record);
    // `key` -1: the fields of every key; else the fields of that key only.
    template <class Names>
    Status readFieldsNamed(const Names& names, int key = -1);
    // Whether the field list lets the handle read by `key` (-1: file order).
    Status keyReadable(int key) const;
    // Whether ranges of the first `parts` parts of key `key` can be told or handed over: the key
    // is one this handle's field list reads, and has that many parts.
    bool readsRangesOf(int key, int parts) const;
    const FieldSubset* fieldsRead() const { return subset_.fields.empty() ? nullptr : &subset_; }

    std::int64_t rowId_ = 0;
    std::int64_t version_ = 0;

    // The field list (empty: every field) and the byte ranges of the record it covers.
    FieldSubset subset_;
    int subsetKey_ = -1;           // the one key the field list holds the fields of (-1: every key)
    FetchSpec::Between between_;   // the filter of readBetween (field -1: none)
    RowTest test_;                 // the row test of readWhere (passes empty: none)
    std::vector<std::pair<std::size_t, std::size_t>> subsetRanges_;   // offset, size

    // Cursor state of set()/next()/previous().
    int cursorKey_ = -2;                        // -2 none, -1 file order
    enum class Anchor { Start, End, Values, After, Before } anchor_ = Anchor::Start;
    RecordBytes anchorRecord_;  // key values of the position
    std::int64_t anchorRowId_ = 0;
    Dir lastDir_ = Dir::Forward;
    // The page read ahead: rows from pageNext_ on are still to come. Its record buffers
    // are kept and refilled by the next page rather than allocated for every row.
    std::vector<FetchedRow> page_;
    std::vector<FetchedRow> held_;              // heldRange()'s rows
    std::size_t pageNext_ = 0;
    std::vector<FetchedRow> single_;            // the row of get(), buffer reused likewise
    // The record of the row last read as it was read (single_'s or anchorRecord_), while it
    // is still the row that put() changes; put() then writes only the fields that differ.
    const RecordBytes* image_ = nullptr;
    // The record of the row last handed on, moved here when the row test passes over rows after
    // it (the position then moves on to them): still the row put() changes.
    RecordBytes heldImage_;
    std::int64_t rowsRead_ = 0;
    bool anchorKnown_ = true;                   // anchorRecord_ holds the position's key values
    bool anchorPassedOver_ = false;             // the position is a row the row test passed over
    bool pageEnd_ = false;
    int pageSize_ = 8;
    int nextPageLimit_ = 0;                     // 0: none
    int rangeParts_ = 0;                        // key components held equal (setRange)
    bool nextPageExact_ = false;                // the next page is sized, not only capped
};

// The number of the key's components when its first ones are these fields in this order (a
// range for setRange()), 0 when the key does not begin with them all.
int keyBeginsWith(const dict::FileDef& def, int key, std::initializer_list<std::string_view> fields);

template <class R>
class File : public FileBase {
public:
    using Key = typename R::Key;
    explicit File(Database& db) : FileBase(db, R::def(), &rec) {}

    R rec;

    using FileBase::get;
    using FileBase::set;
    using FileBase::setFirst;
    using FileBase::setLast;
    using FileBase::setRange;
    using FileBase::addNumbered;
    ReadStatus get(Key k) { return FileBase::get(static_cast<int>(k)); }
    Status set(Key k) { return FileBase::set(static_cast<int>(k)); }
    Status setFirst(Key k) { return FileBase::setFirst(static_cast<int>(k)); }
    Status setLast(Key k) { return FileBase::setLast(static_cast<int>(k)); }
    Status setRange(Key k, int parts) { return FileBase::setRange(static_cast<int>(k), parts); }
    Status addNumbered(Key k) { return FileBase::addNumbered(static_cast<int>(k)); }
    Status readFieldsByKey(Key k, std::initializer_list<std::string_view> fields) {
        return FileBase::readFieldsByKey(static_cast<int>(k), fields);
    }
    // readWhere with a test of the file's record: `passes(const R&)`.
    template <class Test>
    Status readWhere(std::initializer_list<std::string_view> fields, Test passes) {
        return FileBase::readWhere(fields, [passes](const void* record) { return passes(*static_cast<const R*>(record)); });
    }
};

}  // namespace tova::store
