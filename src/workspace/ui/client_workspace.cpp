#include "workspace/ui/client_workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dictionary/picture.h"
#include "store/error_report.h"
#include "store/file.h"
#include "ui/field_binding.h"
#include "workspace/client_record.h"
#include "workspace/client_status.h"
#include "workspace/list_rules.h"
#include "workspace/ui/client_windows.h"

namespace tova::workspace::ui {

namespace {

using tova::ui::BrowseColumn;
using tova::ui::toQt;

template <class R>
const R& as(const void* record) {
    return *static_cast<const R*>(record);
}

QString money(double v, const char* picture = "n-_10.2") { return toQt(format(v, picture)); }

CellColours toCell(const Colours& c) { return {c.text, c.background}; }

// The branch the branch workspace lists: the user's own when the login restricts the user
// to one branch, else the branch of the installation's branch list.
std::string workspaceBranch(const Session& s) {
    std::string user = s.USER_BRANCH;
    while (!user.empty() && user.back() == ' ') user.pop_back();
    if (!user.empty() && user != "All") return user;
    std::string branch = s.CLIBRANCH;
    while (!branch.empty() && branch.back() == ' ') branch.pop_back();
    return branch;
}

}  // namespace

ClientWorkspace::ClientWorkspace(WindowContext& ctx, Workspace mode) : QDialog(ctx.parent), ctx_(ctx), mode_(mode) {
    setWindowTitle(mode == Workspace::Full ? "Browse Clients " : "Browse Clients");
    setObjectName(mode == Workspace::Full ? "Browse_Clients_Quote_New" : "Browse_Clients_Quote_Filter");
    branch_ = workspaceBranch(ctx.session);
    auto* layout = new QVBoxLayout(this);

    clientArea_ = new QWidget(this);
    buildClientArea(clientArea_);
    layout->addWidget(clientArea_);

    tabs_ = new QTabWidget(this);
    tabs_->addTab(buildClientTab(ClientNoTab), "By &Client No");
    tabs_->addTab(buildClientTab(SurnameTab), "By &Surname");
    tabs_->addTab(buildClientTab(IdNumberTab), "By &ID Number");
    if (mode_ == Workspace::Full) tabs_->addTab(buildQuotationTab(), "&Quotation");
    tabs_->addTab(buildSalesTab(), "&Sales");
    layout->addWidget(tabs_);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = addButton(*findButton("?CLOSE"), this);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(tabs_, &QTabWidget::currentChanged, this, &ClientWorkspace::tabChanged);
    for (RecordList* list : {clients_, quotations_, layByes_, sales_, transactions_}) {
        if (!list) continue;
        list->view()->viewport()->installEventFilter(this);
        list->view()->setProperty("tovaOwnEnter", true);   // Enter starts nothing here
        list->setReadErrors([this, list](const store::Status& st) {
            ctx_.prompter.ask(store::fileAccessMessage(list->rows().file().label, st));
        });
    }
}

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
    tova::ui::RowFilter filter;
    if (mode_ == Workspace::Full) {
        filter = [this](const void* r) { return as<rec::CLIENT>(r).INACTIVE == 0 || showInactive_; };
    } else {
        filter = [this](const void* r) {
            const auto& c = as<rec::CLIENT>(r);
            return c.BRANCH_CODE.view() == branch_ && (c.INACTIVE == 0 || showInactive_);
        };
    }
    clients_ = new RecordList(ctx_.db, rec::CLIENT::def(), std::move(columns), std::move(filter), 10, host);
    clients_->setObjectName("clientList");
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
        showInactive_ = on;
        clients_->reload();
    });
    row->addWidget(inactive_);
    row->addStretch();
    if (mode_ == Workspace::Full)
        for (const char* control : {"?INSERT", "?CHANGE", "?DELETE"}) row->addWidget(addButton(*findButton(control), host));
    layout->addLayout(row);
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
    grid->addWidget(locator, 0, 1);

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
    if (tab == ClientNoTab) paymentFirstTab_ = p.payment;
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
    return page;
}

