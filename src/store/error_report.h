#pragma once
// How store failures reach the user: the one file-error report that procedures show after a
// failed direct write, and the messages of writes made through a form.

#include <string>

#include "dictionary/file_def.h"
#include "platform/prompter.h"
#include "store/status.h"

namespace tova::store {

// "Corruption Dedected": Please run "Qrevon.EXE"for file <file>. Error is <error>
// (stop icon, OK). Nothing written before is undone; the caller decides what comes next.
void reportFileError(Prompter& prompter, const std::string& file, const Status& status);

enum class FormAction { Insert, Change, Delete };

// The title and text a form shows for a failed write ("Duplicate Key Error", "Record Was
// Not Updated", ...).
Message formErrorMessage(const dict::FileDef& file, FormAction action, const Status& status);

}  // namespace tova::store
