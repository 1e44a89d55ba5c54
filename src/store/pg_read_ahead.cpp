#include "store/pg_read_ahead.h"

#include <libpq-fe.h>

#include <algorithm>
#include <utility>

#include "store/pg_key_batch.h"
#include "store/pg_told_plans.h"

namespace tova::store {
namespace {

// The page after the rows held: from the last of them on, in the walk's order.
FetchSpec pastLastRow(const FetchSpec& query, const std::vector<char>& last, std::int64_t lastRowId, int limit) {
    FetchSpec more = query;
    more.from = FetchSpec::From::Row;
    more.anchor = last.data();
    more.anchorRowId = lastRowId;
    more.equalParts = 0;
    more.test = nullptr;
    more.limit = limit;
    return more;
}

}  // namespace

ReadAhead::ReadAhead() = default;
ReadAhead::~ReadAhead() = default;

void ReadAhead::close() {
    open_ = false;
    dropAll();
}

void ReadAhead::drop(const dict::FileDef& file) {
    for (auto& page : pages_)
        if (page->file == &file) page->free();
    writes(file);
}

void ReadAhead::dropAll() {
    pages_.clear();
    forgetAhead(nullptr);
}

void ReadAhead::forgetAhead(const dict::FileDef* file) {
    for (auto& page : pages_)
        if (!file || page->file == file) page->next.reset();
    for (auto& plan : plans_)
        if (!file || plan->file == file) plan->sent.clear();
}

bool ReadAhead::wrote(const dict::FileDef& file) const {
    return std::find(written_.begin(), written_.end(), &file) != written_.end();
}

void ReadAhead::writes(const dict::FileDef& file) {
    // The reads of the file sent ahead answered what it held before the write.
    for (auto& plan : plans_)
        if (plan->file == &file && !plan->sent.empty()) plan->spoilt = true;
    forgetAhead(&file);
    if (!wrote(file)) written_.push_back(&file);
}

HeldPage* ReadAhead::find(const dict::FileDef& file, const FetchSpec& query, const ReadStart& start, bool& covers) {
    HeldPage* passed = nullptr;
    for (auto& page : pages_) {
        if (!page->same(file, query)) continue;
        if (page->covers(start)) {
            covers = true;
            return page.get();
        }
        // A walk may go through several runs of keys at once (a branch's clients by name, whose
        // numbers come from several runs): the page whose last row lies nearest before the start
        // is the run this read continues.
        if (page->passed(start) && (!passed || page->compareKeys(page->highRecord.data(), passed->highRecord.data()) > 0))
            passed = page.get();
    }
    covers = false;
    return passed;
}

HeldPage& ReadAhead::slot() {
    for (auto& page : pages_)
        if (!page->file) return *page;
    if (pages_.size() < kMostPages) return *pages_.emplace_back(std::make_unique<HeldPage>());
    auto oldest = std::min_element(pages_.begin(), pages_.end(),
                                   [](const auto& a, const auto& b) { return a->used < b->used; });
    (*oldest)->free();
    return **oldest;
}

void ReadAhead::noteHeld(const HeldPage& page) {
    mostRows_ = std::max(mostRows_, page.count);
    mostBytes_ = std::max(mostBytes_, page.bytes);
    keepWithinBytes(page);
}

void ReadAhead::keepWithinBytes(const HeldPage& kept) {
    for (;;) {
        std::size_t held = 0;
        HeldPage* oldest = nullptr;
        for (auto& page : pages_) {
            if (!page->file) continue;
            held += page->bytes;
            if (page.get() != &kept && (!oldest || page->used < oldest->used)) oldest = page.get();
        }
        if (held <= kMostHeldBytes || !oldest) return;
        oldest->free();
    }
}

Status ReadAhead::readPage(HeldPage& page, const FetchSpec& wanted, ReadServer& server) {
    PgResult res;
    if (auto st = server.read({*page.file, wanted}, res); !st) {
        page.free();
        return st;
    }
    page.holdRead(wanted, std::move(res));
    noteHeld(page);
    return Status::success();
}

Status ReadAhead::readNext(HeldPage& page, const FetchSpec& query, int size, ReadServer& server) {
    const std::vector<char> last = page.highRecord;
    const SentRead sent = std::exchange(page.next, nullptr);
    if (sent) {
        PgResult res;
        Status st;
        if (server.take(sent, res, st)) {
            if (!st) {
                page.free();
                return st;
            }
            page.ahead = page.nextLimit;
            page.holdRead(pastLastRow(query, last, page.highRowId, page.nextLimit), std::move(res));
            noteHeld(page);
            return Status::success();
        }
    }
    page.ahead = size;
    return readPage(page, pastLastRow(query, last, page.highRowId, size), server);
}

void ReadAhead::sendNext(HeldPage& page, ReadServer& server, int taking) {
    // A walk that ran off a page read ahead before goes on once it took a quarter of this one:
    // the next page is then four times this one (nextAhead), as a read that ran off would ask.
    // Look-ups in key order that want a few of the rows (the clients of a period's loans) take
    // less, and would wait for each page: they go on once they went half way through the page
    // (lookUpsAhead).
    if (!page.file || page.next || page.high != HeldPage::High::Row || page.ahead == 0 || wrote(*page.file)) return;
    const int took = page.taken + taking;
    const bool quarterTaken = took * 4 >= page.count;
    if (!quarterTaken && page.reached * 2 < page.count) return;
    const int size = quarterTaken ? page.nextAhead(took) : page.lookUpsAhead();
    // While ranges are told, the walk tells them next from the rows it took (the ranges of a
    // branch's clients): its page goes after their reads. Only while ranges are told during the
    // walk: a plan told before it began and left (a search that told its clients' loans, then a
    // walk of the ledger) sends nothing more, and the page would wait for a burst that never
    // comes, read only when the walk runs off this one.
    if (!plans_.empty() && page.tellingsBefore != tellings_) {
        page.nextDue = size;
        return;
    }
    // Another walk's page in flight may leave no room (the loans whose clients are looked up):
    // each read of this page tries again, and the server takes it once that answer has come.
    sendPageAfter(page, size, server);
}

void ReadAhead::sendPageAfter(HeldPage& page, int size, ReadServer& server) {
    FetchSpec walk = page.readSpec();
    walk.backward = page.backward;
    const FetchSpec wanted = pastLastRow(walk, page.highRecord, page.highRowId, size);
    page.next = server.sendAhead({*page.file, wanted});
    page.nextLimit = size;
}

void ReadAhead::sendDue(ReadServer& server) {
    // A page freed or read again since is due nothing (free, holdRead); one of a file this
    // connection wrote since is not read ahead.
    for (auto& held : pages_)
        if (const int size = std::exchange(held->nextDue, 0); size > 0 && !wrote(*held->file))
            sendPageAfter(*held, size, server);
}

Status ReadAhead::serve(HeldPage& page, const FetchSpec& query, const ReadStart& start, std::vector<FetchedRow>& rows,
                        ReadServer& server) {
    page.used = ++uses_;
    const auto limit = static_cast<std::size_t>(query.limit);
    int r = page.firstWanted(start);
    std::size_t n = 0;
    // A walk's read that takes every row left in the page (a walk in whole pages) sends the next
    // page before it decodes them: the server reads it meanwhile, where it would wait for them.
    const auto sendBeforeTakingTheRest = [&] {
        const int rest = page.count - r;
        if (start.parts == 0 && rest > 0 && limit - n >= static_cast<std::size_t>(rest)) sendNext(page, server, rest);
    };
    sendBeforeTakingTheRest();
    for (;;) {
        for (; r < page.count && n < limit; ++r) {
            if (start.parts > 0 && page.compareKeys(page.keyOf(r), start.record, start.parts) != 0) break;
            if (rows.size() <= n) rows.emplace_back();
            decodeRow(*page.file, page.rows.get(), r, page.columns, query.test, rows[n++]);
            ++page.taken;
        }
        page.reached = std::max(page.reached, r);
        const bool rangeEnded = r < page.count;
        if (n == limit || rangeEnded || page.high != HeldPage::High::Row) break;
        // The read goes on past the rows held: the next page, from the last of them.
        if (auto st = readNext(page, query, page.nextAhead(), server); !st) {
            rows.clear();
            return st;
        }
        r = 0;
        sendBeforeTakingTheRest();
    }
    rows.resize(n);
    sendNext(page, server);
    return Status::success();
}

Status ReadAhead::readAsAsked(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows,
                              ReadServer& server) {
    PgResult res;
    if (auto st = server.read({file, query}, res); !st) {
        rows.clear();
        return st;
    }
    const AnswerColumns columns = columnsOfFields(file, query.fields);
    const int count = PQntuples(res.get());
    rows.resize(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) decodeRow(file, res.get(), r, columns, query.test, rows[static_cast<std::size_t>(r)]);
    return Status::success();
}

Status ReadAhead::fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows,
                        ReadServer& server) {
    sendBehind(server);
    const bool keyed = query.key >= 0;
    if (!open_ || query.limit <= 0 || (!keyed && query.from != FetchSpec::From::Start && query.from != FetchSpec::From::Row))
        return readAsAsked(file, query, rows, server);
    const FieldSubset* fields = query.fields && !query.fields->fields.empty() ? query.fields : nullptr;
    if (query.limit > HeldPage::capFor(file, fields)) return readAsAsked(file, query, rows, server);
    // A field list that leaves out a field of the key cannot place a row held: read as asked.
    if (keyed && fields)
        for (const auto& part : file.keys[static_cast<std::size_t>(query.key)].parts)
            if (fields->mask[static_cast<std::size_t>(part.field)] != '1') return readAsAsked(file, query, rows, server);

    const ReadStart start = ReadStart::of(file, query);
    // The ranges told since the last read go to the server now, before this read's own.
    if (!plans_.empty()) sendTold(server);
    // A read of a planned range (a client's loans among the clients a walk has read).
    if (!plans_.empty() && keyed && start.kind != ReadStart::Kind::First && start.parts > 0) {
        Status st;
        if (fetchPlanned(file, query, start, rows, server, st)) return st;
    }
    bool covers = false;
    HeldPage* page = find(file, query, start, covers);
    if (page && covers) return serve(*page, query, start, rows, server);
    if (page) return moveOn(*page, query, start, rows, server);
    return startWalk(file, query, start, rows, server);
}

