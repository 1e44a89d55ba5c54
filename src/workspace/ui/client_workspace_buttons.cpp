// The client workspace's buttons: how a press is checked and run, and the actions the
// workspace runs itself (client insert, change, delete, reactivate, blacklist, lay-bye delete).

#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include "store/file.h"
#include "workspace/client_record.h"
#include "workspace/client_status.h"
#include "workspace/ui/client_windows.h"
#include "workspace/ui/client_workspace.h"

namespace tova::workspace::ui {

// The workspace's own actions; the rest come from the action table.
static bool builtIn(const QString& control) {
    static const QStringList own{"?REVATE", "?BLACKLIST", "?INSERT", "?CHANGE", "?DELETE", "?DELLAYBYE", "?CLOSE"};
    return own.contains(control);
}

QPushButton* ClientWorkspace::addButton(const WorkspaceButton& buttonDef, QWidget* parent) {
    auto* b = new QPushButton(buttonDef.caption, parent);
    const QString control = buttonDef.control;
    b->setObjectName(control);
    b->setAutoDefault(false);
    b->setEnabled(builtIn(control) || actions().find(buttonDef.control));
    buttons_[control] = b;
    connect(b, &QPushButton::clicked, this, [this, &buttonDef] { pressed(buttonDef); });
    return b;
}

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
        auto context = actionContext();
        After after = (*action)(context);
        if (after == After::Reset) resetAll();
    });
    return b;
}

QPushButton* ClientWorkspace::button(const QString& control) const {
    auto it = buttons_.find(control);
    return it == buttons_.end() ? nullptr : it->second;
}

void ClientWorkspace::press(const QString& control) {
    if (QPushButton* b = button(control); b && b->isEnabled()) b->click();
}

void ClientWorkspace::pressed(const WorkspaceButton& buttonDef) {
    const QString control = buttonDef.control;
    if (control == "?CLOSE") {
        accept();
        return;
    }
    if (!checkButton(buttonDef, ctx_.session, ctx_.prompter)) {
        refused(buttonDef.onRefusal);
        return;
    }
    After after = After::Reset;
    if (builtIn(control)) {
        after = runBuiltIn(control);
    } else if (const WorkspaceAction* action = actions().find(buttonDef.control)) {
        ctx_.session.LOAN_TYPE = "Short Term";
        auto context = actionContext();
        after = (*action)(context);
    } else {
        return;
    }
    if (after == After::CloseWindow) {
        reject();
        return;
    }
    if (after == After::Reset) resetAll();
}

void ClientWorkspace::refused(OnRefusal onRefusal) {
    switch (onRefusal) {
    case OnRefusal::Stay: break;
    case OnRefusal::ClientNoTab: tabs_->setCurrentIndex(ClientNoTab); break;
    case OnRefusal::SurnameTab: tabs_->setCurrentIndex(SurnameTab); break;
    case OnRefusal::CloseWindow: reject(); break;
    }
}

WindowContext ClientWorkspace::actionContext() {
    WindowContext c = ctx_;
    c.parent = this;
    c.client = clients_->currentAs<rec::CLIENT>();
    if (quotations_) c.quotation = quotations_->currentAs<rec::QLOANS>();
    if (layByes_) c.layBye = layByes_->currentAs<rec::TRANSACT>();
    c.sale = sales_->currentAs<rec::LOANS>();
    c.transaction = transactions_->currentAs<rec::TRANSACT>();
    return c;
}

After ClientWorkspace::runBuiltIn(const QString& control) {
    auto client = clients_->currentAs<rec::CLIENT>();
    if (control == "?INSERT") {
        insertClient();
    } else if (control == "?CHANGE") {
        changeClient();
    } else if (control == "?DELETE") {
        deleteClient();
    } else if (control == "?REVATE") {
        if (!client) return After::Nothing;
        if (!reactivateClient(ctx_.db, ctx_.prompter, *client) && client->BLACKLISTED == 0 && client->INACTIVE == 0)
            return After::Nothing;
        resetAll();
        clients_->view()->setFocus();
        return After::Nothing;
    } else if (control == "?BLACKLIST") {
        if (!client || !blackListClient(ctx_.db, ctx_.prompter, *client)) return After::Nothing;
        resetAll();
        clients_->view()->setFocus();
        return After::Nothing;
    } else if (control == "?DELLAYBYE") {
        if (!workspace::deleteLayBye(ctx_.db, ctx_.session, ctx_.prompter, rememberedClient_,
                                     layByes_->currentAs<rec::TRANSACT>(), layByes_->currentRowId()))
            return After::Nothing;
    }
    return After::Reset;
}

void ClientWorkspace::insertClient() {
    ctx_.session.ID_NUMBER.clear();
    if (Get_IDNumber(ctx_) != Response::Completed) return;
    store::File<rec::CLIENT> client(ctx_.db);
    client.clear();
    client.rec.ID_NUMBER = ctx_.session.ID_NUMBER;
    const bool exists = !ctx_.session.ID_NUMBER.empty() && client.get(rec::CLIENT::Key::BY_IDNUMBER);
    if (exists) {
        Update_Clients(ctx_, client, Request::Change);
    } else if (Update_Clients(ctx_, client, Request::Insert) == Response::Completed) {
        auditNewClient(ctx_.db, ctx_.session, ctx_.prompter, client.rec.CLIENT_ID.str());
        if (clients_->rows().locateRow(&client.rec, client.rowId()))
            clients_->setCurrentRow(clients_->rows().located());
    }
}

void ClientWorkspace::changeClient() {
    auto current = clients_->currentAs<rec::CLIENT>();
    if (!current) return;
    store::File<rec::CLIENT> client(ctx_.db);
    if (!client.reget(clients_->currentRowId())) return;
    ctx_.session.ID_NUMBER = client.rec.ID_NUMBER.str();
    Update_Clients(ctx_, client, Request::Change);
}

void ClientWorkspace::deleteClient() {
    if (!clients_->current()) return;
    if (!workspace::deleteClient(ctx_.db, ctx_.session, ctx_.prompter).isDoneWith(ClientDeletion::NoClient)) return;
    resetAll();
    store::File<rec::CLIENT> client(ctx_.db);
    if (clients_->current() && client.reget(clients_->currentRowId())) Update_Clients(ctx_, client, Request::Delete);
}

}  // namespace tova::workspace::ui
