// The lists and forms of the client form's reference files: employers, postal codes,
// public holidays and languages.

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableView>
#include <cstring>

#include "dictionary/picture.h"
#include "store/error_report.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/update_form.h"
#include "workspace/employers.h"
#include "workspace/ui/client_windows.h"

namespace tova::workspace::ui {

namespace {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;
using tova::ui::toQt;
using tova::ui::UpdateForm;

// The reference lists' Select button says what it does; the kit's buttons carry their own tips.
void selectTip(BrowseWindow& list) { list.selectButton()->setToolTip("Select the Record"); }

// Both employer lists: the list, the highlighted employer's details beside it, and
// GLO:EMP_NAME following the highlight.
Response employerList(WindowContext& ctx, store::FileBase& employer, Request request, bool maintenance) {
    // The definition comes first, then the window, the details panel and the follow handler, since
    // each step uses the one before it. The two callers differ only in the maintenance flag, which
    // decides editing and the window's object name.
    BrowseDef def;
    def.title = "Browse the Employer File";
    def.columns = {{"NAME", "Employers Name"}};
    def.tabs = {{"By Name", "BY_NAME", "Name"}};
    def.closeCaption = "Clos&e";
    if (maintenance) {
        // BrowseWindow passes the request first and the row second, while Update_Employers takes
        // the row first, so the lambda swaps them. It holds ctx by reference and must not outlive
        // this call.
        def.form = [&ctx](Request r, store::FileBase& row) { return Update_Employers(ctx, row, r); };
    } else {
        // The pick list has no update form, so inserting, changing and deleting are all switched
        // off along with it.
        def.canInsert = def.canChange = def.canDelete = false;
    }
    // def is moved into the window here, so any further setting has to be made above this line.
    BrowseWindow list(employer, std::move(def), request, ctx.parent);
    list.setObjectName(maintenance ? "Browse_Employers" : "Browse_Emp");
    selectTip(list);

    // The panel is a child of the list window and the labels are children of the panel, so Qt
    // frees them with the window and nothing is deleted by hand.
    auto* details = new QWidget(&list);
    auto* grid = new QGridLayout(details);
    QLabel* values[7];
    // Seven prompts match the seven value labels by index. The two empty ones are the second and
    // third address lines, which carry on under "Address:".
    const char* prompts[] = {"Contact:", "Phone:", "Fax:", "Address:", "", "", "Status:"};
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(prompts[i], details), i, 0);
        values[i] = new QLabel(details);
        grid->addWidget(values[i], i, 1);
    }
    // The name goes in row 7, below the seven prompted rows 0 to 6, and spans both columns because
    // it has no prompt.
    auto* name = new QLabel(details);
    name->setObjectName("EMP:NAME");
    grid->addWidget(name, 7, 0, 1, 2);
    list.layout()->addWidget(details);

    // Refills the panel from the highlighted row. With no row, e stays as constructed and the
    // labels show that blank record, while the session's EMP_NAME keeps its last value. The raw
    // copy needs the row's bytes to have the layout of rec::EMPLOYER and to be at least sizeof e
    // long.
    auto follow = [&] {
        const auto* row = list.current();
        rec::EMPLOYER e;
        if (row) std::memcpy(static_cast<void*>(&e), row->record.data(), sizeof e);
        if (row) ctx.session.EMP_NAME = e.NAME.str();
        values[0]->setText(toQt(e.CONTACT.view()));
        values[1]->setText(toQt(e.PHONE.view()));
        values[2]->setText(toQt(e.FAX.view()));
        values[3]->setText(toQt(e.ADDR1.view()));
        values[4]->setText(toQt(e.ADDR2.view()));
        values[5]->setText(toQt(e.ADDR3.view()) + "  " + toQt(format(e.P_CODE, "n04")));
        // The third address line and the postal code share one label, parted by two spaces, which
        // leaves index 6 for the status.
        values[6]->setText(toQt(e.STATUS.view()));
        name->setText(toQt(e.NAME.view()));
    };
    // When the list does not start, its response goes straight back and the window is not
    // executed.
    if (!list.start()) return list.response();
    // Connected after start(), so a highlight set while starting does not reach follow; the direct
    // call below fills the panel for that first row. follow refers to locals of this function, so
    // exec() has to run before it returns.
    QObject::connect(list.list()->selectionModel(), &QItemSelectionModel::currentChanged, &list, follow);
    follow();
    list.exec();
    return list.response();
}

}  // namespace

