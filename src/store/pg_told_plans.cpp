#include "store/pg_told_plans.h"

#include <libpq-fe.h>

#include <algorithm>
#include <string_view>
#include <tuple>

#include "store/key_order.h"
#include "store/pg_read_ahead.h"

namespace tova::store {
namespace {

// The rows of a batch read range after range (RangesRead::Each) placed in their ranges
// (HeldPage::spans): the ranges read whole (the first `whole` of `names`; `rows` their rows).
// Ranges come whole in their order; an answer cut at the limit holds the ranges before its last
// one whole, not that one.
void placeRanges(HeldPage& page, const std::vector<const std::string*>& names, bool cut, std::size_t& whole,
                 std::size_t& rows) {
    const pg_result* answer = page.rows.get();
    const int place = PQnfields(answer) - 1;
    whole = cut ? static_cast<std::size_t>(bigintAt(answer, page.count - 1, place) - 1) : names.size();
    int r = 0;
    for (std::size_t i = 0; i < whole; ++i) {
        const int at = r;
        while (r < page.count && bigintAt(answer, r, place) == static_cast<std::int64_t>(i + 1)) ++r;
        page.spans.emplace(*names[i], std::make_pair(at, r));
    }
    rows = static_cast<std::size_t>(r);
}

// The rows of a batch read in the key's order (a span, ToldPlan::span, or a set) placed in their
// ranges (HeldPage::spans): the ranges read whole (the first `whole` of `names` in a row; `rows`
// their rows), and the plan goes back to a walk a range when a span brought more rows of no range
// told.
void placeSpan(HeldPage& page, ToldPlan& plan, const std::vector<const std::string*>& names, bool cut,
               std::size_t& whole, std::size_t& rows) {
    // The rows come in the key's order: each range's rows together, by its name, and among
    // them rows of values that are no range told (held, never served).
    std::unordered_map<std::string_view, bool> told;   // name -> whether its rows came
    told.reserve(names.size());
    for (const std::string* name : names) told.emplace(*name, false);
    std::string name, run;
    std::size_t others = 0;
    int at = 0;
    const auto close = [&](int end) {
        if (const auto it = told.find(run); it != told.end() && !it->second) {
            it->second = true;
            page.spans.emplace(run, std::make_pair(at, end));
        } else {
            others += static_cast<std::size_t>(end - at);
        }
    };
    for (int r = 0; r < page.count; ++r) {
        if (!rangeName(*page.file, page.key, page.rangeParts, page.keyOf(r), name)) name.assign(1, '\0');
        if (r > 0 && name == run) continue;
        if (r > 0) close(r);
        run = name;
        at = r;
    }
    if (page.count > 0) close(page.count);
    // An answer cut at the limit holds the ranges before its last one whole: not that one, nor
    // those past it (names order as the key's values, spanReadable). The others had no rows.
    std::size_t partial = 0;   // the rows of the range the cut went through
    if (cut && page.count > 0) {
        if (page.spans.erase(run) > 0) partial = static_cast<std::size_t>(page.count - at);
        for (auto& [range, came] : told)
            if (!came && range < std::string_view(run)) page.spans.emplace(std::string(range), std::make_pair(0, 0));
    } else {
        for (auto& [range, came] : told)
            if (!came) page.spans.emplace(std::string(range), std::make_pair(0, 0));
    }
    whole = 0;
    while (whole < names.size() && page.spans.count(*names[whole])) ++whole;
    rows = static_cast<std::size_t>(page.count) - others - partial;
    // Rows of no range told outnumber the told ones, or the span holds more than a page: the
    // plan's ranges are read a range at a time from here.
    if (others > rows + partial || cut) plan.span = false;
}

}  // namespace

ToldPlan::ToldPlan(const dict::FileDef& f, const FetchSpec& reads, int rangeParts)
    : HeldReads(HeldReads::of(f, reads)), parts(rangeParts), span(spanReadable(f, reads.key, rangeParts)),
      keyed(span) {}

void ToldPlan::retell(std::vector<std::string> told) {
    std::unordered_map<std::string, std::size_t> places;
    for (std::size_t i = 0; i < told.size(); ++i) places.emplace(told[i], i);
    // A batch sent ahead stays when the new plan names its ranges one after the other too (a
    // walk that told the ranges of the branch after its own tells them again with that branch's
    // walk): it is taken in its new place. Any other named the ranges of the plan replaced.
    std::erase_if(sent, [&](Sent& b) {
        const auto first = places.find(names[b.from]);
        if (first == places.end() || first->second + b.count > told.size() ||
            !std::equal(names.begin() + static_cast<std::ptrdiff_t>(b.from),
                        names.begin() + static_cast<std::ptrdiff_t>(b.from + b.count),
                        told.begin() + static_cast<std::ptrdiff_t>(first->second)))
            return true;
        b.from = first->second;
        return false;
    });
    names = std::move(told);
    at = std::move(places);
}

bool ToldPlan::spanFor(std::size_t from, std::size_t count) const {
    if (!span || rangesRead == 0 || count == 0 || perRange() * static_cast<double>(count) > cap() * 0.75)
        return false;
    const auto bounds = spanBounds(namesOf(from, count));
    for (std::size_t i = 0; i < names.size(); ++i)
        if ((i < from || i >= from + count) && names[i] >= bounds[0] && names[i] <= bounds[1]) return false;
    return true;
}

int ToldPlan::limitFor(std::size_t count, RangesRead how) const {
    if (how != RangesRead::Span) return cap();
    return static_cast<int>(std::clamp<double>(2.0 * perRange() * static_cast<double>(count), kLeastSpanRows, cap()));
}

std::vector<std::string> ToldPlan::valuesOf(std::size_t from, std::size_t count, RangesRead how) const {
    return how == RangesRead::Span ? spanBounds(namesOf(from, count)) : rangeArrays(namesOf(from, count), parts);
}

std::vector<const std::string*> ToldPlan::namesOf(std::size_t from, std::size_t count) const {
    std::vector<const std::string*> out;
    out.reserve(count);
    for (std::size_t i = from; i < from + count; ++i) out.push_back(&names[i]);
    return out;
}

std::pair<std::size_t, RangesRead> ToldPlan::batchFrom(std::size_t next, int most) const {
    const std::size_t all = std::min(names.size() - next, kMostRanges);
    if (spanFor(next, all)) return {all, RangesRead::Span};
    if (const std::size_t run = spanRun(next, all); run > 0) return {run, RangesRead::Span};
    return {std::min(names.size() - next, batch(most)), keyed && rangesRead > 0 ? RangesRead::Set : RangesRead::Each};
}

std::size_t ToldPlan::spanRun(std::size_t next, std::size_t all) const {
    if (!span || rangesRead == 0 || all < 2) return 0;
    const auto most = std::min<std::size_t>(all - 1, static_cast<std::size_t>(cap() * 0.75 / perRange()));
    // The least name from each place on, to the plan's end.
    std::vector<const std::string*> least(names.size() - next + 1, nullptr);
    for (std::size_t i = names.size(); i-- > next;)
        least[i - next] = !least[i - next + 1] || names[i] < *least[i - next + 1] ? &names[i] : least[i - next + 1];
    const std::string* highest = nullptr;
    std::size_t run = 0;
    for (std::size_t c = 1; c <= most; ++c) {
        if (!highest || *highest < names[next + c - 1]) highest = &names[next + c - 1];
        if (*highest < *least[c]) run = c;
    }
    return run > 0 && spanFor(next, run) ? run : 0;
}

std::size_t ToldPlan::batch(int most) const {
    if (rangesRead == 0) return kFirstRanges;
    const double each = std::max(1.0, static_cast<double>(rowsRead) / static_cast<double>(rangesRead));
    return std::clamp<std::size_t>(static_cast<std::size_t>(most * 0.75 / each), 1, kMostRanges);
}

bool ToldPlan::sendFrom(std::size_t next, ReadServer& server) {
    if (next >= names.size()) return false;
    const auto [more, how] = batchFrom(next, cap());
    return sendFrom(next, server, more, how);
}

bool ToldPlan::sendFrom(std::size_t next, ReadServer& server, std::size_t most, RangesRead how) {
    if (next >= names.size()) return false;
    const std::size_t more = std::min(names.size() - next, most);
    const int rows = limitFor(more, how);
    const FetchSpec reads = readSpec();
    const RangesAsked ranges{parts, valuesOf(next, more, how), rows, how};
    SentRead read = server.sendAhead({*file, reads, &ranges});
    if (!read) return false;
    sent.push_back({std::move(read), next, more, how, rows});
    return true;
}

std::optional<ToldPlan::Sent> ToldPlan::takeSent(std::size_t place) {
    for (auto it = sent.begin(); it != sent.end(); ++it)
        if (place >= it->from && place < it->from + it->count) {
            Sent found = std::move(*it);
            sent.erase(it);
            return found;
        }
    return std::nullopt;
}

bool ToldPlan::sentFrom(std::size_t next) const {
    return std::any_of(sent.begin(), sent.end(), [&](const Sent& b) { return b.from == next; });
}

// The read-ahead's told plans: kept, sent ahead, read and served.

HeldPage* ReadAhead::rangesPage(const ToldPlan& plan) {
    const FetchSpec reads = plan.readSpec();
    HeldPage* found = nullptr;
    for (auto& p : pages_)
        if (p->ranges && p->rangeParts == plan.parts && p->sameReads(*plan.file, reads)) found = p.get();
    return found;
}

bool ReadAhead::sendsAhead(const ToldPlan& plan) const { return !plan.spoilt && !wrote(*plan.file); }

void ReadAhead::expect(const dict::FileDef& file, const FetchSpec& reads, int parts, std::vector<std::string> names) {
    auto it = std::find_if(plans_.begin(), plans_.end(),
                           [&](const auto& p) { return p->sameReads(file, reads) && p->parts == parts; });
    if (names.empty()) {
        if (it != plans_.end()) plans_.erase(it);
        return;
    }
    if (it == plans_.end()) {
        if (plans_.size() >= kMostPlans)
            plans_.erase(std::min_element(plans_.begin(), plans_.end(),
                                          [](const auto& a, const auto& b) { return a->used < b->used; }));
        it = plans_.insert(plans_.end(), std::make_unique<ToldPlan>(file, reads, parts));
    }
    ToldPlan& plan = **it;
    plan.told = ++uses_;
    plan.behind = ToldPlan::kNoneBehind;  // the told burst sends from its first range not held nor sent
    toldSinceRead_ = true;
    ++tellings_;
    if (names.size() > kMostPlanned) names.resize(kMostPlanned);
    plan.retell(std::move(names));
    plan.used = ++uses_;
}

std::size_t ReadAhead::firstToSend(const ToldPlan& plan) {
    const HeldPage* page = rangesPage(plan);
    std::size_t next = 0;
    while (next < plan.names.size()) {
        const std::string& name = plan.names[next];
        if (page && page->servedRange(name)) {
            ++next;
            continue;
        }
        const auto sent = std::find_if(plan.sent.begin(), plan.sent.end(),
                                       [&](const ToldPlan::Sent& b) { return b.from == next; });
        if (sent == plan.sent.end()) break;
        next += sent->count;
    }
    return next;
}

void ReadAhead::sendTold(ReadServer& server) {
    if (!std::exchange(toldSinceRead_, false)) return;
    std::vector<ToldPlan*> told;
    for (auto& plan : plans_)
        if (plan->told != 0 && !wrote(*plan->file)) told.push_back(plan.get());
    std::sort(told.begin(), told.end(), [](const ToldPlan* a, const ToldPlan* b) { return a->told < b->told; });
    for (ToldPlan* plan : told) plan->told = 0;
    if (told.empty()) return;
    // Each plan's first ranges, a quarter of a batch, go first and in the order told: the walk
    // reads them one after the other at once; the rest of each plan's batch follows, read by the
    // server while the program works through the first ranges. A batch read as a span goes
    // whole (ToldPlan::batchFrom): its first ranges, in the walk's order, may span nearly as much
    // of the key as the whole. So does a spoilt plan's, its only batch sent ahead (ToldPlan::spoilt).
    server.burst(true);
    // A plan told again sends from its first range neither held nor sent ahead already.
    std::vector<std::size_t> rests;
    for (ToldPlan* plan : told) {
        const std::size_t from = firstToSend(*plan);
        if (from >= plan->names.size()) {
            rests.push_back(0);
            continue;
        }
        const auto [whole, how] = plan->batchFrom(from, plan->cap());
        const bool goesWhole = how == RangesRead::Span || plan->spoilt;
        const std::size_t first =
            goesWhole ? whole : std::min(whole, std::max(ToldPlan::kFirstRanges, whole / 4));
        rests.push_back(plan->sendFrom(from, server, first, how) && !plan->spoilt ? from + first : 0);
    }
    // A plan with no ranges read yet knows no size of a range: its rest asks as many ranges as a
    // statement takes, and the server stops at the page's limit (an answer cut there holds the
    // ranges before its last one whole), instead of a first guess's few and a wait for each next.
    std::vector<std::size_t> after(told.size(), 0);
    for (std::size_t i = 0; i < told.size(); ++i) {
        if (rests[i] == 0) continue;
        if (told[i]->rangesRead == 0)
            (void)told[i]->sendFrom(rests[i], server, ToldPlan::kMostRanges, RangesRead::Each);
        else if (told[i]->sendFrom(rests[i], server))
            after[i] = rests[i] + told[i]->sent.back().count;
    }
    // The batches after a rest follow while the burst has room: each saves a wait (on a LAN a
    // round trip), and in a frame the program's first write would hold back every read not yet
    // sent, so that a batch read then waited with the writes.
    for (std::size_t i = 0; i < told.size(); ++i)
        while (after[i] > 0 && told[i]->sendFrom(after[i], server)) after[i] += told[i]->sent.back().count;
    sendDue(server);
    server.burst(false);
}

void ReadAhead::sendBehind(ReadServer& server) {
    if (!behind_ || !server.idle()) return;
    behind_ = false;
    server.burst(true);
    for (auto& plan : plans_) {
        if (!plan->isBehind()) continue;
        const std::size_t from = std::exchange(plan->behind, ToldPlan::kNoneBehind);
        // A plan told again since, or of a file written since, sends nothing here.
        if (sendsAhead(*plan) && plan->sent.empty()) (void)plan->sendFrom(from, server);
    }
    server.burst(false);
}

bool ReadAhead::fetchPlanned(const dict::FileDef& file, const FetchSpec& query, const ReadStart& start,
                             std::vector<FetchedRow>& rows, ReadServer& server, Status& status) {
    std::string name;
    for (auto& plan : plans_) {
        if (!plan->sameReads(file, query) || plan->parts > start.parts) continue;
        if (!rangeName(file, query.key, plan->parts, query.anchor, name)) continue;
        plan->used = ++uses_;
        HeldPage* page = rangesPage(*plan);
        if (const auto* span = page ? page->servedRange(name) : nullptr) {
            serveRange(*page, span->first, span->second, query, start, rows);
            return true;
        }
        const auto at = plan->at.find(name);
        if (at == plan->at.end()) continue;
        page = readRanges(*plan, at->second, server, status);
        if (!status) {
            rows.clear();
            return true;
        }
        if (!page) return false;
        const auto span = page->spans.find(name);
        if (span == page->spans.end()) return false;   // its rows alone fill more than a page
        serveRange(*page, span->second.first, span->second.second, query, start, rows);
        return true;
    }
    return false;
}

// A batch of a plan's ranges as its answer came: the ranges names[first, first + count), read
// as `how` says, at most `limit` rows.
struct ReadAhead::Batch {
    std::size_t first = 0;
    std::size_t count = 0;
    RangesRead how = RangesRead::Each;
    int limit = 0;
    PgResult rows;
};

Status ReadAhead::readBatch(ToldPlan& plan, std::size_t from, ReadServer& server, Batch& batch) {
    // The batch sent ahead when it holds the range read (a walk reads the plan's ranges in its
    // order, so it begins there), else the ranges from the one read on.
    Status status;
    if (const auto sent = plan.takeSent(from); sent && server.take(sent->read, batch.rows, status)) {
        batch.first = sent->from;
        batch.count = sent->count;
        batch.how = sent->how;
        batch.limit = sent->limit;
        return status;
    }
    batch.first = from;
    std::tie(batch.count, batch.how) = plan.batchFrom(from, plan.cap());
    batch.limit = plan.limitFor(batch.count, batch.how);
    const FetchSpec reads = plan.readSpec();
    const RangesAsked ranges{plan.parts, plan.valuesOf(from, batch.count, batch.how), batch.limit, batch.how};
    return server.read({*plan.file, reads, &ranges}, batch.rows);
}

HeldPage* ReadAhead::readRanges(ToldPlan& plan, std::size_t from, ReadServer& server, Status& status) {
    status = Status::success();
    const dict::FileDef& file = *plan.file;
    AnswerColumns columns = columnsOfFields(file, plan.fieldList());
    for (const auto& part : file.keys[static_cast<std::size_t>(plan.key)].parts)
        if (columns[static_cast<std::size_t>(part.field)] < 0) return nullptr;
    Batch batch;
    status = readBatch(plan, from, server, batch);
    if (!status) return nullptr;

    // The plan's page takes the new rows (the ranges it held were read).
    HeldPage* page = rangesPage(plan);
    if (!page) page = &slot();
    page->readFor(plan, false, plan.cap(), std::move(columns));
    page->ranges = true;
    page->rangeParts = plan.parts;
    page->spans.clear();
    page->addedTo.clear();
    page->high = HeldPage::High::End;
    page->hold(std::move(batch.rows));
    page->bytes = static_cast<std::size_t>(page->count) * rowBytes(file, plan.fieldList());
    page->used = ++uses_;
    noteHeld(*page);

    const std::vector<const std::string*> names = plan.namesOf(batch.first, batch.count);
    const bool cut = page->count == batch.limit;
    std::size_t whole = 0;
    std::size_t rows = 0;   // the rows of the ranges read whole
    const bool keyOrder = batch.how != RangesRead::Each;
    if (keyOrder)
        placeSpan(*page, plan, names, cut, whole, rows);
    else
        placeRanges(*page, names, cut, whole, rows);
    const std::size_t placed = keyOrder ? page->spans.size() : whole;  // ranges read whole, and `rows` theirs
    plan.rangesRead += std::max<std::size_t>(placed, 1);
    plan.rowsRead += placed > 0 ? rows : static_cast<std::size_t>(page->count);

    // Batches sent before this one that it read again are not to be taken. The plan goes on
    // past the ranges read whole: the next batch is sent ahead (unless it was already), as many
    // ranges as a read of the next one would ask now.
    std::erase_if(plan.sent, [&](const ToldPlan::Sent& b) { return b.from < batch.first + batch.count; });
    const std::size_t next = batch.first + whole;
    const bool nextSent = plan.sentFrom(next);
    plan.behind = ToldPlan::kNoneBehind;
    if (whole > 0 && !nextSent && sendsAhead(plan) && !plan.sendFrom(next, server)) {
        plan.behind = next;  // sent at the next read that finds the connection idle (sendBehind)
        behind_ = true;
    }
    return page;
}

void ReadAhead::serveRange(HeldPage& page, int begin, int end, const FetchSpec& query, const ReadStart& start,
                           std::vector<FetchedRow>& rows) {
    page.used = ++uses_;
    const dict::FileDef& file = *page.file;
    const int parts = static_cast<int>(file.keys[static_cast<std::size_t>(page.key)].parts.size());
    // Whether row r lies past the start in the key's order: forward the first row wanted,
    // backward the row after the last one wanted.
    const auto past = [&](int r) {
        const int c = compareKeyParts(file, page.key, parts, page.keyOf(r), start.record);
        if (start.kind == ReadStart::Kind::Values) return query.backward ? c > 0 : c >= 0;
        if (c != 0) return c > 0;
        const std::int64_t id = rowIdOf(page.rows.get(), r);
        return query.backward ? id >= start.rowId : id > start.rowId;
    };
    const int lo = firstPassing(begin, end, past);
    // The rows of the range held share its key parts: a read of no more parts than the range's
    // takes them without comparing each.
    const bool wholeRange = start.parts <= page.rangeParts;
    const auto inRange = [&](int r) {
        return wholeRange || compareKeyParts(file, page.key, start.parts, page.keyOf(r), start.record) == 0;
    };
    const auto limit = static_cast<std::size_t>(query.limit);
    std::size_t n = 0;
    const auto take = [&](int r) {
        if (rows.size() <= n) rows.emplace_back();
        decodeRow(file, page.rows.get(), r, page.columns, query.test, rows[n++]);
    };
    if (!query.backward)
        for (int r = lo; r < end && n < limit && inRange(r); ++r) take(r);
    else
        for (int r = lo - 1; r >= begin && n < limit && inRange(r); --r) take(r);
    rows.resize(n);
}

}  // namespace tova::store
