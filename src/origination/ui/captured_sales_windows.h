#pragma once
// The windows of the capture of existing sales: the list of QLOANS (Browse_QLoans), the
// capture form of a whole sale (UpdateQLoans), the client lookup (Select_Client) and the
// outstanding-balance capture (Out_Bal), which is a window of its own beside the list with
// its own file handles, so that several can be open at once. The rules and the writes are
// in origination/captured_sale.h and origination/outstanding_balance.h.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "core/session.h"
#include "dictionary/records.h"
#include "origination/captured_sale.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"
#include "ui/request.h"
#include "ui/update_form.h"
#include "ui/window_context.h"

class QLineEdit;

namespace tova::origination::ui {

using tova::ui::Request;
using tova::ui::Response;

// The program's one context (ui/window_context.h).
using tova::ui::WindowContext;

// "Form QLoans" for a whole sale: the QLOANS row with the form's own fee, instalment and
// first-date entries.
class CapturedSaleForm : public tova::ui::UpdateForm {
public:
    CapturedSaleForm(WindowContext& ctx, store::FileBase& sale, Request request);

    QLineEdit* optIns() const { return optIns_; }
    QLineEdit* handFee() const { return handFee_; }
    QLineEdit* initFee() const { return initFee_; }
    QLineEdit* firstAmount() const { return firstAmount_; }
    QLineEdit* lastAmount() const { return lastAmount_; }
    QLineEdit* firstDate() const { return firstDate_; }
    // The entry of a field of the row ("PURCHASE", "LOAN_NO", ...).
    QLineEdit* entry(const char* field) const;

private:
    CapturedEntries entries() const;
    void showEntries(const CapturedEntries& e);
    void recalculate();
    void checkFirstDate();
    bool validateSale();
    void focusOn(CapturedField field);

    WindowContext& ctx_;
    store::FileBase& sale_;
    CapturedOpening opening_;
    QLineEdit *optIns_, *handFee_, *initFee_, *firstAmount_, *lastAmount_, *firstDate_;
};

Response UpdateQLoans(WindowContext& ctx, store::FileBase& sale, Request request);

// The client list as a lookup ("Select a Client"); the chosen client is left in `client`.
Response Select_Client(WindowContext& ctx, store::FileBase& client, Request request);

// The handle and the session copy an outstanding-balance window owns; made before the form.
struct OutBalState {
    OutBalState(store::Database& db, const Session& s) : sale(db), session(s) {}
    store::File<rec::QLOANS> sale;
    Session session;
};

// "Form QLoans" for an outstanding balance: a window of its own (not modal) with its own
// QLOANS handle and its own copy of the session; it closes itself after a saved OK and is
// deleted when it closes.
class OutBalWindow : private OutBalState, public tova::ui::UpdateForm {
public:
    OutBalWindow(WindowContext& ctx, QWidget* owner);
    QLineEdit* entry(const char* field) const;
    const rec::QLOANS& sale() const { return OutBalState::sale.rec; }

private:
    void chosen(const store::FileBase& client);
    bool validateBalance();

    WindowContext ctx_;
};

// Opens a new outstanding-balance window beside `owner`.
OutBalWindow* Out_Bal(WindowContext& ctx, QWidget* owner);

// The list of QLOANS by client, with the capture buttons. `opened` (optional) collects the
// outstanding-balance windows it opened, which stay open after the list closes.
Response Browse_QLoans(WindowContext& ctx, std::vector<QPointer<QWidget>>* opened = nullptr);

}  // namespace tova::origination::ui
