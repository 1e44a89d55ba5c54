#define SQLITE_HAS_CODEC 1
#include "store/sqlite_errors.h"

#include <sqlite3.h>

#include <cerrno>

namespace tova::store {

Err sqliteErrorCode(sqlite3* db, int rc) {
    int code = rc;
    // The connection keeps the extended code of its last failure; it belongs to `rc` when the
    // primary codes agree.
    if (db && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) code = sqlite3_extended_errcode(db);
    // SQLite keeps the system's error only for failed opens and reads or writes.
    const int system = db ? sqlite3_system_errno(db) : 0;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Err::Busy;
    case SQLITE_CONSTRAINT: return Err::DupKey;
    case SQLITE_NOTADB: return Err::BadPassword;
    case SQLITE_CORRUPT: return Err::Damaged;
    case SQLITE_FULL: return Err::DiskFull;
    case SQLITE_IOERR:
        // Out of memory inside the file layer is no fault of the drive.
        if (code == SQLITE_IOERR_NOMEM) return Err::System;
        return systemError(system) == Err::DiskFull ? Err::DiskFull : Err::IoFault;
    case SQLITE_CANTOPEN:
        switch (systemError(system)) {
        case Err::NoFile: return Err::NoFile;
        case Err::DiskFull: return Err::DiskFull;
        case Err::IoFault: return Err::IoFault;
        default: return Err::AccessDenied;   // refused by the system (rights, no handles left)
        }
    case SQLITE_READONLY:
    case SQLITE_PERM: return Err::AccessDenied;
    default: return Err::System;
    }
}

}  // namespace tova::store
