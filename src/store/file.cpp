#include "store/file.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "store/backend.h"

namespace tova::store {

FileBase::FileBase(Database& db, const dict::FileDef& def, void* buffer) : db_(db), def_(def), buffer_(buffer) {}

namespace {
// A blank record of the file (texts blank, numbers zero), made once per file and thread: a
// clear() copies it rather than building a blank record field by field and assigning it (a
// client's 11,424 bytes cost about 15,000 instructions that way, the copy a few hundred).
const std::vector<char>& blankRecord(const dict::FileDef& def) {
    thread_local std::unordered_map<const dict::FileDef*, std::vector<char>> blanks;
    auto& blank = blanks[&def];
    if (blank.size() != def.recordSize) {
        blank.assign(def.recordSize, 0);
        def.clear(blank.data());
    }
    return blank;
}
}  // namespace

void FileBase::clear() {
    std::memcpy(buffer_, blankRecord(def_).data(), def_.recordSize);
    image_ = nullptr;
    rowId_ = 0;
    version_ = 0;
}

// A file missing from the store is created empty on its first use. Whether it exists is
// asked every time (the back-end caches the answer): a creation inside a frame that was
// rolled back is gone again.
Status FileBase::ensureOpen() { return db_.ensureFile(def_); }

void FileBase::copyRead(const RecordBytes& record) {
    if (subset_.fields.empty()) {
        std::memcpy(buffer_, record.data(), def_.recordSize);
        return;
    }
    for (const auto& [at, size] : subsetRanges_) std::memcpy(static_cast<char*>(buffer_) + at, record.data() + at, size);
}

// The position's key values are the fields read: with a field list only those are copied (a
// wide row's other fields are never read from the anchor), not the whole record.
void FileBase::takeAnchor(const char* record) {
    if (subset_.fields.empty()) {
        anchorRecord_.assign(record, record + def_.recordSize);
        return;
    }
    anchorRecord_.resize(def_.recordSize);
    for (const auto& [at, size] : subsetRanges_) std::memcpy(anchorRecord_.data() + at, record + at, size);
}

void FileBase::copyFieldsRead(void* record) const {
    if (subset_.fields.empty()) {
        std::memcpy(record, buffer_, def_.recordSize);
        return;
    }
    for (const auto& [at, size] : subsetRanges_)
        std::memcpy(static_cast<char*>(record) + at, static_cast<const char*>(buffer_) + at, size);
}

template <class Names>
Status FileBase::readFieldsNamed(const Names& names, int key) {
    if (key < -1 || key >= static_cast<int>(def_.keys.size())) return Status::error(Err::System, "no such key");
    std::string mask(def_.fields.size(), '0');
    for (std::string_view name : names) {
        const int i = def_.fieldIndex(name);
        if (i < 0) return Status::error(Err::System, "no field " + std::string(name) + " in " + def_.label);
        mask[static_cast<std::size_t>(i)] = '1';
    }
    for (std::size_t k = 0; k < def_.keys.size(); ++k) {
        if (key >= 0 && static_cast<int>(k) != key) continue;
        for (const auto& part : def_.keys[k].parts) mask[static_cast<std::size_t>(part.field)] = '1';
    }
    subsetKey_ = key;
    subset_.mask = mask;
    test_ = RowTest{};
    subset_.fields.clear();
    subsetRanges_.clear();
    // The fields left out are blanked as a blank record has them; neighbouring fields read
    // are copied as one range.
    std::vector<char> blank(def_.recordSize);
    def_.clear(blank.data());
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        const auto& f = def_.fields[i];
        const auto at = static_cast<std::size_t>(f.offset);
        const auto size = static_cast<std::size_t>(f.width);
        if (mask[i] == '0') {
            std::memcpy(static_cast<char*>(buffer_) + at, blank.data() + at, size);
            continue;
        }
        subset_.fields.push_back(static_cast<int>(i));
        if (!subsetRanges_.empty() && subsetRanges_.back().first + subsetRanges_.back().second == at)
            subsetRanges_.back().second += size;
        else
            subsetRanges_.emplace_back(at, size);
    }
    dropPosition();
    return Status::success();
}

