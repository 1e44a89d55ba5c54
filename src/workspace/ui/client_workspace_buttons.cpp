// The client workspace's buttons: how a press is checked and run, and the rows the workspace
// runs itself (client insert, change, delete, reactivate, blacklist, lay-bye delete).

#include <QPushButton>
#include <QTabWidget>

#include "dictionary/loan_type.h"
#include "store/file.h"
#include "store/error_report.h"
#include "workspace/client_record.h"
#include "workspace/client_status.h"
#include "workspace/ui/client_windows.h"
#include "workspace/ui/client_workspace.h"

namespace tova::workspace::ui {

// The buttons the workspace runs itself, as rows of its own: each names the right it needs,
// which the press checks as it checks a subsystem's row. They work on the window's lists (the
// row under the cursor, the new client found again), so they are no rows of the program's
// table.
tova::ui::ProcedureRows ClientWorkspace::ownRows() {
    using tova::ui::Reach;
    // Wraps a member function as a row's action. The lambda drops the context it is given, so
    // these actions read the window's lists and ctx_ directly. The constructor calls ownRows()
    // before the lists exist, which works because only `this` and the member pointer are stored
    // here.
    const auto run = [this](After (ClientWorkspace::*action)()) {
        return [this, action](WindowContext&) { return (this->*action)(); };
    };
    const core::Right editClients = core::Right::session(&Session::RIGHT_ED_CLI);
    return {
        {Reach::Workspace, "?REVATE", core::Right::session(&Session::RIGHT_REACT), run(&ClientWorkspace::reactivate)},
        {Reach::Workspace, "?BLACKLIST", core::Right::none(), run(&ClientWorkspace::blackList)},
        {Reach::Workspace, "?INSERT", editClients, run(&ClientWorkspace::insertClient)},
        {Reach::Workspace, "?CHANGE", editClients, run(&ClientWorkspace::changeClient)},
        {Reach::Workspace, "?DELETE", editClients, run(&ClientWorkspace::deleteClient)},
        // Removing a lay-bye payment removes money received: it needs the right that guards
        // deleting money rows.
        {Reach::Workspace, "?DELLAYBYE", core::Right::session(&Session::RIGHT_MDEL), run(&ClientWorkspace::deleteLayBye)},
    };
}

// The workspace's own rows are looked up first, so they win over a row of the program's table with
// the same control name. The result is nullptr when neither has one or the context carries no
// table.
const tova::ui::ProcedureRow* ClientWorkspace::row(const QString& control) const {
    const std::string name = control.toStdString();
    if (const auto* own = own_.find(tova::ui::Reach::Workspace, name)) return own;
    return ctx_.procedures ? ctx_.procedures->find(tova::ui::Reach::Workspace, name) : nullptr;
}

// The click handler keeps a reference to buttonDef, so the definition must outlive the button.
QPushButton* ClientWorkspace::addButton(const WorkspaceButton& buttonDef, QWidget* parent) {
    auto* b = new QPushButton(buttonDef.caption, parent);
    const QString control = buttonDef.control;
    b->setObjectName(control);
    // With auto-default on, a focused button in a dialog takes Enter as a click; keyPressEvent()
    // means Enter to start nothing.
    b->setAutoDefault(false);
    // Close is handled inside pressed() and needs no row.
    b->setEnabled(control == "?CLOSE" || row(control));
    buttons_[control] = b;
    connect(b, &QPushButton::clicked, this, [this, &buttonDef] { pressed(buttonDef); });
    return b;
}

// A print is looked up under the branch workspace's reach, not through row(), and its click runs
// the action directly instead of going through pressed().
QPushButton* ClientWorkspace::addPrint(const char* control, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(control);
    b->setAutoDefault(false);
    const std::string name = control;
    b->setEnabled(branchActions().find(name) != nullptr);
    buttons_[control] = b;
    connect(b, &QPushButton::clicked, this, [this, name] {
        const WorkspaceAction* action = branchActions().find(name);
        if (!action) return;
        // The context is built at the click, so the action gets the rows highlighted then. Of the
        // results only Reset has an effect here.
        auto context = actionContext();
        After after = (*action)(context);
        if (after == After::Reset) resetAll();
    });
    return b;
}

// Gives nullptr for a control this window did not build, so callers test the result, as
// refreshPanel() does for "?INSERT:2".
QPushButton* ClientWorkspace::button(const QString& control) const {
    auto it = buttons_.find(control);
    return it == buttons_.end() ? nullptr : it->second;
}

void ClientWorkspace::press(const QString& control) {
    // An unknown or disabled control is ignored; otherwise click() emits the same signal as the
    // mouse and takes the same path.
    if (QPushButton* b = button(control); b && b->isEnabled()) b->click();
}

void ClientWorkspace::pressed(const WorkspaceButton& buttonDef) {
    const QString control = buttonDef.control;
    if (control == "?CLOSE") {
        // accept() makes run() answer Completed, while the reject() calls in pressed() and
        // refused() make it answer Cancelled.
        accept();
        return;
    }
    const tova::ui::ProcedureRow* action = row(control);
    if (!action) return;   // a button without a row is disabled
    // The right comes from the row and the other conditions from the button's definition; a
    // refusal skips the action and its reset.
    if (!checkButton(buttonDef, action->right, ctx_.session, ctx_.prompter)) {
        refused(buttonDef.onRefusal);
        return;
    }
    // A subsystem's action starts on the "Short Term" loan type; the workspace's own rows
    // leave the session's as it stands.
    if (!own_.find(tova::ui::Reach::Workspace, buttonDef.control)) ctx_.session.LOAN_TYPE = kShortTerm;
    auto context = actionContext();
    const After after = action->run(context);
    if (after == After::CloseWindow) {
        reject();
        // The window is closing, so the lists are not read again.
        return;
    }
    if (after == After::Reset) resetAll();
}

void ClientWorkspace::refused(OnRefusal onRefusal) {
    switch (onRefusal) {
    case OnRefusal::Stay: break;
    // Moving to another tab fires currentChanged, and tabChanged() then resets the lists. If that
    // tab is already on show, Qt sends no signal and nothing is read again.
    case OnRefusal::ClientNoTab: tabs_->setCurrentIndex(ClientNoTab); break;
    case OnRefusal::SurnameTab: tabs_->setCurrentIndex(SurnameTab); break;
    case OnRefusal::CloseWindow: reject(); break;
    }
}

WindowContext ClientWorkspace::actionContext() {
    // A copy, so the parent and the highlighted records hold for one action and ctx_ keeps its
    // own. An empty list leaves its record without a value.
    WindowContext c = ctx_;
    c.parent = this;
    c.client = clients_->currentAs<rec::CLIENT>();
    // The branch workspace builds no Quotation tab, so both of these lists are null there.
    if (quotations_) c.quotation = quotations_->currentAs<rec::QLOANS>();
    if (layByes_) c.layBye = layByes_->currentAs<rec::TRANSACT>();
    c.sale = sales_->currentAs<rec::LOANS>();
    c.transaction = transactions_->currentAs<rec::TRANSACT>();
    return c;
}

After ClientWorkspace::reactivate() {
    auto client = clients_->currentAs<rec::CLIENT>();
    if (!client) return After::Nothing;
    // The flags are looked at after the call. A false result with both flags 0 ends here, but with
    // INACTIVE at 1, for example, the lists are still read again.
    if (!reactivateClient(ctx_.db, ctx_.prompter, *client) && client->BLACKLISTED == 0 && client->INACTIVE == 0)
        return After::Nothing;
    // The reset is done here and Nothing returned, so that the focus can be set after it and
    // pressed() does not reset a second time.
    resetAll();
    clients_->view()->setFocus();
    return After::Nothing;
}

After ClientWorkspace::blackList() {
    auto client = clients_->currentAs<rec::CLIENT>();
    // As in reactivate(), a successful change resets here and then gives the focus back to the
    // client list.
    if (!client || !blackListClient(ctx_.db, ctx_.prompter, *client)) return After::Nothing;
    resetAll();
    clients_->view()->setFocus();
    return After::Nothing;
}

After ClientWorkspace::deleteLayBye() {
    // The qualified name picks the free function; unqualified, the call would find this member.
    if (!workspace::deleteLayBye(ctx_.db, ctx_.session, ctx_.prompter, rememberedClient_,
                                 layByes_->currentAs<rec::TRANSACT>(), layByes_->currentRowId()))
        return After::Nothing;
    return After::Reset;
}

After ClientWorkspace::insertClient() {
    // Cleared first, so a number left from an earlier client cannot be taken for the one entered
    // now.
    ctx_.session.ID_NUMBER.clear();
    if (Get_IDNumber(ctx_) != Response::Completed) return After::Reset;
    store::File<rec::CLIENT> client(ctx_.db);
    client.clear();
    client.rec.ID_NUMBER = ctx_.session.ID_NUMBER;
    // Starting from NotFound sends an empty ID number, which is not looked up, down the insert
    // path.
    store::ReadStatus found = store::Status::error(store::Err::NotFound);
    if (!ctx_.session.ID_NUMBER.empty()) found = client.get(rec::CLIENT::Key::BY_IDNUMBER);
    if (found.failed()) {
        // Not read: a client with this ID number is not taken for none (a second one added).
        store::reportFileError(ctx_.prompter, client.label(), found);
        return After::Reset;
    }
    // A client who already has this ID number is opened for change rather than added twice.
    if (found) {
        Update_Clients(ctx_, client, Request::Change);
    } else if (Update_Clients(ctx_, client, Request::Insert) == Response::Completed) {
        auditNewClient(ctx_.db, ctx_.session, ctx_.prompter, client.rec.CLIENT_ID.str());
        // The list is moved to the new client before the reset that Reset brings about.
        clients_->reading(clients_->rows().locateRow(&client.rec, client.rowId()));
        clients_->showLocated();
    }
    return After::Reset;
}

After ClientWorkspace::changeClient() {
    auto current = clients_->currentAs<rec::CLIENT>();
    if (!current) return After::Reset;
    store::File<rec::CLIENT> client(ctx_.db);
    // The record is read again by its row id, so the form starts from the stored row and not from
    // the list's copy. A row that is gone gives no message, just the reset.
    if (auto st = client.reget(clients_->currentRowId()); !st) {
        if (st.failed()) store::reportFileError(ctx_.prompter, client.label(), st);
        return After::Reset;
    }
    ctx_.session.ID_NUMBER = client.rec.ID_NUMBER.str();
    Update_Clients(ctx_, client, Request::Change);
    return After::Reset;
}

After ClientWorkspace::deleteClient() {
    if (!clients_->current()) return After::Reset;
    // The form below opens only when the outcome is done with NoClient; any other outcome ends in
    // a plain reset.
    if (!workspace::deleteClient(ctx_.db, ctx_.session, ctx_.prompter).isDoneWith(ClientDeletion::NoClient))
        return After::Reset;
    resetAll();
    store::File<rec::CLIENT> client(ctx_.db);
    // The reset may have emptied the list or moved its highlight, so the row is checked and its id
    // taken anew.
    if (!clients_->current()) return After::Reset;
    auto st = client.reget(clients_->currentRowId());
    if (st) Update_Clients(ctx_, client, Request::Delete);
    else if (st.failed()) store::reportFileError(ctx_.prompter, client.label(), st);
    return After::Reset;
}

}  // namespace tova::workspace::ui