Response Browse_Employers(WindowContext& ctx, store::FileBase& employer, Request request) {
    return employerList(ctx, employer, request, true);
}

Response Browse_Emp(WindowContext& ctx, store::FileBase& employer, Request request) {
    return employerList(ctx, employer, request, false);
}

// Builds the form from the tabs and fields, hangs three hooks on it and lets run() drive them. The
// hooks capture locals by reference, so they are good only while run() is on the stack.
Response Update_Employers(WindowContext& ctx, store::FileBase& employer, Request request) {
    UpdateForm form(employer, request, ctx.prompter, "Update the Employer File", ctx.parent);
    form.setObjectName("Update_Employers");
    form.setHistory(ctx.history);
    form.setCaptions("Adding a Employer Record", "Changing a Employer Record");
    form.addTab("General");
    form.addEntry("Name", "NAME");
    form.addCheck("Place tick in box if Government Department", "GOVT");
    form.addEntry("Contact", "CONTACT");
    form.addEntry("Employer Code", "EMP_CODE");
    form.addEntry("Phone", "PHONE");
    form.addEntry("Fax", "FAX");
    form.addEntry("Physical Address", "ADDR1");
    form.addEntry("", "ADDR2");
    form.addEntry("Town", "ADDR3");
    form.addEntry("Code", "P_CODE", 0, 4);
    form.addEntry("Postal Address", "POSADD1");
    form.addEntry("", "POSADD2");
    form.addEntry("Town", "POSADD3");
    form.addEntry("Code", "POSCODE");
    form.addOption("Status", "STATUS", {{"Normal", "Normal"}, {"High Risk", "High Risk"}});
    form.addEntry("Employer CREDIT Rating", "RATING", 0, 4);
    form.addDate("Expiry Date", "EXP_DATE", "Select a Date");
    form.addTab("Remarks");
    form.addEntry("", "REMARKS");

    // Takes a fresh copy of the file's record buffer at each call, so the same lambda gives the
    // stored values before the form runs and the current buffer when validate calls it.
    auto record = [&] {
        rec::EMPLOYER e;
        auto bytes = employer.saveBuffer();
        std::memcpy(static_cast<void*>(&e), bytes.data(), sizeof e);
        return e;
    };
    const bool insert = request == Request::Insert;
    // The address must be taken before run(), while the buffer still holds the record as it was
    // opened. An insert has no earlier address, so it starts from an empty EmployerAddress.
    const EmployerAddress opening = insert ? EmployerAddress{} : EmployerAddress::of(record());
    // Sets SENT to 0 by working on a saved copy of the buffer and putting it back; without
    // restoreBuffer the change would stay in the copy.
    form.prime = [&] {
        auto bytes = employer.saveBuffer();
        dict::setFieldInt(employer.def(), bytes.data(), employer.def().fieldIndex("SENT"), 0);
        employer.restoreBuffer(bytes);
    };
    form.validate = [&] { return checkEmployerCode(record(), ctx.prompter); };
    // Saving goes through writeEmployer, which gets the insert flag and the opening address
    // besides the record, so the address before and after the edit are both at hand.
    form.save = [&] { return writeEmployer(ctx.db, employer, insert, opening); };
    return form.run();
}

