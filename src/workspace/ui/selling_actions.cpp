/*
 * Carries out the selling buttons of the client workspace: quotations, loans, cash sales, lay-byes
 * and schedules. sellingActions() ties each control name to a right and an action, and the action
 * gets a WindowContext with the highlighted client, quotation and sale. Actions talk to the
 * windows and reports they open largely through the shared Session: they put the client, loan
 * number or date in it before the call and read CANCELLED and END_DATE after it. The value
 * returned tells the caller whether to reset (After::Reset) or leave things as they are
 * (After::Nothing). RefundWindow collects the two figures that the lay-bye refund needs.
 */
#include "workspace/ui/selling_actions.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/loan_issue.h"
#include "dictionary/loan_type.h"
#include "origination/quotation_posting.h"
#include "origination/ui/afford_window.h"
#include "origination/sale_documents.h"
#include "origination/ui/selling_windows.h"
#include "reports/ui/selection_dialogs.h"
#include "reports/view_schedule.h"
#include "store/error_report.h"
#include "store/file.h"
#include "dictionary/money.h"
#include "ui/number_entry.h"
#include "ui/ok_cancel_row.h"
#include "ui/report/qt_report_output.h"
#include "ui/report/report_preview.h"
#include "workspace/quotation_actions.h"
#include "workspace/ui/client_windows.h"

