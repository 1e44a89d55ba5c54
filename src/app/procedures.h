#pragma once
// The program's procedure table (ui/procedure_table.h): every procedure the menu reaches and
// every action of the client workspace's buttons, and the lookups other subsystems are given
// (the branch list of the report dialogs).

#include <QWidget>
#include <memory>

#include "core/menu.h"
#include "core/session.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/database.h"
#include "ui/procedure_table.h"
#include "ui/update_form.h"

namespace tova::app {

// What the program owns for its procedures; each procedure gets a ui::WindowContext made from
// it when it runs. The data is opened by the start-up, after the frame (and with it the menu)
// exists; procedures reach it only when they are called.
struct AppContext {
    Session& session;
    Prompter& prompter;
    const WorkstationSettings& settings;
    std::unique_ptr<store::Database> db;
    tova::ui::FieldHistory history;
    QWidget* frame = nullptr;
    tova::ui::ProcedureTable procedures = {};
};

// Every row of the program, joined from the subsystems' lists.
tova::ui::ProcedureTable programProcedures(const WorkstationSettings& settings);

// Fills ctx.procedures and gives the menu its rows by name.
void registerProcedures(core::Procedures& procedures, AppContext& ctx);

}  // namespace tova::app
