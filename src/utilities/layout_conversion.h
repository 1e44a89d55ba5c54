#pragma once
// Convert_Files: at every start, before anything else uses them, brings the client and the
// client-statement files of an older installation up to the current layout. The old file
// is kept as "Client.Old" / "CStat.Old".

#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::utilities {

// The names under which the converted files' old rows are kept.
inline constexpr const char* kClientOld = "Client.Old";
inline constexpr const char* kCStatOld = "CStat.Old";

// Checks CLIENT, then CSTAT; a file in its older layout is converted in one frame (all or
// nothing), a file in a layout that is neither gives "Invalid Client File" / "Invalid CStat
// File". Statement rows that the current four-part unique key leaves out stay in
// "CStat.Old", and their number is shown.
void Convert_Files(store::Database& db, Prompter& prompter, Progress& progress);

}  // namespace tova::utilities
