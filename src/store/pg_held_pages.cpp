/*
 * Keeps the rows of one server answer so that later reads can be served from them. readFor() sets
 * what is read and in which direction, and must come before holdRead(), which takes the answer and
 * records the bounds between which the page is known to be complete. covers() and passed() test a
 * new start against those bounds, and firstWanted() then finds the row to begin at. When rows are
 * written, heldRow(), rowHolding() and spansKey() tell whether the page is touched, and patch()
 * changes a held row in place.
 */
#include "store/pg_held_pages.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>

#include "store/field_values.h"
#include "store/key_order.h"

namespace tova::store {
namespace {

// '1' for each field of the file's key `key` (none for -1, the file's order), '0' for the rest: the
// fields a held row's position is decoded from.
std::string keyFieldsMask(const dict::FileDef& file, int key) {
    // With three fields and a key on the third alone, the mask is "001".
    std::string mask(file.fields.size(), '0');
    if (key >= 0)
        for (const auto& part : file.keys[static_cast<std::size_t>(key)].parts)
            mask[static_cast<std::size_t>(part.field)] = '1';
    return mask;
}

// A field's value in the binary form of the server's answer (giveField): a whole number or a
// real as its eight bytes in network order, a text as its bytes.
struct BinaryForm {
    char bytes[8];
    // Points at the object's own bytes until text() redirects it to the caller's, which are not
    // copied: they must live until the value is used.
    const char* value = bytes;
    int length = 8;
    void put(std::uint64_t v) {
        // Fills from the last byte back, so the highest byte comes first whatever the machine's
        // own order: 258 ends in the bytes 1, 2.
        for (int i = 7; i >= 0; --i, v >>= 8) bytes[i] = static_cast<char>(v & 0xff);
    }
    bool integer(std::int64_t v) {
        put(static_cast<std::uint64_t>(v));
        return true;
    }
    bool real(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(bits);
        return true;
    }
    bool text(const char* p, int n) {
        value = p;
        length = n;
        return true;
    }
};

}  // namespace

ReadStart ReadStart::of(const dict::FileDef& file, const FetchSpec& query) {
    ReadStart start;
    start.record = static_cast<const char*>(query.anchor);
    start.rowId = query.anchorRowId;
    switch (query.from) {
        case FetchSpec::From::Start:
            start.kind = Kind::First;
            break;
        case FetchSpec::From::Values:
            start.kind = Kind::Values;
            start.parts = query.equalParts;
            break;
        case FetchSpec::From::Exact:
            start.kind = Kind::Values;
            // An exact read is a start at values with every part of the key fixed.
            start.parts = static_cast<int>(file.keys[static_cast<std::size_t>(query.key)].parts.size());
            break;
        case FetchSpec::From::Row:
            start.kind = Kind::After;
            start.parts = query.equalParts;
            break;
    }
    return start;
}

HeldReads HeldReads::of(const dict::FileDef& file, const FetchSpec& query) {
    HeldReads reads;
    reads.file = &file;
    reads.key = query.key;
    reads.between = query.between;
    // A missing field list and an empty one both mean all fields; sameReads() applies the same
    // rule, so the two must change together.
    reads.allFields = !query.fields || query.fields->fields.empty();
    if (!reads.allFields) reads.fields = *query.fields;
    return reads;
}

FetchSpec HeldReads::readSpec() const {
    FetchSpec reads;
    reads.key = key;
    reads.fields = fieldList();
    reads.between = between;
    return reads;
}

bool HeldReads::sameReads(const dict::FileDef& f, const FetchSpec& q) const {
    const bool all = !q.fields || q.fields->fields.empty();
    return file == &f && key == q.key && between.field == q.between.field && between.low == q.between.low &&
           between.high == q.between.high && allFields == all && (all || fields.mask == q.fields->mask);
}

int HeldPage::capFor(const dict::FileDef& file, const FieldSubset* fields) {
    // At least one row is allowed even when a single row is larger than kMostBytes.
    return static_cast<int>(
        std::min<std::size_t>(kMostRows, std::max<std::size_t>(1, kMostBytes / rowBytes(file, fields))));
}

const std::pair<int, int>* HeldPage::servedRange(const std::string& name) const {
    // Once rows were added to a span, its held range no longer tells all its rows, so it is not
    // served.
    if (addedTo.count(name)) return nullptr;
    const auto span = spans.find(name);
    return span == spans.end() ? nullptr : &span->second;
}

void HeldPage::readFor(const HeldReads& reads, bool walkBackward, int most, AnswerColumns answerColumns) {
    static_cast<HeldReads&>(*this) = reads;
    backward = walkBackward;
    // Needs the file and key assigned just above.
    keyMask = keyFieldsMask(*file, key);
    columns = std::move(answerColumns);
    cap = most;
    scratch.assign(file->recordSize, 0);
    file->clear(scratch.data());
}

int HeldPage::nextAhead(int took) const {
    // With 100 rows held, 25 or more taken asks for four times as many, 7 to 24 for the same
    // number, and 6 or fewer for a quarter.
    if (ahead == 0) return std::min(cap, firstAhead);
    if (took * 4 >= count) return fourTimes();
    if (took * 16 >= count) return ahead;
    return aQuarter();
}

void HeldPage::hold(PgResult res) {
    rows = std::move(res);
    count = PQntuples(rows.get());
    // The index holds row numbers of the previous answer; rowHolding() builds it anew when asked.
    byId.clear();
}

void HeldPage::holdRead(const FetchSpec& wanted, PgResult res) {
    const dict::FileDef& f = *file;
    next.reset();
    nextDue = 0;
    hold(std::move(res));
    taken = 0;
    reached = 0;
    bytes = static_cast<std::size_t>(count) * rowBytes(f, fieldList());
    const auto* anchor = static_cast<const char*>(wanted.anchor);
    switch (wanted.from) {
        case FetchSpec::From::Start:
            lowKind = ReadStart::Kind::First;
            break;
        case FetchSpec::From::Values:
        case FetchSpec::From::Exact:
            lowKind = ReadStart::Kind::Values;
            low.assign(anchor, anchor + f.recordSize);
            break;
        case FetchSpec::From::Row:
            lowKind = ReadStart::Kind::After;
            // Without an anchor record only the identity bounds the page, which is enough in the
            // file's order, where compareKeys() always gives 0.
            if (anchor) low.assign(anchor, anchor + f.recordSize);
            lowRowId = wanted.anchorRowId;
            break;
    }
    const int parts = wanted.from == FetchSpec::From::Exact
                          ? static_cast<int>(f.keys[static_cast<std::size_t>(key)].parts.size())
                          : (wanted.from == FetchSpec::From::Start ? 0 : wanted.equalParts);
    // A full answer may have more rows behind it, so the page is known only up to its last row.
    // With a limit of 50, 50 rows end at High::Row; 30 rows end at High::Group when leading parts
    // were fixed, since only that group was read out, and otherwise at High::End.
    if (count == wanted.limit) {
        high = High::Row;
        highRecord.assign(f.recordSize, 0);
        f.clear(highRecord.data());
        decodeFields(f, rows.get(), count - 1, columns, keyMask, highRecord.data());
        highRowId = rowIdOf(rows.get(), count - 1);
    } else if (parts > 0) {
        high = High::Group;
        highRecord.assign(anchor, anchor + f.recordSize);
        highParts = parts;
    } else {
        high = High::End;
    }
}

void HeldPage::free() {
    file = nullptr;
    next.reset();
    nextDue = 0;
    addedTo.clear();
    rows.reset();
    count = 0;
    byId.clear();
    bytes = 0;
}

// The sign is turned for a backward walk, so a positive result means "later in the walk" in both
// directions and callers need not look at `backward`. Negative `parts` compares the whole key.
int HeldPage::compareKeys(const char* a, const char* b, int parts) const {
    if (key < 0) return 0;
    const int n = parts < 0 ? static_cast<int>(file->keys[static_cast<std::size_t>(key)].parts.size()) : parts;
    const int c = compareKeyParts(*file, key, n, a, b);
    return backward ? -c : c;
}

// Decodes only the key's fields, into the shared scratch record: the pointer's contents last until
// the next call.
const char* HeldPage::keyOf(int r) {
    decodeFields(*file, rows.get(), r, columns, keyMask, scratch.data());
    return scratch.data();
}

bool HeldPage::wanted(int r, const ReadStart& s) {
    if (s.kind == ReadStart::Kind::First) return true;
    const int c = compareKeys(keyOf(r), s.record);
    if (s.kind == ReadStart::Kind::Values) return c >= 0;
    // Rows of an equal key are told apart by identity, so the row started after is itself left
    // out.
    return c > 0 || (c == 0 && compareIds(rowIdOf(rows.get(), r), s.rowId) > 0);
}

int HeldPage::firstWanted(const ReadStart& s) {
    // The rows are held in walk order, so once one is wanted all after it are; `count` means none
    // is.
    return firstPassing(0, count, [&](int r) { return wanted(r, s); });
}

bool HeldPage::startsInside(const ReadStart& s) const {
    if (lowKind == ReadStart::Kind::First) return true;
    if (s.kind == ReadStart::Kind::First) return false;
    const int c = compareKeys(s.record, low.data());
    if (lowKind == ReadStart::Kind::Values) return c >= 0;
    // The page began after a row, so earlier rows of that same key may be missing; a start at the
    // key's values must lie strictly beyond it.
    if (s.kind == ReadStart::Kind::Values) return c > 0;
    return c > 0 || (c == 0 && compareIds(s.rowId, lowRowId) >= 0);
}

bool HeldPage::startsByLastRow(const ReadStart& s) const {
    if (s.kind == ReadStart::Kind::First) return true;
    const int c = compareKeys(s.record, highRecord.data());
    if (s.kind == ReadStart::Kind::Values) return c <= 0;
    // A start right after the last row still passes, although no held row follows it.
    return c < 0 || (c == 0 && compareIds(s.rowId, highRowId) <= 0);
}

bool HeldPage::covers(const ReadStart& s) const {
    if (ranges || !startsInside(s)) return false;
    switch (high) {
        case High::End:
            return true;
        case High::Row:
            return startsByLastRow(s);
        case High::Group:
            // A page read for a first part of 5 covers a start with the parts 5 and 7, but not one
            // that fixes no part, which would run on beyond the group.
            return s.kind != ReadStart::Kind::First && s.parts >= highParts &&
                   compareKeys(s.record, highRecord.data(), highParts) == 0;
    }
    return false;
}

bool HeldPage::passed(const ReadStart& s) const {
    if (ranges || s.kind == ReadStart::Kind::First) return false;
    switch (high) {
        case High::End:
            return false;
        case High::Row:
            return !startsByLastRow(s);
        case High::Group:
            // Only a start beyond the group has passed the page; one before it has not, though
            // covers() refuses both.
            return compareKeys(s.record, highRecord.data(), highParts) > 0;
    }
    return false;
}

int HeldPage::heldRow(std::int64_t rowId, const void* record) {
    const auto* rec = static_cast<const char*>(record);
    // The first row held at or past the row's place: by its key, then its identity (the rows of
    // one key are in the order of their identities, as the server orders them).
    const int lo = firstPassing(0, count, [&](int r) {
        const int c = compareKeys(keyOf(r), rec);
        return c > 0 || (c == 0 && compareIds(rowIdOf(rows.get(), r), rowId) >= 0);
    });
    // A row whose key in `record` differs from the held one is not found, even if the page holds
    // its identity.
    if (lo == count || rowIdOf(rows.get(), lo) != rowId) return -1;
    return compareKeys(keyOf(lo), rec) == 0 ? lo : -1;
}

int HeldPage::rowHolding(std::int64_t rowId) {
    if (byId.empty() && count > 0) {
        byId.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) byId.emplace_back(rowIdOf(rows.get(), i), i);
        std::sort(byId.begin(), byId.end());
    }
    // The first of the rows of that identity (a row is held once a page).
    const auto it = std::lower_bound(byId.begin(), byId.end(), std::pair<std::int64_t, int>(rowId, 0));
    return it != byId.end() && it->first == rowId ? it->second : -1;
}

