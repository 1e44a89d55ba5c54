#include "workspace/ui/client_workspace.h"

#include <QCheckBox>
#include <QEvent>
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

#include "dictionary/loan_type.h"
#include "dictionary/picture.h"
#include "store/error_report.h"
#include "store/file.h"
#include "core/config_row.h"
#include "ui/window_files.h"
#include "workspace/ui/workspace_cells.h"

namespace tova::workspace::ui {

namespace {

using tova::ui::toQt;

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

// The sheet under the client list, as tall as the page on show needs rather than as its
// tallest page (Qt's way): a client tab's panel is far shorter than the Sales tab's lists, and
// the client list above takes the rest. The pages not on show count for no height.
class PageSheet : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    QSize sizeHint() const override {
        QSize hint = QTabWidget::sizeHint();
        if (const QWidget* page = currentWidget())
            hint.setHeight(minimumSizeHint().height() - page->minimumSizeHint().height() + page->sizeHint().height());
        return hint;
    }
};

}  // namespace

ClientWorkspace::ClientWorkspace(WindowContext& ctx, Workspace mode)
    : QDialog(ctx.parent), ctx_(ctx), mode_(mode), own_({ownRows()}) {
    setWindowTitle(mode == Workspace::Full ? "Browse Clients " : "Browse Clients");
    setObjectName(mode == Workspace::Full ? "Browse_Clients_Quote_New" : "Browse_Clients_Quote_Filter");
    branch_ = workspaceBranch(ctx.session);
    auto* layout = new QVBoxLayout(this);

    // The client list takes the height the sheet below it leaves free.
    clientArea_ = new QWidget(this);
    buildClientArea(clientArea_);
    layout->addWidget(clientArea_, 1);

    tabs_ = new PageSheet(this);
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
            return store::reportFileError(ctx_.prompter, list->rows().file().label, st, store::Work::Read);
        });
    }
}

Response ClientWorkspace::run() {
    // The files its opening reads: the configuration's VAT rate, the clients and, on the
    // Sales tab, their quotations, loans and ledger rows.
    if (!tova::ui::openWindowFiles(ctx_.db, ctx_.prompter,
                                   {&rec::CONFIG::def(), &rec::CLIENT::def(), &rec::QLOANS::def(), &rec::LOANS::def(),
                                    &rec::TRANSACT::def()}))
        return Response::Cancelled;
    start();
    exec();
    return result() == QDialog::Accepted ? Response::Completed : Response::Cancelled;
}

void ClientWorkspace::start() {
    // A rate not read is said; the workspace opens on the session's rate, and every sale it
    // starts reads the rate again before it prices anything.
    (void)core::readSessionVat(ctx_.db, ctx_.session, ctx_.prompter);
    ctx_.session.LOAN_TYPE = kShortTerm;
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
    ctx_.session.LOAN_TYPE = kShortTerm;
    countClients();
    const bool clientTab = index <= IdNumberTab;
    clientArea_->setVisible(clientTab);
    // Under a client tab's panel no band is kept free for the Sales tab's lists.
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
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
    // The clerk stays on the client and the sale worked on: a reset reads them again, it does
    // not move on from them.
    const std::string heldClient = rememberedClient_;
    const auto heldSale = sales_->currentAs<rec::LOANS>();
    const std::int64_t heldSaleRow = sales_->currentRowId();
    {
        // One following of the client below, once the list stands where it stays.
        QSignalBlocker quiet(clients_);
        clients_->reload();
        keepClient(heldClient);
    }
    countClients();
    clientChanged();
    if (heldSale && rememberedClient_ == heldClient) {
        sales_->reading(sales_->rows().locateRow(&*heldSale, heldSaleRow));
        sales_->showLocated();
    }
}

// A client the reset made inactive (a write-off, a repossession, a bad debt, the client
// form's de-activation) has left the list of active clients: the list then shows the
// inactive clients too, as the "Inactive" box says, and highlights the client again. A
// client that is gone (deleted) is not followed.
void ClientWorkspace::keepClient(const std::string& id) {
    if (id.empty() || inactive_->isChecked()) return;
    if (auto shown = clients_->currentAs<rec::CLIENT>(); shown && shown->CLIENT_ID.str() == id) return;
    store::File<rec::CLIENT> client(ctx_.db);
    client.clear();
    client.rec.CLIENT_ID = id;
    const store::ReadStatus st = client.get(rec::CLIENT::Key::BY_CLIENT);
    if (st.failed()) {
        store::reportFileError(ctx_.prompter, client.label(), st);
        return;
    }
    if (st.isNotFound()) return;
    if (client.rec.INACTIVE == 0) return;
    {
        QSignalBlocker quiet(inactive_);
        inactive_->setChecked(true);
    }
    showInactiveClients(true);
    clients_->reading(clients_->rows().locateRow(&client.rec, client.rowId()));
    clients_->showLocated();
}

// The client list moved: the client's own lists follow it.
void ClientWorkspace::clientChanged() {
    auto client = clients_->currentAs<rec::CLIENT>();
    rememberedClient_ = client ? client->CLIENT_ID.str() : std::string();
    ctx_.session.CLIENT_ID = rememberedClient_;
    if (remarks_) remarks_->setPlainText(client ? toQt(client->REMARKS.view()) : QString());
    if (auto id = details_.find("CLI:CLIENT_ID:2"); id != details_.end()) id->second->setText(toQt(rememberedClient_));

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

void ClientWorkspace::refreshPanel() {
    auto client = clients_->currentAs<rec::CLIENT>();
    ctx_.session.BALST = 0;
    panel_ = client ? Refresh_Client_Panel(ctx_.db, ctx_.session, ctx_.prompter, *client, mode_) : ClientPanel{};
    if (auto* issue = button("?INSERT:2")) issue->setEnabled(panel_.issueQuotationEnabled && row("?INSERT:2"));
    showPanel();
}

void ClientWorkspace::showPanel() {
    auto client = clients_->currentAs<rec::CLIENT>();
    for (auto& p : panels_) {
        p.balance->setText(panel_.balance ? money(*panel_.balance, "n-_9.2") : QString());
        p.payment->setText(tova::ui::dateText(panel_.nextPayment));
        // Every client tab repeats the panel, so each shows an overdue date in red alike.
        p.payment->setStyleSheet(panel_.overdue ? "color: rgb(255,0,0);" : "color: rgb(0,0,0);");
        if (p.warning) p.warning->setText(toQt(panel_.employerWarning));
        if (p.firstName) p.firstName->setText(client ? toQt(client->FIRSTNAME.view()) : QString());
        if (p.employer) p.employer->setText(client ? toQt(client->EMPLOYER.view()) : QString());
        if (p.phone) p.phone->setText(client ? toQt(client->PHONE_WORK.view()) : QString());
        if (p.remarks) p.remarks->setText(client ? toQt(client->REMARKS.view()).left(200) : QString());
    }
    details_["CSBALANCE:SALES"]->setText(panel_.balance ? money(*panel_.balance, "n-_9.2") : QString());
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
