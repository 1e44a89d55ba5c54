/*
 * Turns a failed store status into the message the clerk sees, and runs the loops that repeat an
 * operation when the clerk asks for it. The message builders only put text together;
 * reportFileError, tryAgainWhileBusy and addNumbered show it through the Prompter.
 * formErrorMessage hands its message back for a form to show. The two loops set `reported` on a
 * status whose message has been shown, and tryAgainWhileBusy passes such a status on without a
 * second message.
 */
#include "store/error_report.h"

namespace tova::store {

namespace {

Message stop(std::string title, std::string text) { return {std::move(title), std::move(text), Icon::Stop, {"&OK"}, 1}; }

// These codes mean the file could not be opened at all; without this test reportFileError would
// send the clerk to the repair tool for them.
bool cannotOpen(const Status& status) {
    return status.code == Err::AccessDenied || status.code == Err::NoFile || status.code == Err::NotOpen;
}

}  // namespace

Message fileCreationMessage(const std::string& file, const Status& status) {
    return stop("File Creation Error", "Error: (" + status.text + ") creating " + file + ".");
}

Message fileAccessMessage(const std::string& file, const Status& status) {
    return stop("File Access Error", "File " + file + " could not be opened.  Error: " + status.text + ".");
}

Message readOnlyMessage(const std::string& file) {
    return {"Access Denied", "Could not get write access to " + file + " so trying read-only.", Icon::Exclamation,
            {"&OK"}, 1};
}

Message damagedMessage(const std::string& file) {
    return stop("Data File Damaged", "The data file is damaged, so " + file +
                                         " was not written.|Restore the last back-up (Utilities, Restore Data).");
}

Message busyMessage(const std::string& file) {
    return {"Data Files Busy",
            "Another workstation is still writing to the data files, so " + file +
                " could not be written.|Try Again?",
            Icon::Question,
            {"&Yes", "&No"},
            1};
}

// A `key` outside the file's key list gives an empty description instead of reading past the list.
Message autoIncrementMessage(const dict::FileDef& file, int key, const Status& status) {
    const std::string description =
        key >= 0 && key < static_cast<int>(file.keys.size()) ? file.keys[static_cast<std::size_t>(key)].description : "";
    return {"Auto Increment Error",
            "Attempts to automatically number this record have failed.|File: " + file.label + "|Key: " + description +
                "|Error: " + status.text + ".|Try Again?",
            Icon::Question,
            {"&Yes", "&No"},
            1};
}

// An unknown outcome counts as an outage too, but serverMessage words it apart because the change
// may have landed.
bool isServerOutage(const Status& status) {
    return status.code == Err::Unreachable || status.code == Err::OutcomeUnknown;
}

// The report of a file on this machine (a damaged file, a repair tool) would send the clerk
// the wrong way when the data server is gone: the message says so first, and what became of
// the work, so the clerk knows whether to do it again.
Message serverMessage(const std::string& file, const Status& status, Work work) {
    // Tested before `work`, since every text below says what was or was not saved, and that cannot
    // be said when the connection was lost during the save.
    if (status.code == Err::OutcomeUnknown)
        return stop("Data Server", "The connection to the data server was lost while it saved " + file +
                                       ".|The change may or may not have been saved, and it was not tried again: look "
                                       "whether it is there before you do it again.");
    switch (work) {
    case Work::Run:
        return stop("Data Server", "The data server cannot be reached, so the run stopped at " + file +
                                       ".|What it saved before it stopped stays saved. When the server is back, run "
                                       "it again to finish it.");
    case Work::Requeue:
        return stop("Data Server", "The data server cannot be reached, so the run stopped at " + file +
                                       ".|What it queued before it stopped stays queued. When the server is back, "
                                       "run it again: it queues everything again, what is already queued "
                                       "included.");
    case Work::Read:
        return stop("Data Server", "The data server cannot be reached, so " + file +
                                       " could not be read.|Nothing was changed. When the server is back, try again.");
    case Work::Open:
        return stop("Data Server", "The data server cannot be reached, so " + file +
                                       " could not be read.|The window was not opened. When the server is back, open "
                                       "it again.");
    case Work::Start: {
        // The program halts rather than open its frame on data it cannot read.
        std::string text = "The data server cannot be reached, so the program cannot start.|Nothing was changed. "
                           "When the server is back, start the program again.|Data: " +
                           file;
        if (!status.detail.empty()) text += "|" + status.detail;
        return stop("Data Server", text);
    }
    // Leaves the switch for the text after it, the only one that tells the clerk to do the change
    // again because none of it was saved.
    case Work::Change: break;
    }
    return stop("Data Server", "The data server cannot be reached, so " + file +
                                   " could not be read or written.|Nothing of this change was saved. When the server "
                                   "is back, do it again.");
}

// Returns true only when the store was busy and the clerk chose Yes, the first button; after any
// other failure the message is shown and the caller must give up.
bool reportFileError(Prompter& prompter, const std::string& file, const Status& status, Work work) {
    if (status.code == Err::Busy) return prompter.ask(busyMessage(file)) == 1;
    // The order decides which message wins when several fit. A file that could not be created
    // because the server is gone has both `creating` and Err::Unreachable, and is reported as an
    // outage; a failed creation with Err::Damaged is reported as a creation error.
    if (isServerOutage(status))
        prompter.ask(serverMessage(file, status, work));
    else if (status.creating)
        prompter.ask(fileCreationMessage(file, status));
    else if (status.code == Err::Damaged)
        prompter.ask(damagedMessage(file));
    else if (cannotOpen(status))
        prompter.ask(fileAccessMessage(file, status));
    else
        prompter.inform("Corruption Dedected",
                        "Please run \"Qrevon.EXE\"for file " + file + ". Error is " + status.text, Icon::Stop);
    return false;
}

// Runs `attempt` again from its start for each Yes to the busy question, without limit, so it must
// be fit to run more than once. Any other failure is shown once and ends the loop. The status
// comes back with `reported` set, which tells the caller that the clerk has already seen it.
Status tryAgainWhileBusy(Prompter& prompter, const std::string& file, const std::function<Status()>& attempt,
                         Work work) {
    for (;;) {
        Status st = attempt();
        if (st.ok() || st.reported) return st;
        if (!reportFileError(prompter, file, st, work)) {
            st.reported = true;
            return st;
        }
    }
}

Status addNumbered(FileBase& file, int key, Prompter& prompter) {
    const auto& def = file.def();
    for (;;) {
        Status st = file.addNumbered(key);
        // Only a duplicate on the numbered key itself is worth another try. With `key` 0, a
        // duplicate whose `st.key` is the description of keys[0] asks the clerk; a duplicate on
        // another key goes back at once with `reported` untouched, for the caller to show. The
        // range test comes first because it guards the index into `def.keys`.
        const bool clash = st.code == Err::DupKey && key >= 0 && key < static_cast<int>(def.keys.size()) &&
                           st.key == def.keys[static_cast<std::size_t>(key)].description;
        if (!clash) return st;
        if (prompter.ask(autoIncrementMessage(def, key, st)) != 1) {
            st.reported = true;
            return st;
        }
    }
}

// Shows nothing and repeats nothing itself. The busy message therefore has a lone OK where
// busyMessage asks Yes or No: the clerk tries again from the form, which still holds the entry.
Message formErrorMessage(const dict::FileDef& file, FormAction action, const Status& status) {
    if (status.code == Err::Busy)
        return {"Data Files Busy",
                "Another workstation is still writing to the data files, so " + file.label +
                    " could not be written.|Press OK on the form to try again.",
                Icon::Exclamation,
                {"&OK"},
                1};
    // A form's save is one change, so Work::Change fits whatever `action` is.
    if (isServerOutage(status)) return serverMessage(file.label, status, Work::Change);
    if (status.creating) return fileCreationMessage(file.label, status);
    if (status.code == Err::Damaged) return damagedMessage(file.label);
    Message m;
    m.icon = Icon::Exclamation;
    m.buttons = {"&OK"};
    switch (status.code) {
    case Err::DupKey:
        m.title = "Duplicate Key Error";
        m.text = "Adding this record creates a duplicate entry for the key: " + status.key;
        break;
    case Err::Changed:
        // A form keeps the figures it opened with and is refused again on every Accept: the
        // clerk is told how to see the figures as they now stand.
        m.title = action == FormAction::Delete ? "Record was not deleted" : "Record Was Not Updated";
        m.text = "This record was changed by another station.";
        if (action != FormAction::Delete) m.text += "|" + std::string(kOpenAgain);
        break;
    default:
        // Leaves before a title is chosen, so a file that cannot be opened reads the same for an
        // insert, a change or a delete.
        if (cannotOpen(status)) return fileAccessMessage(file.label, status);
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
