#include "ui/window_files.h"

#include "store/error_report.h"

namespace tova::ui {

bool openWindowFiles(store::Database& db, Prompter& prompter, std::initializer_list<const dict::FileDef*> files) {
    for (const auto* file : files) {
        const store::Status st = db.openFile(*file);
        if (!store::isServerOutage(st)) continue;
        prompter.ask(store::serverMessage(file->label, st, store::Work::Open));
        return false;
    }
    return true;
}

}  // namespace tova::ui
