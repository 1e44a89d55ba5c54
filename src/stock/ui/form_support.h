#pragma once
// What the stock and supplier forms share: the messages of a refused save, the VAT share
// that follows an amount entry, and the check that an entry is filled in.

#include <QLineEdit>
#include <string>

#include "platform/prompter.h"
#include "stock/supplier_ledger.h"
#include "store/error_report.h"
#include "ui/field_binding.h"
#include "ui/update_form.h"

namespace tova::stock::ui {

// Shows why a document was not saved: the ageing or statement text of the postings, or
// the store's message for the form's file.
void showRefusal(Prompter& prompter, const dict::FileDef& file, tova::ui::Request request, const PostingResult& result);

// Whenever `amount` is left after a change, `vat` becomes its VAT share at `rate`; a VAT
// typed afterwards stands.
void followWithVat(tova::ui::EntryBinding* amount, tova::ui::EntryBinding* vat, double rate);

// A message and the focus on the entry when it is blank (or, for numbers and dates, zero).
bool required(tova::ui::UpdateForm& form, Prompter& prompter, tova::ui::EntryBinding* entry, const std::string& title,
              const std::string& text);

}  // namespace tova::stock::ui