bool HeldPage::spansKey(const void* record) {
    const auto* rec = static_cast<const char*>(record);
    // Without a key the rows are in the order of their identities, which a new row's comes last
    // in: whether it falls in a span is not told by its fields.
    if (key < 0) return true;
    // Only keys are compared, as no identity is given: a key equal to either bound counts as
    // inside, which errs towards true.
    if (lowKind != ReadStart::Kind::First && compareKeys(rec, low.data()) < 0) return false;
    switch (high) {
        case High::End:
            return true;
        case High::Row:
            return compareKeys(rec, highRecord.data()) <= 0;
        case High::Group:
            // Keys before the group were already turned away by the test against `low`.
            return compareKeys(rec, highRecord.data(), highParts) <= 0;
    }
    return true;
}

// A null `changed` writes every field the page has a column for. After false some columns may
// already hold new values, so the row is then a mixture.
bool HeldPage::patch(int r, std::int64_t version, const void* record, const std::string* changed) {
    const dict::FileDef& f = *file;
    for (std::size_t i = 0; i < f.fields.size(); ++i) {
        const int column = columns[i];
        if (column < 0 || (changed && (*changed)[i] != '1')) continue;
        BinaryForm form;
        giveField(f.fields[i], record, form);
        if (PQsetvalue(rows.get(), r, column, const_cast<char*>(form.value), form.length) == 0) return false;
        // PQsetvalue copies the value into the answer's own storage, freed only with the answer,
        // so the size grows with each patch; the extra byte is the closing zero.
        bytes += static_cast<std::size_t>(form.length) + 1;
    }
    BinaryForm form;
    form.integer(version);
    // Column 1 holds the row's version, replaced whichever fields changed.
    if (PQsetvalue(rows.get(), r, 1, const_cast<char*>(form.value), form.length) == 0) return false;
    bytes += 9;
    return true;
}

}  // namespace tova::store
