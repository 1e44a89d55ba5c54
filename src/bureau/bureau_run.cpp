/*
 * Gives the program's general drive search, folder and configuration helpers the bureau's own
 * wording and folder, and asks whether the machine is online.
 */
#include "bureau/bureau_run.h"

#include "core/config_row.h"
#include "core/drive_search.h"

namespace tova::bureau {

int Find_Install_Drive(Session& session, Prompter& prompter, const DriveMap& drives) {
    core::Find_Program_Drive(session, prompter, drives,
                             {"Quorvin Error",
                              "More than one instance of the Quorvin executable program has been found on your PC. "
                              "Please contact your IT technician to rectify!",
                              Icon::Question, {"&OK"}, 1});
    // Tells nothing of the outcome: the folder helpers read the session's INSTALL_DRIVE instead.
    return 0;
}

std::filesystem::path installFolder(const Session& session, const DriveMap& drives) {
    return core::installDriveFolder(session, drives, "PUBLIC\\PLEXA\\");
}

bool connectedToInternet(Prompter& prompter) {
    // The answer is the button's number counted from 1, so Yes is 1 and any other answer counts as
    // No.
    if (prompter.ask({"Enquiry", "Are you connected to the internet?", Icon::Exclamation, {"&Yes", "&No"}, 2}) == 1)
        return true;
    prompter.inform("Connect Error", "Please first connect to the internet before trying again", Icon::Question);
    return false;
}

std::string configBranch(store::Database& db, Prompter& prompter) {
    return core::configForPage(db, prompter).BRANCH_ID.str();
}

}  // namespace tova::bureau
