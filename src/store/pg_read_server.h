#pragma once
// The read-ahead's one way to the data server (ReadAhead asks through it; the connection's
// session, ServerSession in pg_session.h, answers it with its statements, their preparation and
// what the connection lets go ahead).
// The read-ahead decides which rows to ask and when; whether a read sent ahead may go now (a
// write waiting to go, no room in flight, a block where nothing goes ahead) is the server's
// side to say, by sending nothing.

#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/backend.h"
#include "store/pg_in_flight.h"
#include "store/pg_key_batch.h"
#include "store/pg_rows.h"
#include "store/status.h"

namespace tova::store {

// The rows of planned ranges (rangeName, pg_key_batch.h): read as `how` says, given the ranges'
// arrays (rangeArrays) or, for a span, its bounds (spanBounds), at most `limit` rows.
struct RangesAsked {
    int parts = 0;
    std::vector<std::string> values;
    int limit = 0;
    RangesRead how = RangesRead::Each;
};

// Rows asked of `file`: those `reads` reads (its key, direction, start, range, filter and limit),
// or with `ranges` the rows of those ranges in the key, field list and filter of `reads`; in
// binary form, only the fields of its field list (selectedColumns).
struct RowsAsked {
    const dict::FileDef& file;
    const FetchSpec& reads;
    const RangesAsked* ranges = nullptr;
};

class ReadServer {
public:
    explicit ReadServer(bool walksAhead) : walksAhead(walksAhead) {}

    // Whether a walk's pages go ahead of its reads (a read snapshot's walks).
    const bool walksAhead;

    // Asks the rows now, and waits for them.
    virtual Status read(const RowsAsked& asked, PgResult& rows) = 0;
    // Sends the read ahead: its statement goes now, its answer is taken (take) when a read
    // needs it. Null when nothing was sent.
    virtual SentRead sendAhead(const RowsAsked& asked) = 0;
    // The answer of a read sent ahead into `rows` (its failure in `status`): false when it is
    // no longer to be had, and the rows are then read again.
    virtual bool take(const SentRead& read, PgResult& rows, Status& status) = 0;
    // Opens (true) and ends (false) a burst: reads sent ahead together, one after the other.
    virtual void burst(bool begins) = 0;
    // Takes the answers in flight that have come, waiting for none: whether nothing is in
    // flight then (a burst may go without a wait first).
    virtual bool idle() = 0;

protected:
    ~ReadServer() = default;
};

}  // namespace tova::store
