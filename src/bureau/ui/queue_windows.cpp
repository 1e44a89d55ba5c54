/*
 * Builds the lists and forms for the queued bureau records and for the bureau log-in. A list
 * procedure describes its columns, orders and buttons in a BrowseDef; runBrowse opens the file,
 * ties the form function to the list and runs it, so a request made in the list reaches the
 * matching form with the list's own file handle. The forms differ mainly in their entries and in
 * the requests they refuse. The log-in pair stands apart: its form also needs the key that seals
 * the password, and it is the one form here that can add a row.
 */
#include "bureau/ui/queue_windows.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cstring>

#include "bureau/bureau_login.h"
#include "bureau/enquiry_batch.h"
#include "bureau/ui/enquiry_form.h"
#include "dictionary/records.h"
#include "store/error_report.h"
#include "store/file.h"
#include "ui/browse_window.h"
#include "ui/update_form.h"
#include "ui/window_fit.h"

namespace tova::bureau::ui {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;
using tova::ui::UpdateForm;

namespace {

using Form = Response (*)(WindowContext&, store::FileBase&, Request);

// Ctrl+H in the masked password entry: the password of the log-in row saved last, opened from
// its seal into the entry (still masked), as the form's other entries recall theirs.
class PasswordRecall : public QObject {
public:
    // Made a child of the entry, so Qt deletes it together with the entry and no one has to hold
    // it. The key is copied, while the history is only pointed to and may be null.
    PasswordRecall(QLineEdit* entry, const tova::ui::FieldHistory* history, std::string pinKey)
        : QObject(entry), entry_(entry), history_(history), pinKey_(std::move(pinKey)) {
        entry->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // One key stroke can arrive twice, first as ShortcutOverride and then as KeyPress.
        // Accepting the first claims the stroke for this entry, so that a shortcut on the same
        // keys does not take it; recall() waits for the second and so runs once.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be Ctrl alone: Ctrl+Shift+H goes on to the entry as usual.
        if (key->key() != Qt::Key_H || key->modifiers() != Qt::ControlModifier)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress) recall();
        event->accept();
        // True ends the event here, so the line edit does not act on the stroke itself.
        return true;
    }

private:
    void recall() {
        // A read-only entry, as in a View request, is never filled from the history.
        if (!history_ || entry_->isReadOnly()) return;
        const std::vector<char>* last = history_->last(rec::MLCB::def().label);
        // The history keeps plain bytes; the length must match the record exactly before they are
        // copied over one.
        if (!last || last->size() != sizeof(rec::MLCB)) return;
        rec::MLCB row;
        std::memcpy(static_cast<void*>(&row), last->data(), sizeof row);
        // When the stored password cannot be opened with this key, the entry keeps what it has.
        if (auto clear = bureauPassword(row, pinKey_)) {
            entry_->setText(QString::fromStdString(clear->reveal()));
            // setText() resets the modified flag, so it is set again to make the recalled text
            // count as typed.
            entry_->setModified(true);
        }
    }

    QLineEdit* entry_;
    const tova::ui::FieldHistory* history_;
    std::string pinKey_;
};

template <class Rec>
void runBrowse(WindowContext& ctx, BrowseDef def, Form form) {
    // The handle lives on this stack frame and the list works on it until run() returns.
    store::File<Rec> file(ctx.db);
    // Adapts the argument order: the list calls with request and row, the form functions take
    // context, row and request.
    def.form = [&ctx, form](Request r, store::FileBase& row) { return form(ctx, row, r); };
    BrowseWindow list(file, std::move(def), Request::None, ctx.parent);
    list.run();
}

// The refusal of every queue form: none of them adds a row.
void startForm(UpdateForm& form, WindowContext& ctx) {
    // Called right after a form is made; a form that must refuse more adds its own refusals after
    // this.
    form.setHistory(ctx.history);
    form.refuse(Request::Insert);
}

}  // namespace

