#pragma once
// How one procedure calls another: the caller names what it wants done (insert, change,
// delete, select, view), the called procedure answers completed or cancelled, and the row
// concerned travels in the file's record buffer, the handle the caller passes in: the row
// to change, or the row chosen in a list.
//
//   store::File<rec::BRANCH> branch(db);
//   branch.rec.BRANCH_ID = current;                 // where the list starts
//   if (Browse_Branch(ctx, branch, Request::Select) == Response::Completed)
//       current = branch.rec.BRANCH_ID.str();       // the chosen row is in the buffer

#include <functional>

namespace tova::store {
class FileBase;
}

namespace tova::ui {

// The codes are the system's own (1 insert, 2 change, 3 delete, 4 select, 6 view).
enum class Request { None = 0, Insert = 1, Change = 2, Delete = 3, Select = 4, View = 6 };

enum class Response { Completed = 1, Cancelled = 2 };

// A procedure over one data file called with a request: a list or an update form. The
// handle is the caller's record buffer of that file.
using Procedure = std::function<Response(Request, store::FileBase&)>;

}  // namespace tova::ui
