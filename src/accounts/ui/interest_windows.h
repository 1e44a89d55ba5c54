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

namespace tova::accounts::ui {

struct InterestContext {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    QWidget* parent = nullptr;
};

void Calc_Monthly_Interest(InterestContext& ctx);
void Calc_Annual_Interest(InterestContext& ctx);
void Set_IntCalc_Date(InterestContext& ctx);
void Remove_Interest_Run(InterestContext& ctx);
void Remove_All_Interest(InterestContext& ctx);
void Correct_Insurance_Amounts(InterestContext& ctx);
void Browse_Stat(InterestContext& ctx);
// The list of Browse_Stat over the handle `stat`: only "Int" rows; Delete recalculates.
tova::ui::BrowseDef statBrowse(InterestContext& ctx, store::File<rec::CSTAT>& stat);
// The record form of one statement charge: it shows a row, and refuses to insert or change.
tova::ui::Response UpdateStat(store::FileBase& row, tova::ui::Request request, Prompter& prompter, QWidget* parent);

}  // namespace tova::accounts::ui
