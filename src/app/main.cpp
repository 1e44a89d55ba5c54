// The program: the menu frame, its start-up and its event loop in the working folder (the
// folder the program is started in).

#include <QApplication>
#include <filesystem>

#include "app/procedures.h"
#include "core/startup.h"
#include "core/ui/login_window.h"
#include "core/ui/main_frame.h"
#include "insurer/ui/insurer_procedures.h"
#include "ui/qt_prompter.h"
#include "ui/window_fit.h"
#include "utilities/ui/utility_windows.h"

// Starts the desktop program by building the shared objects, running the start-up sequence and
// then handing control to Qt's event loop. The procedures are registered against a context whose
// frame and database are filled in later, so the order of these steps matters. Start-up calls back
// through hooks for the windows it needs, and the event loop is reached only when its outcome is
// Run.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tova");
    // Every window keyboard-first and wide enough, whoever built it.
    tova::ui::settleEveryWindow(application);

    tova::Session session;
    session.WORK_FOLDER = std::filesystem::current_path();
    tova::WorkstationSettings settings;
    tova::ui::QtPrompter prompter;

    tova::app::AppContext ctx{session, prompter, settings, nullptr, {}, nullptr};
    tova::core::Procedures procedures;
    tova::app::registerProcedures(procedures, ctx);

    tova::core::ui::MainFrame frame(session, prompter, procedures);
    ctx.frame = &frame;
    prompter.setParent(&frame);

    tova::core::StartupHooks hooks;
    hooks.openFrame = [&] { tova::ui::showPlaced(&frame); };
    hooks.login = [&](tova::store::Database& db) { return tova::core::ui::Pass_Win(db, session, prompter, &frame); };
    hooks.convertFiles = [&](tova::store::Database& db) { tova::utilities::ui::Convert_Files(db, prompter, &frame); };

    // Startup takes the hooks in its constructor, so they must exist before it does. They capture
    // this pointer by reference and see the address assigned below. They also dereference the
    // database, so they may run only while startup holds an open one.
    tova::core::Startup* started = nullptr;
    hooks.sendUnityUnderwriter = [&] {
        tova::insurer::ui::Send_Unity_Underwriter(*started->database(), session, prompter, settings, &frame);
    };
    hooks.sendUnityPolicies = [&] {
        tova::insurer::ui::Send_Unity_Policies(*started->database(), session, prompter, settings, &frame);
    };

    tova::core::SingleInstance instance;
    tova::core::Startup startup(session, prompter, settings, instance, hooks);
    started = &startup;
    switch (startup.run()) {
        case tova::core::Startup::Outcome::Halt: return 1;            // the halt's message was shown
        case tova::core::Startup::Outcome::AlreadyRunning: return 0;  // "Already Running!"
        case tova::core::Startup::Outcome::Run: break;
    }
    // Menu procedures dereference ctx.db, so it must be set before the event loop can run one.
    ctx.db = startup.takeDatabase();
    frame.applyStartup(startup.caption, startup.testArea, startup.userZone);
    frame.showData(startup.dataZone);
    return application.exec();
}
