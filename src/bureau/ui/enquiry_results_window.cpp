/*
 * Lists the job records in a browse window whose one button copies the highlighted row into a job
 * record and hands it to viewEnquiryInfo, with the drive map and a browser. The lambdas refer to
 * locals of this one procedure, which holds because exec() keeps it on the stack until the window
 * closes.
 */
#include "bureau/ui/enquiry_results_window.h"

#include <QTableView>
#include <cstring>

#include "bureau/enquiry_results.h"
#include "platform/ui/desktop_browser.h"
#include "store/file.h"
#include "ui/browse_window.h"

namespace tova::bureau::ui {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;

void Comp_View_Enq(WindowContext& ctx, BrowserLauncher* browser) {
    auto& w = ctx;
    DesktopBrowser desktop;
    // The caller's launcher wins; a null pointer falls back to the local one, which outlives the
    // list.
    BrowserLauncher& show = browser ? *browser : desktop;
    const DriveMap drives = DriveMap::fromSettings(*ctx.settings);
    store::File<rec::C5JOBID> jobs(w.db);
    BrowseDef def;
    def.title = "View Enquiry Results";
    def.columns = {{"JOB_ID", "Job ID", Qt::AlignRight},
                   {"DATE_SENT", "Date Sent", Qt::AlignLeft, "d06"},
                   {"DATE_REC", "Date Rec", Qt::AlignLeft, "d06"},
                   {"FILENAME", "File Name", Qt::AlignLeft, "s20"},
                   {"PROCESSED", "Processed", Qt::AlignRight}};
    def.tabs = {{"By Job ID", "BY_JOBID", "Job ID"}};
    def.form = [&w](Request r, store::FileBase& row) { return UpdateC5JobID(w, row, r); };
    def.buttons = {{"&View Enquiry Info", [&](BrowseWindow& list) {
                        // An empty list has no job to show.
                        const auto* row = list.current();
                        if (!row) return;
                        rec::C5JOBID job;
                        // A copy of the raw record, so the job shown does not depend on the list's
                        // own buffer.
                        std::memcpy(static_cast<void*>(&job), row->record.data(), sizeof job);
                        viewEnquiryInfo(w.session, w.prompter, drives, show, job);
                    }}};
    BrowseWindow list(jobs, std::move(def), Request::None, w.parent);
    list.list()->setToolTip(QStringLiteral("Browsing the C5JobID file"));
    if (!list.start()) return;
    list.exec();
}

}  // namespace tova::bureau::ui
