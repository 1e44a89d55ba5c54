#pragma once
// The statement that reads the rows of many key ranges of a file at once on the data server:
// the ranges' leading key values travel as one array per key part, joined to the table by
// the key's index, and the rows come back range after range in the order the ranges were
// given (each range in key order), so that an answer cut short at its limit holds the first
// ranges whole.

#include <cstddef>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "store/backend.h"

namespace tova::store {

// The first `parts` key values of `record` (key `key`) in the server's text form, joined by
// zero bytes: a range's name, equal for two records exactly when the server finds their
// values equal. False when a text holds a zero byte.
bool rangeName(const dict::FileDef& file, int key, int parts, const void* record, std::string& name);

// The arrays of a batch of ranges named as above, one array literal per key part.
std::vector<std::string> rangeArrays(const std::vector<const std::string*>& names, int parts);

// SELECT of the rows of the ranges (parameters 1..parts: the arrays, then the filter's low and
// high when it has one, then the limit): the columns of selectedColumns and last the range's
// place in the arrays (1 for the first), in that order and then the key's.
std::string rangesSelect(const dict::FileDef& file, int key, int parts, const FieldSubset* fields,
                         const FetchSpec::Between& between);

// How a statement reads a batch of ranges: each range on its own, in the order given
// (rangesSelect); the span of the key the ranges cover (spanSelect); or the set of the ranges'
// values, in the key's order (setSelect).
enum class RangesRead { Each, Span, Set };

// Whether a batch of ranges of the first `parts` parts of key `key` may be read as the span of
// the key its values cover (spanSelect): ranges of the key's first part, a text in ascending
// order, whose names (rangeName) then order as the server orders the key. So may it as a set
// (setSelect).
bool spanReadable(const dict::FileDef& file, int key, int parts);

// The least and greatest of the names (a span's bounds, in the key's order: spanReadable).
std::vector<std::string> spanBounds(const std::vector<const std::string*>& names);

// SELECT of the rows whose first key part lies from the least to the greatest value of a batch
// of ranges (parameters 1 and 2: spanBounds; then the filter's low and high when it has one, then
// the limit): the columns of selectedColumns, in the key's order. Each range's rows come
// together; rows of values between them that are no range's come among them.
std::string spanSelect(const dict::FileDef& file, int key, const FieldSubset* fields, const FetchSpec::Between& between);

// SELECT of the rows whose first key part is one of the values of a batch of ranges (parameter
// 1: their array, rangeArrays; then the filter's low and high when it has one, then the limit):
// the columns of selectedColumns, in the key's order, each range's rows together. One walk of
// the key's index: the server reads no row twice and, its index ending with the row identity,
// sorts none.
std::string setSelect(const dict::FileDef& file, int key, const FieldSubset* fields, const FetchSpec::Between& between);

}  // namespace tova::store
