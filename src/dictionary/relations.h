#pragma once
// The one-to-many relations between data files. A relation only says how a parent's rows
// find their children (the child's key and the linking fields); it has no update or delete
// action: changing or deleting a parent never touches its children, and a child may be
// written whether or not its parent exists. Opening a file through its relation manager
// also opens the files related to it, in both directions.

#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/file_def.h"

namespace tova::dict {

struct Relation {
    const FileDef* parent;
    const FileDef* child;
    int childKey;                              // index into child->keys
    std::vector<std::pair<int, int>> links;    // (parent field, child field) index pairs
};

// Every relation of the dictionary, in declaration order.
const std::vector<Relation>& relations();

// The relations in which the file (label, case-insensitive) is the parent or the child.
std::vector<const Relation*> relationsOf(std::string_view label);

}  // namespace tova::dict
