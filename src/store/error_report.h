#pragma once
// How store failures reach the user: the one report that procedures show after a failed
// direct write, the data file frame's own messages (a file that cannot be created or
// opened, numbering that keeps clashing, a store another station keeps busy), and the
// messages of writes made through a form.

#include <functional>
#include <string>

#include "dictionary/file_def.h"
#include "platform/prompter.h"
#include "store/file.h"
#include "store/status.h"

namespace tova::store {

// "File Creation Error": Error: (<error>) creating <file>.   (stop, OK)
Message fileCreationMessage(const std::string& file, const Status& status);
// "File Access Error": File <file> could not be opened.  Error: <error>.   (stop, OK)
Message fileAccessMessage(const std::string& file, const Status& status);
// "Access Denied": Could not get write access to <file> so trying read-only.   (exclamation, OK)
Message readOnlyMessage(const std::string& file);
// "Data File Damaged": <file> was not written because the data file is damaged; the last
// back-up is to be restored.   (stop, OK)
Message damagedMessage(const std::string& file);
// "Data Files Busy": another station held the data files past the wait; Yes tries again.
Message busyMessage(const std::string& file);
// "Auto Increment Error": numbering `key` of `file` still clashed after its attempts; Yes
// tries again.
Message autoIncrementMessage(const dict::FileDef& file, int key, const Status& status);

// What became of the work a failure on the data server met, which its message says.
enum class Work {
    Change,   // one frame: nothing of it was saved
    Read,     // a read (a list's page, a value a window shows): nothing was changed
    Run,      // a run that lands in batches: it stopped; what it saved before stays
    Requeue,  // a run that queues rows for a peer in batches, and queues all of them on every
              // run: it stopped; what it queued stays, and a second run queues it all again
    Open,     // a window's files: the window does not open
    Start,    // the program's start-up: it halts; `file` names the data it was to open, and
              // what the connection said follows
};

// The data server cannot be reached (Err::Unreachable), or the connection went while the
// server landed a change or not (Err::OutcomeUnknown): the failures told as an outage of the
// server rather than as a file on this machine.
bool isServerOutage(const Status& status);
// "Data Server": the cause first, then what became of the work. (stop, OK)
Message serverMessage(const std::string& file, const Status& status, Work work);

// Reports a failed direct write of `file` with the message the failure calls for: a busy
// store with busyMessage (the only one that offers another try), a missing file that could
// not be created with fileCreationMessage, a file that cannot be opened or written with
// fileAccessMessage, a damaged data file with damagedMessage, the data server's outage with
// serverMessage for `work`, anything else with "Corruption Dedected": Please run "Qrevon.EXE"for
// file <file>. Error is <error> (stop icon, OK). Nothing written before is undone here;
// true when the user asked to try again.
bool reportFileError(Prompter& prompter, const std::string& file, const Status& status, Work work = Work::Change);

// Runs `attempt`, reporting its failure (reportFileError for `file` and `work`), and runs it
// again for as long as it fails busy and the user answers Yes to "Data Files Busy". For work
// whose failure leaves nothing of the try behind (one frame, a run that carries on from what
// it landed). The failure it ends with comes back marked `reported`.
Status tryAgainWhileBusy(Prompter& prompter, const std::string& file, const std::function<Status()>& attempt,
                         Work work = Work::Change);

// Adds the buffer under the next number of `key` (FileBase::addNumbered, three attempts);
// when the numbering still clashes, asks with autoIncrementMessage and, on Yes, makes three
// more attempts, as often as the user asks. A clash the user gave up on comes back marked
// `reported`.
Status addNumbered(FileBase& file, int key, Prompter& prompter);

enum class FormAction { Insert, Change, Delete };

// What a form refused because another station changed its record tells the clerk to do.
inline constexpr const char* kOpenAgain = "Close the form and open it again to see the figures as they now stand.";

// The title and text a form shows for a failed write ("Duplicate Key Error", "Record Was
// Not Updated", ...); a busy store, a file that cannot be created or opened, a damaged data
// file and the data server's outage get the frame's messages above. A record another
// station changed meanwhile is refused with what to do: close the form and open it again
// (the form is refused again on every Accept, never written over the other station's figures).
Message formErrorMessage(const dict::FileDef& file, FormAction action, const Status& status);

}  // namespace tova::store
