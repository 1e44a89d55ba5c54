#pragma once
// The mark of a data file known to be damaged: a small file beside it, "<data file>-damaged",
// that holds when and how the damage was found. Every program on the working folder sees
// it, so once any of them finds damage (the page check at opening, or a read that meets a
// bad page), none writes into the file again: a write into a damaged file spreads the
// damage. Only a restore that replaces the whole data removes the mark.

#include <filesystem>
#include <string>

namespace tova::store {

std::filesystem::path damageMarkOf(const std::filesystem::path& dataFile);

bool markedDamaged(const std::filesystem::path& dataFile);

// Leaves the mark, with `what` was found; a mark already there is kept as it is (it tells
// of the first finding).
void markDamaged(const std::filesystem::path& dataFile, const std::string& what);

// Removes the mark: the data file was replaced as a whole.
void clearDamageMark(const std::filesystem::path& dataFile);

}  // namespace tova::store