void FileBase::readOnInWholePages() {
    if (const int rows = db_.backend().wholePage(); rows > 0) sizeNextPage(rows);
}

Status FileBase::readFields(std::initializer_list<std::string_view> fields) { return readFieldsNamed(fields); }

Status FileBase::readFields(const std::vector<std::string>& fields) { return readFieldsNamed(fields); }

Status FileBase::readFieldsByKey(int key, std::initializer_list<std::string_view> fields) {
    if (key < 0) return Status::error(Err::System, "no such key");
    return readFieldsNamed(fields, key);
}

Status FileBase::readFieldsByKey(int key, const std::vector<std::string>& fields) {
    if (key < 0) return Status::error(Err::System, "no such key");
    return readFieldsNamed(fields, key);
}

Status FileBase::keyReadable(int key) const {
    if (subsetKey_ < 0 || key == subsetKey_) return Status::success();
    return Status::error(Err::System, "the field list of " + def_.label + " holds another key's fields");
}

void FileBase::readAllFields() {
    test_ = RowTest{};
    subsetKey_ = -1;
    subset_ = FieldSubset{};
    subsetRanges_.clear();
    dropPosition();
}

Status FileBase::readBetween(std::string_view field, std::int64_t low, std::int64_t high) {
    const int i = def_.fieldIndex(field);
    if (i < 0) return Status::error(Err::System, "no field " + std::string(field) + " in " + def_.label);
    if (def_.fields[static_cast<std::size_t>(i)].type == dict::FieldType::Text)
        return Status::error(Err::System, "a text field cannot bound the rows read: " + std::string(field));
    between_ = FetchSpec::Between{i, low, high};
    dropPosition();
    return Status::success();
}

void FileBase::readEveryRow() {
    between_ = FetchSpec::Between{};
    dropPosition();
}

Status FileBase::readWhere(std::initializer_list<std::string_view> fields, std::function<bool(const void*)> passes) {
    // The fields decoded before the test: those named. The keys' the field list holds (every
    // key's without a field list) are decoded with the rest, or alone for a row the next page
    // starts from.
    std::string first(def_.fields.size(), '0'), key(def_.fields.size(), '0');
    for (std::string_view name : fields) {
        const int i = def_.fieldIndex(name);
        if (i < 0) return Status::error(Err::System, "no field " + std::string(name) + " in " + def_.label);
        if (!subset_.fields.empty() && subset_.mask[static_cast<std::size_t>(i)] != '1')
            return Status::error(Err::System, "the field list of " + def_.label + " lacks " + std::string(name));
        first[static_cast<std::size_t>(i)] = '1';
    }
    for (std::size_t k = 0; k < def_.keys.size(); ++k) {
        if (subsetKey_ >= 0 && static_cast<int>(k) != subsetKey_) continue;
        for (const auto& part : def_.keys[k].parts) key[static_cast<std::size_t>(part.field)] = '1';
    }
    test_ = RowTest{std::move(first), std::move(key), std::move(passes)};
    dropPosition();
    return Status::success();
}

void FileBase::readEveryRowTested() {
    test_ = RowTest{};
    dropPosition();
}

void FileBase::keepImage() {
    if (image_ != &anchorRecord_) return;
    heldImage_.swap(anchorRecord_);
    image_ = &heldImage_;
}

Status FileBase::knowAnchor() {
    if (anchorKnown_) return Status::success();
    FetchedRow row;
    if (auto st = db_.backend().fetchRow(def_, anchorRowId_, row); !st) {
        // The row passed over is gone since (another station's change outside a snapshot):
        // the walk cannot tell where it was, which is a failure, not the end.
        if (st.code == Err::NotFound) return Status::error(Err::Changed, def_.label + ": the row read was removed");
        return st;
    }
    keepImage();
    anchorRecord_.swap(row.record);
    anchorKnown_ = true;
    return Status::success();
}

bool FileBase::passesTest(const FetchedRow& row) const {
    if (!test_.passes) return true;
    switch (row.test) {
    case FetchedRow::Test::Passed: return true;
    case FetchedRow::Test::Failed: return false;
    case FetchedRow::Test::NotMade: break;
    }
    return test_.passes(row.record.data());
}

