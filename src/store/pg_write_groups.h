#pragma once
// A frame's writes sent to the data server in fewer statements: writes of one shape (one
// file's update of the same fields, one file's add with its identity given) go as one
// statement whose parameters are arrays, a row's values at the same place in each.
//
// The writes that wait for the frame's next exchange are planned into statements. Inside a
// stretch of writes between two statements that stand alone (a savepoint, its release, a
// statement whose answer is read, a guarded write), a write joins the last group of its shape
// when that moves it past no write of its own row: writes of different rows commute (the
// store's tables have no triggers and no foreign keys, and a write whose change could clash
// with another row's unique key never waits here), and so do writes to different tables. A
// write of its table that cannot go in a group (a removal, an update whose shape has no
// statement of its own) keeps every write of the table after it behind it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/file_def.h"

namespace tova::store {

// The statement that makes writes of one shape for many rows at once. Its parameters are the
// single write's, each an array of the rows' values; an update fails (division by zero, as the
// single one does) unless every row it names was changed at the version given.
struct WriteShape {
    std::string key;     // the file and the shape
    std::string table;   // the file's table
    std::string sql;     // the statement of many rows
};

// An update of the fields marked '1' in `changed` (every field when null), its parameters the
// fields' values, then the rows' identities and versions.
WriteShape updateShape(const dict::FileDef& file, const std::string& key, const std::string* changed);
// An add with its row identity given, its parameters the identities, then every field's values.
WriteShape addShape(const dict::FileDef& file, const std::string& key);

// A deferred statement as the planner sees it.
struct PlannedWrite {
    enum class Kind {
        Alone,        // stands alone: nothing moves past it
        Preparation,  // a statement's preparation: goes where it is, before its first use
        Write,        // a write of `table`'s row `row`; in a group when `shape` is set
    };
    Kind kind = Kind::Alone;
    const std::string* table = nullptr;
    const WriteShape* shape = nullptr;
    std::int64_t row = 0;
};

// The statements to send, in order: each the writes (indexes into the planned ones) it makes.
// A statement of more than one write is its shape's; of one, that write's own.
std::vector<std::vector<std::size_t>> planWrites(const std::vector<PlannedWrite>& writes);

// The array parameters of a shape's statement made of the rows' single parameters: the i-th a
// literal array of each row's i-th value, in the rows' order.
std::vector<std::string> arrayParameters(const std::vector<const std::vector<std::string>*>& rows);

}  // namespace tova::store
