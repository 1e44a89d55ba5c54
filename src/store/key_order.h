#pragma once
// A key's order over records in memory, as the back-ends order the stored rows: texts compare
// as their bytes with trailing blanks ignored (they are stored clipped and ordered bytewise),
// numbers by value, a descending key part reversed. For code that walks rows by key and must
// tell where a group or a range starts and ends without asking the back-end.

#include "dictionary/file_def.h"

namespace tova::store {

// Compares the first `parts` parts of key `key` of two records of file `def`: below 0 when
// `a` comes first in the key's order, 0 when they hold the same values there.
int compareKeyParts(const dict::FileDef& def, int key, int parts, const void* a, const void* b);

// Sets the fields of the key parts from `from` on (of key `key`) to the value that comes
// first (or, with `last`, last) in the key's order, so that a position set at the record
// precedes (or follows) every row whose leading parts equal it.
void keyPartsAtEnd(const dict::FileDef& def, int key, int from, void* record, bool last = false);

}  // namespace tova::store
