#pragma once
// The files a window works on, opened before the window shows. A window whose files the data
// server cannot give does not open: an empty list in its place would show the branch as if
// its data were gone, and every list of it would report the same outage once more.
//
//   Response Browse_Something(WindowContext& ctx) {
//       if (!openWindowFiles(ctx.db, ctx.prompter, {&rec::CLIENT::def(), &rec::LOANS::def()}))
//           return Response::Cancelled;
//       ...
//   }

#include <initializer_list>

#include "dictionary/file_def.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::ui {

// Opens each file in turn (store::Database::openFile). At the first that the data server
// cannot give (store::isServerOutage) it shows the one "Data Server" message naming that
// file and answers false: the window does not open, and the files after it are not tried.
// Any other failure is left to the window's own reads, which report it as they always have.
bool openWindowFiles(store::Database& db, Prompter& prompter, std::initializer_list<const dict::FileDef*> files);

}  // namespace tova::ui
