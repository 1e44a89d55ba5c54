#pragma once
// The files a window works on, opened before the window shows. A window whose files cannot be
// opened or read does not open: an empty list in its place would show the branch as if its
// data were gone (the data server out of reach), and every list of it would report the same
// failure once more. The kit's list window does it for its files (BrowseWindow::start); a
// window of its own making calls it before it reads anything.
//
//   Response Browse_Something(WindowContext& ctx) {
//       if (!openWindowFiles(ctx.db, ctx.prompter, {&rec::CLIENT::def(), &rec::LOANS::def()}))
//           return Response::Cancelled;
//       ...
//   }

#include <vector>

#include "dictionary/file_def.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::ui {

// Opens each file in turn and reads its first row (store::Database::openFile). At the first
// that fails it says so once and answers false: the window does not open, and the files
// after it are not tried. The data server out of reach gets the one "Data Server" message
// naming the file; any other failure the report it calls for (store::reportFileError), a
// busy store the offer to try again.
bool openWindowFiles(store::Database& db, Prompter& prompter, const std::vector<const dict::FileDef*>& files);

}  // namespace tova::ui
