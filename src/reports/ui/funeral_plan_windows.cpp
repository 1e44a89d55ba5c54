/*
 * Runs two modal windows over file handles the caller owns, so the record moves between window and
 * caller through the handle's buffer. The policy list is configured entirely through a definition
 * handed to the browse window. The child form is built entry by entry, and its priming step writes
 * the client into the buffer. Both hand back the window's response unchanged.
 */
#include "reports/ui/funeral_plan_windows.h"

#include <QPushButton>

#include "dictionary/records.h"
#include "ui/browse_window.h"

namespace tova::reports::ui {

using tova::ui::Request;
using tova::ui::Response;

Response Browse_UnPol(store::FileBase& unpol, Request request, QWidget* parent) {
    tova::ui::BrowseDef def;
    def.title = "UnitySure Policies";
    def.columns = {{"UNPOL", "Benefit / Cover", Qt::AlignRight, "n_9.2"},
                   {"UNPREM", "Premium", Qt::AlignRight, "n_9.2"},
                   {"UNCOST", "Un Cost", Qt::AlignRight, "n_9.2"}};
    def.tabs = {{"By Policy", "BY_POLICY", "Benefit / Cover"}};
    // With all three edits off, the list can only be used to look at rows or choose one.
    def.canInsert = def.canChange = def.canDelete = false;
    def.closeCaption = "&Close";
    tova::ui::BrowseWindow list(unpol, std::move(def), request, parent);
    list.setObjectName("Browse_UnPol");
    list.setSizeGripEnabled(true);
    // Either button can be null, so each is tested before its tooltip is set.
    if (list.selectButton()) list.selectButton()->setToolTip("Select the Record");
    if (list.closeButton()) list.closeButton()->setToolTip("Close Window");
    return list.run();
}

Response Update_XChild(store::FileBase& child, Request request, Prompter& prompter, tova::ui::FieldHistory* history,
                       QWidget* parent, const std::string& clientId) {
    tova::ui::UpdateForm form(child, request, prompter, "Children", parent);
    form.setObjectName("Update_XChild");
    form.setHistory(history);
    form.addTab("General");
    form.addEntry("Client ID:", "CLIENT_ID");
    form.addEntry("Surname:", "SURNAME");
    form.addEntry("First Name:", "FIRSTNAME");
    form.addEntry("Middle Name:", "MIDDLENAME");
    form.addEntry("ID No:", "ID_NO");
    form.addDate("Date of Birth", "DOB", "Select a Date");
    // The lambda captures `child` and `clientId` by reference, which holds because the form runs
    // and ends inside this function. It edits a copy of the buffer and puts the whole copy back,
    // so the other fields keep what they had.
    form.prime = [&] {
        auto record = child.saveBuffer();
        dict::setFieldText(child.def(), record.data(), child.def().fieldIndex("CLIENT_ID"), clientId);
        child.restoreBuffer(record);
    };
    form.okButton()->setToolTip("Accept data and close the window");
    form.cancelButton()->setToolTip("Cancel operation");
    return form.run();
}

}  // namespace tova::reports::ui
