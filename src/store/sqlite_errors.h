#pragma once
// What a failed SQLite call means for the store. SQLite's result alone says too little: a
// full disk met while growing the shared-memory file comes back as a read or write error,
// and an open the system refused looks like a missing file. The connection's extended code
// and the system's error number (errno) of the failed call tell them apart, so that the user
// is told a full disk or a failing drive as what it is, never as damage.

#include "store/status.h"

struct sqlite3;

namespace tova::store {

// The store's error for result `rc` of the last call on `db` (null when the connection
// could not be made): busy, duplicate key, wrong password, damage, a full disk, a read or
// write fault, a refused access, a missing file, else Err::System.
Err sqliteErrorCode(sqlite3* db, int rc);

}  // namespace tova::store
