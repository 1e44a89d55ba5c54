#include "store/error_report.h"

namespace tova::store {

void reportFileError(Prompter& prompter, const std::string& file, const Status& status) {
    prompter.inform("Corruption Dedected",
                    "Please run \"Qrevon.EXE\"for file " + file + ". Error is " + status.text, Icon::Stop);
}

Message formErrorMessage(const dict::FileDef& file, FormAction action, const Status& status) {
    Message m;
    m.icon = Icon::Exclamation;
    m.buttons = {"&OK"};
    switch (status.code) {
    case Err::DupKey:
        m.title = "Duplicate Key Error";
        m.text = "Adding this record creates a duplicate entry for the key: " + status.key;
        break;
    case Err::Changed:
        m.title = action == FormAction::Delete ? "Record was not deleted" : "Record Was Not Updated";
        m.text = "This record was changed by another station.";
        break;
    default:
        switch (action) {
        case FormAction::Insert: m.title = "Record Insert Error"; break;
        case FormAction::Change: m.title = "Record Was Not Updated"; break;
        case FormAction::Delete: m.title = "Record was not deleted"; break;
        }
        m.text = "Error: (" + status.text + ") accessing " + file.label + ".";
        m.icon = Icon::Stop;
        break;
    }
    return m;
}

}  // namespace tova::store
