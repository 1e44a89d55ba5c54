#pragma once
// A SQLite file layer for tests that fails on purpose. It wraps the system's own layer
// (SQLite's default VFS) and passes every call through, except the writes to the files a test
// chose, which fail as the system's layer fails them when the drive is full (ENOSPC) or fails
// a write (EIO), and the opens of the files it chose, which the system refuses (EACCES): with
// the system layer's result codes and the same system error for sqlite3_system_errno. The store's fault back-end (fault_backend.h) wraps a store already
// open; this layer reaches what lies below it: opening, the shared-memory and log files, the
// copies made for back-up and restore.
//
// The layer becomes the default on first use, so every connection opened after that (the
// store's, its page check's, a copy's) goes through it; connections opened before keep the
// system's layer, so a test opens its data again after asking for the layer.
//
//   auto full = test::faultyFiles().failWrites(test::pathEndsWith("tova-data.db-shm"), ENOSPC);
//   ... open the data: the disk is full ...
//   full.end();   // space freed (the end of `full` does the same)

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

namespace tova::test {

class FaultyFiles {
public:
    // Whether writes to the file at this path fail. The shared-memory file of a data file is
    // "<data file>-shm", its log "<data file>-wal", a rollback journal "<data file>-journal".
    using Chooser = std::function<bool(const std::string& path)>;

    // Ends the faults asked for when it ends (or at end()).
    class Faults {
    public:
        explicit Faults(FaultyFiles& files) : files_(files) {}
        ~Faults() { end(); }
        Faults(const Faults&) = delete;
        Faults& operator=(const Faults&) = delete;
        void end() { files_.clear(); }

    private:
        FaultyFiles& files_;
    };

    // Every write from now on to a file `chosen` accepts fails with `error` (ENOSPC: the disk
    // is full; EIO: the drive failed the write).
    [[nodiscard]] Faults failWrites(Chooser chosen, int error) { return set(Call::Write, std::move(chosen), error); }
    // Every open from now on of a file `chosen` accepts is refused with `error` (EACCES).
    [[nodiscard]] Faults refuseOpens(Chooser chosen, int error) { return set(Call::Open, std::move(chosen), error); }
    void clear() {
        std::lock_guard lock(mutex_);
        chosen_ = nullptr;
        ++generation_;
    }
    // Writes or opens refused since the last fault was asked for.
    int refused() const { return refused_; }

    static FaultyFiles& instance() {
        static FaultyFiles layer;
        return layer;
    }

private:
    enum class Call { Write, Open };

    Faults set(Call call, Chooser chosen, int error) {
        std::lock_guard lock(mutex_);
        call_ = call;
        chosen_ = std::move(chosen);
        error_ = error;
        refused_ = 0;
        ++generation_;
        return Faults(*this);
    }

    struct File {
        sqlite3_file base;
        sqlite3_file* real;   // the system layer's file, placed right after this one
        char path[1024];
    };

