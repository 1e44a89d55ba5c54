// The client workspace's client list and its three tabs (by client number, surname and ID
// number): the locator of each order and the client panel under it.

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "workspace/ui/client_workspace.h"
#include "workspace/ui/workspace_cells.h"

namespace tova::workspace::ui {

namespace {

using tova::ui::BrowseColumn;

}  // namespace

// The client list with what stands around it above the sheet.
void ClientWorkspace::buildClientArea(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    if (mode_ == Workspace::Full) {
        remarks_ = new QPlainTextEdit(host);
        remarks_->setReadOnly(true);
        remarks_->setToolTip("General Remarks");
        remarks_->setMaximumHeight(60);
        top->addWidget(remarks_, 1);
        top->addWidget(addButton(*findButton("?REVATE"), host));
        top->addWidget(addButton(*findButton("?BLACKLIST"), host));
    }
    layout->addLayout(top);

    std::vector<BrowseColumn> columns{{"CLIENT_ID", "Client No", Qt::AlignLeft, "s10"},
                                      {"SURNAME", "Surname", Qt::AlignLeft, "s24"},
                                      {"FIRSTNAME", "Firstname", Qt::AlignLeft, "s20"},
                                      {"INITIALS", "Init", Qt::AlignLeft, "s2"},
                                      {"ID_NUMBER", "ID Number", Qt::AlignLeft, "s13"},
                                      {"MIDDLENAME", "Middle Name", Qt::AlignLeft, "s20"}};
    if (mode_ == Workspace::Full) columns.push_back({"BLACKLISTED", "", Qt::AlignRight, "n3"});
    // The inactive clients are left out by the store as it reads (a bound on INACTIVE, see
    // showInactiveClients), not read and then filtered away.
    tova::ui::RowFilter filter;
    if (mode_ != Workspace::Full)
        filter = [this](const void* r) { return as<rec::CLIENT>(r).BRANCH_CODE.view() == branch_; };
    clients_ = new RecordList(ctx_.db, rec::CLIENT::def(), std::move(columns), std::move(filter), 10, host);
    clients_->setObjectName("clientList");
    // A client row is wide (96 fields, 10,240 characters of remarks): the list reads its
    // columns and what its filter and colouring test, and of the keys' fields only its order's
    // (every client tab's key is among its columns): the branch code, behind the remarks, only
    // where the filter tests it. The remarks, the panel and the buttons get the highlighted
    // client whole from the list (RecordList::currentAs).
    using KeyFields = tova::ui::BrowseRows::KeyFields;
    if (mode_ == Workspace::Full) clients_->readShownFields({"INACTIVE", "BLACKLISTED"}, KeyFields::ListKey);
    else clients_->readShownFields({"INACTIVE", "BLACKLISTED", "BRANCH_CODE"}, KeyFields::ListKey);
    showInactiveClients(false);
    if (mode_ == Workspace::Full)
        clients_->setColouring([](const void* r, int column, bool) { return toCell(clientColours(as<rec::CLIENT>(r), column)); });
    connect(clients_, &RecordList::currentChanged, this, &ClientWorkspace::clientChanged);
    layout->addWidget(clients_);

    auto* row = new QHBoxLayout;
    count_ = new QLabel(host);
    count_->setObjectName("NO_CLIENTS");
    row->addWidget(count_);
    inactive_ = new QCheckBox("Inactive", host);
    inactive_->setObjectName("?SHOW_INACTIVE");
    connect(inactive_, &QCheckBox::toggled, this, [this](bool on) {
        showInactiveClients(on);
        clients_->reload();
    });
    row->addWidget(inactive_);
    row->addStretch();
    if (mode_ == Workspace::Full)
        for (const char* control : {"?INSERT", "?CHANGE", "?DELETE"}) row->addWidget(addButton(*findButton(control), host));
    layout->addLayout(row);
}

void ClientWorkspace::showInactiveClients(bool on) {
    if (on) clients_->rows().readEveryRow();
    else clients_->rows().readBetween("INACTIVE", 0, 0);
}

QWidget* ClientWorkspace::buildClientTab(int tab) {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    static const char* prompts[] = {"Client No:", "Surname:", "ID Number:"};
    auto* locator = new QLineEdit(page);
    locator->setObjectName(QString("locator%1").arg(tab));
    locator->setMaxLength(tab == ClientNoTab ? 10 : tab == SurnameTab ? 25 : 13);
    clients_->attachLocator(locator);
    locators_[tab] = locator;
    grid->addWidget(new QLabel(prompts[tab], page), 0, 0);
    grid->addWidget(locator, 0, 1, Qt::AlignLeft);   // a fixed width that sets no width of its column

    PanelLabels p;
    auto value = [&](int r, const char* prompt, const QString& name) {
        auto* label = new QLabel(page);
        label->setObjectName(name);
        if (prompt) grid->addWidget(new QLabel(prompt, page), r, 0);
        grid->addWidget(label, r, 1);
        return label;
    };
    p.balance = value(1, "Balance", "CSBALANCE");
    p.payment = value(2, "Payment", "NXTST");
    if (mode_ == Workspace::Full) {
        p.firstName = value(3, "First Name", "FIRSTNAME");
        p.warning = value(4, nullptr, "EMPLOYER_WARNING");
        p.employer = value(5, "Employer", "EMPLOYER");
        p.phone = value(6, nullptr, "PHONE_WORK");
        p.remarks = value(7, "Remarks:", "REMARKS");
        p.remarks->setWordWrap(true);
    } else {
        p.warning = value(3, nullptr, "EMPLOYER_WARNING");
    }
    panels_.push_back(p);

    if (tab == ClientNoTab && mode_ == Workspace::Full) {
        auto* buttons = new QHBoxLayout;
        for (const char* control : {"?NLRENQ", "?REG_CLIENT", "?BUTTON37"}) buttons->addWidget(addButton(*findButton(control), page));
        grid->addLayout(buttons, 8, 0, 1, 2);
        auto* plan = new QGroupBox("UnitySure Forms", page);
        auto* planButtons = new QHBoxLayout(plan);
        for (const auto& buttonDef : workspaceButtons())
            if (buttonDef.place == Place::FuneralPlan) planButtons->addWidget(addButton(buttonDef, plan));
        grid->addWidget(plan, 10, 0, 1, 2);
    }
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(1, 1);   // the values stand beside their prompts however wide the window
    return page;
}

}  // namespace tova::workspace::ui
