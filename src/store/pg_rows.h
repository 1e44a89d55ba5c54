#pragma once
// The rows of a fetch on the data server: which columns its statement selects (the row's
// identity and version, then only the fields the reader decodes) and how a row of the server's
// binary answer is written into a record. Binary values need no parsing (a number is its eight
// bytes in network order), and a reader's row test is made on its own fields before the rest
// of the row is decoded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/backend.h"

struct pg_result;

namespace tova::store {

// A server answer, cleared when it goes.
struct PgResultFree {
    void operator()(pg_result* res) const;
};
using PgResult = std::unique_ptr<pg_result, PgResultFree>;

// The columns of a fetch: "_rid,_ver" and the fields the reader decodes (every field without
// a field list), in the file's order.
std::string selectedColumns(const dict::FileDef& file, const FieldSubset* fields);

// The statement of fetch `query` of the file, selecting selectedColumns in its key's order (a
// unique key's values alone): from the start, at an exact key, from key values on or past a
// row, a range's first key parts held equal, the filter's field between two values. Its
// parameters from $1: the key's values, the row's identity (past a row), the filter's low and
// high from `lowParam`, the limit at `limitParam`.
std::string fetchSelect(const dict::FileDef& file, const FetchSpec& query, int lowParam, int limitParam);

// Where the fields of a file stand in such an answer.
struct AnswerColumns {
    std::vector<int> ofField;  // by field: its column, -1 when not selected
    // The fields selected, in the answer's order: what a row's decoding goes through, so that
    // a wide file's fields left out cost nothing per row.
    std::vector<std::size_t> selected;
    int operator[](std::size_t field) const { return ofField[field]; }
};

// Where each field of the file stands in such an answer.
AnswerColumns columnsOfFields(const dict::FileDef& file, const FieldSubset* fields);

// Row `r` of a binary answer selected as above, written into `row`: every selected field, or,
// with a row test, the test's fields first and the rest only when the row passes (a row that
// fails gets the key's fields too, from which the next read starts). A record buffer the row
// already holds is reused; the fields not selected hold anything (FetchSpec::fields).
void decodeRow(const dict::FileDef& file, const pg_result* res, int r, const AnswerColumns& columns,
               const RowTest* test, FetchedRow& row);

// Writes only the fields whose mask character is '1' (all with an empty mask) of row `r`.
void decodeFields(const dict::FileDef& file, const pg_result* res, int r, const AnswerColumns& columns,
                  const std::string& mask, void* record);

// The identity of row `r` of such an answer.
std::int64_t rowIdOf(const pg_result* res, int r);

// The bigint in column `column` of row `r` of a binary answer.
std::int64_t bigintAt(const pg_result* res, int r, int column);

// A field's value in the server's text form, as a statement parameter: false when a text holds
// a zero byte, which the server cannot keep.
bool fieldText(const dict::FieldDef& field, const void* record, std::string& out);

// About how much memory a row of such an answer takes in libpq (its values and their
// descriptors): what bounds a page held ahead.
std::size_t rowBytes(const dict::FileDef& file, const FieldSubset* fields);

}  // namespace tova::store