// Two orders are offered, by client and by job. A tab gives its caption, the key it reads by and
// the label for the value to look up, so the key name must be one the record defines.
void Browse_Registrations(WindowContext& ctx) {
    BrowseDef def;
    def.title = "Browse the Registrations file";
    def.message = "Browsing the C5NLR_LR file";
    def.columns = {{"CLIENT_ID", "Client ID"},           {"LOAN_NO", "Loan No"},
                   {"JOBID", "Job ID"},                  {"NLR_ENQ_REF_NO", "NLR Enq ref no"},
                   {"NLR_LOAN_REG_NO", "NLR Loan reg no"}, {"TRANS_SUB_TYPE", "Trans Sub Type"}};
    def.tabs = {{"By Client", "BY_CLIENT", "Client ID"}, {"By Job ID", "BY_JOBID", "Job ID"}};
    runBrowse<rec::C5NLR_LR>(ctx, std::move(def), Update_Registrations);
}

// Shows the client and loan of a payment, but offers the job as the only order.
void Browse_Payments(WindowContext& ctx) {
    BrowseDef def;
    def.title = "Browse the Payments file";
    def.message = "Browsing the C5NLR_BB file";
    def.columns = {{"CLIENT_ID", "Client ID"},
                   {"LOAN_NO", "Loan No"},
                   {"NLR_LOAN_REG_NO", "Nlr Loan Reg No"},
                   {"JOBID", "Job ID"},
                   {"TRANS_SUB_TYPE", "Trans Sub Type"}};
    def.tabs = {{"By Job ID", "BY_JOBID", "Job ID"}};
    runBrowse<rec::C5NLR_BB>(ctx, std::move(def), Update_Payments);
}

// Like the payments list, ordered by job only, with the transaction type as its first column.
void Browse_Loan_Closures(WindowContext& ctx) {
    BrowseDef def;
    def.title = "Browse the Loan Closures file";
    def.message = "Browsing the C5NLR_LC file";
    def.columns = {{"TRANS_TYPE", "Trans Type"},           {"CLIENT_ID", "Client ID"}, {"LOAN_NO", "Loan No"},
                   {"NLR_LOAN_REG_NO", "NLR Loan reg no"}, {"JOBID", "Job ID"},        {"TRANS_SUB_TYPE", "Trans Sub Type"}};
    def.tabs = {{"By Job ID", "BY_JOBID", "Job ID"}};
    runBrowse<rec::C5NLR_LC>(ctx, std::move(def), Update_Loan_Closure);
}

// The one queue list ordered by client alone; its rows open in UpdateEnquiries, which can delete
// but not change them.
void Browse_Enquiries(WindowContext& ctx) {
    BrowseDef def;
    def.title = "Browse the Enquiries file";
    def.message = "Browsing the C5Enq_Gl file";
    def.columns = {{"CLIENT_ID", "Client ID"},
                   {"LOAN_NO", "Loan No"},
                   {"TRANS_CREATED_DATE", "Date"},
                   {"NLR_LOAN_AMT", "Loan amount", Qt::AlignRight, "n-_12.2"},
                   {"TRANS_CREATED_TIME", "Trans Created Time"}};
    def.tabs = {{"By Client ID", "BY_CLIENT_ID", "Client ID"}};
    runBrowse<rec::C5ENQ_GL>(ctx, std::move(def), UpdateEnquiries);
}

// Insert is the only request refused here, so a queued registration can be viewed, changed or
// deleted. The answer of run() goes straight back to the list.
Response Update_Registrations(WindowContext& ctx, store::FileBase& row, Request request) {
    UpdateForm form(row, request, ctx.prompter, "Registrations", ctx.parent);
    startForm(form, ctx);
    form.addTab("General");
    form.addEntry("NLR Enq ref no", "NLR_ENQ_REF_NO");
    form.addEntry("NLR Loan reg no", "NLR_LOAN_REG_NO");
    form.addEntry("Job ID", "JOBID", 0);
    form.addEntry("Client ID", "CLIENT_ID");
    form.addEntry("Loan No", "LOAN_NO", 0);
    return form.run();
}

