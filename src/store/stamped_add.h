#pragma once
// Adding a row that carries a ZUNIQUE text in a unique key: the stamp comes from the
// program's one generator; when another workstation took the same stamp meanwhile, the add
// is tried again with the next stamp, so a clash never loses the row.

#include <string_view>

#include "dictionary/zunique.h"
#include "store/file.h"

namespace tova::store {

// Sets `field` (a text field, e.g. "ZUNIQUE") to the next stamp and adds the buffer; on a
// clash of a unique key holding that field, takes the next stamp and tries again.
Status addStamped(FileBase& file, std::string_view field, ZuniqueGenerator& stamps);

}  // namespace tova::store
