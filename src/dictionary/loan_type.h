#pragma once
// The loan type of every sale this system writes: the value its rows hold in their LOAN_TYPE
// field, and the third part of a loan's key (client id, loan number, loan type).

namespace tova {

inline constexpr char kShortTerm[] = "Short Term";

}  // namespace tova
