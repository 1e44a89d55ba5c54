#include "store/database.h"

#include <algorithm>

#include <system_error>

#include "store/backend.h"
#include "store/damage_mark.h"
#include "store/page_check.h"
#include "store/postgres_backend.h"
#include "store/sqlite_backend.h"

namespace tova::store {

namespace {
// The table that marks a server database as holding this program's data.
constexpr const char* kServerMark = "_tova_data";
}  // namespace

std::filesystem::path Database::dataPath(const std::filesystem::path& folder) { return folder / "tova-data.db"; }

bool Database::damaged() const { return !onServer_ && markedDamaged(dataPath(folder_)); }

bool Database::exists(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(dataPath(folder), ec);
}

std::unique_ptr<Database> Database::open(const std::filesystem::path& folder, const std::string& ownerPassword, Mode mode,
                                         Status& status) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        status = Status::error(Err::NoFile, "the working folder does not exist");
        return nullptr;
    }
    bool present = exists(folder);
    // A missing database is never created behind the caller's back: only an installation
    // makes one, so a wrong or empty folder is reported instead of silently starting afresh.
    if (mode == Mode::OpenExisting && !present) {
        status = Status::error(Err::NoFile, "the working folder holds no data");
        return nullptr;
    }
    if (mode == Mode::CreateNew && present) {
        status = Status::error(Err::AccessDenied, "the working folder already holds data");
        return nullptr;
    }
    if (ownerPassword.empty()) {
        status = Status::error(Err::BadPassword, "no owner password is set");
        return nullptr;
    }
    auto backend = SqliteBackend::open(dataPath(folder), ownerPassword, mode == Mode::CreateNew, status);
    if (!backend) return nullptr;
    const bool readOnly = backend->readOnly();
    const Secret key = backend->connectionKey();
    std::unique_ptr<Database> db(new Database(folder, std::move(backend)));
    db->readOnly_ = readOnly;
    // Damage in the middle of the file would otherwise show only when a read reaches it,
    // after new rows were written around it. Reading a large book whole takes seconds, so
    // the check runs while the program works; damage found marks the file, which then
    // takes no more writes and stays open for reading and the restore of the last back-up.
    if (mode == Mode::OpenExisting && !markedDamaged(dataPath(folder)))
        db->pageCheck_ = std::make_unique<PageCheck>(dataPath(folder), key.reveal());
    return db;
}

void Database::setBusyWait(std::chrono::milliseconds wait) { backend_->setBusyWait(wait); }
int Database::writersQueued() const { return backend_->writersQueued(); }

void Database::interpose(const std::function<std::unique_ptr<Backend>(std::unique_ptr<Backend>)>& wrap) {
    backend_ = wrap(std::move(backend_));
}

std::unique_ptr<Database> Database::openServer(const std::filesystem::path& folder, const ServerLogin& login, Mode mode,
                                               Status& status) {
    auto backend = PostgresBackend::open(login, status);
    if (!backend) return nullptr;
    // The mark of a database that holds the data, as the data file is on a workstation.
    std::vector<std::string> labels{kServerMark};
    for (const auto* file : dict::allFiles())
        if (file->kind == dict::FileKind::Store) labels.push_back(file->label);
    // A look-up that fails is the start-up's failure: it says neither that the database holds
    // no data nor that it holds none yet.
    if (mode == Mode::OpenExisting) {
        const TableStatus marked = backend->tableExists(kServerMark);
        if (marked.failed()) {
            status = marked;
            return nullptr;
        }
        if (marked.absent()) {
            status = Status::error(Err::NoFile, "the server's database holds no data of this program");
            return nullptr;
        }
    }
    if (mode == Mode::CreateNew) {
        const TableStatus held = backend->holdsTable(labels);
        if (held.failed()) {
            status = held;
            return nullptr;
        }
        if (held.exists()) {
            status = Status::error(Err::AccessDenied, "the server's database already holds data");
            return nullptr;
        }
        if (auto st = backend->createMark(kServerMark); !st) {
            status = st;
            return nullptr;
        }
    }
    std::unique_ptr<Database> db(new Database(folder, std::move(backend)));
    db->where_ = login.describe();
    db->onServer_ = true;
    status = Status::success();
    return db;
}