void FileBase::dropPosition() {
    cursorKey_ = -2;
    startPages(0);
    image_ = nullptr;
}

void FileBase::take(const FetchedRow& row) {
    copyRead(row.record);
    rowId_ = row.ref.rowId;
    version_ = row.ref.version;
}

ReadStatus FileBase::get(int key) {
    if (key < 0 || key >= static_cast<int>(def_.keys.size())) return Status::error(Err::System, "no such key");
    if (auto st = keyReadable(key); !st) return st;
    if (auto st = ensureOpen(); !st) return st;
    FetchSpec query;
    query.key = key;
    query.from = FetchSpec::From::Exact;
    query.anchor = buffer_;
    query.fields = fieldsRead();
    query.between = between_;
    image_ = nullptr;
    if (auto st = db_.backend().fetch(def_, query, single_); !st) return st;
    if (single_.empty()) return Status::error(Err::NotFound);
    take(single_[0]);
    image_ = &single_[0].record;
    return Status::success();
}

ReadStatus FileBase::reget(std::int64_t rowId) {
    if (auto st = ensureOpen(); !st) return st;
    image_ = nullptr;
    if (single_.empty()) single_.emplace_back();
    if (auto st = db_.backend().fetchRow(def_, rowId, single_[0]); !st) return st;
    take(single_[0]);
    image_ = &single_[0].record;
    return Status::success();
}

Status FileBase::set(int key) {
    if (key < 0 || key >= static_cast<int>(def_.keys.size())) return Status::error(Err::System, "no such key");
    if (auto st = keyReadable(key); !st) return st;
    if (auto st = ensureOpen(); !st) return st;
    cursorKey_ = key;
    anchor_ = Anchor::Values;
    if (image_ == &anchorRecord_) image_ = nullptr;
    takeAnchor(static_cast<const char*>(buffer_));
    anchorKnown_ = true;
    anchorPassedOver_ = false;
    startPages(0);
    return Status::success();
}

void FileBase::startPages(int rangeParts) {
    rowsRead_ = 0;
    dropPage();
    pageEnd_ = false;
    rangeParts_ = rangeParts;
    pageSize_ = firstPageSize();
    nextPageLimit_ = 0;
}

Status FileBase::setRange(int key, int parts) {
    if (auto st = set(key); !st) return st;
    const int n = static_cast<int>(def_.keys[static_cast<std::size_t>(key)].parts.size());
    if (parts < 0 || parts > n) return Status::error(Err::System, "no such key range");
    startPages(parts);
    return Status::success();
}

Status FileBase::setFirst(int key) {
    if (key < -1 || key >= static_cast<int>(def_.keys.size())) return Status::error(Err::System, "no such key");
    if (auto st = keyReadable(key); !st) return st;
    if (auto st = ensureOpen(); !st) return st;
    cursorKey_ = key;
    anchor_ = Anchor::Start;
    startPages(0);
    return Status::success();
}

Status FileBase::setLast(int key) {
    if (auto st = setFirst(key); !st) return st;
    anchor_ = Anchor::End;
    return Status::success();
}

Status FileBase::setFileOrder() { return setFirst(-1); }

// Rows are fetched a page at a time from the current position; the page grows while the
// caller keeps reading in one direction, so single reads stay cheap and scans fast.
Status FileBase::fill(Dir dir) {
    FetchSpec query;
    query.key = cursorKey_;
    query.backward = dir == Dir::Backward;
    const bool limited = nextPageLimit_ > 0 && (nextPageExact_ || nextPageLimit_ < pageSize_);
    query.limit = limited ? nextPageLimit_ : pageSize_;
    query.fields = fieldsRead();
    query.between = between_;
    query.test = test_.passes ? &test_ : nullptr;
    nextPageLimit_ = 0;
    switch (anchor_) {
    case Anchor::Start:
        if (dir == Dir::Backward) return Status::error(Err::EndOfFile);
        query.from = FetchSpec::From::Start;
        break;
    case Anchor::End:
        if (dir == Dir::Forward) return Status::error(Err::EndOfFile);
        query.from = FetchSpec::From::Start;
        break;
    case Anchor::Values:
        query.from = FetchSpec::From::Values;
        query.anchor = anchorRecord_.data();
        query.equalParts = rangeParts_;
        break;
    case Anchor::After:
    case Anchor::Before:
        if (auto st = knowAnchor(); !st) return st;
        // The position is a row of the range, so its key values hold the range's too.
        query.from = FetchSpec::From::Row;
        query.anchor = anchorRecord_.data();
        query.anchorRowId = anchorRowId_;
        query.equalParts = rangeParts_;
        break;
    }
    // Called only when the page is used up: the next one replaces it.
    pageNext_ = 0;
    Status st = db_.backend().fetch(def_, query, page_);
    if (!st) {
        page_.clear();
        return st;
    }
    pageEnd_ = static_cast<int>(page_.size()) < query.limit;
    if (!limited && pageSize_ < largestPage()) pageSize_ = std::min(pageSize_ * 4, largestPage());
    return Status::success();
}