    FaultyFiles() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "tova-faulty-files";
        vfs_.pNext = nullptr;
        vfs_.pAppData = nullptr;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &openFile;
        vfs_.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) { return real()->xDelete(real(), name, syncDir); };
        vfs_.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return real()->xAccess(real(), name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return real()->xFullPathname(real(), name, n, out);
        };
        vfs_.xDlOpen = [](sqlite3_vfs*, const char* name) { return real()->xDlOpen(real(), name); };
        vfs_.xDlError = [](sqlite3_vfs*, int n, char* out) { real()->xDlError(real(), n, out); };
        vfs_.xDlSym = [](sqlite3_vfs*, void* lib, const char* symbol) { return real()->xDlSym(real(), lib, symbol); };
        vfs_.xDlClose = [](sqlite3_vfs*, void* lib) { real()->xDlClose(real(), lib); };
        vfs_.xRandomness = [](sqlite3_vfs*, int n, char* out) { return real()->xRandomness(real(), n, out); };
        vfs_.xSleep = [](sqlite3_vfs*, int us) { return real()->xSleep(real(), us); };
        vfs_.xCurrentTime = [](sqlite3_vfs*, double* now) { return real()->xCurrentTime(real(), now); };
        vfs_.xGetLastError = &lastError;
        vfs_.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* now) { return real()->xCurrentTimeInt64(real(), now); };
        vfs_.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
            return real()->xSetSystemCall(real(), name, call);
        };
        vfs_.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return real()->xGetSystemCall(real(), name); };
        vfs_.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return real()->xNextSystemCall(real(), name); };
        methods_ = {};
        methods_.iVersion = 3;
        methods_.xClose = [](sqlite3_file* f) {
            const int rc = inner(f)->pMethods->xClose(inner(f));
            f->pMethods = nullptr;
            return rc;
        };
        methods_.xRead = [](sqlite3_file* f, void* to, int n, sqlite3_int64 at) {
            return inner(f)->pMethods->xRead(inner(f), to, n, at);
        };
        methods_.xWrite = [](sqlite3_file* f, const void* from, int n, sqlite3_int64 at) {
            // The system's layer: a write the full disk refuses is SQLITE_FULL, any other
            // failed write SQLITE_IOERR_WRITE.
            if (const int error = instance().refusal(Call::Write, pathOf(f)))
                return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
            return inner(f)->pMethods->xWrite(inner(f), from, n, at);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return inner(f)->pMethods->xTruncate(inner(f), size);
        };
        methods_.xSync = [](sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return inner(f)->pMethods->xFileSize(inner(f), size);
        };
        methods_.xLock = [](sqlite3_file* f, int level) { return inner(f)->pMethods->xLock(inner(f), level); };
        methods_.xUnlock = [](sqlite3_file* f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
        };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return inner(f)->pMethods->xFileControl(inner(f), op, arg);
        };
        methods_.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
            return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
        };
        methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** to) {
            // The system's layer grows the shared-memory file by writing into it; a failed
            // write there is SQLITE_IOERR_SHMSIZE, whatever the system's error.
            if (extend && instance().refusal(Call::Write, pathOf(f) + "-shm")) return SQLITE_IOERR_SHMSIZE;
            return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, to);
        };
        methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
        };
        methods_.xShmBarrier = [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
        methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag);
        };
        methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** to) {
            return inner(f)->pMethods->xFetch(inner(f), at, n, to);
        };
        methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            return inner(f)->pMethods->xUnfetch(inner(f), at, p);
        };
        sqlite3_vfs_register(&vfs_, 1);
    }

    static sqlite3_vfs* real() { return instance().real_; }
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static std::string pathOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->path; }

    static int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        std::memset(file->real, 0, static_cast<std::size_t>(real()->szOsFile));
        file->path[0] = '\0';
        if (name) std::strncat(file->path, name, sizeof file->path - 1);
        // The system's layer: an open the system refuses is SQLITE_CANTOPEN.
        if (instance().refusal(Call::Open, file->path)) {
            f->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        const int rc = real()->xOpen(real(), name, file->real, flags, outFlags);
        // SQLite closes a file whose methods are set, even when the open failed.
        f->pMethods = file->real->pMethods ? &instance().methods_ : nullptr;
        return rc;
    }

    // The system's error of the last refused write on this thread, as the system's layer
    // gives errno.
    static int lastError(sqlite3_vfs*, int n, char* text) {
        const auto& self = instance();
        if (lastRefusal().generation == self.generation_ && lastRefusal().error != 0) return lastRefusal().error;
        return real()->xGetLastError(real(), n, text);
    }

    struct Refusal {
        unsigned generation = 0;
        int error = 0;
    };
    static Refusal& lastRefusal() {
        thread_local Refusal last;
        return last;
    }

    // The error a write or open of `path` fails with, or 0 when it goes through.
    int refusal(Call call, const std::string& path) {
        std::lock_guard lock(mutex_);
        if (call != call_ || !chosen_ || !chosen_(path)) return 0;
        ++refused_;
        lastRefusal() = {generation_, error_};
        return error_;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    std::mutex mutex_;
    Call call_ = Call::Write;
    Chooser chosen_;
    int error_ = 0;
    std::atomic<int> refused_{0};
    std::atomic<unsigned> generation_{0};
};

inline FaultyFiles& faultyFiles() { return FaultyFiles::instance(); }

// Chooses the files whose path ends with `ending` ("tova-data.db-wal").
inline FaultyFiles::Chooser pathEndsWith(std::string ending) {
    return [ending = std::move(ending)](const std::string& path) {
        return path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
    };
}

}  // namespace tova::test