Status ReadAhead::moveOn(HeldPage& page, const FetchSpec& query, const ReadStart& start, std::vector<FetchedRow>& rows,
                         ReadServer& server) {
    const int size = page.nextAhead();
    if (page.next) {
        if (auto st = readNext(page, query, size, server); !st) {
            rows.clear();
            return st;
        }
        if (page.covers(start)) return serve(page, query, start, rows, server);
    }
    FetchSpec ahead = query;
    if (ahead.from == FetchSpec::From::Exact) ahead.from = FetchSpec::From::Values;
    ahead.equalParts = 0;
    ahead.test = nullptr;
    ahead.limit = std::max(size, query.limit);
    page.ahead = ahead.limit;
    if (auto st = readPage(page, ahead, server); !st) {
        rows.clear();
        return st;
    }
    return serve(page, query, start, rows, server);
}

Status ReadAhead::startWalk(const dict::FileDef& file, const FetchSpec& query, const ReadStart& start,
                            std::vector<FetchedRow>& rows, ReadServer& server) {
    const FieldSubset* fields = query.fields && !query.fields->fields.empty() ? query.fields : nullptr;
    const int cap = HeldPage::capFor(file, fields);
    HeldPage& fresh = slot();
    fresh.readFor(HeldReads::of(file, query), query.backward, cap, columnsOfFields(file, fields));
    fresh.firstAhead = server.walksAhead ? HeldPage::kFirstAheadInSnapshot : HeldPage::kFirstAhead;
    fresh.ranges = false;
    fresh.spans.clear();
    fresh.tellingsBefore = tellings_;
    // A walk that asks a whole page from its first read (FileBase::readOnInWholePages) goes on
    // in whole pages, its next one sent ahead as it takes this one; any other first
    // read sends nothing ahead until the walk has run off a page.
    fresh.ahead = query.limit >= cap ? cap : 0;
    FetchSpec asked = query;
    asked.test = nullptr;
    if (auto st = readPage(fresh, asked, server); !st) {
        rows.clear();
        return st;
    }
    return serve(fresh, query, start, rows, server);
}