QWidget* ClientWorkspace::buildQuotationTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    quotations_ = new RecordList(ctx_.db, rec::QLOANS::def(),
                                 {{"LOAN_NO", "L#", Qt::AlignRight, "n_4"},
                                  {"INVNO", "Inv No", Qt::AlignLeft, "s10"},
                                  {"LOAN_GRANTED", "Loan Amt", Qt::AlignRight, "n_10.2"},
                                  {"INIT_FEE", "Init Fee", Qt::AlignRight, "n_10.2"},
                                  {"OPT_INS", "Opt Ins", Qt::AlignRight, "n_9.2"},
                                  {"INSURANCE_AMOUNT", "Ins Amt", Qt::AlignRight, "n_7.2"},
                                  {"INTEREST_AMOUNT", "Interest", Qt::AlignRight, "n_8.2"},
                                  {"HAND_FEE", "Hand Fee", Qt::AlignRight, "n_9.2"},
                                  {"VAT", "VAT", Qt::AlignRight, "n_7.2"},
                                  {"LOAN_NO", "Total", Qt::AlignRight, "",
                                   [](const void* r) { return money(quotationTotal(as<rec::QLOANS>(r)), "n_8.2"); }}},
                                 {}, 6, page);
    quotations_->setObjectName("quotationList");
    quotations_->setKey(static_cast<int>(rec::QLOANS::Key::BY_CLIENT));
    quotations_->setColouring(
        [](const void* r, int, bool selected) { return toCell(quotationColours(as<rec::QLOANS>(r), selected)); });
    connect(quotations_, &RecordList::currentChanged, this, &ClientWorkspace::quotationChanged);
    layout->addWidget(quotations_);

    auto* details = new QGridLayout;
    int col = 0;
    for (auto [name, prompt] : std::initializer_list<std::pair<const char*, const char*>>{
             {"QLOA:CASHDEP", "Cash Deposit"},
             {"QLOA:DEPRECEIPTNO", "Receipt #"},
             {"QLOA:X_ID", "User who did quotation"},
             {"QLOA:LOAN_DATE", "Quotation Date"},
             {"QLOA:EXPIRE_DATE", "Expiry Date"}}) {
        auto* label = new QLabel(page);
        label->setObjectName(name);
        details_[name] = label;
        details->addWidget(new QLabel(prompt, page), 0, col);
        details->addWidget(label, 1, col++);
    }
    // The legend of the quotation list's colours.
    for (auto [caption, colour] : std::initializer_list<std::pair<const char*, unsigned>>{
             {"Available", rgb::green}, {"Granted", rgb::lightYellow}, {"Highlighted Record", rgb::silver}}) {
        auto* box = new QLabel(caption, page);
        box->setAutoFillBackground(true);
        box->setStyleSheet(QString("background-color: #%1; color: black; padding: 2px;").arg(colour, 6, 16, QChar('0')));
        details->addWidget(box, 2, col - 5 + (caption[0] == 'A' ? 0 : caption[0] == 'G' ? 1 : 2));
    }
    layout->addLayout(details);

    auto* lower = new QHBoxLayout;
    auto* layByeBox = new QGroupBox("Lay Byes", page);
    auto* layByeLayout = new QVBoxLayout(layByeBox);
    layByes_ = new RecordList(ctx_.db, rec::TRANSACT::def(),
                              {{"LOAN_NO", "No", Qt::AlignRight, "n_4"},
                               {"ZDATE", "Date", Qt::AlignLeft, "d06"},
                               {"CREDIT", "Credit", Qt::AlignRight, "n_10.2"},
                               {"RECEIPT_NO", "Receipt No", Qt::AlignLeft, "s10"}},
                              [](const void* r) { return as<rec::TRANSACT>(r).TYPE == "LayBye"; }, 5, layByeBox);
    layByes_->setObjectName("layByeList");
    layByes_->setKey(static_cast<int>(rec::TRANSACT::Key::BY_CLIENT));
    layByeLayout->addWidget(layByes_);
    lower->addWidget(layByeBox, 1);

    auto* buttons = new QGridLayout;
    int n = 0;
    for (const auto& buttonDef : workspaceButtons())
        if (buttonDef.place == Place::QuotationTab) buttons->addWidget(addButton(buttonDef, page), n / 3, n % 3), ++n;
    lower->addLayout(buttons);
    layout->addLayout(lower);
    return page;
}

