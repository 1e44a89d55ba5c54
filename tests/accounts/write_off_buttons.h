#pragma once
// The buttons of the workspace's Query ("&Bad|&Del Sale|&Del Tran|Re&fund|&Repo|&Disc|&S B
// X-Off|&X-Off") and Reverse Query ("&Bad|Re&f|&Repo|&Disc|&S B X-Off|&X-Off") that run each
// write-off and its reversal, numbered as the questions offer them.

#include "accounts/write_offs.h"

namespace tova::accounts::testing {

inline int queryButton(WriteOffKind k) {
    switch (k) {
        case WriteOffKind::BadDebt: return 1;
        case WriteOffKind::Repossession: return 5;
        case WriteOffKind::SmallBalance: return 7;
        default: return 8;
    }
}
inline int reverseButton(WriteOffKind k) {
    switch (k) {
        case WriteOffKind::BadDebt: return 1;
        case WriteOffKind::Repossession: return 3;
        case WriteOffKind::SmallBalance: return 5;
        default: return 6;
    }
}

}  // namespace tova::accounts::testing
