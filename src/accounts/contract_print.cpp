#include "accounts/contract_print.h"

#include "accounts/loan_rows.h"
#include "accounts/sale_actions.h"
#include "origination/sale_documents.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

// The contract's terms from the loan as it stands and its client's pay frequency; a loan or
// client that cannot be read leaves the selected row's values and no frequency.
origination::ContractTerms contractTerms(store::Database& db, const Session& session, const rec::LOANS& selected) {
    store::File<rec::LOANS> loans(db);
    keyTo(loans, LoanKey::shortTerm(session));
    const rec::LOANS loan = loans.get(rec::LOANS::Key::BY_CLIENT) ? loans.rec : selected;
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = session.CLIENT_ID;
    const std::string frequency = clients.get(rec::CLIENT::Key::BY_CLIENT) ? clients.rec.SALARY_FREQUENCY.str() : "";
    const ContractValues v = contractValues(db, loan, frequency);
    return {v.instalments, v.instalment, v.firstDate, v.lastDate, loan.LOAN_DATE};
}

}  // namespace

ContractPrint Print_Contract_Action(store::Database& db, Session& session, Prompter& prompter,
                                    report::ReportOutput& output, const rec::LOANS& selected, bool offerChoice) {
    session.CLIENT_ID = selected.CLIENT_ID.str();
    session.LOAN_NO = selected.LOAN_NO;
    if (selected.STATUS == "DEL" || selected.LOAN_NO == 0) return ContractPrint::Nothing;
    if (offerChoice) {
        const int answer = prompter.ask(
            {"Document to be Printed", "Contract or Credibility?", Icon::Question, {"&Contract", "C&redibility"}, 1});
        if (answer == 2) {
            if (!session.PRINT_FLAG) return ContractPrint::Nothing;
            origination::Print_Affordability(db, session, output);
            return ContractPrint::Credibility;
        }
        if (answer != 1) return ContractPrint::Nothing;
    }
    if (!session.PRINT_FLAG) return ContractPrint::Nothing;
    output.preview(origination::contractPages(db, session, contractTerms(db, session, selected)), session.PRINT_FLAG);
    return ContractPrint::Contract;
}

}  // namespace tova::accounts
