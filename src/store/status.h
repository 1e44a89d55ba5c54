#pragma once
// Store results. Every store operation returns a Status that the caller tests; a failure
// carries the store's error code and text (the text the file-error report shows).

#include <string>
#include <utility>

namespace tova::store {

enum class Err {
    None = 0,
    NoFile = 2,          // "File Not Found"
    AccessDenied = 5,    // "Access Denied"
    EndOfFile = 33,      // "Record Not Available": stepped past the last record
    NotFound = 35,       // "Record Not Found"
    NotOpen = 37,        // "File Not Open"
    DupKey = 40,         // "Creates Duplicate Key"
    BadPassword = 47,    // "Invalid Data File": wrong owner password or not a data file
    Damaged = 48,        // "Data File Damaged": the data file is damaged (truncated, malformed)
    DiskFull = 49,       // "Disk Full": no room left on the drive of the data files
    Busy = 56,           // "Record Is Already Held": another station holds the store
    Changed = 89,        // "Record Changed By Another Station"
    System = 90,         // "File System Error"
    IoFault = 30,        // "Disk Read Or Write Fault": the drive failed a read or a write (not a full disk)
    // The data server's failures (the PostgreSQL back-end).
    Refused = 100,        // "Refused By The Data Server": it refused the frame's changes; nothing was written
    OutcomeUnknown = 101, // "Outcome Unknown: Check Whether It Was Written": the connection went while the
                          // server landed the changes or not; never tried again on a guess
    Unreachable = 102,    // "Data Server Cannot Be Reached": the connection is lost or refused; nothing
                          // was written
    ServerFull = 103,     // "Data Server Disk Or Memory Full"
};

struct [[nodiscard]] Status {
    Err code = Err::None;
    std::string text;    // the store's error text, e.g. "Creates Duplicate Key"
    std::string key;     // for DupKey: the description of the key ("Loa:By_Client")
    std::string detail;  // what the back-end said, for the log; never holds record values
    bool creating = false;  // met while creating a file missing from the store
    bool reported = false;  // already shown to the user (who chose not to try again)

    bool ok() const { return code == Err::None; }
    explicit operator bool() const { return ok(); }
    // A step of a walk went past the last row of the file or of the range: the walk's end,
    // not a failure.
    bool isEndOfFile() const { return code == Err::EndOfFile; }
    // A get found no row with the buffer's key values (or a row read before is gone).
    bool isNotFound() const { return code == Err::NotFound; }

    static Status success() { return {}; }
    static Status error(Err code, std::string detail = {});
};

// What a read that may find no row found: the row, no row (a walk's end, a key no row holds),
// or neither, because the read failed.
enum class Found { Row, NoRow, Failed };

// The status of a read that may find no row: a step of a walk (next, previous) or a get. It is
// a Status, and tells besides whether the read found its row, found none, or failed, so that a
// caller never takes a failed read for the end of a file or a missing row:
//
//   auto st = loans.get(rec::LOANS::Key::BY_CLIENT);
//   if (st.failed()) return st;            // the read failed: the caller's failure
//   if (st.isNotFound()) ...               // no such loan
//
// Built with TOVA_STRICT_READS, such a status cannot be tested as a bool (or by ok()) where it
// is made, nor asked isEndOfFile() or isNotFound() there: `while (f.next())`, `if (!f.get(k))`
// and `while (!f.next().isEndOfFile())` stop compiling, since each takes any failure for "no
// more rows", "no such row" or a row. Keep it in a variable and look at it, or walk with
// store::forEach (walk.h). A variable so kept still tests as a bool. What the type cannot
// refuse (a read cast to void, the read's own found() or code compared in a loop, an if, a
// return, a ternary, an initialiser or a call's argument, a kept status only ever tested for
// success, ...) scripts/check-reads finds before the build;
// the forms it refuses are listed in docs/design.md, under Reading.
struct [[nodiscard]] ReadStatus : Status {
    ReadStatus() = default;
    ReadStatus(Status st) : Status(std::move(st)) {}

    Found found() const {
        if (ok()) return Found::Row;
        return isEndOfFile() || isNotFound() ? Found::NoRow : Found::Failed;
    }
    // The read failed: neither a row read nor the end of the file, the range or the key's rows.
    bool failed() const { return found() == Found::Failed; }

#ifdef TOVA_STRICT_READS
    explicit operator bool() const& { return Status::ok(); }
    explicit operator bool() const&& = delete;   // test the read's status, not whether it read a row
    bool ok() const& { return Status::ok(); }
    bool ok() const&& = delete;
    // Each answers one question of three: asked of the read's own result, a failure passes
    // for a row.
    bool isEndOfFile() const& { return Status::isEndOfFile(); }
    bool isEndOfFile() const&& = delete;
    bool isNotFound() const& { return Status::isNotFound(); }
    bool isNotFound() const&& = delete;
#endif
};

// What a look-up of a table (a data file) found: the table, no such table, or neither,
// because the look-up failed.
enum class Table { Exists, Absent, Failed };

// The answer of a table look-up (Backend::tableExists, Database::fileExists). As a Status it
// is success when the table exists, Err::NoFile (naming the table) when there is none, and
// the look-up's own failure otherwise, so a caller hands a failure (or an absence it refuses)
// on as it is:
//
//   const auto table = db.fileExists(label);
//   if (table.failed()) return table;      // the look-up failed: never "no such file"
//   if (table.absent()) ...                // no such file
//
// A failed look-up taken for an absent table would create a file the store holds, skip a
// guard or a file a run must cover, or read as an empty file. So the answer cannot be tested
// as a bool (or by ok()), and exists() and absent() cannot be asked of the look-up's own
// result (`if (!db.fileExists(x).exists())`): keep it in a variable, look at failed() first.
struct [[nodiscard]] TableStatus : Status {
    static TableStatus exists(std::string table);
    static TableStatus absent(std::string table);
    // The look-up failed with `status` (a failure).
    static TableStatus failure(Status status);

    Table table() const { return table_; }
    bool failed() const { return table_ == Table::Failed; }
    bool exists() const& { return table_ == Table::Exists; }
    bool exists() const&& = delete;   // a failed look-up would pass for a missing table
    bool absent() const& { return table_ == Table::Absent; }
    bool absent() const&& = delete;   // a failed look-up would pass for a table there
    explicit operator bool() const = delete;
    bool ok() const = delete;

private:
    TableStatus(Table table, Status status) : Status(std::move(status)), table_(table) {}
    Table table_ = Table::Failed;
};

// The standard text of an error code ("Record Not Found", ...).
const char* errorText(Err code);

// The error a failed system call stands for (its errno value): a full disk (ENOSPC, EDQUOT),
// a read or write the drive failed (EIO), a refusal (EACCES, EPERM, EROFS), a missing file
// (ENOENT, ENOTDIR); anything else is Err::System.
Err systemError(int errnoValue);

}  // namespace tova::store
