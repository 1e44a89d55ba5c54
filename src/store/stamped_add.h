#pragma once
// Adding a row that carries a ZUNIQUE text in a unique key. The stamp comes from the
// program's one generator, but another workstation's generator runs on its own and may have
// handed out the same stamps (a station that stamps faster than the clock runs ahead of it).
// So the stamp is chosen inside the write frame, which keeps every other station's writes
// out until it ends: when a row already holds a stamp at or after the generator's, the row
// takes the one after the highest of them. A clash of stamps never fails an add, and each
// station's stamps keep rising in the order it wrote them (a later stamp of the generator
// either lies past the stamp taken or finds it among the rows).

#include <initializer_list>
#include <string_view>

#include "dictionary/zunique.h"
#include "store/file.h"
#include "store/remote_table.h"

namespace tova::store {

// Sets `field` (a text field, e.g. "ZUNIQUE") to the next free stamp and adds the buffer, in
// the caller's frame or else in one of its own. Free means that no row holds it
// under a unique key of the file that has the field, with the buffer's values in the key's
// other parts (the branch of a branch-and-stamp key).
// A clash of any other unique key fails as add() does.
Status addStamped(FileBase& file, std::string_view field, ZuniqueGenerator& stamps);

// Moves `stamp` past every stamp that rows of `files` already hold in `field` (a text field)
// under a unique key of theirs, each file's buffer giving the key's other parts (the branch).
// For a stamp that goes into several files (a ledger row and its paid copy): it ends free in
// all of them. Free only until another station writes, so the caller looks and adds inside
// one write frame.
Status passTakenStamps(std::initializer_list<FileBase*> files, std::string_view field, ZuniqueStamp& stamp);

// The same for a row of a remote table (the response log): sets `field` of `record` to the
// generator's next stamp and adds it; when another station holds that stamp, the row takes
// the next stamp no row of the table holds and is added again. Only a clash of stamps is
// passed over: any other failure, or a stamp still taken after many tries, fails as add() does.
Status addStamped(RemoteTable& table, void* record, std::string_view field, ZuniqueGenerator& stamps);

}  // namespace tova::store
