#pragma once
// The procedures the menu frame reaches, by their names, and the lookups other subsystems
// are given (the branch list of the report dialogs).

#include <QWidget>
#include <memory>

#include "core/menu.h"
#include "core/session.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/database.h"
#include "ui/update_form.h"

namespace tova::app {

// What the procedures work with. The data is opened by the start-up, after the frame (and
// with it the menu) exists; procedures reach it only when they are called.
struct AppContext {
    Session& session;
    Prompter& prompter;
    const WorkstationSettings& settings;
    std::unique_ptr<store::Database> db;
    tova::ui::FieldHistory history;
    QWidget* frame = nullptr;
};

void registerProcedures(core::Procedures& procedures, AppContext& ctx);

}  // namespace tova::app
