#pragma once
// The picture of every amount in the insurer returns' sheets: "R" before the figure, a minus
// after it when negative, no thousands separators, right-aligned in 12 positions
// (-12.5 -> "     R-12.50").

namespace tova::insurer {

inline constexpr const char* kReturnMoney = "n~R~-_12.2";

}  // namespace tova::insurer
