#pragma once
// Reading ahead on the data server: rows read before the program asks for them, so that a walk
// waits on the server once a page, not once a row or range.
//
// What is held: pages of rows (pg_held_pages.h), per file, key, direction, filter and field list,
// each every row from a start to its last row in the key's order; the ranges a walk told it
// reads next (plans, pg_told_plans.h), read many in one statement; and the reads sent ahead whose
// answers a page or plan waits for (pg_in_flight.h).
// When it is served: only between open() and close() (a read snapshot, or an outermost write
// frame that holds the frame lock), to a read whose start lies among a page's rows or in a
// planned range. Every other read goes to the server (fetch: "Why a read goes to the server").
// When it goes: when the block ends (close), when an inner frame rolls back, on a table's change
// of shape and on a reconnect (dropAll); of a file this connection writes, the reads sent ahead
// always and a page when the write cannot be brought into it (updated, removed, adding); across
// a frame's landing it is kept, unserved (land), until the next frame shows nothing else landed
// (pg_landing.h). The server is asked through ReadServer (pg_read_server.h) alone.
//
// The walk. A walk in key order over many clients or loans asks one range (or one exact key)
// after the other: the credit-life return a loan's ledger rows and then the next loan's. Each
// would be its own round trip. Here a read of a file, key and direction that starts past the
// rows held for them (the walk has moved on) reads ahead instead: the rows from its start on in
// key order, past its range, a page of them, held; the reads after it whose start falls inside
// the rows held are answered from them without asking the server, an exact key that no row holds
// included (no row there), and a read that runs off the rows held reads the next page from there.
// A first read, or one that goes back, is asked of the server as it stands, so a single look-up
// never reads more than it asks. The first page read ahead holds 16 rows (64 in a read snapshot,
// where nothing changes under the rows held); the next is four times larger when the reads took
// at least a quarter of the last, as large when they took a sixteenth, else a quarter as large,
// so a walk that takes few of the rows (a branch's clients among the book's) reads few it does
// not take. A walk may go through several runs of keys at once (a branch's clients by name,
// numbered in several runs): each run keeps a page of its own, and a read that moves on
// continues the run whose rows end nearest before it.
//
// Bounds. Pages are the server's answer as it came (only the fields the reader decodes); a row
// is decoded when a read takes it, its row test made first. A page holds at most kMostRows rows
// and about kMostBytes bytes (rowBytes); all pages together about kMostHeldBytes, at most
// kMostPages (the least recently used go first); beside them at most InFlightReads::kMost
// answers taken ahead, each a page.
//
// Sent ahead. The next page of a walk that goes on (it ran off a page read ahead before and has
// taken a quarter of the one it reads now, or gone half way through it: look-ups that want a few
// of its rows), and the next batch of a plan's ranges once a batch comes in, are sent ahead where
// the server allows it (ReadServer::sendAhead; ServerSession sends a walk's pages in a
// snapshot's reads, and a plan's batches in a frame's too): the server reads them while the
// program uses the rows held, and the read that runs off the rows held takes that answer. The
// size is the one the read would ask then (the walk took a quarter: four times the last). A
// walk's page that finds another's answer in flight goes at its next read that finds that answer
// come; a read that takes every row left in its page sends the next before it decodes them. While
// ranges are told during the walk (a walk that tells the files it reads per row which rows come
// next), a walk's next page goes with the next told reads, after them, instead of at once
// (sendDue): sent at once it would be taken before the told reads go, a wait of its own and the
// server's time to read it before theirs; after them the server reads it while the program works
// through their rows. The ranges told since the last read go at the next read (sendTold), in one
// burst: each plan's first quarter of a batch in the order told, then the rest of each one's
// batch, so that the reads of a walk that tells several files wait once for all of them and the
// server reads the rest while the program works through the first ranges. Reads join those in
// flight only in such a burst (pg_in_flight.h); a plan's next batch that finds others in flight
// goes at the next read that finds their answers come (sendBehind). Anything else the connection
// sends first takes their answers, which wait in their reads (SentRead) for the reads that need
// them.
//
// A read sent ahead follows the rules of the rows held: dropped (its answer never served) when
// this connection writes its file, when the block ends or rolls back, on a reconnect, when its
// plan is replaced by one that does not name its ranges in turn (a walk that told the ranges
// after its own, a branch's clients with the next branch's, tells them again when it comes to
// them: the batch sent for them answers them, and the told burst begins past it); kept,
// unserved, with the rows held across a frame's landing (its answer is of their moment). Nothing
// is sent ahead of a file this connection wrote in the block, and for a plan a write made a batch
// of useless (ToldPlan::spoilt) nothing but each told burst's batch, whole.
//
// Every read answers what the server would answer at that moment: this connection's own writes
// bring the rows held up to date (a change patches a held row whose place stays), or drop the
// pages they cannot.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/backend.h"
#include "store/pg_held_pages.h"
#include "store/pg_read_server.h"
#include "store/status.h"

