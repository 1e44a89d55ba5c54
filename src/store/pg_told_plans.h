#pragma once
// A plan told to the data server's read-ahead (ReadAhead::expect, Backend::expectRanges): the
// ranges a walk is about to read, by their names (rangeName, pg_key_batch.h), in that order. Not
// rows: it outlives the block. A read of a planned range reads its rows and those of the planned
// ranges after it in one statement (a batch), sized here by the rows a range held so far, read
// range after range, as the span of the key their values cover, or as the set of them. Its batches
// sent ahead (SentRead) are held here until a read takes them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/pg_held_pages.h"
#include "store/pg_key_batch.h"
#include "store/pg_read_server.h"

namespace tova::store {

struct ToldPlan : HeldReads {
    // Planned ranges one statement asks for: at first, and at most.
    static constexpr std::size_t kFirstRanges = 32;
    static constexpr std::size_t kMostRanges = 512;
    // The least rows a span asks.
    static constexpr double kLeastSpanRows = 64;
    // A plan's next batch that waits for nothing (behind).
    static constexpr std::size_t kNoneBehind = SIZE_MAX;

    int parts = 0;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> at;   // name -> its first place in `names`
    std::size_t rangesRead = 0;                         // ranges read whole so far, and their rows
    std::size_t rowsRead = 0;
    // Whether its batches may be read as the span of the key their values cover (spanSelect),
    // which costs the server one walk of the index instead of a walk a range: while the ranges
    // told fill their span. A span that brings more rows of no range told than of the ranges,
    // or more than a page, goes back to a walk a range for the plan's batches after it.
    bool span = false;
    // Whether its batches may be read as the set of their values (setSelect): ranges of the
    // key's first part whose names order as the key (spanReadable). The answer comes in the
    // key's order, not the walk's; one cut short holds whole the ranges before its last one
    // by the key, so a set is asked only once the plan knows a range's size (rangesRead).
    bool keyed = false;
    std::uint64_t used = 0;
    // Batches sent ahead, in the plan's order: each the ranges names[from, from + count).
    struct Sent {
        SentRead read;
        std::size_t from = 0;
        std::size_t count = 0;
        RangesRead how = RangesRead::Each;
        int limit = 0;       // the rows it asked at most
    };
    std::vector<Sent> sent;
    std::uint64_t told = 0;                             // when told and nothing sent yet (0: sent)
    // Where its next batch begins when it could not be sent as its last batch came (the
    // connection had reads of an earlier burst in flight); names.size() when none waits.
    std::size_t behind = kNoneBehind;
    bool isBehind() const { return behind < names.size(); }
    // A write of this connection dropped a batch it had sent ahead: it sends none again but the
    // first batch of a told burst, whole. A program that writes the file it reads (the monthly
    // run) would have the server read each later batch twice, ahead and again after the write;
    // the first it reads before it writes (a unit reads its rows, then writes them), and its
    // page held then takes the writes.
    bool spoilt = false;

    // A plan for `reads` of `file`, its ranges of `parts` key parts (no names yet).
    ToldPlan(const dict::FileDef& file, const FetchSpec& reads, int parts);
    // Takes the names told now (at most ReadAhead::kMostPlanned): a batch sent ahead stays when
    // the new names hold its ranges one after the other too.
    void retell(std::vector<std::string> told);

    // The most rows one statement of the plan asks (the page's bounds).
    int cap() const { return HeldPage::capFor(*file, fieldList()); }
    // Rows a range held so far, on average.
    double perRange() const { return static_cast<double>(rowsRead) / static_cast<double>(rangesRead); }
    // How many ranges from `next` on one statement asks, and how: every range left a span takes
    // (up to a statement's most), else a batch, as a set where the plan may.
    std::pair<std::size_t, RangesRead> batchFrom(std::size_t next, int cap) const;
    // The most rows a statement of `count` ranges asks: the page's bounds, and for a span twice
    // the rows so many ranges held so far, so that a span whose told ranges are few among its
    // rows reads few before the plan goes back to a walk a range.
    int limitFor(std::size_t count, RangesRead how) const;
    // What a statement of the ranges names[from, from + count) is given: their arrays
    // (rangeArrays), or for a span its bounds (spanBounds).
    std::vector<std::string> valuesOf(std::size_t from, std::size_t count, RangesRead how) const;
    // The names of the ranges names[from, from + count).
    std::vector<const std::string*> namesOf(std::size_t from, std::size_t count) const;
    // Sends ahead the ranges from `next` on, as many as batchFrom asks, or `most` of them read
    // as `how` says; false when the server took nothing (or nothing is left).
    bool sendFrom(std::size_t next, ReadServer& server);
    bool sendFrom(std::size_t next, ReadServer& server, std::size_t most, RangesRead how);
    // The batch sent ahead that holds the range at `at`, removed from those sent.
    std::optional<Sent> takeSent(std::size_t at);
    // Whether the batch after the ranges read whole up to `next` was sent ahead already.
    bool sentFrom(std::size_t next) const;

private:
    // Whether the ranges names[from, from + count) are read as one span: the plan may (`span`);
    // it knows from the ranges it read that so many fill about three quarters of a page at most,
    // so that a span is seldom cut short (the ranges past a cut are read again, and a walk that
    // does not read in the key's order would meet them out of turn); and no other range told
    // lies inside their span, whose rows would come again (a batch after the first of a walk
    // in another order than the key's).
    bool spanFor(std::size_t from, std::size_t count) const;
    // Too many rows left for one span (a branch's clients told with the next branch's): the
    // most ranges from `next` on, fewer than `all`, that one span reads (spanFor), their names
    // all below those told after them (the first branch's clients), or 0.
    std::size_t spanRun(std::size_t next, std::size_t all) const;
    // How many ranges one statement asks: a first guess, then as many as about fill three
    // quarters of a page by the rows a range has held so far, so that an answer is seldom cut
    // short (the ranges past the cut are read again).
    std::size_t batch(int cap) const;
};

}  // namespace tova::store
