#pragma once
// Reading ahead on the data server, for the reads of a block in which nothing the program
// reads can change except through this connection: a read snapshot (the server shows its one
// moment), or an outermost write frame (the frame lock keeps every other station's frame and
// single write out until it ends, see PostgresBackend).
//
// A walk in key order over many clients or loans asks one range (or one exact key) after the
// other: the credit-life return a loan's ledger rows and then the next loan's. Each would be its
// own round trip. Here a read of a file, key and direction that starts past the rows held for
// them (the walk has moved on) reads ahead instead: the rows from its start on in key order, past
// its range, a page of them, held; the reads after it whose start falls inside the rows held are
// answered from them without asking the server, an exact key that no row holds included (no row
// there), and a read that runs off the rows held reads the next page from there. A first read,
// or one that goes back, is asked of the server as it stands, so a single look-up never reads
// more than it asks. The first page read ahead holds 16 rows; the next is four times larger when
// the reads took at least a quarter of the last, as large when they took a sixteenth, else a
// quarter as large, so a walk that takes few of the rows (a branch's clients among the book's)
// reads few it does not take. A walk may go through several runs of keys at once (a branch's
// clients by name, numbered in several runs): each run keeps a page of its own, and a read that
// moves on continues the run whose rows end nearest before it.
//
// Held pages are per file, key, direction, filter (FetchSpec::between) and field list, and are
// the server's answer as it came (only the fields the reader decodes); a row is decoded when a
// read takes it, its row test made first. Bounds: a page holds at most kMostRows rows and about
// kMostBytes bytes (rowBytes); all pages together about kMostHeldBytes, at most kMostPages (the
// least recently used go first).
//
// Every read answers what the server would answer at that moment: held rows are dropped when
// the block ends (close), when this connection writes their file, when an inner frame is
// rolled back, on a change of a table's shape and on a reconnect.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/backend.h"
#include "store/pg_rows.h"
#include "store/status.h"

namespace tova::store {

class ReadAhead {
public:
    static constexpr int kMostRows = 2000;
    static constexpr std::size_t kMostBytes = 4u << 20;
    static constexpr std::size_t kMostPages = 64;
    static constexpr std::size_t kMostHeldBytes = 16u << 20;

    // Asks the server for the rows of `wanted` (the file's key, direction, start, range, filter
    // and limit), selected for the field list of `wanted` (selectedColumns), in binary form.
    using Select = std::function<Status(const FetchSpec& wanted, PgResult& rows)>;

    // From open() to close() reads may be answered from rows held; close() drops them all.
    void open() { open_ = true; }
    void close();
    bool isOpen() const { return open_; }

    // Drops the rows held of a file (this connection writes it), or of every file.
    void drop(const dict::FileDef& file);
    void dropAll();

    // Answers a fetch (as Backend::fetch), from rows held where it can, reading through `select`.
    Status fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows,
                 const Select& select);

    // The most rows one page held ahead has held since the connection opened, and the most
    // bytes (rowBytes): what the bounds keep.
    int mostRowsHeld() const { return mostRows_; }
    std::size_t mostBytesHeld() const { return mostBytes_; }

private:
    struct Page;
    struct Start;
    Page* find(const dict::FileDef& file, const FetchSpec& query, const Start& start, bool& covers);
    Page& slot();
    // Frees the least recently used pages but `kept` while all of them take more than kMostHeldBytes.
    void keepWithinBytes(const Page& kept);
    Status readPage(Page& page, const FetchSpec& wanted, const Select& select);
    Status serve(Page& page, const FetchSpec& query, const Start& start, std::vector<FetchedRow>& rows,
                 const Select& select);

    bool open_ = false;
    std::vector<std::unique_ptr<Page>> pages_;
    std::uint64_t uses_ = 0;
    int mostRows_ = 0;
    std::size_t mostBytes_ = 0;

public:
    // Whether the rows held answer an exact look-up of key `key` at the key values of `record`
    // (the pages held of the file in that key's order, whatever their field list, that cover
    // those values): Unknown when none does, else whether a row there holds them. An add's
    // clash with a unique key is answered from it without asking the server.
    enum class Held { Unknown, Absent, Present };
    Held lookUp(const dict::FileDef& file, int key, const void* record);
    // The row of that identity whole, when a page held of every field holds it (a row read
    // again by its identity after a walk read it); false when none does.
    bool rowById(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row);

    ReadAhead();
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
};

}  // namespace tova::store
