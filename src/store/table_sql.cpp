/*
 * Builds SQL text from a file's dictionary definition and runs none of it. Column types and
 * placeholder spelling come from the caller, so the same builders can serve different SQL
 * dialects. Parameter numbers start at 1, and the caller must bind values in the order each
 * builder numbers them. Updates and key checks rely on the row columns _rid and _ver beside the
 * dictionary's fields.
 */
#include "store/table_sql.h"

namespace tova::store::sql {

namespace {

std::string fieldName(const dict::FileDef& f, int field) {
    return ident(f.fields[static_cast<std::size_t>(field)].name);
}

}  // namespace

std::string columnList(const dict::FileDef& f) {
    std::string s;
    for (const auto& field : f.fields) {
        if (!s.empty()) s += ",";
        s += ident(field.name);
    }
    return s;
}

std::string columnList(const dict::FileDef& f, const std::vector<int>& fields) {
    std::string s;
    for (int i : fields) {
        if (!s.empty()) s += ",";
        s += fieldName(f, i);
    }
    return s;
}

std::string indexName(const std::string& table, const dict::KeyDef& k) { return ident(table + "__" + k.name); }

// columns.rowColumns must declare _rid and _ver, which update() names. A table already there is
// left as it is, even if its columns differ.
std::string createTable(const dict::FileDef& f, const std::string& table, const Columns& columns) {
    auto type = [&](dict::FieldType t) {
        return t == dict::FieldType::Real ? columns.real : t == dict::FieldType::Text ? columns.text : columns.whole;
    };
    std::string sql = "CREATE TABLE IF NOT EXISTS " + ident(table) + " (" + columns.rowColumns;
    for (const auto& field : f.fields) sql += ", " + ident(field.name) + " " + type(field.type);
    return sql + ")";
}

std::string createIndex(const dict::FileDef& f, const std::string& table, const dict::KeyDef& k, bool rowLast) {
    std::string sql = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                      indexName(table, k) + " ON " + ident(table) + "(";
    for (std::size_t i = 0; i < k.parts.size(); ++i) {
        const auto& p = k.parts[i];
        sql += (i ? "," : "") + fieldName(f, p.field) + (p.descending ? " DESC" : "");
    }
    // _rid goes only into non-unique indexes: in a unique one it would make each entry distinct
    // and let duplicate keys in.
    return sql + (rowLast && !k.unique ? ",_rid)" : ")");
}

std::string insert(const dict::FileDef& f, const Placeholder& placeholder) {
    std::string sql = "INSERT INTO " + ident(f.label) + "(" + columnList(f) + ") VALUES(";
    for (std::size_t i = 0; i < f.fields.size(); ++i) sql += (i ? "," : "") + placeholder(i + 1);
    return sql + ")";
}

// Numbers run over the written fields only: with `changed` "0101", fields 1 and 3 take 1 and 2,
// _rid 3 and _ver 4. A row whose _ver has moved on matches nothing, so the statement succeeds with
// no row changed.
std::string update(const dict::FileDef& f, const Placeholder& placeholder, const std::string* changed) {
    std::string sql = "UPDATE " + ident(f.label) + " SET _ver=_ver+1";
    std::size_t n = 0;
    for (std::size_t i = 0; i < f.fields.size(); ++i)
        if (!changed || (*changed)[i] == '1') sql += "," + ident(f.fields[i].name) + "=" + placeholder(++n);
    return sql + " WHERE _rid=" + placeholder(n + 1) + " AND _ver=" + placeholder(n + 2);
}

std::string copyRows(const std::string& from, const std::string& to, const std::string& columns) {
    return "INSERT INTO " + ident(to) + "(" + columns + ") SELECT " + columns + " FROM " + ident(from) +
           " ORDER BY _rid";
}

// For a branch-and-stamp key asked about the stamp this gives the branch alone; a field the key
// lacks gives all its parts.
std::vector<int> partsBefore(const dict::KeyDef& k, int field) {
    std::vector<int> fields;
    for (const auto& part : k.parts) {
        if (part.field == field) break;
        fields.push_back(part.field);
    }
    return fields;
}

// The length test drops texts of another width: "15" sorts between "100" and "199" but is no
// number in that range. Parameters are the equal parts, then low, high and length.
std::string highestText(const dict::FileDef& f, int field, const std::vector<int>& equal,
                        const Placeholder& placeholder) {
    const std::string column = fieldName(f, field);
    const std::size_t n = equal.size();
    std::string sql = "SELECT " + column + " FROM " + ident(f.label) + " WHERE ";
    for (std::size_t i = 0; i < n; ++i) sql += fieldName(f, equal[i]) + "=" + placeholder(i + 1) + " AND ";
    return sql + column + ">=" + placeholder(n + 1) + " AND " + column + "<=" + placeholder(n + 2) + " AND length(" +
           column + ")=" + placeholder(n + 3) + " ORDER BY " + column + " DESC LIMIT 1";
}

// The row's own _rid is left out, so keeping its key is no clash. Key parts take 1 up to their
// count, so rowParam must lie past them: 3 for a two-part key.
std::string keyTaken(const dict::FileDef& f, const dict::KeyDef& k, std::size_t rowParam,
                     const Placeholder& placeholder) {
    std::string sql = "SELECT 1 FROM " + ident(f.label) + " WHERE _rid<>" + placeholder(rowParam);
    for (std::size_t i = 0; i < k.parts.size(); ++i)
        sql += " AND " + fieldName(f, k.parts[i].field) + "=" + placeholder(i + 1);
    return sql + " LIMIT 1";
}

}  // namespace tova::store::sql
