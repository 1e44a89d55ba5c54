/*
 * Names a job's HTML menu page, looks for it under the installation drive or else in the working
 * folder, and opens it in the browser.
 */
#include "bureau/enquiry_results.h"

#include "bureau/bureau_run.h"
#include "bureau/queue_rows.h"

namespace tova::bureau {

std::string enquiryMenuPageName(const rec::C5JOBID& job) {
    return "ENQ_" + createdDate(job.DATE_SENT) + "_" + std::to_string(job.JOB_ID) + "_MENU.HTML";
}

std::filesystem::path enquiryMenuPage(const Session& session, const DriveMap& drives, const rec::C5JOBID& job) {
    const std::string name = enquiryMenuPageName(job);
    // A drive that is set but not mapped here also falls through to the working folder.
    if (!session.INSTALL_DRIVE.empty())
        if (auto local = drives.localPath(session.INSTALL_DRIVE + "Plexa\\" + name)) return *local;
    return entryIgnoringCase(session.WORK_FOLDER, name);
}

bool viewEnquiryInfo(Session& session, Prompter& prompter, const DriveMap& drives, BrowserLauncher& browser,
                     const rec::C5JOBID& job) {
    // Comes first, since the page's path is built from the INSTALL_DRIVE this search settles.
    Find_Install_Drive(session, prompter, drives);
    return browser.open(enquiryMenuPage(session, drives, job));
}

}  // namespace tova::bureau
