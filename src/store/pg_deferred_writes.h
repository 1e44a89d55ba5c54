#pragma once
// A frame's writes on the data server whose answers nothing waits on, and the failure of one.
//
// Inside a frame an update that cannot clash with another row's key, a removal, an add whose
// identity is given and a savepoint are not sent at once: they go out with the frame's next
// statement that waits (a read, an add, a release, the commit), in one exchange (pg_pipeline.h),
// and their answers come back with its own. The first of them that fails decides: the server
// skips what was sent after it (the statement that waits, a commit), the statement that waited
// fails with that failure, and the frame it was made in is broken: every statement of it fails
// the same way until that frame is rolled back, and its commit lands nothing. An inner frame
// answers its own writes at its end, so that its failure is its own and is undone with it.
//
// The writes are sent once they would go as kMostDeferred statements, or are kMostDeferredWrites
// writes or hold kMostDeferredBytes of values: a long exchange's answers would fill the
// connection both ways before they are read, and its values the program's memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/pg_pipeline.h"
#include "store/pg_statements.h"
#include "store/pg_write_groups.h"
#include "store/status.h"

struct pg_result;

namespace tova::store {

// A write of a table's row (`row`), planned with the others sent with it; one of a `shape` may go
// in one statement with the others of its shape (pg_write_groups.h).
struct RowWrite {
    std::int64_t row = 0;
    std::shared_ptr<const WriteShape> shape;
};

struct DeferredWrite {
    PipedStatement statement;
    std::string what;                                      // the file, for its failure
    int depth = 0;                                         // the frame depth it was made at
    bool guarded = false;                                  // undone to savepoint u when refused
    // Told the statement's answer when it succeeded (an add's identity, identities taken).
    std::function<void(const pg_result*)> answered = {};
    std::string preparedKey = {};                          // a preparation: its statement's key
    std::optional<RowWrite> write = {};                    // a write of a table's row
};

class DeferredWrites {
public:
    static constexpr std::size_t kMostDeferred = 64;
    static constexpr std::size_t kMostDeferredWrites = 1024;
    static constexpr std::size_t kMostDeferredBytes = 256 * 1024;

    bool empty() const { return writes_.empty(); }
    void push(DeferredWrite write) { writes_.push_back(std::move(write)); }
    // A statement's preparation (PreparedStatements::use), to go before its first use.
    void prepare(PipedStatement preparation, const std::string& key, const std::string& what, int depth);
    // Whether they are to be sent now, to keep the exchange bounded (looked at once every
    // kMostDeferred writes; the statements counted as those that go alone and one a shape, a
    // group split by a row written twice counting once).
    bool full() const;
    // Whether a write made at frame depth `level` or deeper waits.
    bool madeAt(int level) const;
    // Hands every write over to be sent.
    std::vector<DeferredWrite> take() { return std::exchange(writes_, {}); }

    // A write of the frame at depth `depth` failed: the frame is broken until it is rolled back.
    void breakFrame(Status failure, int depth);
    // The failure every statement of the frame gives; success when none is broken.
    const Status& broken() const { return broken_; }
    // Whether the broken frame is at depth `level` or deeper.
    bool brokenAt(int level) const { return !broken_.ok() && brokenDepth_ >= level; }
    // Whether a frame around the one at depth `level` is broken.
    bool brokenAround(int level) const { return !broken_.ok() && brokenDepth_ < level; }

    // The transaction ends: the writes not sent need no undoing (their preparations are
    // forgotten) and a broken frame ends with it.
    void dropAll(PreparedStatements& statements);
    // The inner frame at depth `level` is rolled back before its writes went: they are dropped
    // (they are the last ones). True when its savepoint (`savepoint`, the statement that made it)
    // had not gone either, and went with them: the server then needs nothing.
    bool dropFrame(int level, const std::string& savepoint, PreparedStatements& statements);
    // The inner frame whose savepoint is `savepoint` is undone, with the frame at `depth` around
    // it going on: what it broke is mended, and the undo goes with the next exchange.
    void undoFrame(const std::string& savepoint, int depth);

    // One exchange's statements made of the writes handed over: each write's own, or one
    // statement for a group of writes of one shape, preceded by its preparation the first time.
    class Exchange {
    public:
        Exchange(const std::vector<DeferredWrite>& writes, PreparedStatements& statements);
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;
        // The statements in the order sent; the statements sent after them follow.
        std::vector<const PipedStatement*>& statements() { return batch_; }
        // How many statements the writes make (their answers come first).
        std::size_t size() const { return sent_.size(); }
        // Forgets the preparations that did not run, so that their statements are prepared again.
        void forgetUnrun(const PipelineAnswers& answers, PreparedStatements& statements) const;
        // Tells each write that succeeded its answer, up to the first that failed: that one, with
        // its answer, or none (all went, or the connection went before an answer came).
        struct Failed {
            const DeferredWrite* write = nullptr;
            const pg_result* answer = nullptr;
        };
        Failed answer(const PipelineAnswers& answers) const;

    private:
        struct Sent {
            std::vector<std::size_t> writes;   // the writes it makes (a preparation: its group's)
            std::string preparedKey;           // a group statement's preparation: its key
        };
        const std::vector<DeferredWrite>& writes_;
        std::vector<Sent> sent_;
        std::vector<PipedStatement> grouped_;  // the groups' statements; the batch points into it
        std::vector<const PipedStatement*> batch_;
    };

private:
    std::vector<DeferredWrite> writes_;
    Status broken_;                                        // a deferred write's failure
    int brokenDepth_ = 0;                                  // the frame depth of that write
};

}  // namespace tova::store