namespace tova::store {

struct ToldPlan;

class ReadAhead {
public:
    static constexpr int kMostRows = HeldPage::kMostRows;
    static constexpr std::size_t kMostBytes = HeldPage::kMostBytes;
    static constexpr std::size_t kMostPages = 64;
    static constexpr std::size_t kMostHeldBytes = 16u << 20;
    // The most ranges a plan keeps, and the most plans (the least recently used go).
    static constexpr std::size_t kMostPlanned = 1024;
    static constexpr std::size_t kMostPlans = 16;

    ReadAhead();
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The block. From open() to close() reads may be answered from rows held; close() drops
    // them all.
    void open() {
        open_ = true;
        written_.clear();
    }
    void close();
    bool isOpen() const { return open_; }
    // The frame landed: the rows held are kept, but no read is answered from them until open()
    // (the next frame, once the server showed that nothing else landed in between) or close().
    // The reads sent ahead are kept with them: their answers are of the same moment.
    void land() { open_ = false; }
    // Drops the rows held of a file (this connection writes it), or of every file.
    void drop(const dict::FileDef& file);
    void dropAll();

    // Reading. Answers a fetch (as Backend::fetch), from rows held where it can, else asking
    // `server`.
    //
    // Why a read goes to the server (every case, in the order fetch decides them):
    // - outside open() and close(), a read of no rows or of more than a page, one in no key
    //   that starts at key values, or one whose field list leaves out a field of its key: as
    //   asked, nothing held;
    // - a read of a planned range whose rows are not held: that range and the planned ranges
    //   after it, the batch sent ahead for it when it is still to be had (fetchPlanned);
    // - a read that starts among the rows of a page but runs off them: the next page, the one
    //   sent ahead when it is still to be had (serve);
    // - a read that starts past a page's rows (the walk moved on): the page sent ahead when the
    //   read starts among its rows, else a page from the read's start;
    // - a first read, or one that goes back: as asked, its rows held for the reads after it.
    Status fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows,
                 ReadServer& server);
    // The ranges reads are about to read, in that order (Backend::expectRanges): a plan kept
    // (not rows) until another plan for the same reads replaces it (keeping the batches sent
    // ahead that it names in turn), at most kMostPlanned ranges and kMostPlans plans. A read
    // inside the block of the plan's file, key, field list and filter whose range (or exact key)
    // lies in a planned range is answered from rows held for it; when none are held, the rows of
    // that range and of the planned ranges after it are read in one statement (as many as about
    // fill a page by the ranges read so far: rows at most kMostRows and about kMostBytes), held
    // as a page like the others and dropped with them.
    void expect(const dict::FileDef& file, const FetchSpec& reads, int parts, std::vector<std::string> names);

    // Answers from the rows held alone (nothing read, no walk moved).
    // Whether the rows held answer an exact look-up of key `key` at the key values of `record`
    // (the pages held of the file in that key's order, whatever their field list, that cover
    // those values): Unknown when none does, else whether a row there holds them. An add's
    // clash with a unique key is answered from it without asking the server.
    enum class Held { Unknown, Absent, Present };
    Held keyHeld(const dict::FileDef& file, int key, const void* record);
    // The rows of the range `query` reads from key values (From::Values), when a page held
    // for its reads holds every row of it and they are no more than `query.limit` (when set),
    // decoded into `rows` as a read gives them (its row test made, their record buffers reused);
    // false otherwise, `rows` then as they were. What a walk tells of the range after its own
    // (FileBase::heldRange).
    bool held(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows);
    // The row of that identity whole, when a page held of every field holds it (a row read
    // again by its identity after a walk read it); false when none does.
    bool rowById(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row);

    // This connection's own writes.
    // It changed the row `rowId` of `file`, now at `version`: the fields marked '1' in `changed`
    // to the values `record` holds (its other fields hold anything), or, when `changed` is null,
    // the whole row to `record`. A held row whose place in its page's order stays is patched
    // (its fields and version); a page where the row may leave or enter the rows held goes.
    void updated(const dict::FileDef& file, std::int64_t rowId, std::int64_t version, const void* record,
                 const std::string* changed);
    // It removes the row `rowId` of `file`: the pages that hold it go.
    void removed(const dict::FileDef& file, std::int64_t rowId);
    // It adds `record` to `file`: the pages whose span of rows it falls in go; a page of planned
    // ranges keeps it as added to its range (HeldPage::addedTo).
    void adding(const dict::FileDef& file, const void* record);

