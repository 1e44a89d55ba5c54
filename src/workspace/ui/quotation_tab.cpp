// The client workspace's Quotation tab: the client's quotations with their details, the
// colour legend, the lay-byes and the tab's buttons.

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "workspace/ui/client_workspace.h"
#include "workspace/ui/workspace_cells.h"

namespace tova::workspace::ui {

namespace {

using tova::ui::toQt;

}  // namespace

// Builds the page and fills quotations_, layByes_ and the "QLOA:" entries of details_. The
// constructor calls it for the full workspace alone, so elsewhere these lists are tested for null
// before use.
QWidget* ClientWorkspace::buildQuotationTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The last column names LOAN_NO as its field, but its function ignores that value and shows
    // the total worked out from the whole record.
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
                                  {"LOAN_NO", "Total", Qt::AlignRight, "n_8.2",
                                   [](const void* r) { return money(quotationTotal(as<rec::QLOANS>(r)), "n_8.2"); }}},
                                 {}, 6, page);
    quotations_->setObjectName("quotationList");
    // clientChanged() ranges this list on one key part with just CLIENT_ID filled in, so the key
    // has to begin with the client.
    quotations_->setKey(static_cast<int>(rec::QLOANS::Key::BY_CLIENT));
    // The column number is not used, so a row has the same colours in all its cells.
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
        // quotationChanged() finds the labels by these names and uses them without a null test, so
        // a name changed here must change there too.
        details_[name] = label;
        details->addWidget(new QLabel(prompt, page), 0, col);
        details->addWidget(label, 1, col++);
    }
    // The legend of the quotation list's colours.
    for (auto [caption, colour] : std::initializer_list<std::pair<const char*, unsigned>>{
             {"Available", rgb::green}, {"Granted", rgb::lightYellow}, {"Highlighted Record", rgb::silver}}) {
        auto* box = new QLabel(caption, page);
        box->setAutoFillBackground(true);
        // The colour is written as six hex digits padded with zeros: 0xff00 becomes 00ff00, where
        // the unpadded ff00 would not be a six-digit colour.
        box->setStyleSheet(QString("background-color: #%1; color: black; padding: 2px;").arg(colour, 6, 16, QChar('0')));
        // The loop above leaves col at 5, so col - 5 is 0 and the captions land in columns 0, 1
        // and 2, told apart by their first letter. Another detail label would shift the legend one
        // column to the right.
        details->addWidget(box, 2, col - 5 + (caption[0] == 'A' ? 0 : caption[0] == 'G' ? 1 : 2));
    }
    layout->addLayout(details);

    auto* lower = new QHBoxLayout;
    auto* layByeBox = new QGroupBox("Lay Byes", page);
    auto* layByeLayout = new QVBoxLayout(layByeBox);
    // The ledger also holds rows of other types, so the filter keeps those whose TYPE is "LayBye".
    layByes_ = new RecordList(ctx_.db, rec::TRANSACT::def(),
                              {{"LOAN_NO", "No", Qt::AlignRight, "n_4"},
                               {"ZDATE", "Date", Qt::AlignLeft, "d06"},
                               {"CREDIT", "Credit", Qt::AlignRight, "n_10.2"},
                               {"RECEIPT_NO", "Receipt No", Qt::AlignLeft, "s10"}},
                              [](const void* r) { return as<rec::TRANSACT>(r).TYPE == "LayBye"; }, 5, layByeBox);
    layByes_->setObjectName("layByeList");
    // The key must begin with the client here too, as clientChanged() sets a one-part range on
    // CLIENT_ID.
    layByes_->setKey(static_cast<int>(rec::TRANSACT::Key::BY_CLIENT));
    layByeLayout->addWidget(layByes_);
    lower->addWidget(layByeBox, 1);

    auto* buttons = new QGridLayout;
    int n = 0;
    // Buttons fill rows of three in the order of workspaceButtons(). n rises only for a button
    // placed on this tab, so others leave no gap: the fifth has n = 4 and goes to row 1, column 1.
    for (const auto& buttonDef : workspaceButtons())
        if (buttonDef.place == Place::QuotationTab) buttons->addWidget(addButton(buttonDef, page), n / 3, n % 3), ++n;
    lower->addLayout(buttons);
    layout->addLayout(lower);
    return page;
}

void ClientWorkspace::quotationChanged() {
    auto q = quotations_->currentAs<rec::QLOANS>();
    // With no quotation highlighted the session keeps its last loan number, while the labels below
    // are emptied.
    if (q) ctx_.session.LOAN_NO = q->LOAN_NO;
    details_["QLOA:CASHDEP"]->setText(q ? money(q->CASHDEP) : QString());
    details_["QLOA:DEPRECEIPTNO"]->setText(q ? toQt(q->DEPRECEIPTNO.view()) : QString());
    details_["QLOA:X_ID"]->setText(q ? toQt(q->X_ID.view()) : QString());
    details_["QLOA:LOAN_DATE"]->setText(q ? tova::ui::dateText(q->LOAN_DATE) : QString());
    details_["QLOA:EXPIRE_DATE"]->setText(q ? tova::ui::dateText(q->EXPIRE_DATE) : QString());
}

}  // namespace tova::workspace::ui