namespace tova::workspace::ui {
namespace {

// The highlighted quotation, when it is the highlighted client's (never a row left over from
// another client).
const rec::QLOANS* selectedQuotation(const WindowContext& ctx) {
    // Null when either highlight is missing or the client numbers differ. Otherwise the pointer
    // leads into ctx.quotation itself, so it holds only as long as that is not replaced.
    if (!ctx.client || !ctx.quotation || !(ctx.quotation->CLIENT_ID == ctx.client->CLIENT_ID)) return nullptr;
    return &*ctx.quotation;
}

WindowContext windowContext(WindowContext& ctx) {
    // Passes on five members and leaves out the highlighted client, quotation and sale.
    // recreateSaleAction reads the answers from ctx.session after handing over this context, so
    // both must refer to the same session.
    return WindowContext{ctx.db, ctx.session, ctx.prompter, ctx.history, ctx.parent};
}

// Asks the date of the action (Get_Date, starting today); false when cancelled.
bool askDate(WindowContext& ctx) {
    // Cleared first, so that a cancel left over from an earlier window is not taken for this one.
    // The chosen date stays in END_DATE for the caller.
    ctx.session.CANCELLED = kNotCancelled;
    ctx.session.END_DATE = ctx.session.today();
    reports::Get_Date(ctx.session, ctx.prompter, ctx.parent);
    return ctx.session.CANCELLED != kCancelled;
}

// The client read afresh before a sale starts: false, the user told, when the read failed (the
// inactive tick is not known, so no sale starts on a guess) or the client is inactive. A
// client gone since the list read it is checked as `listed` when given, else let through.
bool activeClient(WindowContext& ctx, const std::string& clientId, store::File<rec::CLIENT>& client,
                  const rec::CLIENT* listed) {
    client.clear();
    client.rec.CLIENT_ID = clientId;
    auto read = client.get(rec::CLIENT::Key::BY_CLIENT);
    // Three outcomes are kept apart: a failed read stops the sale, a client not found goes on to
    // the listed copy, and a successful read is checked as it stands.
    if (read.failed()) {
        store::reportFileError(ctx.prompter, client.label(), read);
        return false;
    }
    if (!read) {
        if (!listed) return true;
        // The listed copy goes into client.rec so that the inactive test and the caller, which
        // reads client.rec afterwards, work on the same record.
        client.rec = *listed;
    }
    if (client.rec.INACTIVE == 1) {
        ctx.prompter.inform("Inactive Client", "Client is Inactive - Cannot issue a quotation", Icon::Stop);
        return false;
    }
    return true;
}

// Issue Quotation: the quotation date, the user's right and the client's state, the online
// NLR enquiry when asked for, then the affordability and quotation form under the client's
// next sale number.
After issueQuotationAction(WindowContext& ctx, const QuotationEnquiry& enquiry, const std::filesystem::path& moneyIni) {
    if (!ctx.client) return After::Nothing;
    Session& s = ctx.session;
    // Clears what an earlier quotation left in the session, so that its amounts, invoice number
    // and enquiry reference do not carry over into this one.
    s.PURCHASE_AMOUNT = s.LAYBYE_AMOUNT = s.DEPOSIT_AMOUNT = 0;
    s.INVOICE_NO.clear();
    s.NLR_ENQ_REF.clear();
    s.SALES_DESCRIP.clear();
    s.HANDLING_FEE = "0";
    s.CANCELLED = kNotCancelled;
    if (!askDate(ctx)) return After::Nothing;
    // The right counts only while SECURITY is on; with it off, a RIGHT_ISSUE of 0 does not stop
    // the user.
    if (s.SECURITY && s.RIGHT_ISSUE == 0) {
        ctx.prompter.inform("Access Error", "You do not have access rights to this option.", Icon::Stop);
        s.CANCELLED = kCancelled;
        return After::Nothing;
    }
    const std::string clientId = ctx.client->CLIENT_ID.str();
    s.CLIENT_ID = clientId;
    s.LOAN_TYPE = kShortTerm;
    store::File<rec::CLIENT> client(ctx.db);
    if (!activeClient(ctx, clientId, client, &*ctx.client)) return After::Nothing;
    // An empty enquiry is skipped. One that is set gets the client as activeClient() left it, and
    // false from it ends the action.
    if (enquiry && !enquiry(ctx, client.rec)) return After::Nothing;
    // Set again because the enquiry had the whole context and may have changed the session. The
    // same is done after UpdateAfford, so the workspace comes back to its own client and loan
    // type.
    s.CANCELLED = kNotCancelled;
    s.CLIENT_ID = clientId;
    s.LOAN_TYPE = kShortTerm;
    s.NEW_LOAN_NO = origination::nextSaleNumber(ctx.db, clientId);
    origination::ui::UpdateAfford(ctx.db, s, ctx.prompter, ctx.parent, moneyIni);
    s.CLIENT_ID = clientId;
    s.LOAN_TYPE = kShortTerm;
    return After::Reset;
}

// "Information": stands while a loan is written.
class LoanCreationWindow : public QDialog {
public:
    explicit LoanCreationWindow(QWidget* parent) : QDialog(parent) {
        setWindowTitle("Information");
        setObjectName("P1$LOAWIN");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Please wait while loan is being created", this));
        // No event loop runs for this window, so it is shown and painted by hand before the long
        // write begins. User input is excluded, so a click cannot start another action meanwhile.
        show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
};

After saleTransaction(WindowContext& ctx) {
    const rec::QLOANS* q = selectedQuotation(ctx);
    if (!q) return After::Nothing;
    ctx.session.CLIENT_ID = ctx.client->CLIENT_ID.str();
    ctx.session.LOAN_TYPE = kShortTerm;
    accounts::IssuedLoan issued;
    bool loanIssued = false;
    {
        // The inner block sets how long the notice stands: it is destroyed at the closing brace,
        // before the tax invoice is printed or the action returns.
        LoanCreationWindow wait(ctx.parent);
        loanIssued =
            accounts::issueQuotation(ctx.db, ctx.session, ctx.prompter, ctx.session.CLIENT_ID, q->LOAN_NO, issued)
                .isDoneWith(accounts::QuotationIssue::Issued);
    }
    // Without a loan issued no invoice is printed, but the workspace is still reset.
    if (!loanIssued) return After::Reset;
    tova::ui::QtReportOutput output(ctx.prompter, ctx.parent);
    origination::Print_Tax_Invoice(ctx.db, ctx.session, output);
    return After::Reset;
}

After recreateSaleAction(WindowContext& ctx) {
    if (!ctx.client) return After::Nothing;
    ctx.session.CLIENT_ID = ctx.client->CLIENT_ID.str();
    // Date and number start at 0, so values from an earlier action are not offered or used.
    // Get_Date_Loan_No leaves the user's answers in the session, and these go on to recreateSale.
    ctx.session.END_DATE = 0;
    ctx.session.LOAN_NO = 0;
    auto wc = windowContext(ctx);
    Get_Date_Loan_No(wc);
    if (ctx.session.CANCELLED == kCancelled) return After::Nothing;
    recreateSale(ctx.db, ctx.session, ctx.prompter, ctx.session.CLIENT_ID, ctx.session.LOAN_NO, ctx.session.END_DATE);
    return After::Reset;
}

After deleteQuotationAction(WindowContext& ctx) {
    const rec::QLOANS* q = selectedQuotation(ctx);
    if (!q) return After::Nothing;
    (void)deleteQuotation(ctx.db, ctx.session, ctx.prompter, ctx.client->CLIENT_ID.str(), q->LOAN_NO);  // it told the user
    return After::Reset;
}

After printQuotationAction(WindowContext& ctx) {
    const rec::QLOANS* q = selectedQuotation(ctx);
    if (!q) return After::Nothing;
    // Either mark counts as deleted: the status DEL or a loan number of 0. The user is told and
    // nothing is printed.
    if (q->STATUS == "DEL" || q->LOAN_NO == 0) {
        ctx.prompter.inform("Print Error", "This quotation has been deleted", Icon::Stop);
        return After::Nothing;
    }
    ctx.session.CLIENT_ID = q->CLIENT_ID.str();
    ctx.session.LOAN_NO = q->LOAN_NO;
    ctx.session.QUOTE_FLAG = 1;
    tova::ui::QtReportOutput output(ctx.prompter, ctx.parent);
    origination::Print_Quotation(ctx.db, ctx.session, output);
    return After::Nothing;
}

// The quotation's schedule in a preview of its own, left open beside the workspace.
After printScheduleAction(WindowContext& ctx) {
    const rec::QLOANS* q = selectedQuotation(ctx);
    // PRINT_FLAG at zero means no preview at all; otherwise its value is passed on to the preview
    // below.
    if (!q || !ctx.session.PRINT_FLAG) return After::Nothing;
    ctx.session.CLIENT_ID = q->CLIENT_ID.str();
    ctx.session.LOAN_NO = q->LOAN_NO;
    // The preview stays open after this action returns: it keeps the schedule's pages itself.
    auto* preview = new tova::ui::ReportPreview(origination::quoteSchedulePages(ctx.db, ctx.session),
                                                ctx.session.PRINT_FLAG, ctx.parent);
    // The preview outlives this function, so Qt deletes it when it closes. It is modeless, which
    // leaves the workspace usable beside it.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setModal(false);
    // Plain pointers are captured instead of ctx, since the handler runs after this action has
    // returned. The prompter and the parent must both still exist when the preview closes.
    Prompter* prompter = &ctx.prompter;
    QWidget* parent = ctx.parent;
    QObject::connect(preview, &QDialog::finished, preview, [preview, prompter, parent] {
        // Printing waits until the preview is finished and takes the pages from the preview
        // itself, so what is printed is what was shown.
        if (preview->printChosen()) tova::ui::QtReportOutput(*prompter, parent).print(preview->pages());
    });
    preview->show();
    return After::Nothing;
}

After cashSaleAction(WindowContext& ctx) {
    if (!ctx.client) return After::Nothing;
    if (!askDate(ctx)) return After::Nothing;
    const std::string clientId = ctx.client->CLIENT_ID.str();
    store::File<rec::CLIENT> client(ctx.db);
    // No listed copy is given here, so a client no longer in the file is let through; a failed
    // read or an inactive client still stops the sale.
    if (!activeClient(ctx, clientId, client, nullptr)) return After::Nothing;
    ctx.session.CLIENT_ID = clientId;
    ctx.session.LOAN_TYPE = kShortTerm;
    ctx.session.NEW_LOAN_NO = origination::nextSaleNumber(ctx.db, clientId);
    origination::ui::UpdateCashSale(ctx.db, ctx.session, ctx.prompter, ctx.session.END_DATE, ctx.parent);
    // Set again after the window, which works on the same session, so that the highlighted client
    // and the short-term type stand when the workspace resets.
    ctx.session.CLIENT_ID = clientId;
    ctx.session.LOAN_TYPE = kShortTerm;
    return After::Reset;
}

After makeLayByeAction(WindowContext& ctx) {
    if (!ctx.client) return After::Nothing;
    ctx.session.CLIENT_ID = ctx.client->CLIENT_ID.str();
    // The highlighted sale counts only when it belongs to this client; otherwise the number is 0,
    // so another client's sale is not picked up.
    ctx.session.LOAN_NO = ctx.sale && ctx.sale->CLIENT_ID == ctx.client->CLIENT_ID ? ctx.sale->LOAN_NO : 0;
    tova::ui::QtReportOutput output(ctx.prompter, ctx.parent);
    origination::ui::Update_Deposit(ctx.db, ctx.session, ctx.prompter, output, ctx.parent);
    return After::Reset;
}

After refundLayByeAction(WindowContext& ctx) {
    // Being static, this lasts from one refund to the next while the program runs, and the window
    // opens with it; the first time it shows 0.
    static int lastLoanNo = 0;  // the sale number typed last time
    if (!ctx.client) return After::Nothing;
    const std::string clientId = ctx.client->CLIENT_ID.str();
    ctx.session.CLIENT_ID = clientId;
    if (ctx.sale && ctx.sale->CLIENT_ID == ctx.client->CLIENT_ID) ctx.session.LOAN_NO = ctx.sale->LOAN_NO;
    if (!askDate(ctx)) return After::Nothing;
    RefundWindow window(ctx.prompter, lastLoanNo, ctx.parent);
    if (window.exec() != QDialog::Accepted) return After::Nothing;
    // Remembered as soon as the window is accepted, even if the refund itself is then turned down.
    // The typed number, not the highlighted sale's, is the one refunded.
    lastLoanNo = window.loanNoValue();
    (void)refundLayBye(ctx.db, ctx.session, ctx.prompter, clientId, lastLoanNo, window.refundValue());  // it told the user
    return After::Reset;
}

// Outstanding Sales: the highlighted client's loans that still owe money; nothing changes.
After outstandingSalesAction(WindowContext& ctx) {
    auto wc = windowContext(ctx);
    Outstanding(wc);
    return After::Nothing;
}

// Takes the presence of a schedule row as proof that the quotation was issued as a loan, and
// prints the schedule only then.
After viewScheduleAction(WindowContext& ctx) {
    const rec::QLOANS* q = selectedQuotation(ctx);
    if (!q) return After::Nothing;
    store::File<rec::SCHEDULE> schedule(ctx.db);
    schedule.clear();
    schedule.rec.CLIENT_ID = q->CLIENT_ID.view();
    schedule.rec.LOAN_NO = q->LOAN_NO;
    schedule.rec.LOAN_TYPE = kShortTerm;
    // set() positions by client, number and type with the rest of the key cleared, and next()
    // reads the first row from there.
    store::ReadStatus first = schedule.set(rec::SCHEDULE::Key::BY_CLIENT);
    if (first) first = schedule.next();
    if (first.failed()) {
        // Not read: not taken for a loan not issued.
        store::reportFileError(ctx.prompter, schedule.label(), first);
        return After::Nothing;
    }
    // That first row may belong to another loan. For quotation 5 without a schedule, the next row
    // could be loan 6, so all three fields are compared before the loan counts as issued.
    if (!first || !(schedule.rec.CLIENT_ID == q->CLIENT_ID) || schedule.rec.LOAN_NO != q->LOAN_NO ||
        !(schedule.rec.LOAN_TYPE == kShortTerm)) {
        ctx.prompter.inform("Loan Error", "Loan has not been issued yet!", Icon::Stop);
        return After::Nothing;
    }
    ctx.session.CLIENT_ID = q->CLIENT_ID.str();
    ctx.session.LOAN_TYPE = kShortTerm;
    ctx.session.LOAN_NO = q->LOAN_NO;
    tova::ui::QtReportOutput output(ctx.prompter, ctx.parent);
    reports::View_Schedule(ctx.db, ctx.session, output);
    return After::Nothing;
}

}  // namespace

RefundWindow::RefundWindow(Prompter& prompter, int loanNo, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    setWindowTitle("Lay Bye Refund");
    setObjectName("P1$REFLAYWIN");
    auto* form = new QFormLayout;
    loanNo_ = new QLineEdit(QString::number(loanNo), this);
    loanNo_->setObjectName("LOC:LOANNO_REF");
    // Four characters match the n_4 picture with which okPressed() reads the number.
    loanNo_->setMaxLength(4);
    refund_ = tova::ui::numberEntry(this, "n-_12.2");
    refund_->setObjectName("LOC:REFUND");
    // Starts at zero, which okPressed() refuses, so pressing OK without typing an amount does not
    // make a refund.
    refund_->setText("0.00");
    form->addRow("Loan No", loanNo_);
    form->addRow("Refund Value", refund_);
    ok_ = new QPushButton("&OK", this);
    ok_->setObjectName("?OKBUTTONREFLAY");
    cancel_ = new QPushButton("&Cancel", this);
    cancel_->setObjectName("?CANCELBUTTONREFLAY");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(tova::ui::okCancelRow(ok_, cancel_));
    connect(ok_, &QPushButton::clicked, this, &RefundWindow::okPressed);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    loanNo_->setFocus();
}

// Closes the window only when both entries can be read and the refund is not zero; otherwise it
// stays open for correction.
void RefundWindow::okPressed() {
    auto loanNo = tova::ui::typedNumber(loanNo_, "n_4", "Loan No", prompter_);
    if (!loanNo) return;
    // Signed: a negative refund meets the refund's own checks.
    auto refund = tova::ui::typedNumber(refund_, "n-_12.2", "Refund Value", prompter_);
    if (!refund) return;
    // The test is made in cents and not on the typed number itself. It refuses zero alone; a
    // negative amount passes on.
    if (cents(*refund) == 0) {
        prompter_.inform("Refund Error", "Refund cannot be zero", Icon::Stop);
        refund_->setFocus();
        return;
    }
    // Both values are stored before accept(), because refundLayByeAction reads them as soon as
    // exec() returns.
    loanNoValue_ = static_cast<int>(*loanNo);
    refundValue_ = *refund;
    accept();
}

// Each row gives the reach, the control name, the right needed and the action. Rows with
// Right::none() ask for no right here.
tova::ui::ProcedureRows sellingActions(QuotationEnquiry enquiry, std::filesystem::path moneyIni) {
    using tova::ui::Reach;
    using core::Right;
    // Issuing a quotation or a loan needs the issue right.
    const Right issue = Right::session(&Session::RIGHT_ISSUE);
    return {
        {Reach::Workspace, "?INSERT:2", issue,
         [enquiry = std::move(enquiry), moneyIni = std::move(moneyIni)](WindowContext& ctx) {
             return issueQuotationAction(ctx, enquiry, moneyIni);
         }},
        {Reach::Workspace, "?ISSUELOAN", issue, saleTransaction},
        {Reach::Workspace, "?ISSUELOAN:2", issue, recreateSaleAction},
        {Reach::Workspace, "?DELETE:2", Right::deleteQuotation(), deleteQuotationAction},
        {Reach::Workspace, "?CONTRACT", Right::none(), printQuotationAction},
        {Reach::Workspace, "?BUTTON25", Right::none(), printScheduleAction},
        {Reach::Workspace, "?CASHSALE", issue, cashSaleAction},
        {Reach::Workspace, "?DEPOSIT", Right::none(), makeLayByeAction},
        {Reach::Workspace, "?REFLAYBYE", Right::none(), refundLayByeAction},
        {Reach::Workspace, "?VIEWSCH", Right::none(), viewScheduleAction},
        {Reach::Workspace, "?OUTSTAND", Right::none(), outstandingSalesAction},
    };
}

}  // namespace tova::workspace::ui
