#pragma once
// The windows of the interest runs: the monthly and year-end runs, the four bookkeeping
// utilities and the list of interest charges with its recalculation. Each gathers the dates,
// shows the progress window and calls the domain in accounts/.

#include <QWidget>

#include "core/session.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"
#include "dictionary/records.h"
#include "ui/browse_window.h"
#include "ui/request.h"
#include "ui/window_context.h"

namespace tova::accounts::ui {

// The program's one context (ui/window_context.h).
using tova::ui::WindowContext;

void Calc_Monthly_Interest(WindowContext& ctx);
void Calc_Annual_Interest(WindowContext& ctx);
void Set_IntCalc_Date(WindowContext& ctx);
void Remove_Interest_Run(WindowContext& ctx);
void Remove_All_Interest(WindowContext& ctx);
void Correct_Insurance_Amounts(WindowContext& ctx);
void Browse_Stat(WindowContext& ctx);
// The list of Browse_Stat over the handle `stat`: only "Int" rows; Delete recalculates.
tova::ui::BrowseDef statBrowse(WindowContext& ctx, store::File<rec::CSTAT>& stat);
// The record form of one statement charge: it shows a row, and refuses to insert or change.
tova::ui::Response UpdateStat(store::FileBase& row, tova::ui::Request request, Prompter& prompter, QWidget* parent);

}  // namespace tova::accounts::ui
