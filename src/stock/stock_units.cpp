/*
 * Keeps units, their movements, invoice lines and master costs in step by writing them inside one
 * transaction per operation. Each save copies the record out of the caller's handle, completes it,
 * puts it back and then writes through that handle. Any failed step returns its status before
 * commit() is reached. Helper lookups open handles of their own, so the caller's handle keeps its
 * position.
 */
#include "stock/stock_units.h"

#include "dictionary/text.h"
#include "stock/record_buffer.h"

namespace tova::stock {

store::Status addMovement(store::Database& db, std::string_view stockCode, std::string_view branch,
                          std::string_view shortName, DayNumber date, std::string_view remarks) {
    store::File<rec::STKHIS> history(db);
    history.clear();
    history.rec.STOCKCODE = stockCode;
    history.rec.BRANCH = branch;
    history.rec.SHNAME = shortName;
    history.rec.DATE = date;
    history.rec.REMARKS = remarks;
    return history.add();
}

namespace {

// Refuses a unit number another unit holds (other than the row `except`), as the store
// refuses a duplicate key.
store::Status numberFree(store::Database& db, std::int32_t number, std::int64_t except) {
    store::File<rec::STOCK> units(db);
    units.clear();
    units.rec.NUMBER = number;
    if (auto st = units.setRange(rec::STOCK::Key::BY_NUMBER, 1); !st) return st;
    while (true) {
        auto st = units.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!st) return st;
        if (units.rec.NUMBER != number) break;
        if (units.rowId() != except) {
            auto dup = store::Status::error(store::Err::DupKey);
            // Names the key in the status, so the refusal can be reported like the store's own.
            dup.key = rec::STOCK::def().keys[static_cast<std::size_t>(rec::STOCK::Key::BY_NUMBER)].description;
            return dup;
        }
    }
    return store::Status::success();
}

}  // namespace

std::string stockCode(std::string_view masterCode, std::int32_t number) {
    return std::string(clip(masterCode)) + std::to_string(number);
}

// Takes the first row in BY_NUMBER order, which relies on that key listing the largest number
// first. An empty file is a success with 0.
store::Status highestUnitNumber(store::Database& db, std::int32_t& number) {
    store::File<rec::STOCK> units(db);
    number = 0;
    if (auto st = units.setFirst(rec::STOCK::Key::BY_NUMBER); !st) return st;
    auto st = units.next();
    if (st.code == store::Err::EndOfFile || st.code == store::Err::NotFound) return store::Status::success();
    if (!st) return st;
    number = units.rec.NUMBER;
    return store::Status::success();
}

store::Status addInvoiceLine(store::Database& db, const Session& session, store::FileBase& line,
                             std::int32_t proposal, const LineUnit& unit) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    // `l` is a copy; changes to it reach the handle only through setRecord().
    auto l = recordOf<rec::INVD_S>(line);

    store::File<rec::STOCK> units(db);
    units.clear();
    auto& u = units.rec;
    u.CODE = l.CODE.view().substr(0, 5);
    u.DESCRIP = l.DESCRIP.view();
    u.DEPART = unit.department;
    u.BRANCH = unit.branch;
    u.SHNAME = unit.shortName;
    u.COST = l.COST;
    u.SELL = unit.sell;
    store::Status st;
    // With a proposal of 124, a line still holding 124 lets the store assign the number, as
    // another user may have taken 124 meanwhile. A typed 200 is checked and used as it stands.
    if (l.NUMBER == proposal) {
        st = units.addNumbered(rec::STOCK::Key::BY_NUMBER);
    } else {
        st = numberFree(db, l.NUMBER, 0);
        if (st) {
            u.NUMBER = l.NUMBER;
            st = units.add();
        }
    }
    if (!st) return st;
    // The stock code carries the number the unit got.
    u.STOCKCODE = stockCode(l.CODE.view(), u.NUMBER);
    // A second write of the same unit, because its number, and so its stock code, is known only
    // after the add.
    if (st = units.put(); !st) return st;
    l.NUMBER = u.NUMBER;
    l.STOCKCODE = u.STOCKCODE.view();
    // Must precede line.add(), so that the saved line carries the number and code of its unit.
    setRecord(line, l);

    if (st = line.add(); !st) return st;
    if (st = addMovement(db, u.STOCKCODE.view(), l.INVNO.view().substr(0, 10), unit.shortName, session.today(),
                         "Purchased");
        !st)
        return st;

    // The purchase cost becomes the master item's cost.
    store::File<rec::STKMAS> master(db);
    master.clear();
    master.rec.CODE = l.CODE.view().substr(0, 5);
    // Reads the whole master row before the put, so only its cost changes.
    st = master.get(rec::STKMAS::Key::BY_CODE);
    if (st) {
        master.rec.COST = l.COST;
        st = master.put();
    } else if (st.code == store::Err::NotFound) {
        st = store::Status::success();   // a line without a master item changes no master row
    }
    if (!st) return st;
    return frame.commit();
}

store::Status addStockUnit(store::Database& db, const Session& session, store::FileBase& unit) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    auto u = recordOf<rec::STOCK>(unit);
    // Rebuilt from code and number, so whatever stock code the caller's buffer held is replaced.
    u.STOCKCODE = stockCode(u.CODE.view(), u.NUMBER);
    setRecord(unit, u);
    if (auto st = numberFree(db, u.NUMBER, 0); !st) return st;
    if (auto st = unit.add(); !st) return st;
    if (auto st = addMovement(db, u.STOCKCODE.view(), u.BRANCH.view(), u.SHNAME.view(), session.today(), "Purchased");
        !st)
        return st;
    return frame.commit();
}

store::Status changeStockUnit(store::Database& db, const Session& session, store::FileBase& unit,
                              const std::string& oldBranch) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    auto u = recordOf<rec::STOCK>(unit);
    u.STOCKCODE = stockCode(u.CODE.view(), u.NUMBER);
    setRecord(unit, u);
    // Passing the unit's own row lets it keep its number.
    if (auto st = numberFree(db, u.NUMBER, unit.rowId()); !st) return st;
    // Only a change of branch leaves a movement; other edits just save the unit.
    if (u.BRANCH != oldBranch) {
        if (auto st = addMovement(db, u.STOCKCODE.view(), u.BRANCH.view(), u.SHNAME.view(), session.today(),
                                  "Transferred");
            !st)
            return st;
    }
    if (auto st = unit.put(); !st) return st;
    return frame.commit();
}

}  // namespace tova::stock