Status FileBase::step(Dir dir) {
    if (cursorKey_ == -2) return Status::error(Err::NotOpen, "no position set");
    if (dir != lastDir_) {
        // Turning round: continue from the row last read (or the set position).
        dropPage();
        pageEnd_ = false;
        pageSize_ = firstPageSize();
        lastDir_ = dir;
    }
    for (;;) {
        if (pageNext_ >= page_.size()) {
            if (pageEnd_) return Status::error(Err::EndOfFile);
            if (auto st = fill(dir); !st) return st;
            if (page_.empty()) return Status::error(Err::EndOfFile);
        }
        FetchedRow& row = page_[pageNext_++];
        ++rowsRead_;
        anchor_ = dir == Dir::Forward ? Anchor::After : Anchor::Before;
        anchorRowId_ = row.ref.rowId;
        if (!passesTest(row)) {
            // Passed over: the row becomes the position; the buffer keeps the row handed on
            // before it, and so does the image put() compares with. A row whose key's fields
            // were not decoded (not the page's last) leaves the position's record as it was
            // until a read from the position needs it (knowAnchor).
            anchorPassedOver_ = true;
            anchorKnown_ = row.keyRead;
            if (anchorKnown_) {
                keepImage();
                anchorRecord_.swap(row.record);
            }
            continue;
        }
        take(row);
        // The row read becomes the position; the position's old buffer goes back to the page.
        anchorRecord_.swap(row.record);
        anchorKnown_ = true;
        anchorPassedOver_ = false;
        image_ = &anchorRecord_;
        return Status::success();
    }
}

bool FileBase::readsRangesOf(int key, int parts) const {
    if (key < 0 || key >= static_cast<int>(def_.keys.size()) || !keyReadable(key)) return false;
    return parts >= 1 && parts <= static_cast<int>(def_.keys[static_cast<std::size_t>(key)].parts.size());
}

void FileBase::expectRanges(int key, int parts, int count, const std::function<void(int)>& place) {
    if (!readsRangesOf(key, parts)) return;
    FetchSpec reads;
    reads.key = key;
    reads.fields = fieldsRead();
    reads.between = between_;
    std::vector<char> saved;
    db_.backend().expectRanges(def_, reads, parts, count, [&](int i) -> const void* {
        if (saved.empty()) saved = saveBuffer();
        place(i);
        return buffer_;
    });
    if (!saved.empty()) restoreBuffer(saved);
}

std::vector<const void*> FileBase::heldRange(int key, int parts, const void* values, int most) {
    std::vector<const void*> out;
    if (!readsRangesOf(key, parts)) return out;
    FetchSpec query;
    query.key = key;
    query.from = FetchSpec::From::Values;
    query.anchor = values;
    query.equalParts = parts;
    query.limit = most;
    query.fields = fieldsRead();
    query.between = between_;
    query.test = test_.passes ? &test_ : nullptr;
    if (!db_.backend().heldRange(def_, query, held_)) return out;
    for (const auto& row : held_)
        if (passesTest(row)) out.push_back(row.record.data());
    return out;
}

int keyBeginsWith(const dict::FileDef& def, int key, std::initializer_list<std::string_view> fields) {
    if (key < 0 || key >= static_cast<int>(def.keys.size())) return 0;
    const auto& parts = def.keys[static_cast<std::size_t>(key)].parts;
    if (fields.size() > parts.size()) return 0;
    std::size_t i = 0;
    for (auto name : fields)
        if (parts[i++].field != def.fieldIndex(name)) return 0;
    return static_cast<int>(fields.size());
}

