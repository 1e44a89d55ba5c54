/*
 * Moves whole records between memory and SQLite by walking a file definition's field list, with
 * each field's type and offset choosing the conversion. All three functions follow the same field
 * order, so a column list from columns() matches the parameters bindAll() fills and the result
 * columns readAll() takes. Preparing, stepping and resetting the statement stay with the caller.
 */
#pragma once
// What the benchmarks' plain SQLite programs share: binding a record's fields to a prepared
// statement, reading a result row into a record, and a file's column list.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "dictionary/file_def.h"

namespace tova::bench {

// Field i goes to parameter i + 1, because SQLite numbers parameters from 1.
inline void bindAll(sqlite3_stmt* s, const dict::FileDef& def, const void* rec) {
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        const char* p = static_cast<const char*>(rec) + f.offset;
        int col = static_cast<int>(i + 1);
        switch (f.type) {
        case dict::FieldType::Byte: sqlite3_bind_int(s, col, *reinterpret_cast<const std::uint8_t*>(p)); break;
        case dict::FieldType::Short: { std::int16_t v; std::memcpy(&v, p, 2); sqlite3_bind_int(s, col, v); break; }
        case dict::FieldType::Long:
        case dict::FieldType::Date: { std::int32_t v; std::memcpy(&v, p, 4); sqlite3_bind_int(s, col, v); break; }
        case dict::FieldType::Real: { double v; std::memcpy(&v, p, 8); sqlite3_bind_double(s, col, v); break; }
        case dict::FieldType::Text: {
            // Text fields are padded with blanks to their width; "AB" in a width of 5 binds 2
            // bytes, and an all-blank field binds an empty string, not NULL.
            int n = f.width;
            while (n > 0 && p[n - 1] == ' ') --n;
            // SQLite takes its own copy here, so the caller may refill the record for the next
            // row.
            sqlite3_bind_text(s, col, p, n, SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

// `first` is the zero-based result column of the first field, so a select may put other columns
// ahead of the record's.
inline void readAll(sqlite3_stmt* s, const dict::FileDef& def, void* rec, int first) {
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        char* p = static_cast<char*>(rec) + f.offset;
        int col = static_cast<int>(i) + first;
        switch (f.type) {
        case dict::FieldType::Byte: *reinterpret_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(sqlite3_column_int(s, col)); break;
        case dict::FieldType::Short: { auto v = static_cast<std::int16_t>(sqlite3_column_int(s, col)); std::memcpy(p, &v, 2); break; }
        case dict::FieldType::Long:
        case dict::FieldType::Date: { auto v = sqlite3_column_int(s, col); std::memcpy(p, &v, 4); break; }
        case dict::FieldType::Real: { double v = sqlite3_column_double(s, col); std::memcpy(p, &v, 8); break; }
        case dict::FieldType::Text: {
            int n = sqlite3_column_bytes(s, col);
            const void* txt = sqlite3_column_text(s, col);
            if (n > f.width) n = f.width;
            std::memcpy(p, txt, static_cast<std::size_t>(n));
            // Restores the padding that bindAll() cut off, and overwrites whatever an earlier row
            // left in the field.
            std::memset(p + n, ' ', static_cast<std::size_t>(f.width - n));
            break;
        }
        }
    }
}

inline std::string columns(const dict::FileDef& def) {
    std::string c;
    for (const auto& f : def.fields) c += (c.empty() ? "\"" : ",\"") + f.name + "\"";
    return c;
}

}  // namespace tova::bench
