#pragma once
// What every procedure of the program and every window it opens works with: the data, the
// session, the messages, the window to open over, and what this workstation and the caller
// add. The program makes one at start-up and hands it to each procedure it runs; a window
// that opens another passes it on (or a copy with its own parent or session). One struct for
// all of them, so that a window reached from the menu, from the client workspace or from
// another window gets the same things under the same names.

#include <optional>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"

class QWidget;

namespace tova {
class DriveMap;
class WorkstationSettings;
}  // namespace tova

namespace tova::report {
class ReportOutput;
}

namespace tova::reports {
struct BranchLookup;
}

namespace tova::ui {

class FieldHistory;
class ProcedureTable;

struct WindowContext {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    FieldHistory* history = nullptr;   // Ctrl+H: the rows saved last
    QWidget* parent = nullptr;
    // This workstation's settings (its folder, Money.ini, the bureau's and the insurer's
    // entries); the procedures that read them are always given them.
    const WorkstationSettings* settings = nullptr;
    // Where the drive letters lead; none: the mapping of `settings`. Tests pass their own.
    const DriveMap* drives = nullptr;
    // Where report pages go; none: the preview window. Tests pass a recording output.
    report::ReportOutput* output = nullptr;
    // The branch file the selection dialogs look up; none: the registered one.
    const reports::BranchLookup* branches = nullptr;
    // The program's procedures: the client workspace runs its buttons' actions from it.
    const ProcedureTable* procedures = nullptr;

    // The rows highlighted in the client workspace's lists when one of its buttons was
    // pressed (empty when that list shows no row, and outside the workspace). The rows are
    // copies; an action reads a row again before it changes it.
    //
    // Only the workspace's actions read them, and only the workspace fills them
    // (ClientWorkspace::actionContext); every other caller leaves them empty. They are here,
    // not in a selection of the workspace's own, because the workspace's buttons are rows of
    // the one procedure table with the one function type, ProcedureRun: a selection passed
    // beside the context would give those rows a second function type, which the table, the
    // workspace's lookup (WorkspaceActions) and every subsystem's list of actions would then
    // carry, and the windows an action opens take this context as a menu item's do.
    std::optional<rec::CLIENT> client = {};      // the client list
    std::optional<rec::QLOANS> quotation = {};   // the quotation list
    std::optional<rec::TRANSACT> layBye = {};    // the lay-bye list
    std::optional<rec::LOANS> sale = {};         // the sales list
    std::optional<rec::TRANSACT> transaction = {};  // the sale's transactions list
};

}  // namespace tova::ui
