#include "store/pg_key_batch.h"

#include <algorithm>
#include <string_view>

#include "store/key_sql.h"
#include "store/pg_arrays.h"
#include "store/pg_rows.h"

namespace tova::store {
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
            appendArrayElement(a, std::string_view(*name).substr(from, end - from));
            from = end + 1;
        }
    }
    for (auto& a : arrays) a += '}';
    return arrays;
}

std::string rangesSelect(const dict::FileDef& file, int key, int parts, const FieldSubset* fields,
                         const FetchSpec::Between& between) {
    const auto& k = file.keys[static_cast<std::size_t>(key)];
    std::string arrays, names, join;
    for (int i = 0; i < parts; ++i) {
        const auto& f = file.fields[static_cast<std::size_t>(k.parts[static_cast<std::size_t>(i)].field)];
        const std::string n = std::to_string(i + 1);
        arrays +=
            (i ? "," : "") + sql::dollar(static_cast<std::size_t>(i) + 1) + "::" + arrayElementType(f.type) + "[]";
        names += "_k" + n + ",";
        join += std::string(i ? " AND " : "") + sql::ident(f.name) + "=_k" + n;
    }
    std::size_t next = static_cast<std::size_t>(parts) + 1;
    if (between.field >= 0) {
        join += " AND " + sql::ident(file.fields[static_cast<std::size_t>(between.field)].name) + " BETWEEN " +
                sql::dollar(next) + " AND " + sql::dollar(next + 1);
        next += 2;
    }
    // Each range is read on its own by the key's index (a subquery per range, which OFFSET 0
    // keeps from being merged into a join): for many ranges the planner would otherwise take
    // every row of the filter or the table once per statement and join them to the ranges.
    // The ranges come in their given order (the ordinality's), and each range's rows are
    // sorted alone.
    const std::string columns = selectedColumns(file, fields);
    const std::string order = sql::orderBy(file, key, false, true);
    const std::string by = " ORDER BY ";
    return "SELECT " + columns + ",_kn FROM (SELECT * FROM unnest(" + arrays + ") WITH ORDINALITY AS _k(" + names +
           "_kn) ORDER BY _kn) AS _k CROSS JOIN LATERAL (SELECT " + columns + " FROM " + sql::ident(file.label) +
           " WHERE " + join + " OFFSET 0) AS _r" + by + "_kn," + order.substr(by.size()) + " LIMIT " +
           sql::dollar(next);
}

bool spanReadable(const dict::FileDef& file, int key, int parts) {
    if (key < 0 || parts != 1) return false;
    const auto& part = file.keys[static_cast<std::size_t>(key)].parts.front();
    return !part.descending && file.fields[static_cast<std::size_t>(part.field)].type == dict::FieldType::Text;
}

std::vector<std::string> spanBounds(const std::vector<const std::string*>& names) {
    const auto [least, most] =
        std::minmax_element(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    if (least == names.end()) return {std::string(), std::string()};
    return {**least, **most};
}

namespace {
// SELECT of the rows whose first key part meets `first` (parameters from 1 on, `firstParams`
// of them), then the filter's, then the limit, in the key's order.
std::string firstPartSelect(const dict::FileDef& file, int key, const FieldSubset* fields,
                            const FetchSpec::Between& between, const std::string& first, std::size_t firstParams) {
    const auto& part = file.keys[static_cast<std::size_t>(key)].parts.front();
    std::string where = sql::ident(file.fields[static_cast<std::size_t>(part.field)].name) + first;
    std::size_t next = firstParams + 1;
    if (between.field >= 0) {
        where += " AND " + sql::ident(file.fields[static_cast<std::size_t>(between.field)].name) + " BETWEEN " +
                 sql::dollar(next) + " AND " + sql::dollar(next + 1);
        next += 2;
    }
    return "SELECT " + selectedColumns(file, fields) + " FROM " + sql::ident(file.label) + " WHERE " + where +
           sql::orderBy(file, key, false, true) + " LIMIT " + sql::dollar(next);
}
}  // namespace

std::string spanSelect(const dict::FileDef& file, int key, const FieldSubset* fields,
                       const FetchSpec::Between& between) {
    // The bounds come as values, not worked out from an array in the statement, so that the
    // plan walks the key's index from the least to the greatest and stops at the limit.
    return firstPartSelect(file, key, fields, between, " BETWEEN $1 AND $2", 2);
}

std::string setSelect(const dict::FileDef& file, int key, const FieldSubset* fields,
                      const FetchSpec::Between& between) {
    const auto& part = file.keys[static_cast<std::size_t>(key)].parts.front();
    const std::string array =
        std::string("$1::") + arrayElementType(file.fields[static_cast<std::size_t>(part.field)].type) + "[]";
    return firstPartSelect(file, key, fields, between, "=ANY(" + array + ")", 1);
}

}  // namespace tova::store
