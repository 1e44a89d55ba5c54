/*
 * Opens a window's data files one after another, repeating a failed open while the error report
 * answers true.
 */
#include "ui/window_files.h"

#include "store/error_report.h"

namespace tova::ui {

bool openWindowFiles(store::Database& db, Prompter& prompter, const std::vector<const dict::FileDef*>& files) {
    for (const auto* file : files) {
        for (;;) {
            const store::Status st = db.openFile(*file);
            if (st) break;
            // True tries this same file again; false returns without closing the files opened
            // before it.
            if (!store::reportFileError(prompter, file->label, st, store::Work::Open)) return false;
        }
    }
    return true;
}

}  // namespace tova::ui