// An exact look-up answered from rows held, for an add's clash with a unique key. Only a page
// that holds every row of its span does: no filter, in the key's forward order, covering the
// look-up's values as a read of them would be covered.
ReadAhead::Held ReadAhead::keyHeld(const dict::FileDef& file, int key, const void* record) {
    if (!open_) return Held::Unknown;
    ReadStart start;
    start.kind = ReadStart::Kind::Values;
    start.record = static_cast<const char*>(record);
    start.parts = static_cast<int>(file.keys[static_cast<std::size_t>(key)].parts.size());
    std::string name;
    for (auto& page : pages_) {
        if (page->file != &file || page->key != key || page->backward || page->between.field >= 0) continue;
        if (page->ranges) {
            const auto held = keyInRange(*page, record, name);
            if (held != Held::Unknown) return held;
            continue;
        }
        if (!page->covers(start)) continue;
        const int lo = page->firstWanted(start);
        const bool there = lo < page->count && page->compareKeys(page->keyOf(lo), start.record) == 0;
        return there ? Held::Present : Held::Absent;
    }
    return Held::Unknown;
}

ReadAhead::Held ReadAhead::keyInRange(HeldPage& page, const void* record, std::string& name) {
    if (!rangeName(*page.file, page.key, page.rangeParts, record, name)) return Held::Unknown;
    const auto span = page.spans.find(name);
    if (span == page.spans.end()) return Held::Unknown;
    const auto* rec = static_cast<const char*>(record);
    for (int r = span->second.first; r < span->second.second; ++r)
        if (page.compareKeys(page.keyOf(r), rec) == 0) return Held::Present;
    if (const auto added = page.addedTo.find(name); added != page.addedTo.end())
        for (const auto& row : added->second)
            if (page.compareKeys(row.data(), rec) == 0) return Held::Present;
    return Held::Absent;
}

