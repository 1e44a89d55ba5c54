#pragma once
// Stock units: one STOCK row per physical item, its stock code the master code without
// trailing blanks followed by its unit number, and its movements in STKHIS. A unit number
// is never given twice: a number proposed by a form is only a proposal, the number a new
// line's unit gets is taken when it is saved, and a number typed by the user that another
// unit holds is refused.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/session.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::stock {

// A unit's movement: one STKHIS row saying where it went (branch and short name, or what
// took it) on `date`, with `remarks` ("Purchased", "Transferred", ...).
store::Status addMovement(store::Database& db, std::string_view stockCode, std::string_view branch,
                          std::string_view shortName, DayNumber date, std::string_view remarks);

// "TV" and 123 give "TV123".
std::string stockCode(std::string_view masterCode, std::int32_t number);
// The characters of the longest stock code stockCode() makes from a master code (five) and a
// unit number (ten digits); the field itself holds 25.
inline constexpr int kStockCodeChars = 15;

// The highest unit number in STOCK, 0 when it is empty: what a new line proposes plus one.
store::Status highestUnitNumber(store::Database& db, std::int32_t& number);

// What a new invoice line's unit takes besides the line: the receiving branch and its short
// name, and the master item's department and selling price as read when its code was
// accepted.
struct LineUnit {
    std::string branch;
    std::string shortName;
    std::string department;
    double sell = 0;
};

// A new supplier invoice line, in one transaction: the unit number (the next one above the
// highest when the line still holds `proposal`, else the number typed, refused with the
// duplicate-key status of "Sto:By_Number" when a unit holds it), the line, its unit, the
// unit's "Purchased" movement (the invoice number's first ten characters as its branch) and
// the line's cost as the master item's cost. The line's number and stock code are those
// of the unit made.
store::Status addInvoiceLine(store::Database& db, const Session& session, store::FileBase& line,
                             std::int32_t proposal, const LineUnit& unit);

// A unit added by hand, in one transaction: the unit (its stock code built from its code
// and number; a number another unit holds is refused) and its "Purchased" movement with
// the unit's branch.
store::Status addStockUnit(store::Database& db, const Session& session, store::FileBase& unit);

// A changed unit, in one transaction: when its branch is no longer `oldBranch`, a
// "Transferred" movement to the new branch; then the unit itself (the row last read).
store::Status changeStockUnit(store::Database& db, const Session& session, store::FileBase& unit,
                              const std::string& oldBranch);

}  // namespace tova::stock