QWidget* ClientWorkspace::buildSalesTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* idLabel = new QLabel(page);
    idLabel->setObjectName("CLI:CLIENT_ID:2");
    details_["CLI:CLIENT_ID:2"] = idLabel;
    if (mode_ == Workspace::Full) layout->addWidget(idLabel);

    std::vector<BrowseColumn> saleColumns;
    int statusColumn = 0;
    auto total = [](const void* r) { return money(saleTotal(as<rec::LOANS>(r)), "n_10.2"); };
    if (mode_ == Workspace::Full) {
        saleColumns = {{"LOAN_NO", "L #", Qt::AlignRight, "n_4"},
                       {"INVNO", "Inv No", Qt::AlignLeft, "s10"},
                       {"LOAN_GRANTED", "Granted", Qt::AlignRight, "n_8.2"},
                       {"INTCALC", "Interest", Qt::AlignRight, "n-_8.2"},
                       {"INSCALC", "Ins", Qt::AlignRight, "n_7.2"},
                       {"OPTINSCALC", "Opt Ins", Qt::AlignRight, "n_7.2"},
                       {"INIT_FEE", "Init Fee", Qt::AlignRight, "n_8.2"},
                       {"HAND_FEE", "Hand Fee", Qt::AlignRight, "n_9.2"},
                       {"VAT", "VAT", Qt::AlignRight, "n-_7.2"},
                       {"LOAN_NO", "Total", Qt::AlignRight, "", total},
                       {"STATUS", "Stat", Qt::AlignLeft, "s20"},
                       {"INTEREST_AMOUNT", "Interest", Qt::AlignRight, "n_8.2"},
                       {"INSURANCE_AMOUNT", "Ins", Qt::AlignRight, "n_6.2"}};
        statusColumn = 10;
    } else {
        saleColumns = {{"LOAN_NO", "L #", Qt::AlignRight, "n_4"},
                       {"INVNO", "Inv No", Qt::AlignLeft, "s10"},
                       {"LOAN_GRANTED", "Granted", Qt::AlignRight, "n-_10.2"},
                       {"INTCALC", "Interest", Qt::AlignRight, "n-_10.2"},
                       {"INSCALC", "Ins", Qt::AlignRight, "n-_10.2"},
                       {"INIT_FEE", "Init Fee", Qt::AlignRight, "n-_10.2"},
                       {"HAND_FEE", "Hand Fee", Qt::AlignRight, "n-_10.2"},
                       {"VAT", "VAT", Qt::AlignRight, "n-_10.2"},
                       {"LOAN_NO", "Total", Qt::AlignRight, "", total},
                       {"STATUS", "Status", Qt::AlignLeft, "s20"},
                       {"INTEREST_AMOUNT", "Interest Amount", Qt::AlignRight, "n-_10.2"},
                       {"INSURANCE_AMOUNT", "Insurance Amount", Qt::AlignRight, "n-_10.2"}};
        statusColumn = 9;
    }
    tova::ui::RowFilter saleFilter;
    if (mode_ == Workspace::Branch) saleFilter = [](const void* r) { return as<rec::LOANS>(r).LOAN_TYPE == "Short Term"; };
    sales_ = new RecordList(ctx_.db, rec::LOANS::def(), std::move(saleColumns), std::move(saleFilter), 6, page);
    sales_->setObjectName("salesList");
    sales_->setKey(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    sales_->setColouring([statusColumn](const void* r, int column, bool selected) {
        return toCell(saleColours(as<rec::LOANS>(r), column, statusColumn, selected));
    });
    connect(sales_, &RecordList::currentChanged, this, &ClientWorkspace::saleChanged);
    layout->addWidget(sales_);

    const bool branch = mode_ == Workspace::Branch;
    transactions_ = new RecordList(ctx_.db, rec::TRANSACT::def(),
                                   {{"ZDATE", "Date", Qt::AlignLeft, "d06"},
                                    {"TYPE", "Type", Qt::AlignLeft, "s10"},
                                    {"RECEIPT_NO", "Inv/Rec #", Qt::AlignLeft, "s10"},
                                    {"CREDIT", "Credit", Qt::AlignRight, "n_10.2"},
                                    {"DEBIT", "Debit", Qt::AlignRight, "n_10.2"},
                                    {"STATUS", "Status", Qt::AlignLeft, "s3"}},
                                   [branch](const void* r) { return showsTransaction(as<rec::TRANSACT>(r), branch); },
                                   6, page);
    transactions_->setObjectName("transactionList");
    transactions_->setKey(static_cast<int>(rec::TRANSACT::Key::BY_CLIENT));
    transactions_->setColouring(
        [](const void* r, int, bool) { return toCell(transactionColours(as<rec::TRANSACT>(r))); });
    connect(transactions_, &RecordList::currentChanged, this, &ClientWorkspace::transactionChanged);
    layout->addWidget(transactions_);

    auto* details = new QGridLayout;
    int col = 0;
    auto detail = [&](const char* name, const char* prompt) {
        auto* label = new QLabel(page);
        label->setObjectName(name);
        details_[name] = label;
        details->addWidget(new QLabel(prompt, page), 0, col);
        details->addWidget(label, 1, col++);
    };
    if (!branch) detail("TRA:X_ID", "User who did transaction");
    detail("TOTAL_CREDIT", "Credit");
    detail("TOTAL_DEBIT", "Debit");
    if (!branch) {
        detail("LOA:COMMENTS", "Comments");
        detail("LOA:PURCHASE", "Purchase Price");
        detail("LOA:DEPOSIT", "Deposit");
        detail("LOA:CASHDEP", "Cash Deposit");
        detail("LOA:DEPRECEIPTNO", "Receipt #");
    }
    detail("CSBALANCE:SALES", "Balance");
    layout->addLayout(details);

    auto* buttons = new QGridLayout;
    int n = 0;
    if (branch) {
        for (auto [control, caption] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"?LOAN_SUMMARY", "&Sale Summary"},
                 {"?PRN_CONT", "Print &Contract"},
                 {"?PRN_SCHED", "Print &Schedule"},
                 {"?PRN_RECP", "Print &Receipt"},
                 {"?STAT", "&Statement"}})
            buttons->addWidget(addPrint(control, caption, page), 0, n++);
    } else {
        for (const auto& buttonDef : workspaceButtons())
            if (buttonDef.place == Place::SalesTab) buttons->addWidget(addButton(buttonDef, page), n / 6, n % 6), ++n;
    }
    layout->addLayout(buttons);
    return page;
}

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
    b->setEnabled(builtIn(control) || workspaceActions().find(buttonDef.control));
    buttons_[control] = b;
    connect(b, &QPushButton::clicked, this, [this, &buttonDef] { pressed(buttonDef); });
    return b;
}

