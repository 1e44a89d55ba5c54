/*
 * Gives the forms a common way to report a refused save, fill in a VAT amount and insist on an
 * entry. The VAT link is a Qt connection that lives as long as the amount's line edit, so both
 * bindings must stay valid for that time.
 */
#include "stock/ui/form_support.h"

#include <QPushButton>
#include <QTabWidget>

#include "dictionary/money.h"
#include "dictionary/picture.h"

namespace tova::stock::ui {

void showRefusal(Prompter& prompter, const dict::FileDef& file, tova::ui::Request request, const PostingResult& result) {
    // The posting's own text comes before the store's status, which is set as well in that case.
    if (!result.updateError.empty()) {
        prompter.inform(kUpdateErrorTitle, result.updateError, Icon::Question);
        return;
    }
    prompter.ask(store::formErrorMessage(
        file, request == tova::ui::Request::Insert ? store::FormAction::Insert : store::FormAction::Change,
        result.status));
}

void followWithVat(tova::ui::EntryBinding* amount, tova::ui::EntryBinding* vat, double rate) {
    QObject::connect(amount->entry(), &QLineEdit::editingFinished, amount->entry(), [amount, vat, rate] {
        // Qt sets the modified flag on typing and clears it in setText, so an amount filled in by
        // the program does not overwrite the VAT.
        if (!amount->entry()->isModified() || amount->entry()->isReadOnly()) return;
        // A text the amount's picture refuses was refused at the field; the VAT waits for a number.
        const auto typed = readTypedNumber(amount->entry()->text().toStdString(), amount->picture());
        if (!typed.ok()) return;
        vat->entry()->setText(QString::number(vatIncluded(typed.value, rate), 'f', 2));
        // Leaving the amount again without typing then keeps a VAT corrected by hand.
        amount->entry()->setModified(false);
    });
}

bool required(tova::ui::UpdateForm& form, Prompter& prompter, tova::ui::EntryBinding* entry, const std::string& title,
              const std::string& text) {
    const std::string v = entry->value();
    // In a number or date "0.00" and "  /  /  " are blank but "10.00" is not. A text entry of "0"
    // counts as filled.
    const bool blank = v.empty() || (entry->kind() != tova::ui::EntryBinding::Kind::Text && v.find_first_not_of("0./ ") == std::string::npos);
    if (!blank) return true;
    prompter.inform(title, text, Icon::Question);
    // Assumes that the entry stands on the first tab.
    if (form.tabs()) form.tabs()->setCurrentIndex(0);
    entry->entry()->setFocus();
    return false;
}

}  // namespace tova::stock::ui
