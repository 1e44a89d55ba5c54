#pragma once
// Browse_Branch / UpdateBranch and Browse_Branch_Detail / UpdateBDetal: the branch files'
// rules beyond what the store itself refuses (a second branch with an existing id).

#include "dictionary/records.h"
#include "platform/prompter.h"

namespace tova::core {

// The branch detail form's OK: a negative repo rate is refused (the quotations derive the
// highest interest rate allowed from it). False when the form stays open.
bool checkBranchDetail(const rec::BDETAL& detail, Prompter& prompter);

}  // namespace tova::core
