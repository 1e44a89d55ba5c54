#include "store/pg_key_batch.h"

#include "store/key_sql.h"
#include "store/pg_rows.h"

namespace tova::store {
namespace {

const char* arrayType(dict::FieldType type) {
    switch (type) {
        case dict::FieldType::Real:
            return "double precision[]";
        case dict::FieldType::Text:
            return "text[]";
        default:
            return "bigint[]";
    }
}

}  // namespace

bool rangeName(const dict::FileDef& file, int key, int parts, const void* record, std::string& name) {
    name.clear();
    std::string value;
    const auto& k = file.keys[static_cast<std::size_t>(key)];
    for (int i = 0; i < parts; ++i) {
        if (!fieldText(file.fields[static_cast<std::size_t>(k.parts[static_cast<std::size_t>(i)].field)], record, value))
            return false;
        if (i > 0) name += '\0';
        name += value;
    }
    return true;
}

std::vector<std::string> rangeArrays(const std::vector<const std::string*>& names, int parts) {
    std::vector<std::string> arrays(static_cast<std::size_t>(parts), "{");
    for (const std::string* name : names) {
        std::size_t from = 0;
        for (int i = 0; i < parts; ++i) {
            std::size_t end = name->find('\0', from);
            if (end == std::string::npos) end = name->size();
            std::string& a = arrays[static_cast<std::size_t>(i)];
            if (a.size() > 1) a += ',';
            // Every element quoted, its quotes and backslashes escaped: any text is one element.
            a += '"';
            for (std::size_t c = from; c < end; ++c) {
                const char ch = (*name)[c];
                if (ch == '"' || ch == '\\') a += '\\';
                a += ch;
            }
            a += '"';
            from = end + 1;
        }
    }
    for (auto& a : arrays) a += '}';
    return arrays;
}

std::string rangesSelect(const dict::FileDef& file, int key, int parts, const FieldSubset* fields,
                         const FetchSpec::Between& between) {
    const auto& k = file.keys[static_cast<std::size_t>(key)];
    const auto param = [](std::size_t i) { return "$" + std::to_string(i); };
    std::string arrays, names, join;
    for (int i = 0; i < parts; ++i) {
        const auto& f = file.fields[static_cast<std::size_t>(k.parts[static_cast<std::size_t>(i)].field)];
        const std::string n = std::to_string(i + 1);
        arrays += (i ? "," : "") + param(static_cast<std::size_t>(i) + 1) + "::" + arrayType(f.type);
        names += "_k" + n + ",";
        join += std::string(i ? " AND " : "") + sql::ident(f.name) + "=_k" + n;
    }
    // Each range is looked up by the key's index, whatever the number of ranges: joined as a
    // plain join, the planner reads a table of some thousands of rows whole (and sorts it) once
    // the ranges are a few hundred, at ten times the cost. The subquery fenced by OFFSET 0 is
    // planned on its own, as one index look-up for each range.
    std::string s = "SELECT " + selectedColumns(file, fields) + ",_kn FROM unnest(" + arrays + ") WITH ORDINALITY AS _k(" +
                    names + "_kn) CROSS JOIN LATERAL (SELECT * FROM " + sql::ident(file.label) + " WHERE " + join;
    std::size_t next = static_cast<std::size_t>(parts) + 1;
    if (between.field >= 0) {
        s += " AND " + sql::ident(file.fields[static_cast<std::size_t>(between.field)].name) + " BETWEEN " +
             param(next) + " AND " + param(next + 1);
        next += 2;
    }
    s += " OFFSET 0) _r";
    const std::string order = sql::orderBy(file, key, false);
    const std::string by = " ORDER BY ";
    return s + by + "_kn," + order.substr(by.size()) + " LIMIT " + param(next);
}

}  // namespace tova::store
