#pragma once
// The SQL both back-ends use to walk a file in the order of one of its keys: quoted names,
// the position condition and the ORDER BY clause. The back-ends differ only in how a
// statement parameter is spelt (?1 or $1), which the caller passes in.

#include <cstddef>
#include <functional>
#include <string>

#include "dictionary/file_def.h"

namespace tova::store::sql {

// A name quoted as an SQL identifier (inner quotes doubled).
std::string ident(const std::string& name);

// Spells statement parameter number n (1-based).
using Placeholder = std::function<std::string(std::size_t)>;

// Parameter n as the data server spells it: $n.
std::string dollar(std::size_t n);

// "after the anchor" (strict, with the row id) or "from the values" (inclusive, without it)
// in the order of key `k`, forwards or backwards. Parameters 1..n are the key's components,
// n+1 the row id. A range holds its first `held` components equal to the anchor's (the
// statement says so itself): only the components after them are compared, so a read from the
// start of a loan's rows tests the date alone, and the index seek can take that test over
// instead of every row making it. Empty when nothing is left to compare.
std::string positionCondition(const dict::FileDef& f, const dict::KeyDef& k, bool backward, bool strict,
                              const Placeholder& placeholder, std::size_t held = 0);

// "the key's first `parts` components equal parameters 1..parts" (an exact read: every part).
std::string equalCondition(const dict::FileDef& f, const dict::KeyDef& k, std::size_t parts,
                           const Placeholder& placeholder);

// The ORDER BY clause of key `key` (file order when negative), row id last. `uniqueAlone`: a
// unique key orders without the row id (no two rows share its values), so that the data
// server's unique index gives the order without a sort.
std::string orderBy(const dict::FileDef& f, int key, bool backward, bool uniqueAlone = false);

}  // namespace tova::store::sql
