#pragma once
// What the client workspace's tabs share to fill and colour their list cells: a row buffer
// read as its record, an amount in a picture (its sign kept), and a list rule's colours as a cell's.

#include <QString>

#include "ui/field_binding.h"
#include "ui/shown_amount.h"
#include "workspace/list_rules.h"
#include "workspace/ui/record_list.h"

namespace tova::workspace::ui {

template <class R>
const R& as(const void* record) {
    return *static_cast<const R*>(record);
}

// An amount as the screen shows it: its minus sign kept whatever the picture.
inline QString money(double v, const char* picture = "n-_10.2") { return tova::ui::shownNumber(v, picture); }

inline CellColours toCell(const Colours& c) { return {c.text, c.background}; }

}  // namespace tova::workspace::ui
