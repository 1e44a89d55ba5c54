#pragma once
// Statements sent to the data server together, in libpq's pipeline mode: all of them go out
// before the program waits, and one wait brings every answer back. The server runs them in
// order; once one fails, the ones after it up to the end of the exchange are skipped (their
// answer says so), so a commit sent after a write that failed never runs.
//
// The connection is in pipeline mode only while an exchange lasts: outside one it takes the
// ordinary calls (PQexec and the like) as before.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tova::store {

// One statement of an exchange: a statement the connection prepared, by its name, or an SQL
// text of one statement; its parameters in the server's text form, and the form of its answer
// (0 text, 1 binary: a read's rows). With `prepare` it is the preparation of `sql` under the
// name `prepared` instead, so that a statement's first use goes out with its preparation.
struct PipedStatement {
    std::string prepared;
    std::string sql;
    std::vector<std::string> values;
    int resultFormat = 0;
    bool prepare = false;
};

class PipelineAnswers;

// Queues one statement on a connection in pipeline mode (its answer read later): false when the
// connection would not take it.
bool sendPiped(pg_conn* conn, const PipedStatement& statement);

// The answer of the next statement in the pipeline (its result, the null that ends it read
// too); null when the connection went before it came.
pg_result* nextAnswer(pg_conn* conn);

// Reads the sync that ends an exchange and leaves pipeline mode: false when the connection went.
bool endPipeline(pg_conn* conn);
// Reads the sync that ends one exchange of several in the pipeline, staying in pipeline mode.
bool takeSync(pg_conn* conn);

// Whether a statement's answer says it ran (a command or rows); false for none.
bool statementRan(const pg_result* answer);

// Sends the statements in one pipeline, ended by a sync, and reads every answer. `sent` (when
// set) is called once all went out, before the first answer is read. False when the
// connection could not take the pipeline or went before every answer came (the answers that
// did come are kept).
bool exchange(pg_conn* conn, const std::vector<const PipedStatement*>& statements, PipelineAnswers& answers,
              const std::function<void()>& sent = {});

// The answers of one exchange, one a statement in the order sent; a statement whose answer
// never came (the connection went) has none. They are cleared when this goes.
class PipelineAnswers {
public:
    PipelineAnswers() = default;
    ~PipelineAnswers();
    PipelineAnswers(const PipelineAnswers&) = delete;
    PipelineAnswers& operator=(const PipelineAnswers&) = delete;

    std::size_t size() const { return results_.size(); }
    // The answer of statement i, or null.
    const pg_result* at(std::size_t i) const { return results_[i]; }
    // Whether statement i ran and succeeded.
    bool succeeded(std::size_t i) const;
    // Whether statement i was skipped because one before it failed.
    bool skipped(std::size_t i) const;
    // Hands statement i's answer over to the caller, who clears it.
    pg_result* release(std::size_t i);
    // How many of the statements the connection took to send, in order: a statement taken may
    // have reached the server whatever came back; one not taken never went.
    std::size_t taken() const { return taken_; }

private:
    friend bool exchange(pg_conn* conn, const std::vector<const PipedStatement*>& statements,
                         PipelineAnswers& answers, const std::function<void()>& sent);
    std::vector<pg_result*> results_;
    std::size_t taken_ = 0;
};

}  // namespace tova::store