Response Update_Payments(WindowContext& ctx, store::FileBase& row, Request request) {
    UpdateForm form(row, request, ctx.prompter, "Payments", ctx.parent);
    startForm(form, ctx);
    form.addTab("General");
    form.addEntry("Job ID", "JOBID", 0);
    form.addEntry("Nlr Loan Reg No", "NLR_LOAN_REG_NO");
    form.addEntry("Client ID", "CLIENT_ID");
    form.addEntry("Loan No", "LOAN_NO", 0);
    return form.run();
}

// Leaves out the job ID that the other two queue forms with entries of their own show.
Response Update_Loan_Closure(WindowContext& ctx, store::FileBase& row, Request request) {
    UpdateForm form(row, request, ctx.prompter, "Loan Closures", ctx.parent);
    startForm(form, ctx);
    form.addTab("&1) General");
    form.addEntry("Client ID", "CLIENT_ID");
    form.addEntry("Loan No", "LOAN_NO", 0);
    form.addEntry("NLR Loan reg no", "NLR_LOAN_REG_NO");
    return form.run();
}

Response UpdateEnquiries(WindowContext& ctx, store::FileBase& row, Request request) {
    UpdateForm form(row, request, ctx.prompter, "Form C5Enq_Gl", ctx.parent);
    startForm(form, ctx);
    // Together with the refusal of Insert this leaves View and Delete.
    form.refuse(Request::Change);
    addEnquiryTabs(form, EnquiryRow::Queue);
    return form.run();
}

Response UpdateC5Enq_Gl(WindowContext& ctx, store::FileBase& row, Request request) {
    UpdateForm form(row, request, ctx.prompter, "Form C5Enq_Gl", ctx.parent);
    startForm(form, ctx);
    form.refuse(Request::Change);
    // The difference from UpdateEnquiries: the batch list can look at a row but not remove it.
    form.refuse(Request::Delete);
    addEnquiryTabs(form, EnquiryRow::Queue);
    return form.run();
}

// The list and its button work together through the session and not through the row: moving the
// highlight stores client, loan number and loan type there, and Accept reads them back. With a row
// of client A, loan 7 highlighted, Accept marks by A, 7 and that row's loan type, so other rows of
// the same loan are marked too.
void Comp_Browse_Enquiry(WindowContext& ctx) {
    BrowseDef def;
    def.title = "Browse the Enquiries Batch file";
    def.message = "Browsing the C5Enq_Gl file";
    def.columns = {{"CLIENT_ID", "Client ID"}, {"SURNAME", "Surname"}, {"FORENAME1", "First Name"},
                   {"LOAN_NO", "Loan No"},     {"TOBPROC", "Proc"},    {"TRANS_SUB_TYPE", "Trans Sub Type"}};
    def.tabs = {{"Record Order", "", ""}};
    Session& session = ctx.session;
    def.highlighted = [&session](const void* record) {
        // There is no record to read from when nothing is highlighted, and the session keeps its
        // values.
        if (!record) return;
        const auto& row = *static_cast<const rec::C5ENQ_GL*>(record);
        session.CLIENT_ID = row.CLIENT_ID.str();
        session.LOAN_NO = row.LOAN_NO;
        session.LOAN_TYPE = row.LOAN_TYPE.str();
    };
    def.buttons = {{"&Accept", [&ctx](BrowseWindow& list) {
                        if (auto st = markEnquiriesToProcess(ctx.db, ctx.session.CLIENT_ID, ctx.session.LOAN_NO,
                                                             ctx.session.LOAN_TYPE);
                            !st)
                            store::reportFileError(ctx.prompter, rec::C5ENQ_GL::def().label, st);
                        // Runs after a failed marking as well, so the list shows what the file now
                        // holds.
                        list.refresh();
                    }}};
    runBrowse<rec::C5ENQ_GL>(ctx, std::move(def), UpdateC5Enq_Gl);
}

