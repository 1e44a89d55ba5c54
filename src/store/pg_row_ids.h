#pragma once
// Row identities taken ahead on the data server, so that an add inside a frame knows its row's
// identity before the server answers and need not wait for it (PostgresBackend::insert).
//
// A table's identities come from its sequence. They are taken in blocks while the frame lock is
// held exclusively (an outermost frame): no other station adds meanwhile, so the identities a
// frame hands out are above every row stored before it and below every row added after it, and
// the rows keep their insertion order across stations. The block goes when the frame ends: the
// next frame takes a new one, in the exchange of its first wait, for the files the frame before
// added to (as many as that frame added, at least kLeast), so the usual frame of a station waits
// for no block at all. Identities taken and not used are simply skipped.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dictionary/file_def.h"

namespace tova::store {

class RowIdBlocks {
public:
    static constexpr int kLeast = 16;
    static constexpr int kMost = 1024;

    // The next identity held for the file's adds; false when none is held.
    bool take(const dict::FileDef& file, std::int64_t& id);
    // Counts an add to the file in the open frame.
    void counted(const dict::FileDef& file) { ++added_[&file]; }

    // The statement that takes identities for the files named (with how many each), answered
    // as rows of (table, identity) that hold() takes. Empty when nothing is wanted.
    struct Ask {
        std::string sql;
        std::vector<std::string> values;
    };
    static Ask ask(const std::vector<std::pair<const dict::FileDef*, int>>& wanted);
    // What the next frame takes ahead: the files the last frame added to.
    std::vector<std::pair<const dict::FileDef*, int>> wantedAhead() const;
    // For a file whose identities ran out in the open frame: a block as large as its adds so far.
    std::vector<std::pair<const dict::FileDef*, int>> wantedNow(const dict::FileDef& file) const;
    // Keeps the identities of an answer to ask() for the files it was asked for: its rows as
    // (the file's place in `asked`, from 1; the identity).
    void hold(const std::vector<std::pair<std::int64_t, std::int64_t>>& answer,
              const std::vector<std::pair<const dict::FileDef*, int>>& asked);

    // The frame ended (landed or rolled back): its identities go, and its adds are what the
    // next frame takes ahead.
    void endFrame();
    // Everything goes (a lost connection, a table changed).
    void dropAll();

private:
    std::unordered_map<const dict::FileDef*, std::vector<std::int64_t>> held_;   // highest last
    std::unordered_map<const dict::FileDef*, int> added_;                        // this frame
    std::unordered_map<const dict::FileDef*, int> lastAdded_;                    // the last frame
};

}  // namespace tova::store
