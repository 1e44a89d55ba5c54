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
// more than it asks. The first page read ahead holds 16 rows (64 in a read snapshot, where
// nothing changes under the rows held); the next is four times larger when the reads took at
// least a quarter of the last, as large when they took a sixteenth, else a quarter as large, so
// a walk that takes few of the rows (a branch's clients among the book's) reads few it does not
// take. A walk may go through several runs of keys at once (a branch's clients by name, numbered
// in several runs): each run keeps a page of its own, and a read that moves on continues the run
// whose rows end nearest before it.
//
// Held pages are per file, key, direction, filter (FetchSpec::between) and field list, and are
// the server's answer as it came (only the fields the reader decodes); a row is decoded when a
// read takes it, its row test made first. Bounds: a page holds at most kMostRows rows and about
// kMostBytes bytes (rowBytes); all pages together about kMostHeldBytes, at most kMostPages (the
// least recently used go first).
//
// The next page of a walk that goes on (it ran off a page read ahead before and has taken a
// quarter of the one it reads now, or gone half way through it: look-ups that want a few of its
// rows), and the next batch of a plan's ranges once a batch comes in, are sent ahead where the
// server allows it (Server::sendAhead, pg_in_flight.h; PostgresBackend sends a walk's pages in a
// snapshot's reads, and a plan's batches in a frame's too): the server reads them while the
// program uses the rows held, and the read that runs off the rows held takes that answer. The
// size is the one the read would ask then (the walk took a quarter: four times the last). A
// walk's page that finds another's answer in flight goes at its next read that finds that answer
// come (Server::sendAhead takes it then); a read that takes every row left in its page sends the
// next before it decodes them. While ranges are told during the walk (a walk that tells the files
// it reads per row which rows come next), a walk's next page goes with the next told reads, after
// them, instead of at once (sendDue): sent at once it would be taken before the told reads go, a
// wait of its own and the server's time to read it before theirs; after them the server reads it
// while the program works through their rows. The ranges told since the last read go at the next
// read (sendTold), in one burst: each plan's first quarter of a batch in the order told, then the
// rest of each one's batch, so that the reads of a walk that tells several files wait once for
// all of them and the server reads the rest while the program works through the first ranges.
// Reads join those in flight only in such a burst (pg_in_flight.h); a plan's next batch that finds
// others in flight goes at the next read that finds their answers come (sendBehind). Anything
// else the connection sends first takes their answers, which the connection keeps for the reads
// that need them (PostgresBackend::kMostArrived of them).
// A read sent ahead follows the rules of the rows held: dropped (its answer never served) when
// this connection writes its file, when the block ends or rolls back, on a reconnect, when its
// plan is replaced by one that does not name its ranges in turn (a walk that told the ranges
// after its own, a branch's clients with the next branch's, tells them again when it comes to
// them: the batch sent for them answers them, and the told burst begins past it); kept,
// unserved, with the rows held across a frame's landing (its answer is of their moment). Nothing
// is sent ahead of a file this connection wrote in the block, and for a plan a write made a batch
// of useless (Plan::spoilt) nothing but each told burst's batch, whole. Memory:
// the rows held stay within kMostHeldBytes; beside them at most kMostArrived answers taken ahead,
// each a page (kMostBytes).
//
// Every read answers what the server would answer at that moment: this connection's own writes
// bring the rows held up to date, or drop the pages they cannot (updated, removed, adding); held
// rows are dropped when the block ends (close; a frame's landing keeps them, unserved, until the
// next frame shows that nothing else landed in between, see pg_landing.h), when an inner frame
// is rolled back, on a change of a table's shape and on a reconnect.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/backend.h"
#include "store/pg_key_batch.h"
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
    void open() {
        open_ = true;
        written_.clear();
    }
    void close();
    bool isOpen() const { return open_; }

    // Drops the rows held of a file (this connection writes it), or of every file.
    void drop(const dict::FileDef& file);
    void dropAll();

    // Asks the server for the rows of the ranges named (rangeName, pg_key_batch.h), of the
    // file and key of `reads`, selected for its field list and filter, at most `limit` rows,
    // read as `how` says: by rangesSelect or setSelect, given the ranges' arrays (rangeArrays)
    // as `values`, or by spanSelect, given the span's bounds (spanBounds).
    using SelectRanges = std::function<Status(const FetchSpec& reads, int parts, const std::vector<std::string>& values,
                                              int limit, RangesRead how, PgResult& rows)>;
    // The same two reads sent ahead: the statement goes now and its answer is taken by `take`
    // when a read needs it. Their ticket, 0 when nothing was sent.
    using SendAhead = std::function<std::uint64_t(const dict::FileDef& file, const FetchSpec& wanted)>;
    using SendRangesAhead =
        std::function<std::uint64_t(const dict::FileDef& file, const FetchSpec& reads, int parts,
                                    const std::vector<std::string>& values, int limit, RangesRead how)>;
    // The answer of the read sent ahead as `ticket` into `rows` (its failure in `status`): false
    // when it is no longer to be had (it was dropped), and the rows are then read again.
    using TakeAhead = std::function<bool(std::uint64_t ticket, PgResult& rows, Status& status)>;
    // How the rows are asked of the server (the reads sent ahead may be left empty: none is sent).
    struct Server {
        Select select;
        SelectRanges selectRanges;
        SendAhead sendAhead;
        SendRangesAhead sendRangesAhead;
        TakeAhead take;
        // Opens (true) and ends (false) a burst: reads sent ahead together, one after the other.
        std::function<void(bool)> burst;
        // Takes the answers in flight that have come, waiting for none: whether nothing is in
        // flight then (a burst may go without a wait first).
        std::function<bool()> idle;
        // Whether a walk's pages go ahead of its reads (a read snapshot's walks).
        bool walksAhead = false;
    };

    // The ranges reads are about to read, in that order (Backend::expectRanges): a plan kept
    // (not rows) until another plan for the same reads replaces it (keeping the batches sent
    // ahead that it names in turn), at most kMostPlanned ranges
    // and kMostPlans plans (the least recently used go). A read inside the block of the
    // plan's file, key, field list and filter whose range (or exact key) lies in a planned
    // range is answered from rows held for it; when none are held, the rows of that range and
    // of the planned ranges after it are read in one statement (as many as about fill a page
    // by the ranges read so far: rows at most kMostRows and about kMostBytes), held as a
    // page like the others and dropped with them.
    static constexpr std::size_t kMostPlanned = 1024;
    static constexpr std::size_t kMostPlans = 16;
    void expect(const dict::FileDef& file, const FetchSpec& reads, int parts, std::vector<std::string> names);

    // Answers a fetch (as Backend::fetch), from rows held where it can, reading through
    // `server.select`, and the planned ranges through `server.selectRanges`.
    Status fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows,
                 const Server& server);

    // Whether a page or plan still waits for the answer of the read sent ahead as `ticket`.
    bool wants(std::uint64_t ticket) const;

    // The most rows one page held ahead has held since the connection opened, and the most
    // bytes (rowBytes): what the bounds keep.
    int mostRowsHeld() const { return mostRows_; }
    std::size_t mostBytesHeld() const { return mostBytes_; }