Database::Database(std::filesystem::path folder, std::unique_ptr<Backend> backend)
    : folder_(std::move(folder)), backend_(std::move(backend)) {}

Database::~Database() { stopPageCheck(); }

void Database::waitForPageCheck() {
    if (pageCheck_) pageCheck_->wait();
}

void Database::stopPageCheck() {
    if (pageCheck_) pageCheck_->stop();
}

TableStatus Database::fileExists(const std::string& label) { return backend_->tableExists(label); }

Status Database::createFile(const dict::FileDef& file) { return backend_->createTable(file, file.label); }

Status Database::ensureFile(const dict::FileDef& file) {
    const TableStatus there = backend_->tableExists(file.label);
    if (there.failed()) return there;   // a read that failed: no file is made in its place
    if (there.exists()) return Status::success();
    Status st = backend_->createTable(file, file.label);
    st.creating = !st.ok();
    return st;
}

Status Database::openFile(const dict::FileDef& file) {
    if (auto st = ensureFile(file); !st) return st;
    // A look-up the back-end answers from what it knows reaches no server: a read does.
    FetchSpec first;
    first.limit = 1;
    std::vector<FetchedRow> rows;
    return backend_->fetch(file, first, rows);
}

Status Database::removeFile(const std::string& label) { return backend_->dropTable(label); }

Status Database::removeFileIfPresent(const std::string& label) {
    const TableStatus there = backend_->tableExists(label);
    if (there.failed()) return there;
    return there.exists() ? backend_->dropTable(label) : Status::success();
}

Status Database::renameFile(const std::string& label, const std::string& newLabel) {
    return backend_->renameTable(label, newLabel);
}

Status Database::copyFile(const std::string& label, const std::string& newLabel, const dict::FileDef& layout) {
    return backend_->copyTable(label, newLabel, layout);
}

Status Database::rebuildKeys(const dict::FileDef& file) { return backend_->rebuildIndexes(file, file.label); }

Status Database::emptyFile(const dict::FileDef& file) {
    if (auto st = ensureFile(file); !st) return st;
    return backend_->clear(file);
}

Status Database::createAll() {
    Transaction frame(*this);
    if (!frame.ok()) return frame.status();
    for (const auto* file : dict::allFiles()) {
        if (file->kind != dict::FileKind::Store) continue;
        if (auto st = createFile(*file); !st) return st;
    }
    return frame.commit();
}

Status Database::abandonNew() {
    if (!onServer_) return Status::error(Err::AccessDenied, "only new server data is abandoned");
    return backend_->dropTable(kServerMark);
}

Status Database::begin() {
    const bool outermost = backend_->depth() == 0;
    Status st = backend_->begin();
    if (st && outermost) holdSince_ = std::chrono::steady_clock::now();
    return st;
}

Status Database::commit() {
    Status st = backend_->commit();
    holdEnded();
    return st;
}

Status Database::commitAndBegin(Status& begun) {
    Status st = backend_->commitAndBegin(begun);
    // The hold ends with the commit, and the next frame's begins.
    endHold();
    if (begun) holdSince_ = std::chrono::steady_clock::now();
    return st;
}

void Database::rollback() {
    backend_->rollback();
    holdEnded();
}

void Database::holdEnded() {
    if (backend_->depth() == 0) endHold();
}

void Database::endHold() {
    if (holdSince_ == std::chrono::steady_clock::time_point{}) return;
    longestHold_ = std::max(longestHold_, std::chrono::steady_clock::now() - holdSince_);
    holdSince_ = {};
}

bool Database::inTransaction() const { return backend_->depth() > 0; }

Transaction::Transaction(Database& db) : db_(db) {
    status_ = db_.begin();
    open_ = status_.ok();
}

Transaction::~Transaction() {
    if (open_) db_.rollback();
}

Status Transaction::commit() {
    if (!open_) return status_.ok() ? Status::error(Err::System, "frame already closed") : status_;
    open_ = false;
    return db_.commit();
}

}  // namespace tova::store
