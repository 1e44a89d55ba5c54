/*
 * Turns error codes and system error numbers into the store's results. errorText gives the fixed
 * wording for a code, and Status::error puts that wording next to the caller's detail, so the code
 * and its text agree. The TableStatus factories build on it, pairing the look-up's answer with a
 * matching Status: success for a table, NoFile for none, a failure otherwise.
 */
#include "store/status.h"

#include <cerrno>

namespace tova::store {

const char* errorText(Err code) {
    switch (code) {
    case Err::None: return "";
    case Err::NoFile: return "File Not Found";
    case Err::AccessDenied: return "Access Denied";
    case Err::EndOfFile: return "Record Not Available";
    case Err::NotFound: return "Record Not Found";
    case Err::NotOpen: return "File Not Open";
    case Err::DupKey: return "Creates Duplicate Key";
    case Err::BadPassword: return "Invalid Data File";
    case Err::Damaged: return "Data File Damaged";
    case Err::DiskFull: return "Disk Full";
    case Err::Busy: return "Record Is Already Held";
    case Err::Changed: return "Record Changed By Another Station";
    case Err::System: return "File System Error";
    case Err::Refused: return "Refused By The Data Server";
    case Err::OutcomeUnknown: return "Outcome Unknown: Check Whether It Was Written";
    case Err::Unreachable: return "Data Server Cannot Be Reached";
    case Err::ServerFull: return "Data Server Disk Or Memory Full";
    case Err::IoFault: return "Disk Read Or Write Fault";
    }
    // The switch has no default, so a compiler can warn when a new Err lacks a text; a number
    // outside the enum ends here.
    return "File System Error";
}

Err systemError(int errnoValue) {
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT: return Err::DiskFull;
    case EIO: return Err::IoFault;
    case EACCES:
    case EPERM:
    case EROFS: return Err::AccessDenied;
    case ENOENT:
    case ENOTDIR: return Err::NoFile;
    default: return Err::System;
    }
}

Status Status::error(Err code, std::string detail) {
    Status s;
    s.code = code;
    s.text = errorText(code);
    s.detail = std::move(detail);
    return s;
}

// The code stays None; detail carries only the table's name.
TableStatus TableStatus::exists(std::string table) {
    TableStatus t(Table::Exists, Status::success());
    t.detail = std::move(table);
    return t;
}

TableStatus TableStatus::absent(std::string table) { return {Table::Absent, Status::error(Err::NoFile, std::move(table))}; }

// Without the replacement below, a success passed in would give Table::Failed with code None, and
// a caller handing it on as a plain Status would report success.
TableStatus TableStatus::failure(Status status) {
    // A look-up that answers neither a table nor none has failed, whatever it was handed.
    if (status.ok()) status = Status::error(Err::System, "the table look-up gave no answer");
    return {Table::Failed, std::move(status)};
}

}  // namespace tova::store
