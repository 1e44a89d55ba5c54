#pragma once
// Saving a quotation when the user presses OK on the affordability and quotation form:
// the client's income and expense figures, the quotation (QLOANS), the cash deposit
// (TRANSACT), the assessment (AFFACT), the quotation's schedule (QSCHED) and, when the
// instalment is affordable, the client's lay-bye deposits of the sale number (LAY2DEP).
// All of it is written in one store transaction: either every row lands or none does.
//
// The form calls it after its attachment checks and prints the quotation (Print_Quotation)
// when it returns true.

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "origination/quotation_calculator.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::origination {

// The days a quotation stays valid from its date: 5, one more for each Sunday among the
// next five days, and one more for each public holiday, a holiday also drawing in the day
// after it.
int quotationExpiryDays(DayNumber quotationDate, const HolidayLookup& isHoliday);

// Why the quotation's rows cannot be posted as they stand: none were generated, or they no
// longer match its term (and salary frequency), loan amount or interest rate (the form can
// change them after Generate). The message text, or nothing when the rows fit.
std::optional<std::string> scheduleFault(const Quotation& q);

// The client's next sale number: one above the highest of its quotations (any type, deleted
// ones included); 1 when it has none.
store::Status readNextSaleNumber(store::Database& db, const std::string& clientId, int& next);
// The same number as a window's proposal: 1 when the quotations cannot be read (a posting
// checks the number again with readNextSaleNumber in its frame, where a failed read stops it).
int nextSaleNumber(store::Database& db, const std::string& clientId);

// Posts the quotation `q` of client session.CLIENT_ID under the sale number
// session.NEW_LOAN_NO and type session.LOAN_TYPE, dated session.END_DATE. First remembers
// the fund source in `moneyIni` ([ST_Loan] Source; silently, and not at all when the path
// is empty). On success sets
// session.LOAN_NO to the sale number and session.QUOTE_FLAG to 0, tells the user
// "Insufficient funds to grant loan" when the instalment is not covered, and returns true.
// A quotation whose rows do not fit (scheduleFault) is refused with "Quotation Not Saved"
// before anything is written. When another workstation has just saved a quotation for the
// client under the same sale number, the user is offered the next free number ("Sale Number
// Taken", Retry / Cancel); Retry posts under it and sets session.NEW_LOAN_NO.
// Done when posted; refused (the rows do not fit), cancelled (Cancel on "Sale Number Taken"),
// or failed: a failed read or write shows the file-error report and leaves every file as it
// was.
core::Result<> postQuotation(store::Database& db, Session& session, Prompter& prompter, const Quotation& q,
                   const std::filesystem::path& moneyIni = {});

}  // namespace tova::origination
