#pragma once
// The five fixed forms of the UnitySure funeral plan, printed straight to the printer with
// no preview and no client data: fixed wording, lines and boxes the client fills in by hand,
// and the plan tables (cover and premium) read from the plan's options in UNPOL.

#include <string>
#include <vector>

#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::reports {

enum class FuneralForm { Application, AnnexA, AnnexB, Employed, Unemployed };

// The form's title as printed ("MEMBER APPLICATION FORM", ...).
const char* funeralFormTitle(FuneralForm form);

// The form's pages.
report::PageSet funeralFormPages(store::Database& db, FuneralForm form);

// Prints the form straight to the printer. True when the pages were sent.
bool printFuneralForm(store::Database& db, FuneralForm form, report::ReportOutput& output);

inline bool Print_Unity_Application(store::Database& db, report::ReportOutput& out) {
    return printFuneralForm(db, FuneralForm::Application, out);
}
inline bool Print_Unity_AnnexA(store::Database& db, report::ReportOutput& out) {
    return printFuneralForm(db, FuneralForm::AnnexA, out);
}
inline bool Print_Unity_AnnexB(store::Database& db, report::ReportOutput& out) {
    return printFuneralForm(db, FuneralForm::AnnexB, out);
}
inline bool Print_Unity_Employed(store::Database& db, report::ReportOutput& out) {
    return printFuneralForm(db, FuneralForm::Employed, out);
}
inline bool Print_Unity_Unemployed(store::Database& db, report::ReportOutput& out) {
    return printFuneralForm(db, FuneralForm::Unemployed, out);
}

}  // namespace tova::reports
