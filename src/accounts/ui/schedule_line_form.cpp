// "Schedule File": the form of one schedule line.

#include "accounts/ui/schedule_windows.h"
#include "ui/update_form.h"

namespace tova::accounts::ui {
namespace {

using tova::ui::Request;
using tova::ui::Response;

}  // namespace

// Edits the record buffer of the file passed in, so the caller's line holds the entered values
// afterwards. The callbacks capture locals by reference, which holds because run finishes before
// this function returns.
Response Update_Sched_Man(WindowContext& ctx, store::File<rec::SCHEDULE>& line, Request request) {
    tova::ui::UpdateForm form(line, request, ctx.prompter, QStringLiteral("Schedule File"), ctx.parent);
    form.addTab(QStringLiteral("General"));
    form.addDate(QStringLiteral("Date"), "ZDATE", QStringLiteral("Select a Date"));
    form.addEntry(QStringLiteral("Interest Amount"), "INT_AMOUNT");
    form.addEntry(QStringLiteral("Repayment Amount"), "AMOUNT");
    for (const char* note : {"If you are INSERTING a new Schedule amount, the", "INTEREST AMOUNT and the REPAYMENT",
                             "AMOUNT should be equal. The original CAPITAL",
                             "AMOUNT has already been settled - the additional", "costs incurred is INTEREST!"})
        form.addNote(QString::fromUtf8(note));
    // Copied before the form can change the buffer; the date check and the save both need the old
    // values.
    const rec::SCHEDULE before = line.rec;
    form.prime = [&] { primeScheduleLine(ctx.session, line.rec); };
    form.validate = [&] {
        // Only a change compares the old line with the new one; other requests pass. Returning
        // false stops the save, and the focus goes to the date.
        if (request != Request::Change || lineDateAllowed(before, line.rec)) return true;
        refuseLineDate(ctx.prompter);
        form.focusField("ZDATE");
        return false;
    };
    form.save = [&] {
        return request == Request::Insert ? addScheduleLine(line) : saveScheduleChange(ctx.db, ctx.session, line, before);
    };
    return form.run();
}

}  // namespace tova::accounts::ui
