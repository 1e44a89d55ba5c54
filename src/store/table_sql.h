#pragma once
// The SQL both back-ends make a file's table and write its rows with: the column list, the
// table and its indexes, the statements of an insert, an update, a copy and the key lookups.
// The back-ends differ in how a parameter is spelt (the caller's `sql::Placeholder`) and in
// the columns' types (the caller's `Columns`); these are built once per statement, which
// each back-end then keeps.

#include <cstddef>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/key_sql.h"

namespace tova::store::sql {

// The quoted names of the file's fields, comma-separated, in record order.
std::string columnList(const dict::FileDef& f);
// The same of the fields `fields` (indexes into the file's fields), in that order.
std::string columnList(const dict::FileDef& f, const std::vector<int>& fields);

// The name of the index of key `k` on `table`: "<table>__<key>", quoted.
std::string indexName(const std::string& table, const dict::KeyDef& k);

// How a back-end spells a table's columns: the row identity and version columns ("_rid ...,
// _ver ..."), and the type, with its NOT NULL and default, of the whole-number fields (dates
// too), of the real ones and of the texts.
struct Columns {
    const char* rowColumns;
    const char* whole;
    const char* real;
    const char* text;
};

// CREATE TABLE of the file's fields after the row identity and version.
std::string createTable(const dict::FileDef& f, const std::string& table, const Columns& columns);
// CREATE [UNIQUE] INDEX IF NOT EXISTS of key `k` on `table`. `rowLast`: a key that is not unique
// ends with the row identity, so that the index holds rows of equal key values in the order the
// store reads them (orderBy); SQLite's indexes end with it of themselves.
std::string createIndex(const dict::FileDef& f, const std::string& table, const dict::KeyDef& k, bool rowLast = false);

// "INSERT INTO <file>(<columns>) VALUES(<parameters 1..n>)", one parameter a field.
std::string insert(const dict::FileDef& f, const Placeholder& placeholder);
// UPDATE of the fields (every one, or those marked '1' in `changed`) from parameters 1..n,
// the version raised, where the row identity and version are parameters n+1 and n+2.
std::string update(const dict::FileDef& f, const Placeholder& placeholder, const std::string* changed = nullptr);
// Copies the rows of `from` into `to`, columns `columns` (a column list), in row order.
std::string copyRows(const std::string& from, const std::string& to, const std::string& columns);

// The fields of key `k`'s parts before the part of field `field` (all of them when none is).
std::vector<int> partsBefore(const dict::KeyDef& k, int field);
// The highest text of field `field` between parameters n+1 and n+2 of length parameter n+3
// among the rows whose fields `equal` hold parameters 1..n.
std::string highestText(const dict::FileDef& f, int field, const std::vector<int>& equal,
                        const Placeholder& placeholder);
// A row other than parameter `rowParam` whose key `k` holds parameters 1..n.
std::string keyTaken(const dict::FileDef& f, const dict::KeyDef& k, std::size_t rowParam,
                     const Placeholder& placeholder);

}  // namespace tova::store::sql
