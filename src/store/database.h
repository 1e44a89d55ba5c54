#pragma once
// One working folder's data: every data file of the dictionary is a table of one
// encrypted database. A Database is one connection; each workstation program (and each
// window that works like a thread of its own) may open its own. A Database is used by one
// thread at a time: a thread that works on the data opens a Database of its own.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/status.h"

namespace tova::store {

class Backend;
class PageCheck;
struct ServerLogin;

class Database {
public:
    enum class Mode {
        OpenExisting,   // the working folder must already hold the data (normal start-up)
        CreateNew,      // installation: create the data; fails when it already exists
    };

    // Opens (or, with CreateNew, creates) the data of `folder` with the owner password.
    // Files missing from an existing store are created empty on first use. An existing data
    // file not yet known to be damaged is checked page by page from its opening on, in the
    // background; damage found marks it damaged (see damaged()).
    static std::unique_ptr<Database> open(const std::filesystem::path& folder,
                                          const std::string& ownerPassword, Mode mode, Status& status);
    // Where the data of a working folder lives.
    // The data of `folder` on a database server instead (see store/postgres_backend.h):
    // OpenExisting needs the server's database to hold the data files of this program,
    // CreateNew refuses one that holds any of them.
    static std::unique_ptr<Database> openServer(const std::filesystem::path& folder, const ServerLogin& login,
                                                Mode mode, Status& status);
    static std::filesystem::path dataPath(const std::filesystem::path& folder);
    static bool exists(const std::filesystem::path& folder);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Which data this is, for the user: "the working folder" or "<database> on <host>".
    const std::string& where() const { return where_; }
    bool onServer() const { return onServer_; }

    // File-level operations by label. fileExists answers whether the file is there, or the
    // look-up's failure (never taken for a missing file).
    TableStatus fileExists(const std::string& label);
    Status createFile(const dict::FileDef& file);           // no-op when it exists
    Status ensureFile(const dict::FileDef& file);           // create when missing (not when the look-up fails)
    // Opens a file for a window before it shows: made when missing, its first row read, so
    // that a file that cannot be read (a data server gone) is known before the window lists it.
    Status openFile(const dict::FileDef& file);
    Status removeFile(const std::string& label);
    // Removes the file when it is there; success when there is none.
    Status removeFileIfPresent(const std::string& label);
    Status renameFile(const std::string& label, const std::string& newLabel);
    // Copies the rows of `label` into `newLabel` (created with `layout`'s columns and keys).
    Status copyFile(const std::string& label, const std::string& newLabel, const dict::FileDef& layout);
    Status rebuildKeys(const dict::FileDef& file);
    Status emptyFile(const dict::FileDef& file);
    Status createAll();                                     // every store file of the dictionary
    // Server data just made whose installation failed: removes the mark that says the
    // database holds the data, so that the installation can be run again.
    Status abandonNew();

    // Transaction frames; they nest. The frame rule: an inner frame that is committed hands
    // its rows to the frame around it (only the outermost commit lands them); an inner frame
    // rolled back undoes only its own rows, and the outer frame goes on and decides whether
    // the rest lands. Beginning the outermost frame waits for another station's frame to
    // end (see setBusyWait), then fails with Err::Busy.
    Status begin();
    Status commit();
    // Commits the outermost frame and begins the next one at once (Backend::commitAndBegin):
    // the commit's outcome, and the begin's in `begun`.
    Status commitAndBegin(Status& begun);
    void rollback();
    bool inTransaction() const;
    // The longest time this connection held the writer lock in one outermost frame, from
    // its begin to its commit or roll-back (what another counter's posting may wait for).
    std::chrono::steady_clock::duration longestWriterHold() const { return longestHold_; }

    // How long beginning a frame waits for another station's frame before it fails with
    // Err::Busy: 10 seconds, like the data file frame's lock recovery. Tests shorten it.
    void setBusyWait(std::chrono::milliseconds wait);
    // Writers of every connection that hold or wait for the write frame.
    int writersQueued() const;
    // The data could be opened for reading only (no write access to the data file).
    bool readOnly() const { return readOnly_; }
    // The data file is known to be damaged, found by this program or another on the folder:
    // every write is refused with Err::Damaged until the last back-up is restored.
    bool damaged() const;
    // Waits for the page check started at opening to end, its finding marked; returns at
    // once when none runs.
    void waitForPageCheck();
    // Stops the page check started at opening, which then marks nothing: before the data
    // is replaced as a whole, so that a check of the old data never marks the new.
    void stopPageCheck();

    Backend& backend() { return *backend_; }
    // Puts a back-end in front of the one in use (which `wrap` receives), e.g. one that
    // injects failures in tests.
    void interpose(const std::function<std::unique_ptr<Backend>(std::unique_ptr<Backend>)>& wrap);

private:
    Database(std::filesystem::path folder, std::unique_ptr<Backend> backend);
    std::filesystem::path folder_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<PageCheck> pageCheck_;
    std::string where_ = "the working folder";
    bool onServer_ = false;
    bool readOnly_ = false;
    std::chrono::steady_clock::time_point holdSince_{};
    std::chrono::steady_clock::duration longestHold_{};
    void holdEnded();
    // Ends the writer lock's hold now, whatever the depth (a landing that begins the next frame).
    void endHold();
};

// A transaction frame for one block of work: commit() lands it; leaving the block
// without commit() rolls everything back.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const Status& status() const { return status_; }  // failure to begin
    bool ok() const { return status_.ok(); }
    Status commit();

private:
    Database& db_;
    Status status_;
    bool open_ = false;
};

}  // namespace tova::store
