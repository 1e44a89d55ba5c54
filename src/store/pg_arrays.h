#pragma once
// Array parameters of the data server's statements, in the server's literal form: the values of
// many rows or ranges travel as one parameter a column.

#include <string>
#include <string_view>

#include "dictionary/file_def.h"

namespace tova::store {

// The server's element type of a field's column ("bigint", "double precision", "text").
const char* arrayElementType(dict::FieldType type);

// Appends one element to an array literal: quoted, its quotes and backslashes escaped, so that
// any text is one element.
void appendArrayElement(std::string& array, std::string_view value);

}  // namespace tova::store
