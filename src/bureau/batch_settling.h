#pragma once
// What becomes of a batch whose run died. A batch's rows are marked and its job row added
// (JOB_ID 0, PROCESSED its kind: jobs.h) in one frame before the bureau is called; the job
// number and the stamps land together once the bureau answers. A run that ended between the
// two leaves the rows marked: the next run that sends, re-sends or asks the job status settles
// them before it does anything else.

#include <optional>

#include "bureau/bureau_run.h"
#include "bureau/jobs.h"

namespace tova::bureau {

// Settles what earlier runs left with the bureau, before a run does anything else (the install
// drive found): a batch whose job was recorded without its stamps, or whose job number was
// written beside its batch file in the install folder, has them written onto its rows still
// marked; a batch of `ownKind` that the bureau never answered (the program ended during the
// call) has its marks undone and its job row removed, so its rows go out again. A batch begun
// less than an hour ago (the longest a bureau call lasts) may still be in another station's
// call: the batches of its kind are left alone, and when it is of `ownKind` the clerk is told
// that a batch is being sent from another station and the run stops. Each batch settles in one
// frame. A failure is shown and answers false: the run then stops, so that no batch takes those
// rows.
bool settleBatches(BureauRun& run, std::optional<BatchKind> ownKind);

}  // namespace tova::bureau
