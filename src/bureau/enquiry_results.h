#pragma once
// View Enquiry Results: the bureau's library leaves, for each job, an HTML menu page of its
// results in the installation's "Plexa" folder; the page of the chosen job is shown in the
// web browser.

#include <filesystem>
#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/bureau/browser.h"
#include "platform/drive_map.h"
#include "platform/prompter.h"

namespace tova::bureau {

// "ENQ_<yyyymmdd sent>_<job>_MENU.HTML".
std::string enquiryMenuPageName(const rec::C5JOBID& job);

// The page on this machine: INSTALL_DRIVE + "Plexa\" + the name, through the drive map (the
// working folder when no drive was found), spelled as the folder holds it.
std::filesystem::path enquiryMenuPage(const Session& session, const DriveMap& drives, const rec::C5JOBID& job);

// Finds the installation drive and hands the job's page to the browser; false when the
// browser could not be started.
bool viewEnquiryInfo(Session& session, Prompter& prompter, const DriveMap& drives, BrowserLauncher& browser,
                     const rec::C5JOBID& job);

}  // namespace tova::bureau
