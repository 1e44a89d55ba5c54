#include "store/pg_rows.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

#include "store/field_values.h"
#include "store/key_sql.h"

namespace tova::store {
namespace {

// Calls `each(i)` for the index of each field selected (every field without a field list), in
// the file's order: a field list's own indexes, so a wide file's fields left out cost nothing,
// as this runs for every fetch.
template <class Each>
void forEachSelected(const dict::FileDef& file, const FieldSubset* fields, Each&& each) {
    if (!fields || fields->fields.empty()) {
        for (std::size_t i = 0; i < file.fields.size(); ++i) each(i);
        return;
    }
    for (int i : fields->fields)
        if (i >= 0 && static_cast<std::size_t>(i) < file.fields.size()) each(static_cast<std::size_t>(i));
}

std::uint64_t networkOrder(const char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// A value of a binary answer (bigint, double precision or text), written into a record
// (takeField). A number is its eight bytes; only a text asks the answer for its length.
struct BinaryValue {
    const pg_result* res;
    int r, column;
    const char* value;
    long long integer() const { return static_cast<long long>(networkOrder(value)); }
    double real() const {
        const std::uint64_t bits = networkOrder(value);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    const char* text(int& n) const {
        n = PQgetlength(res, r, column);
        return value;
    }
};

void decodeField(const dict::FileDef& file, const pg_result* res, int r, const AnswerColumns& columns, std::size_t i,
                 void* record) {
    const int column = columns[i];
    if (column < 0) return;
    BinaryValue value{res, r, column, PQgetvalue(res, r, column)};
    takeField(file.fields[i], record, value);
}

}  // namespace

void PgResultFree::operator()(pg_result* res) const { PQclear(res); }

std::string selectedColumns(const dict::FileDef& file, const FieldSubset* fields) {
    std::string s = "_rid,_ver";
    forEachSelected(file, fields, [&](std::size_t i) { s += "," + sql::ident(file.fields[i].name); });
    return s;
}

std::string fetchSelect(const dict::FileDef& file, const FetchSpec& query, int lowParam, int limitParam) {
    const dict::KeyDef* key = query.key >= 0 ? &file.keys[static_cast<std::size_t>(query.key)] : nullptr;
    const FieldSubset* fields = query.fields && !query.fields->fields.empty() ? query.fields : nullptr;
    const bool backward = query.backward;
    std::string sql = "SELECT " + selectedColumns(file, fields) + " FROM " + sql::ident(file.label);
    switch (query.from) {
        case FetchSpec::From::Start:
            break;
        case FetchSpec::From::Exact:
            if (key) sql += " WHERE " + sql::equalCondition(file, *key, key->parts.size(), sql::dollar);
            break;
        case FetchSpec::From::Values:
            if (key) sql += " WHERE " + sql::positionCondition(file, *key, backward, false, sql::dollar);
            break;
        case FetchSpec::From::Row:
            if (key)
                sql += " WHERE " + sql::positionCondition(file, *key, backward, true, sql::dollar);
            else
                sql += std::string(" WHERE _rid") + (backward ? " < $1" : " > $1");
            break;
    }
    // A range: the first key components held equal to the anchor's, which are already the
    // statement's first parameters.
    if (key && query.equalParts > 0)
        sql += " AND " + sql::equalCondition(file, *key, static_cast<std::size_t>(query.equalParts), sql::dollar);
    if (query.between.field >= 0)
        sql += std::string(sql.find(" WHERE ") == std::string::npos ? " WHERE " : " AND ") +
               sql::ident(file.fields[static_cast<std::size_t>(query.between.field)].name) + " BETWEEN " +
               sql::dollar(static_cast<std::size_t>(lowParam)) + " AND " +
               sql::dollar(static_cast<std::size_t>(lowParam) + 1);
    return sql + sql::orderBy(file, query.key, backward, true) + " LIMIT " +
           sql::dollar(static_cast<std::size_t>(limitParam));
}

AnswerColumns columnsOfFields(const dict::FileDef& file, const FieldSubset* fields) {
    AnswerColumns columns;
    columns.ofField.assign(file.fields.size(), -1);
    int next = 2;
    forEachSelected(file, fields, [&](std::size_t i) {
        columns.ofField[i] = next++;
        columns.selected.push_back(i);
    });
    return columns;
}

std::int64_t rowIdOf(const pg_result* res, int r) { return bigintAt(res, r, 0); }

std::int64_t bigintAt(const pg_result* res, int r, int column) {
    return static_cast<std::int64_t>(networkOrder(PQgetvalue(res, r, column)));
}

namespace {

// A field's value in the server's text form (giveField).
struct TextForm {
    std::string& out;
    bool integer(int v) {
        out = std::to_string(v);
        return true;
    }
    bool real(double v) {
        // The shortest text that reads back as exactly this number: cheaper to make than a fixed
        // seventeen digits, and a run writes some for every row.
        char buf[32];
        out.assign(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        return true;
    }
    bool text(const char* p, int n) {
        out.assign(p, static_cast<std::size_t>(n));
        return out.find('\0') == std::string::npos;
    }
};

}  // namespace

bool fieldText(const dict::FieldDef& field, const void* record, std::string& out) {
    TextForm form{out};
    return giveField(field, record, form);
}

void decodeFields(const dict::FileDef& file, const pg_result* res, int r, const AnswerColumns& columns,
                  const std::string& mask, void* record) {
    if (mask.empty()) {
        for (std::size_t i : columns.selected) decodeField(file, res, r, columns, i, record);
        return;
    }
    // A mask picks a few fields of a wide file (a key's, a row test's): go from one '1' to the
    // next rather than over every field, as this runs for each row a walk passes.
    for (std::size_t i = mask.find('1'); i != std::string::npos && i < file.fields.size(); i = mask.find('1', i + 1))
        decodeField(file, res, r, columns, i, record);
}

void decodeRow(const dict::FileDef& file, const pg_result* res, int r, const AnswerColumns& columns,
               const RowTest* test, FetchedRow& row) {
    row.ref.rowId = rowIdOf(res, r);
    row.ref.version = static_cast<std::int64_t>(networkOrder(PQgetvalue(res, r, 1)));
    // A new buffer is not cleared: every field a read takes from it is decoded into it (the
    // fields not selected hold anything), and a wide record's clearing cost more than its row.
    row.record.resize(file.recordSize);
    row.keyRead = true;
    if (!test || !test->passes) {
        row.test = FetchedRow::Test::NotMade;
        decodeFields(file, res, r, columns, {}, row.record.data());
        return;
    }
    decodeFields(file, res, r, columns, test->first, row.record.data());
    if (test->passes(row.record.data())) {
        row.test = FetchedRow::Test::Passed;
        decodeFields(file, res, r, columns, {}, row.record.data());
    } else {
        row.test = FetchedRow::Test::Failed;
        decodeFields(file, res, r, columns, test->key, row.record.data());
    }
}

std::size_t rowBytes(const dict::FileDef& file, const FieldSubset* fields) {
    // libpq keeps, per row, a descriptor of each value (a pointer and a length) and the value
    // itself with a terminating zero; the two row columns are numbers.
    std::size_t bytes = 2 * (16 + 9) + 8;
    forEachSelected(file, fields, [&](std::size_t i) {
        const auto& f = file.fields[i];
        bytes += 16 + 1 + (f.type == dict::FieldType::Text ? static_cast<std::size_t>(f.width) : 8);
    });
    return bytes;
}

}  // namespace tova::store