    // The most rows one page held ahead has held since the connection opened, and the most
    // bytes (rowBytes): what the bounds keep.
    int mostRowsHeld() const { return mostRows_; }
    std::size_t mostBytesHeld() const { return mostBytes_; }

private:
    // Walks (pg_read_ahead.cpp).
    // The read as asked, its rows held nowhere.
    Status readAsAsked(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows,
                       ReadServer& server);
    // A first read, or one that goes back: as asked, its rows held in a fresh page.
    Status startWalk(const dict::FileDef& file, const FetchSpec& query, const ReadStart& start,
                     std::vector<FetchedRow>& rows, ReadServer& server);
    // The walk moved on past the rows of `page`: the page sent ahead when the read starts among
    // its rows, else a page from the read's start, past its range.
    Status moveOn(HeldPage& page, const FetchSpec& query, const ReadStart& start, std::vector<FetchedRow>& rows,
                  ReadServer& server);
    HeldPage* find(const dict::FileDef& file, const FetchSpec& query, const ReadStart& start, bool& covers);
    HeldPage& slot();
    // A page took new rows: the bounds of all pages kept (the least recently used others go).
    void noteHeld(const HeldPage& page);
    // Frees the least recently used pages but `kept` while all of them take more than kMostHeldBytes.
    void keepWithinBytes(const HeldPage& kept);
    Status readPage(HeldPage& page, const FetchSpec& wanted, ReadServer& server);
    // The page from the page's last row on, read by `query`'s walk: the one sent ahead when it
    // is still to be had, else read now, `size` rows.
    Status readNext(HeldPage& page, const FetchSpec& query, int size, ReadServer& server);
    // The read of the page after this one, sent ahead when the walk goes on through it (with
    // the next told reads while ranges are told); `taking`: rows the read is about to take.
    void sendNext(HeldPage& page, ReadServer& server, int taking = 0);
    // Sends the read of the page's next `size` rows ahead.
    void sendPageAfter(HeldPage& page, int size, ReadServer& server);
    // Sends the walks' next pages that wait for the told reads (HeldPage::nextDue), in their burst.
    void sendDue(ReadServer& server);
    Status serve(HeldPage& page, const FetchSpec& query, const ReadStart& start, std::vector<FetchedRow>& rows,
                 ReadServer& server);

    // Told plans (pg_told_plans.cpp).
    struct Batch;
    // Answers the fetch from the planned ranges' rows (reading them when not held): false when
    // its range lies in no planned range (or its rows could not be held), to be read otherwise.
    bool fetchPlanned(const dict::FileDef& file, const FetchSpec& query, const ReadStart& start,
                      std::vector<FetchedRow>& rows, ReadServer& server, Status& status);
    // Reads the plan's ranges from `from` on (taking the batch sent ahead when it holds that
    // range) into the plan's page, and sends the next batch ahead.
    HeldPage* readRanges(ToldPlan& plan, std::size_t from, ReadServer& server, Status& status);
    // The batch that holds the range at `from`: the one sent ahead when it is still to be had,
    // else read now.
    Status readBatch(ToldPlan& plan, std::size_t from, ReadServer& server, Batch& batch);
    // Sends ahead the ranges of the plans told since the last read (expect), where the server
    // takes them: every plan's first ranges in the order told, then the rest of each one's batch.
    void sendTold(ReadServer& server);
    // The plan's first range from which nothing is held (its page's ranges) or sent ahead.
    std::size_t firstToSend(const ToldPlan& plan);
    // Sends, in one burst, the next batches of the plans that could not send theirs when their
    // batch came (ToldPlan::behind: reads of an earlier burst were still in flight), once the
    // answers in flight have all come.
    void sendBehind(ReadServer& server);
    // Whether the plan's batches may go ahead now: none spoilt, and its file not written since open().
    bool sendsAhead(const ToldPlan& plan) const;
    // The page that holds the plan's ranges read, or null.
    HeldPage* rangesPage(const ToldPlan& plan);
    void serveRange(HeldPage& page, int begin, int end, const FetchSpec& query, const ReadStart& start,
                    std::vector<FetchedRow>& rows);

    // The reads sent ahead of `file` (every file when null) are no longer to be served.
    void forgetAhead(const dict::FileDef* file);
    // Whether this connection wrote `file` since open(); and that it writes it now.
    bool wrote(const dict::FileDef& file) const;
    void writes(const dict::FileDef& file);
    // An exact look-up (keyHeld) in a page of planned ranges: Unknown when `record`'s range is
    // none of those it holds; `name` is scratch.
    static Held keyInRange(HeldPage& page, const void* record, std::string& name);

    bool open_ = false;
    std::vector<std::unique_ptr<HeldPage>> pages_;
    std::vector<std::unique_ptr<ToldPlan>> plans_;
    std::uint64_t uses_ = 0;
    int mostRows_ = 0;
    std::size_t mostBytes_ = 0;
    std::vector<const dict::FileDef*> written_;   // files this connection wrote since open()
    bool toldSinceRead_ = false;                   // a plan was told since the last read (sendTold)
    std::uint64_t tellings_ = 0;                   // the plans told since the connection opened
    bool behind_ = false;                          // a plan's next batch waits to be sent (sendBehind)
};

}  // namespace tova::store