QPushButton* ClientWorkspace::addPrint(const char* control, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(control);
    b->setAutoDefault(false);
    const std::string name = control;
    b->setEnabled(branchWorkspaceActions().find(name) != nullptr);
    buttons_[control] = b;
    connect(b, &QPushButton::clicked, this, [this, name] {
        const WorkspaceAction* action = branchWorkspaceActions().find(name);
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
    } else if (const WorkspaceAction* action = workspaceActions().find(buttonDef.control)) {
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

ActionContext ClientWorkspace::actionContext() {
    ActionContext c{ctx_.db, ctx_.session, ctx_.prompter, this, ctx_.history, {}, {}, {}, {}, {}};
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
    auto outcome = workspace::deleteClient(ctx_.db, ctx_.session, ctx_.prompter);
    if (outcome != DeleteOutcome::NotFound) return;
    resetAll();
    store::File<rec::CLIENT> client(ctx_.db);
    if (clients_->current() && client.reget(clients_->currentRowId())) Update_Clients(ctx_, client, Request::Delete);
}

Response ClientWorkspace::run() {
    start();
    exec();
    return result() == QDialog::Accepted ? Response::Completed : Response::Cancelled;
}

void ClientWorkspace::start() {
    store::File<rec::CONFIG> config(ctx_.db);
    if (config.setFileOrder() && config.next()) ctx_.session.VAT_RATE = config.rec.VATRATE;
    ctx_.session.LOAN_TYPE = "Short Term";
    countClients();
    clients_->setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
    clients_->toFirst();
    tabChanged(ClientNoTab);
    clients_->view()->setFocus();
}

void ClientWorkspace::countClients() {
    store::File<rec::CLIENT> all(ctx_.db);
    count_->setText(toQt(format(static_cast<double>(all.count()), "n_5")));
}

void ClientWorkspace::tabChanged(int index) {
    ctx_.session.LOAN_TYPE = "Short Term";
    countClients();
    const bool clientTab = index <= IdNumberTab;
    clientArea_->setVisible(clientTab);
    if (clientTab) {
        static const rec::CLIENT::Key keys[] = {rec::CLIENT::Key::BY_CLIENT, rec::CLIENT::Key::BY_NAME,
                                                rec::CLIENT::Key::BY_IDNUMBER};
        const int key = static_cast<int>(keys[index]);
        if (clients_->rows().key() != key) {
            clients_->setKey(key);
            clients_->reload();
        }
    }
    ctx_.session.CLIENT_ID = rememberedClient_;
    resetAll();
    if (index == quotationTab() && quotations_) quotations_->toLast();
    if (index == salesTab()) sales_->toLast();
    // A client tab is chosen to look a client up by its key: the typing goes to its locator.
    if (clientTab) locators_[index]->setFocus(Qt::TabFocusReason);
}

void ClientWorkspace::resetAll() {
    clients_->reload();
    countClients();
    clientChanged();
}

// The client list moved: the client's own lists follow it.
void ClientWorkspace::clientChanged() {
    auto client = clients_->currentAs<rec::CLIENT>();
    rememberedClient_ = client ? client->CLIENT_ID.str() : std::string();
    ctx_.session.CLIENT_ID = rememberedClient_;
    if (remarks_) remarks_->setPlainText(client ? toQt(client->REMARKS.view()) : QString());
    details_["CLI:CLIENT_ID:2"]->setText(toQt(rememberedClient_));

    if (quotations_) {
        rec::QLOANS q;
        q.CLIENT_ID = rememberedClient_;
        quotations_->setRange(&q, 1);
        quotations_->toLast();
        rec::TRANSACT t;
        t.CLIENT_ID = rememberedClient_;
        layByes_->setRange(&t, 1);
        layByes_->toLast();
    }
    rec::LOANS l;
    l.CLIENT_ID = rememberedClient_;
    {
        // One recomputation of what hangs on the sale (and the panel) below.
        QSignalBlocker quiet(sales_);
        sales_->setRange(&l, 1);
        sales_->toLast();
    }
    saleChanged();
}

void ClientWorkspace::quotationChanged() {
    auto q = quotations_->currentAs<rec::QLOANS>();
    if (q) ctx_.session.LOAN_NO = q->LOAN_NO;
    details_["QLOA:CASHDEP"]->setText(q ? money(q->CASHDEP) : QString());
    details_["QLOA:DEPRECEIPTNO"]->setText(q ? toQt(q->DEPRECEIPTNO.view()) : QString());
    details_["QLOA:X_ID"]->setText(q ? toQt(q->X_ID.view()) : QString());
    details_["QLOA:LOAN_DATE"]->setText(q ? tova::ui::dateText(q->LOAN_DATE) : QString());
    details_["QLOA:EXPIRE_DATE"]->setText(q ? tova::ui::dateText(q->EXPIRE_DATE) : QString());
}

void ClientWorkspace::saleChanged() {
    auto sale = sales_->currentAs<rec::LOANS>();
    rec::TRANSACT t;
    t.CLIENT_ID = rememberedClient_;
    if (sale) {
        t.LOAN_NO = sale->LOAN_NO;
        t.LOAN_TYPE = sale->LOAN_TYPE;
        transactions_->setRange(&t, 3);
    } else {
        // No sale: an empty range.
        t.LOAN_NO = -1;
        transactions_->setRange(&t, 2);
    }
    {
        QSignalBlocker quiet(transactions_);
        transactions_->toLast();
    }

    // The totals over the sale's whole list, not only the rows on show.
    TransactionTotals totals;
    if (sale) {
        store::File<rec::TRANSACT> rows(ctx_.db);
        rows.clear();
        rows.rec = t;
        if (rows.set(rec::TRANSACT::Key::BY_CLIENT))
            while (rows.next() && rows.rec.CLIENT_ID == t.CLIENT_ID.view() && rows.rec.LOAN_NO == t.LOAN_NO &&
                   rows.rec.LOAN_TYPE == t.LOAN_TYPE.view())
                if (showsTransaction(rows.rec, mode_ == Workspace::Branch)) totals.add(rows.rec, mode_ == Workspace::Branch);
    }
    totalCredit_ = totals.credit;
    totalDebit_ = totals.debit;
    details_["TOTAL_CREDIT"]->setText(money(totals.credit, "n_10.2"));
    details_["TOTAL_DEBIT"]->setText(money(totals.debit, "n_10.2"));
    if (mode_ == Workspace::Full) {
        details_["LOA:COMMENTS"]->setText(sale ? toQt(sale->COMMENTS.view()) : QString());
        details_["LOA:PURCHASE"]->setText(sale ? money(sale->PURCHASE) : QString());
        details_["LOA:DEPOSIT"]->setText(sale ? money(sale->DEPOSIT) : QString());
        details_["LOA:CASHDEP"]->setText(sale ? money(sale->CASHDEP) : QString());
        details_["LOA:DEPRECEIPTNO"]->setText(sale ? toQt(sale->DEPRECEIPTNO.view()) : QString());
    }
    transactionChanged();
    refreshPanel();
}

void ClientWorkspace::transactionChanged() {
    if (mode_ != Workspace::Full) return;
    auto t = transactions_->currentAs<rec::TRANSACT>();
    details_["TRA:X_ID"]->setText(t ? toQt(t->X_ID.view()) : QString());
}

void ClientWorkspace::refreshPanel() {
    auto client = clients_->currentAs<rec::CLIENT>();
    ctx_.session.BALST = 0;
    panel_ = client ? Refresh_Client_Panel(ctx_.db, ctx_.session, ctx_.prompter, *client, mode_) : ClientPanel{};
    if (auto* issue = button("?INSERT:2")) issue->setEnabled(panel_.issueQuotationEnabled && workspaceActions().find("?INSERT:2"));
    showPanel();
}

void ClientWorkspace::showPanel() {
    auto client = clients_->currentAs<rec::CLIENT>();
    for (auto& p : panels_) {
        p.balance->setText(money(panel_.balance, "n-_9.2"));
        p.payment->setText(tova::ui::dateText(panel_.nextPayment));
        if (p.warning) p.warning->setText(toQt(panel_.employerWarning));
        if (p.firstName) p.firstName->setText(client ? toQt(client->FIRSTNAME.view()) : QString());
        if (p.employer) p.employer->setText(client ? toQt(client->EMPLOYER.view()) : QString());
        if (p.phone) p.phone->setText(client ? toQt(client->PHONE_WORK.view()) : QString());
        if (p.remarks) p.remarks->setText(client ? toQt(client->REMARKS.view()).left(200) : QString());
    }
    paymentFirstTab_->setStyleSheet(panel_.overdue ? "color: rgb(255,0,0);" : "color: rgb(0,0,0);");
    details_["CSBALANCE:SALES"]->setText(money(panel_.balance, "n-_9.2"));
}

bool ClientWorkspace::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        ctx_.prompter.inform("Naughty Naughty", "You cannot use the mouse to do this request", Icon::Exclamation);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ClientWorkspace::keyPressEvent(QKeyEvent* event) {
    // Insert, Delete and Enter start nothing in this window: the client buttons do.
    switch (event->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

Response Browse_Clients_Quote_New(WindowContext& ctx) {
    ClientWorkspace window(ctx, Workspace::Full);
    return window.run();
}

Response Browse_Clients_Quote_Filter(WindowContext& ctx) {
    ClientWorkspace window(ctx, Workspace::Branch);
    return window.run();
}

}  // namespace tova::workspace::ui