private:
    struct Reads;
    struct Page;
    struct Start;
    // Where the keyed read `query` of `file` starts.
    static Start startOf(const dict::FileDef& file, const FetchSpec& query);
    struct Plan;
    // Answers the fetch from the planned ranges' rows (reading them when not held): false when
    // its range lies in no planned range (or its rows could not be held), to be read otherwise.
    bool fetchPlanned(const dict::FileDef& file, const FetchSpec& query, const Start& start,
                      std::vector<FetchedRow>& rows, const Server& server, Status& status);
    // Reads the plan's ranges from `from` on (taking the batch sent ahead when it holds that
    // range) into the plan's page, and sends the next batch ahead.
    Page* readRanges(Plan& plan, std::size_t from, const Server& server, Status& status);
    // Sends ahead the ranges of the plans told since the last read (expect), where the server
    // takes them: every plan's first ranges in the order told, then the rest of each one's batch.
    void sendTold(const Server& server);
    // The plan's first range from which nothing is held (its page's ranges) or sent ahead.
    std::size_t firstToSend(const Plan& plan);
    // Sends the walks' next pages that wait for the told reads (Page::nextDue), in their burst.
    void sendDue(const Server& server);
    // Sends, in one burst, the next batches of the plans that could not send theirs when their
    // batch came (Plan::behind: reads of an earlier burst were still in flight), once the
    // answers in flight have all come.
    void sendBehind(const Server& server);
    // The page that holds the plan's ranges read, or null.
    Page* rangesPage(const Plan& plan);
    // The rows of a batch read in the key's order (a span, Plan::span, or a set) placed in their
    // ranges (Page::spans): the ranges read whole (the first `whole` of `names` in a row; `rows`
    // their rows), and the plan goes back to a walk a range when a span brought more rows of no
    // range told.
    void placeSpan(Page& page, Plan& plan, const std::vector<const std::string*>& names, bool cut, std::size_t& whole,
                   std::size_t& rows);
    void serveRange(Page& page, int begin, int end, const FetchSpec& query, const Start& start,
                    std::vector<FetchedRow>& rows);
    Page* find(const dict::FileDef& file, const FetchSpec& query, const Start& start, bool& covers);
    Page& slot();
    // Frees the least recently used pages but `kept` while all of them take more than kMostHeldBytes.
    void keepWithinBytes(const Page& kept);
    Status readPage(Page& page, const FetchSpec& wanted, const Select& select);
    // The server's answer `res` to `wanted` becomes the page's rows.
    void install(Page& page, const FetchSpec& wanted, PgResult res);
    // The page from the page's last row on, read by `query`'s walk: the one sent ahead when it
    // is still to be had, else read now, `size` rows.
    Status readNext(Page& page, const FetchSpec& query, int size, const Server& server);
    // The read of the page after this one, sent ahead when the walk goes on through it (with
    // the next told reads while ranges are told); `taking`: rows the read is about to take.
    void sendNext(Page& page, const Server& server, int taking = 0);
    // Sends the read of the page's next `size` rows ahead.
    void sendPageAfter(Page& page, int size, const Server& server);
    // The reads sent ahead of `file` (every file when null) are no longer to be served.
    void forgetAhead(const dict::FileDef* file);
    // Whether this connection wrote `file` since open(); and that it writes it now.
    bool wrote(const dict::FileDef& file) const;
    void writes(const dict::FileDef& file);
    Status serve(Page& page, const FetchSpec& query, const Start& start, std::vector<FetchedRow>& rows,
                 const Server& server);

    bool open_ = false;
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<std::unique_ptr<Plan>> plans_;
    std::uint64_t uses_ = 0;
    int mostRows_ = 0;
    std::size_t mostBytes_ = 0;
    std::vector<const dict::FileDef*> written_;   // files this connection wrote since open()
    bool toldSinceRead_ = false;                   // a plan was told since the last read (sendTold)
    std::uint64_t tellings_ = 0;                   // the plans told since the connection opened
    bool behind_ = false;                          // a plan's next batch waits to be sent (sendBehind)