bool ReadAhead::held(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) {
    if (!open_ || query.key < 0 || query.from != FetchSpec::From::Values || query.equalParts <= 0 || !query.anchor)
        return false;
    const ReadStart start = ReadStart::of(file, query);
    bool covers = false;
    HeldPage* page = find(file, query, start, covers);
    if (!page || !covers || !page->rows) return false;
    // Every row of the range is held when the rows held go on past it: a page that ends at its
    // last row ends past the range only when that row's key does.
    if (page->high == HeldPage::High::Row &&
        page->compareKeys(page->highRecord.data(), start.record, start.parts) <= 0)
        return false;
    const int first = page->firstWanted(start);
    int end = first;
    while (end < page->count && page->compareKeys(page->keyOf(end), start.record, start.parts) == 0) ++end;
    if (query.limit > 0 && end - first > query.limit) return false;
    // The rows go into the records `rows` holds from the last time (a branch's hundreds of wide
    // client records are not allocated and cleared again each time).
    rows.resize(static_cast<std::size_t>(end - first));
    for (int r = first; r < end; ++r)
        decodeRow(file, page->rows.get(), r, page->columns, query.test, rows[static_cast<std::size_t>(r - first)]);
    return true;
}

bool ReadAhead::rowById(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row) {
    if (!open_) return false;
    for (auto& page : pages_) {
        if (page->file != &file || !page->allFields || page->between.field >= 0) continue;
        for (int r = 0; r < page->count; ++r)
            if (rowIdOf(page->rows.get(), r) == rowId) {
                decodeRow(file, page->rows.get(), r, page->columns, nullptr, row);
                return true;
            }
    }
    return false;
}

void ReadAhead::updated(const dict::FileDef& file, std::int64_t rowId, std::int64_t version, const void* record,
                        const std::string* changed) {
    writes(file);
    const auto marked = [&](int field) { return !changed || (*changed)[static_cast<std::size_t>(field)] == '1'; };
    for (auto& held : pages_) {
        HeldPage& page = *held;
        if (page.file != &file) continue;
        // A change of the filter's field may move the row into or out of the rows held.
        if (page.between.field >= 0 && marked(page.between.field)) {
            page.free();
            continue;
        }
        bool keyMarked = false;
        if (page.key >= 0)
            for (const auto& part : file.keys[static_cast<std::size_t>(page.key)].parts)
                keyMarked = keyMarked || marked(part.field);
        // Planned ranges are held range after range, not in one key order: a row whose key may
        // have changed may have entered any of them.
        if (page.ranges && (!changed || keyMarked)) {
            page.free();
            continue;
        }
        if (changed) {
            // Only the fields marked are known (the record's others hold anything): a row whose
            // key changes may move anywhere in this order, and a held row is found by its
            // identity alone.
            if (keyMarked) {
                page.free();
                continue;
            }
            const int r = page.key < 0 ? page.heldRow(rowId, record) : page.rowHolding(rowId);
            if (r >= 0 && !page.patch(r, version, record, changed)) page.free();
            continue;
        }
        // The whole row was written: held under its key as it is now, it kept its place.
        if (const int r = page.heldRow(rowId, record); r >= 0) {
            if (!page.patch(r, version, record, changed)) page.free();
            continue;
        }
        // Not held there: it may have left the rows held under its old key, or entered them.
        if (page.key >= 0 && (page.rowHolding(rowId) >= 0 || page.spansKey(record))) page.free();
    }
    keepWithinBytes(HeldPage{});
}

void ReadAhead::removed(const dict::FileDef& file, std::int64_t rowId) {
    writes(file);
    for (auto& held : pages_)
        if (held->file == &file && held->rowHolding(rowId) >= 0) held->free();
}

void ReadAhead::adding(const dict::FileDef& file, const void* record) {
    writes(file);
    std::string name;
    for (auto& held : pages_) {
        if (held->file != &file) continue;
        if (!held->ranges) {
            if (held->spansKey(record)) held->free();
            continue;
        }
        // A row of none of the ranges held changes none of them.
        if (!rangeName(file, held->key, held->rangeParts, record, name)) {
            held->free();
            continue;
        }
        if (!held->spans.count(name)) continue;
        const auto* bytes = static_cast<const char*>(record);
        held->addedTo[name].emplace_back(bytes, bytes + file.recordSize);
    }
}

}  // namespace tova::store