// Does not use runBrowse, because its form takes the key as well and Insert needs a check first.
// The key is captured by reference, which holds because run() returns only after the list is
// closed.
void BrowseMLCB(WindowContext& ctx, const std::string& pinKey) {
    store::File<rec::MLCB> mlcb(ctx.db);
    BrowseDef def;
    def.title = "Browse CompuScan Code file";
    def.message = "Browsing the MLCB file";
    def.columns = {{"ACC", "Username"},
                   {"PIN", "Password", Qt::AlignLeft, {},
                    [](const void* record) {
                        // Never in clear: a stored password shows as ten stars.
                        const auto& row = *static_cast<const rec::MLCB*>(record);
                        // The count is fixed, so a password of four characters looks the same as
                        // one of nine.
                        return row.PIN.blank() ? QString() : QString(10, QChar('*'));
                    }},
                   {"BNCHCODE", "Branch Code"}};
    def.tabs = {{"General", "", ""}};
    def.form = [&ctx, &pinKey](Request r, store::FileBase& row) {
        if (r == Request::Insert) {
            // The file may hold one record. The probe uses a handle of its own, so the list's
            // place in the file is not moved: with no row the form opens for Insert, with one row
            // the request is refused.
            store::File<rec::MLCB> probe(ctx.db);
            store::ReadStatus read = probe.setFileOrder();
            // Read only if the order could be set; the test that follows catches a failure of
            // either call.
            if (read) read = probe.next();
            if (read.failed()) {
                store::reportFileError(ctx.prompter, rec::MLCB::def().label, read);
                // A failed read is not taken for an empty file, since that could let a second
                // record in.
                return Response::Cancelled;
            }
            if (read.found() == store::Found::Row) {
                ctx.prompter.inform("Add Error", "You cannot add another record", Icon::Question);
                return Response::Cancelled;
            }
        }
        return UpdateMLCB(ctx, row, r, pinKey);
    };
    BrowseWindow list(mlcb, std::move(def), Request::None, ctx.parent);
    list.run();
}

Response UpdateMLCB(WindowContext& ctx, store::FileBase& row, Request request, const std::string& pinKey) {
    // The cast is unchecked: the caller must pass a handle on the MLCB file. Both names refer to
    // the same handle, so what validate writes into mlcb.rec is in the row the form works on.
    auto& mlcb = static_cast<store::File<rec::MLCB>&>(row);
    UpdateForm form(row, request, ctx.prompter, "CompuScan", ctx.parent);
    // Does not go through startForm, which would refuse Insert. Here the first record may be added
    // and Delete is refused instead.
    form.setHistory(ctx.history);
    form.refuse(Request::Delete);
    form.addTab("General");
    form.addEntry("Username (must include the -1)", "ACC");
    // The password entry is the form's own: the row holds it sealed, the entry the clear
    // text, masked; what is saved is sealed again.
    auto* password = new QLineEdit(&form);
    password->setObjectName("PIN");
    password->setEchoMode(QLineEdit::Password);
    password->setMaxLength(10);
    tova::ui::sizeEntry(password, 10);
    form.addWidget("Password", password);
    new PasswordRecall(password, ctx.history, pinKey);
    form.addEntry("Branch Code (no -1 included)", "BNCHCODE");
    // For Insert there is no stored password yet and the entry starts empty. It also stays empty
    // when the stored one cannot be opened.
    if (request == Request::Change || request == Request::View) {
        if (auto clear = bureauPassword(mlcb.rec, pinKey)) password->setText(QString::fromStdString(clear->reveal()));
    }
    // This also switches off the Ctrl+H recall, which checks for a read-only entry.
    if (request == Request::View) password->setReadOnly(true);
    form.validate = [&] {
        // Seals the typed text into the record itself. If that fails, the user is told and the
        // form is not accepted, so the clear text never takes the place of the seal.
        if (setBureauPassword(mlcb.rec, pinKey, password->text().toStdString())) return true;
        ctx.prompter.inform("Password Error", "The password cannot be sealed on this workstation", Icon::Stop);
        return false;
    };
    // Once the row is saved the clear text has no further use in the entry.
    form.saved = [&] { password->clear(); };
    return form.run();
}

}  // namespace tova::bureau::ui