Response BrowsePost(WindowContext& ctx, store::FileBase& postal, Request request) {
    BrowseDef def;
    def.title = "Browse the Postal File";
    def.columns = {{"TOWN", "Town"},
                   {"SUBURB", "Suburb"},
                   {"POSTAL", "Postal", Qt::AlignCenter},
                   {"STREET", "Street", Qt::AlignCenter}};
    // Each tab pairs its caption with the key that orders the list and the prompt for that key.
    def.tabs = {{"By Town", "BY_TOWN", "Town"},
                {"By Suburb", "BY_SUBURB", "Suburb"},
                {"By Postal Code", "BY_POSTALCODE", "Postal Code"},
                {"By Street Code", "BY_STRCODE", "Street Code"}};
    def.closeCaption = "Clos&e";
    def.form = [&ctx](Request r, store::FileBase& row) { return UpdatePostal(ctx, row, r); };
    BrowseWindow list(postal, std::move(def), request, ctx.parent);
    list.setObjectName("BrowsePost");
    selectTip(list);
    // Nothing beside this list follows the highlight, so run() is enough here, where employerList
    // splits the work into start() and exec() to connect its panel in between.
    return list.run();
}

// Sets no prime, validate or save hook, so the record is handled by UpdateForm's own behaviour.
Response UpdatePostal(WindowContext& ctx, store::FileBase& postal, Request request) {
    UpdateForm form(postal, request, ctx.prompter, "Update the Postal File", ctx.parent);
    form.setObjectName("UpdatePostal");
    form.setHistory(ctx.history);
    form.setCaptions("Adding a Postal Record", "Changing a Postal Record");
    form.addTab("General");
    form.addEntry("Town", "TOWN");
    form.addEntry("Suburb", "SUBURB");
    form.addEntry("Postal Code", "POSTAL");
    form.addEntry("Street Code", "STREET");
    return form.run();
}

Response Browse_Holidays(WindowContext& ctx, store::FileBase& holiday, Request request) {
    BrowseDef def;
    def.title = "Browse the Holiday File";
    // The last member of the DATE column is its display picture; DESCRIPTION gives none and keeps
    // the column's defaults.
    def.columns = {{"DATE", "Date", Qt::AlignLeft, "d06"}, {"DESCRIPTION", "Holiday Name"}};
    def.tabs = {{"By Date", "BY_DATE", "Date"}};
    def.closeCaption = "Close";
    def.form = [&ctx](Request r, store::FileBase& row) { return Update_Holidays(ctx, row, r); };
    BrowseWindow list(holiday, std::move(def), request, ctx.parent);
    list.setObjectName("Browse_Holidays");
    selectTip(list);
    return list.run();
}

Response Update_Holidays(WindowContext& ctx, store::FileBase& holiday, Request request) {
    UpdateForm form(holiday, request, ctx.prompter, "Update the Holiday File", ctx.parent);
    form.setObjectName("Update_Holidays");
    form.setHistory(ctx.history);
    form.setCaptions("Adding a Holiday Record", "Changing a Holiday Record");
    form.addTab("General");
    form.addDate("Date:", "DATE", "Select a Date");
    form.addEntry("Description:", "DESCRIPTION");
    // Changes the caption only; the button stays the form's own OK button.
    form.okButton()->setText("&Accept");
    return form.run();
}

Response Select_Language(WindowContext& ctx, store::FileBase& language, Request request) {
    BrowseDef def;
    def.title = "Select a Language";
    def.columns = {{"NAME", "Name"}};
    def.tabs = {{"By Name", "BY_NAME", "Name"}};
    // Choosing is the sole purpose here: no update form is set, so the three editing actions are
    // turned off as well.
    def.canInsert = def.canChange = def.canDelete = false;
    def.closeCaption = "Close";
    BrowseWindow list(language, std::move(def), request, ctx.parent);
    list.setObjectName("Select_Language");
    selectTip(list);
    return list.run();
}

}  // namespace tova::workspace::ui
