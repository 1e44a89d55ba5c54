/*
 * Refuses a branch detail whose repo rate is negative; a rate of 0 passes.
 */
#include "core/branches.h"

namespace tova::core {

bool checkBranchDetail(const rec::BDETAL& detail, Prompter& prompter) {
    // Negated so that a NaN, which fails every comparison, is refused too.
    if (!(detail.REPORATE >= 0)) {
        prompter.inform("Invalid Repo Rate", "The repo rate cannot be negative.", Icon::Stop);
        return false;
    }
    return true;
}

}  // namespace tova::core