Status FileBase::placeOn(const FileBase& other) {
    if (&other.def_ != &def_) return Status::error(Err::System, "a handle on another file");
    if (other.cursorKey_ == -2 || (other.anchor_ != Anchor::After && other.anchor_ != Anchor::Before))
        return Status::error(Err::NotOpen, "no row read");
    // The row `other` last handed on is the one to sit on; a row test's passed-over rows after
    // it are not.
    if (other.anchorPassedOver_)
        return Status::error(Err::NotOpen, "the row read was passed over by a row test");
    if (!other.readsAllFields() && other.subset_.mask != subset_.mask)
        return Status::error(Err::System, "a row read with another field list");
    if (auto st = keyReadable(other.cursorKey_); !st) return st;
    cursorKey_ = other.cursorKey_;
    anchor_ = other.anchor_;
    takeAnchor(other.anchorRecord_.data());
    anchorRowId_ = other.anchorRowId_;
    lastDir_ = other.lastDir_;
    copyRead(anchorRecord_);   // the row as read
    rowId_ = other.rowId_;
    version_ = other.version_;
    image_ = &anchorRecord_;
    anchorKnown_ = true;
    anchorPassedOver_ = false;
    startPages(other.rangeParts_);
    return Status::success();
}

ReadStatus FileBase::next() { return step(Dir::Forward); }
ReadStatus FileBase::previous() { return step(Dir::Backward); }

namespace {
// On a failed write, find the unique key whose values another row already holds.
Status duplicateOf(Backend& backend, const dict::FileDef& def, const void* record, std::int64_t self, Status st) {
    if (st.code != Err::DupKey) return st;
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        if (def.keys[k].unique && backend.keyTaken(def, static_cast<int>(k), record, self)) {
            st.key = def.keys[k].description;
            break;
        }
    }
    return st;
}
}  // namespace

Status FileBase::add() {
    if (auto st = ensureOpen(); !st) return st;
    RowRef ref;
    image_ = nullptr;
    Status st = db_.backend().insert(def_, buffer_, ref);
    if (!st) return duplicateOf(db_.backend(), def_, buffer_, 0, st);
    rowId_ = ref.rowId;
    version_ = ref.version;
    return st;
}

Status FileBase::addNumbered(int key) {
    if (key < 0 || key >= static_cast<int>(def_.keys.size()) || def_.keys[static_cast<std::size_t>(key)].parts.empty())
        return Status::error(Err::System, "no such key");
    if (auto st = ensureOpen(); !st) return st;
    const int field = def_.keys[static_cast<std::size_t>(key)].parts[0].field;
    // The number is taken inside the same write frame as the add, so two stations never get
    // the same number, whether or not the key itself is unique.
    Status last;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Transaction frame(db_);
        if (!frame.ok()) return frame.status();
        std::int64_t highest = 0;
        if (auto st = db_.backend().maxValue(def_, field, highest); !st) return st;
        dict::setFieldInt(def_, buffer_, field, highest + 1);
        last = add();
        if (last.ok()) {
            last = frame.commit();
            if (last.ok()) return last;
            rowId_ = version_ = 0;
            continue;
        }
        rowId_ = version_ = 0;
        if (last.code != Err::DupKey || last.key != def_.keys[static_cast<std::size_t>(key)].description) return last;
    }
    return last;
}

Status FileBase::put() {
    if (auto st = ensureOpen(); !st) return st;
    if (rowId_ == 0) return Status::error(Err::NotFound, "no row was read");
    if (!readsAllFields())
        return Status::error(Err::System, "a row of " + def_.label + " read in part is not written: read it whole");
    RowRef ref{rowId_, version_};
    Status st = image_ ? db_.backend().updateChanged(def_, ref, buffer_, image_->data())
                       : db_.backend().update(def_, ref, buffer_);
    if (!st) return duplicateOf(db_.backend(), def_, buffer_, rowId_, st);
    version_ = ref.version;
    image_ = nullptr;   // the row now holds the buffer, no longer the record as read
    return st;
}

