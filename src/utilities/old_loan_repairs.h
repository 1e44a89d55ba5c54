#pragma once
// One-off repairs of old loan data: Correct_Loan_Amounts (the VAT on fees of quotations and
// early loans, and the financed amount set to purchase price less deposit, with its report),
// Fix_Zero_VAT (the fee VAT of loans that carry interest but no VAT) and Remove_Insurance
// (no insurance on loans and transactions after 31/07/2017). These keep the bases their own
// repairs were written for. Each pass is one frame: it lands whole or not at all.

#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::utilities {

// Loans dated after this day are left to the current rules.
DayNumber loanAmountCutOver();       // 16/02/2009
DayNumber insuranceCutOff();         // 31/07/2017

// The VAT on fees of the loan-amount correction: (monthly fee + initiation fee + handling fee
// + optional insurance) x rate / 100, to the cent.
double feeVatOfCorrection(double mthFee, double initFee, double handFee, double optIns, double vatRate);
// The loan total of the correction: amount, interest, insurance, fees, VAT, optional insurance.
double correctionLoanTotal(const rec::LOANS& loan);

// A loan whose amount the correction changed, as its report lists it.
struct CorrectedLoan {
    std::string clientId;
    int loanNo = 0;
    std::string firstName;
    std::string surname;
    double before = 0;
    double after = 0;
};

// The three passes over QLOANS, ORIGLOAN and LOANS (with their TRANSACT "Loan" rows and the
// loan's last SCHEDULE row), after the five ".Bag" copies. False, with a message, when a pass
// could not be saved (that pass and the later ones change nothing).
bool correctLoanAmounts(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                        std::vector<CorrectedLoan>& corrected);

// "CORRECTED LOAN AMOUNT ERRORS".
report::PageSet loanAmountReport(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                 ClockCount runTime, const std::vector<CorrectedLoan>& corrected);

// The menu procedure's work: the correction, then its report through the preview.
void Correct_Loan_Amounts(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                          report::ReportOutput& output);

bool Fix_Zero_VAT(store::Database& db, Prompter& prompter, Progress& progress);
bool Remove_Insurance(store::Database& db, Prompter& prompter, Progress& progress);

}  // namespace tova::utilities
