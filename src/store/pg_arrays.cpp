/*
 * Builds array literals one quoted element at a time, leaving braces and separating commas to the
 * caller.
 */
#include "store/pg_arrays.h"

namespace tova::store {

const char* arrayElementType(dict::FieldType type) {
    switch (type) {
        case dict::FieldType::Real: return "double precision";
        case dict::FieldType::Text: return "text";
        default: return "bigint";
    }
}

void appendArrayElement(std::string& array, std::string_view value) {
    array += '"';
    for (char c : value) {
        // For example, a"b is appended as "a\"b".
        if (c == '"' || c == '\\') array += '\\';
        array += c;
    }
    array += '"';
}

}  // namespace tova::store
