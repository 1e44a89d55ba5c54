/*
 * Builds SQL statements that write many rows of a table at once, each column passed as one array
 * parameter and unnested back into rows. A shape is the statement text, and writes that point to
 * the same shape object can share one statement. planWrites decides which writes share and in what
 * order the statements run, and arrayParameters turns the rows of a group into the arrays that the
 * shape's parameters take.
 */
#include "store/pg_write_groups.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "store/key_sql.h"
#include "store/pg_arrays.h"
#include "store/table_sql.h"

namespace tova::store {
namespace {

using sql::ident;

std::string arrayParam(std::size_t i, const char* type) {
    return "$" + std::to_string(i) + "::" + type + "[]";
}

}  // namespace

// Parameters are numbered over the written fields only, then come the row ids and the expected
// versions: with flags "101" the fields take $1 and $2, the ids $3, the versions $4. A null
// `changed` writes every field; otherwise it needs a flag for each field.
WriteShape updateShape(const dict::FileDef& file, const std::string& key, const std::string* changed) {
    std::string set = "_ver=t._ver+1";
    std::string arrays, names;
    std::size_t n = 0;
    for (std::size_t i = 0; i < file.fields.size(); ++i) {
        if (changed && (*changed)[i] != '1') continue;
        ++n;
        set += "," + ident(file.fields[i].name) + "=v.c" + std::to_string(n);
        arrays += arrayParam(n, arrayElementType(file.fields[i].type)) + ",";
        names += "c" + std::to_string(n) + ",";
    }
    const std::string rows = arrayParam(n + 1, "bigint");
    arrays += rows + "," + arrayParam(n + 2, "bigint");
    names += "rid,ver";
    // The count of rows changed against the rows named: one another station changed or
    // removed fails the statement, and the server skips what was sent after it.
    const std::string change = "UPDATE " + ident(file.label) + " AS t SET " + set + " FROM unnest(" + arrays +
                               ") AS v(" + names + ") WHERE t._rid=v.rid AND t._ver=v.ver RETURNING 1";
    // Three ids with two rows changed give 1/0, an error that fails the statement; equal counts
    // give 1/1. An id named twice fails too, as UPDATE changes a row once.
    return {key, file.label,
            "WITH w AS (" + change + ") SELECT 1/(count(*)=cardinality(" + rows + "))::int FROM w"};
}

// The row ids are $1, so field i (from 0) is $i+2; SELECT * matches columns by position, so the
// arrays must keep columnList's order.
WriteShape addShape(const dict::FileDef& file, const std::string& key) {
    std::string arrays = arrayParam(1, "bigint");
    for (std::size_t i = 0; i < file.fields.size(); ++i)
        arrays += "," + arrayParam(i + 2, arrayElementType(file.fields[i].type));
    return {key, file.label,
            "INSERT INTO " + ident(file.label) + "(_rid," + sql::columnList(file) + ") SELECT * FROM unnest(" +
                arrays + ")"};
}

namespace {

// A table's row, for the last statement that writes it.
struct TableRow {
    std::string_view table;
    std::int64_t row;
    bool operator==(const TableRow&) const = default;
};

struct TableRowHash {
    std::size_t operator()(const TableRow& r) const {
        return std::hash<std::string_view>()(r.table) ^ (std::hash<std::int64_t>()(r.row) * 31);
    }
};

}  // namespace

std::vector<std::vector<std::size_t>> planWrites(const std::vector<PlannedWrite>& writes) {
    std::vector<std::vector<std::size_t>> statements;
    // The groups a write may still join: per table, the last group of each shape (its statement).
    std::unordered_map<std::string_view, std::unordered_map<const WriteShape*, std::size_t>> open;
    // The last statement that writes a row, per table and row.
    std::unordered_map<TableRow, std::size_t, TableRowHash> lastOfRow;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const PlannedWrite& w = writes[i];
        if (w.kind == PlannedWrite::Kind::Write && w.shape) {
            auto& groups = open[*w.table];
            const TableRow row{*w.table, w.row};
            const auto group = groups.find(w.shape);
            const auto last = lastOfRow.find(row);
            // Joining moves a write up to the group's place, so the row's last write must be in an
            // earlier statement. The comparison is strict, which also keeps a row from appearing
            // twice in one group: a second write of row 5 in the same shape opens a new statement.
            if (group != groups.end() && (last == lastOfRow.end() || last->second < group->second)) {
                statements[group->second].push_back(i);
                lastOfRow[row] = group->second;
                continue;
            }
            statements.push_back({i});
            groups[w.shape] = statements.size() - 1;
            lastOfRow[row] = statements.size() - 1;
            continue;
        }
        statements.push_back({i});
        // A write without a shape closes its table's groups, so that no later write of that table
        // moves ahead of it; Alone does so for every table.
        if (w.kind == PlannedWrite::Kind::Write)
            open.erase(*w.table);
        else if (w.kind == PlannedWrite::Kind::Alone)
            open.clear();
    }
    return statements;
}

// Turns rows into columns: array i holds value i of each row, in row order. The first row sets the
// number of arrays, so no row may be shorter; no rows give no arrays.
std::vector<std::string> arrayParameters(const std::vector<const std::vector<std::string>*>& rows) {
    std::vector<std::string> arrays;
    if (rows.empty()) return arrays;
    arrays.assign(rows.front()->size(), "{");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            if (r > 0) arrays[i] += ',';
            appendArrayElement(arrays[i], (*rows[r])[i]);
        }
    }
    for (auto& a : arrays) a += '}';
    return arrays;
}

}  // namespace tova::store