Status FileBase::putFieldsAt(RowRef& ref, std::initializer_list<std::string_view> fields) {
    if (auto st = ensureOpen(); !st) return st;
    if (ref.rowId == 0) return Status::error(Err::NotFound, "no row was read");
    std::vector<const dict::FieldDef*> named;
    for (auto name : fields) {
        const int index = def_.fieldIndex(name);
        if (index < 0) return Status::error(Err::System, def_.label + " has no field " + std::string(name));
        named.push_back(&def_.fields[static_cast<std::size_t>(index)]);
    }
    auto& backend = db_.backend();
    const char* buffer = static_cast<const char*>(buffer_);
    Status st;
    if (backend.writesChangedFieldsOnly()) {
        // A record that differs from the buffer in the named fields only: they alone are written.
        std::vector<char> before(buffer, buffer + def_.recordSize);
        for (const auto* f : named)
            for (int i = 0; i < f->width; ++i) before[f->offset + static_cast<std::size_t>(i)] ^= '\xff';
        st = backend.updateChanged(def_, ref, buffer_, before.data());
    } else {
        FetchedRow stored;
        if (st = backend.fetchRow(def_, ref.rowId, stored); !st) return st;
        for (const auto* f : named)
            std::memcpy(stored.record.data() + f->offset, buffer + f->offset, static_cast<std::size_t>(f->width));
        st = backend.update(def_, ref, stored.record.data());
    }
    if (!st) return duplicateOf(backend, def_, buffer_, ref.rowId, st);
    return st;
}

Status FileBase::putFieldsRead() {
    if (readsAllFields()) return put();
    if (auto st = ensureOpen(); !st) return st;
    if (rowId_ == 0) return Status::error(Err::NotFound, "no row was read");
    if (!image_) return Status::error(Err::System, "the row of " + def_.label + " was written since it was read");
    auto& backend = db_.backend();
    RowRef ref{rowId_, version_};
    Status st;
    if (backend.writesChangedFieldsOnly()) {
        // The row as read, as far as it was read; the fields left out equal the buffer's, so
        // they count as unchanged and are not written.
        std::vector<char> before(static_cast<const char*>(buffer_), static_cast<const char*>(buffer_) + def_.recordSize);
        for (const auto& [at, size] : subsetRanges_) std::memcpy(before.data() + at, image_->data() + at, size);
        st = backend.updateChanged(def_, ref, buffer_, before.data());
    } else {
        // A back-end that writes whole records: the row's other fields are read to write them
        // as they are (a change by another station since still fails on the version).
        FetchedRow stored;
        if (st = backend.fetchRow(def_, rowId_, stored); !st) return st;
        for (const auto& [at, size] : subsetRanges_)
            std::memcpy(stored.record.data() + at, static_cast<const char*>(buffer_) + at, size);
        st = backend.update(def_, ref, stored.record.data());
    }
    if (!st) return duplicateOf(db_.backend(), def_, buffer_, rowId_, st);
    version_ = ref.version;
    image_ = nullptr;
    return st;
}

Status FileBase::del() {
    if (auto st = ensureOpen(); !st) return st;
    if (rowId_ == 0) return Status::error(Err::NotFound, "no row was read");
    Status st = db_.backend().remove(def_, RowRef{rowId_, version_});
    if (st) {
        rowId_ = version_ = 0;
        image_ = nullptr;
    }
    return st;
}

Status FileBase::count(std::int64_t& rows) {
    rows = 0;
    if (auto st = ensureOpen(); !st) return st;
    return db_.backend().count(def_, rows);
}

std::int64_t FileBase::count() {
    std::int64_t rows = 0;
    return count(rows) ? rows : 0;
}

Status FileBase::empty() {
    if (auto st = ensureOpen(); !st) return st;
    return db_.backend().clear(def_);
}

std::vector<char> FileBase::saveBuffer() const {
    return {static_cast<const char*>(buffer_), static_cast<const char*>(buffer_) + def_.recordSize};
}

void FileBase::restoreBuffer(const std::vector<char>& saved) {
    if (saved.size() == def_.recordSize) std::memcpy(buffer_, saved.data(), saved.size());
}

}  // namespace tova::store
