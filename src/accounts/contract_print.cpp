/*
 * Prints the selected sale's contract or its affordability document. The session is pointed at the
 * sale first, because the reads and page builders that follow take the client and loan from it.
 * The contract's terms are read afresh from the store, and any failed read stops the print with a
 * report.
 */
#include "accounts/contract_print.h"

#include "accounts/loan_rows.h"
#include "accounts/sale_actions.h"
#include "origination/sale_documents.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/file_failure.h"

namespace tova::accounts {
namespace {

// The contract's terms from the loan as it stands and its client's pay frequency; a loan or
// client no longer there leaves the selected row's values and no frequency. A read that fails
// is answered, its file in `failure`: no contract is printed with terms read in part.
origination::ContractTerms contractTerms(store::Database& db, const Session& session, const rec::LOANS& selected,
                                         store::FileFailure& failure) {
    store::File<rec::LOANS> loans(db);
    keyTo(loans, LoanKey::shortTerm(session));
    const auto gotLoan = loans.get(rec::LOANS::Key::BY_CLIENT);
    if (gotLoan.failed()) failure.set(loans.label(), gotLoan);
    // `selected` stands in when the loan is gone, so the terms then come from the row on the
    // workspace's list.
    const rec::LOANS loan = gotLoan.found() == store::Found::Row ? loans.rec : selected;
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = session.CLIENT_ID;
    const auto gotClient = clients.get(rec::CLIENT::Key::BY_CLIENT);
    if (gotClient.failed()) failure.set(clients.label(), gotClient);
    const std::string frequency = gotClient.found() == store::Found::Row ? clients.rec.SALARY_FREQUENCY.str() : "";
    ContractValues v;
    // This runs even after a failed read above; the caller drops the terms once `failure` is set.
    failure.set(rec::SCHEDULE::def().label, contractValues(db, loan, frequency, v));
    return {v.instalments, v.instalment, v.firstDate, v.lastDate, loan.LOAN_DATE};
}

}  // namespace

ContractPrint Print_Contract_Action(store::Database& db, Session& session, Prompter& prompter,
                                    report::ReportOutput& output, const rec::LOANS& selected, bool offerChoice) {
    // The session keeps this client and loan even when nothing is printed, as for a deleted sale.
    session.CLIENT_ID = selected.CLIENT_ID.str();
    session.LOAN_NO = selected.LOAN_NO;
    if (selected.STATUS == "DEL" || selected.LOAN_NO == 0) return ContractPrint::Nothing;
    if (offerChoice) {
        const int answer = prompter.ask(
            {"Document to be Printed", "Contract or Credibility?", Icon::Question, {"&Contract", "C&redibility"}, 1});
        // Answers count the buttons from 1, so 2 is "C&redibility"; anything other than 1 or 2
        // ends below without a print.
        if (answer == 2) {
            if (!session.PRINT_FLAG) return ContractPrint::Nothing;
            origination::Print_Affordability(db, session, output);
            return ContractPrint::Credibility;
        }
        if (answer != 1) return ContractPrint::Nothing;
    }
    // The flag is tested after the question, so the user is still asked while printing is off.
    if (!session.PRINT_FLAG) return ContractPrint::Nothing;
    store::FileFailure failure;
    const origination::ContractTerms terms = contractTerms(db, session, selected, failure);
    if (failure.failed()) {
        store::reportFileError(prompter, failure.file, failure.status);
        return ContractPrint::Nothing;
    }
    output.preview(origination::contractPages(db, session, terms), session.PRINT_FLAG);
    return ContractPrint::Contract;
}

}  // namespace tova::accounts
