/*
 * Describes the lists and forms for branches, branch detail and users to the shared BrowseWindow
 * and UpdateForm, which do the running. Each list carries a form callback that opens the matching
 * update function with the request and the row handle it receives. The branch form adds no checks
 * of its own, and branch detail adds one validate hook. Users take a longer path: the list's
 * callback applies the rights and handles deletion itself, and the form hands its checks,
 * validation and saving to a UserForm working on the same file handle.
 */
#include "core/ui/maintenance_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

#include "core/branches.h"
#include "core/rights.h"
#include "core/users.h"
#include "dictionary/records.h"
#include "ui/browse_rows.h"
#include "ui/browse_window.h"

namespace tova::core::ui {

namespace {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;
using tova::ui::UpdateForm;

// Copies the handle's current record bytes into a typed record. The handle must belong to the file
// that R describes, with a buffer of at least sizeof r bytes, since nothing here compares the two.
// The result is a snapshot: changing it does not change the handle.
template <class R>
R recordOf(const store::FileBase& file) {
    R r;
    const auto bytes = file.saveBuffer();
    std::memcpy(static_cast<void*>(&r), bytes.data(), sizeof r);
    return r;
}

}  // namespace

Response Browse_Branch(WindowContext& ctx, store::FileBase& branch, Request request) {
    BrowseDef browseDef;
    browseDef.title = "Browse the Branch file";
    browseDef.message = "Browsing the Branch file";
    browseDef.columns = {{"BRANCH_ID", "Branch Code", Qt::AlignCenter}, {"SHORTNAME", "Name"}};
    browseDef.tabs = {{"By Branch ID", "BY_BRANCHID", "Branch ID"}};
    // The list lives only within this call, so holding the caller's context by reference is
    // enough.
    browseDef.form = [&ctx](Request r, store::FileBase& row) { return UpdateBranch(ctx, row, r); };
    BrowseWindow list(branch, std::move(browseDef), request, ctx.parent);
    return list.run();
}

Response UpdateBranch(WindowContext& ctx, store::FileBase& branch, Request request) {
    UpdateForm form(branch, request, ctx.prompter, "Form Branch", ctx.parent);
    form.setHistory(ctx.history);
    form.addTab("General");
    form.addEntry("Branch ID", "BRANCH_ID");
    form.addEntry("Name", "SHORTNAME");
    form.addEntry("Address", "ADD1");
    form.addEntry("", "ADD2");
    form.addEntry("Town", "TOWN");
    form.addEntry("Code", "CODE");
    form.addEntry("Fax", "FAX");
    form.addEntry("Tel", "TEL");
    return form.run();
}

Response Browse_Branch_Detail(WindowContext& ctx, store::FileBase& detail, Request request) {
    BrowseDef browseDef;
    browseDef.title = "Browse the Branch Detal file";
    browseDef.message = "Browsing the BDetal file";
    browseDef.columns = {{"BUS_NAME", "Bussiness Name"}, {"PHYS1", "Address"},   {"PHYS2", "Add 2"},
                    {"PHYS3", "Add 3"},             {"CODE", "Code"},       {"TELEPHONE", "Telephone"},
                    {"FAX", "Fax"},                 {"EMAIL", "EM ail"}};
    browseDef.tabs = {{"", "", ""}};
    browseDef.form = [&ctx](Request r, store::FileBase& row) { return UpdateBDetal(ctx, row, r); };
    BrowseWindow list(detail, std::move(browseDef), request, ctx.parent);
    return list.run();
}

Response UpdateBDetal(WindowContext& ctx, store::FileBase& detail, Request request) {
    UpdateForm form(detail, request, ctx.prompter, "Branch Detal", ctx.parent);
    form.setHistory(ctx.history);
    form.addTab("");
    form.addEntry("Bussiness Name", "BUS_NAME");
    form.addEntry("NCR Registration No", "NCR_REG");
    form.addEntry("Address", "PHYS1");
    form.addEntry("", "PHYS2");
    form.addEntry("Town", "PHYS3");
    form.addEntry("Code", "CODE");
    form.addEntry("Telephone", "TELEPHONE");
    form.addEntry("Fax", "FAX");
    form.addEntry("E-Mail", "EMAIL");
    form.addEntry("Repo Rate", "REPORATE", 2);
    form.addEntry("VAT Registration No", "VAT_REG");
    // The record is copied out again at each validation, so the check sees the handle as it stands
    // then, not as it was when the form was built.
    form.validate = [&] { return checkBranchDetail(recordOf<rec::BDETAL>(detail), ctx.prompter); };
    return form.run();
}

Response BrowseBUsers(WindowContext& ctx, store::FileBase& users, Request request) {
    BrowseDef browseDef;
    browseDef.title = "Browse the Users File";
    browseDef.columns = {{"CODE", "Code"},
                    {"SURNAME", "Surname"},
                    {"NAME1", "Name 1"},
                    {"NAME2", "Name 2"},
                    {"IDNUMBER", "ID Number"}};
    browseDef.tabs = {{"By Code", "KEYCODE", "Code"},
                 {"By User Name", "KEYUSERNAME", "User Name"},
                 {"By ID Number", "BY_IDNUMBER", "ID Number"}};
    // Deleted users keep their record with STATUS "DEL"; this filter is what keeps them out of the
    // list on all three tabs.
    browseDef.filter = tova::ui::leaveOut(rec::BUSERS::def(), "STATUS", "DEL");
    browseDef.closeCaption = "Clos&e";
    // Decides by request before a form opens. Insert and Change need the right and answer
    // Cancelled without it, Delete is finished here and never opens the form, and other requests
    // go straight to the form.
    browseDef.form = [&ctx](Request r, store::FileBase& row) -> Response {
        // Read before the switch because the change and delete branches need to know which user
        // the row holds; an insert ignores it.
        const int code = recordOf<rec::BUSERS>(row).CODE;
        switch (r) {
            case Request::Insert:
                if (!mayInsertUser(ctx.session)) return Response::Cancelled;
                break;
            case Request::Change:
                if (!mayChangeUser(ctx.session, code, ctx.prompter)) return Response::Cancelled;
                break;
            case Request::Delete:
                return deleteUser(ctx.db, code, ctx.prompter) ? Response::Completed : Response::Cancelled;
            default: break;
        }
        return UpdateBUsers(ctx, row, r);
    };
    BrowseWindow list(users, std::move(browseDef), request, ctx.parent);
    return list.run();
}

Response UpdateBUsers(WindowContext& ctx, store::FileBase& users, Request request) {
    // Declared before the form, so it is destroyed after it: the hooks below hold references to
    // this object. It shares the users handle with the form, which is how takeFromHandle can pick
    // up what was entered.
    UserForm user(ctx.db, ctx.session, ctx.prompter, users);
    // The window kit and UserForm each have their own Request type. Whatever is neither Insert nor
    // Change maps to View.
    const auto domainRequest = request == Request::Insert   ? UserForm::Request::Insert
                               : request == Request::Change ? UserForm::Request::Change
                                                            : UserForm::Request::View;

    UpdateForm form(users, request, ctx.prompter, "Update the Users File", ctx.parent);
    form.setHistory(ctx.history);
    form.setCaptions("Adding a Users Record", "Changing a Users Record");
    form.refuse(Request::Delete);   // users are marked deleted by the list, never removed

    form.addTab("General");
    form.addEntry("Code", "CODE", 0, 3)->setReadOnly(true);
    form.addEntry("Surname", "SURNAME");
    form.addEntry("First Name", "NAME1");
    form.addEntry("Middle Name", "NAME2");
    form.addEntry("ID Number", "IDNUMBER");
    auto* userName = form.addEntry("User Name", "USERNAME");
    // The password is a plain entry, not one bound to a record field by addEntry. Its text
    // therefore has to be handed to user.password by the hooks below, both when the entry is
    // checked and when the form is validated.
    auto* password = new QLineEdit(&form);
    password->setObjectName("PASSWORD");
    password->setEchoMode(QLineEdit::Password);
    password->setMaxLength(128);   // the stored hash has no width: long pass phrases are welcome
    tova::ui::sizeEntry(password, 10);
    form.addWidget("Password", password);

    // Adds the check boxes of one tab, in the order of formRights(), with a note wherever the
    // group changes. Rights of one group must stand together: groups A, A, B give two notes, but
    // A, B, A give three. Rights with an empty group get no note. A '|' in a caption becomes a
    // line break.
    auto addRights = [&](const char* tab) {
        std::string group;
        for (const auto& right : formRights()) {
            // The tabs are C strings, so their text is compared; == would compare pointers.
            if (std::strcmp(right.tab, tab) != 0) continue;
            if (right.group != group) {
                group = right.group;
                if (!group.empty()) form.addNote(QString::fromStdString(group));
            }
            form.addCheck(QString::fromStdString(right.caption).replace('|', '\n'), right.name);
        }
    };
    addRights("General");
    auto* branch = form.addEntry("Allow Access to Branch Code", "BRANCH_CODE");
    branch->widget()->setToolTip("Enter \" All \" if access is not restricted");
    form.addNote("Enter \"All\" when access is not restricted");
    form.addTab("Reports");
    addRights("Reports");
    form.addTab("Sales Info");
    addRights("Sales Info");

    // The check can run before takeFromHandle has refreshed the user record, so the typed name is
    // copied in first.
    form.addFieldCheck(userName->widget(), [&] {
        user.user.USERNAME = userName->value();
        return user.checkUserName();
    });
    form.addFieldCheck(password, [&] {
        user.password = password->text().toStdString();
        return user.checkPassword();
    });

    // A new record is opened through the prime hook, when the form calls it; the other requests
    // have an existing record and are opened right away.
    form.prime = [&] { user.open(UserForm::Request::Insert); };
    if (request != Request::Insert) user.open(domainRequest);
    form.validate = [&] {
        // Fetches the bound fields first, then the password, which the handle does not carry. The
        // result names the field at fault: the user name and password get the focus, while Other
        // refuses without moving it.
        user.takeFromHandle();
        user.password = password->text().toStdString();
        switch (user.validate()) {
            case UserForm::Field::None: return true;
            case UserForm::Field::UserName: form.focusField("USERNAME"); break;
            case UserForm::Field::Password: form.focusControl(password); break;
            case UserForm::Field::Other: break;
        }
        return false;
    };
    form.save = [&] { return user.write(); };
    // The typed password is wiped from the entry once the record is saved, so it does not stay
    // behind in the form.
    form.saved = [&] {
        password->clear();
        user.saved();
    };
    return form.run();
}

}  // namespace tova::core::ui
