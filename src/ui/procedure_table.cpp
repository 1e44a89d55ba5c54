/*
 * Keeps the rows in a map ordered by reach and then by name, so that finding one row and listing a
 * whole reach read the same structure, and a repeated pair is refused on insertion.
 */
#include "ui/procedure_table.h"

#include <stdexcept>

namespace tova::ui {

ProcedureTable::ProcedureTable(const std::vector<ProcedureRows>& lists) {
    for (const auto& list : lists)
        for (const auto& row : list) add(row);
}

void ProcedureTable::add(ProcedureRow row) {
    // A separate copy, because the row is moved from below and the error still has to name it.
    auto key = std::make_pair(row.reach, row.name);
    if (!rows_.emplace(key, std::move(row)).second)
        throw std::logic_error("The procedure " + key.second + " is in the table twice");
}

const ProcedureRow* ProcedureTable::find(Reach reach, const std::string& name) const {
    auto it = rows_.find({reach, name});
    return it == rows_.end() ? nullptr : &it->second;
}

std::vector<const ProcedureRow*> ProcedureTable::rows(Reach reach) const {
    std::vector<const ProcedureRow*> found;
    for (const auto& [key, row] : rows_)
        if (key.first == reach) found.push_back(&row);
    return found;
}

}  // namespace tova::ui