public:
    // Whether the rows held answer an exact look-up of key `key` at the key values of `record`
    // (the pages held of the file in that key's order, whatever their field list, that cover
    // those values): Unknown when none does, else whether a row there holds them. An add's
    // clash with a unique key is answered from it without asking the server.
    enum class Held { Unknown, Absent, Present };
    Held lookUp(const dict::FileDef& file, int key, const void* record);
    // The rows of the range `query` reads from key values (From::Values), when a page held
    // for its reads holds every row of it and they are no more than `query.limit` (when set),
    // decoded into `rows` as a read gives them (its row test made, their record buffers reused);
    // false otherwise, `rows` then as they were. Reads nothing and moves no walk: what a walk
    // tells of the range after its own (FileBase::heldRange).
    bool held(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows);
    // The row of that identity whole, when a page held of every field holds it (a row read
    // again by its identity after a walk read it); false when none does.
    bool rowById(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row);

    ReadAhead();
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Rows held that outlive a landing and this connection's own writes.
public:
    // The frame landed: the rows held are kept, but no read is answered from them until open()
    // (the next frame, once the server showed that nothing else landed in between) or close().
    // The reads sent ahead are kept with them: their answers are of the same moment.
    void land() { open_ = false; }
    // This connection changed the row `rowId` of `file`, now at `version`: the fields marked '1'
    // in `changed` to the values `record` holds (its other fields hold anything), or, when
    // `changed` is null, the whole row to `record`. A held row whose place in its page's order
    // stays is patched (its fields and version); a page where the row may leave or enter the
    // rows held goes.
    void updated(const dict::FileDef& file, std::int64_t rowId, std::int64_t version, const void* record,
                 const std::string* changed);
    // This connection removes the row `rowId` of `file`: the pages that hold it go.
    void removed(const dict::FileDef& file, std::int64_t rowId);
    // This connection adds `record` to `file`: the pages whose span of rows it falls in go; a
    // page of planned ranges keeps it as added to its range (Page::addedTo).
    void adding(const dict::FileDef& file, const void* record);

private:
    // The held row of `page` with identity `rowId`, found by `record`'s key (a row held with
    // that key and identity), or -1.
    int heldRow(Page& page, std::int64_t rowId, const void* record);
    // The held row of `page` with identity `rowId`, found by it alone (its key not known), or -1.
    int rowHolding(Page& page, std::int64_t rowId);
    // An exact look-up (lookUp) in a page of planned ranges: Unknown when `record`'s range is
    // none of those it holds; `name` is scratch.
    Held heldInRange(Page& page, const void* record, std::string& name);
    // Whether a row with `record`'s key lies within the span of rows `page` holds.
    bool spans(Page& page, const void* record);
    // Writes the fields of `record` marked in `changed` (every one when null) and `version` into
    // held row `r`; false when the answer could not take them.
    bool patch(Page& page, int r, std::int64_t version, const void* record, const std::string* changed);
};

}  // namespace tova::store
