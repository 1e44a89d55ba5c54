/*
 * Builds an enquiry row from a loan and its client and queues it behind a history row.
 * queueReenquiry reads both records through readCurrentLoan, adds the C5EHIST row, then adds the
 * row that reenquiryRow filled. It opens no transaction, so a caller that needs both rows or
 * neither must hold one around the call.
 */
#include "bureau/reenquiry.h"

#include <cmath>

#include "bureau/bureau_codes.h"
#include "bureau/queue_rows.h"
#include "bureau/reregistration.h"
#include "store/file.h"

namespace tova::bureau {

rec::C5ENQ_GL reenquiryRow(const rec::LOANS& loan, const rec::CLIENT& client, DayNumber today, ClockCount now) {
    rec::C5ENQ_GL r;
    // Replaces the whole record, so it has to come before the first field is set.
    startRow(r, today, now);
    r.CC_ENQUIRY = "N";
    r.NLR_ENQUIRY = "Y";
    r.CON_ENQUIRY = "N";
    r.IDENTITY_NUMBER = client.ID_NUMBER.view();
    r.SURNAME = client.SURNAME.view();
    r.FORENAME1 = client.FIRSTNAME.blank() ? kFirstNameStandIn : client.FIRSTNAME.view().substr(0, 15);
    r.FORENAME2 = client.MIDDLENAME.view();
    r.CON_DATE_OF_BIRTH = createdDate(client.ZDOB);
    r.CON_CURR_ADD_1 = client.H_ADDR1.view().substr(0, 25);
    r.CON_CURR_ADD_2 = client.H_ADDR2.view().substr(0, 25);
    r.CON_CURR_ADD_3 = client.H_ADDR3.view().substr(0, 25);
    r.CON_CURR_ADD_POST_CODE = std::to_string(client.H_CODE);
    r.CON_HOME_TEL_NO = client.PHONE_HOME.view().substr(0, 13);
    r.CON_WORK_TEL_NO = client.PHONE_WORK.view().substr(0, 13);
    r.CON_CELL_TEL_NO = client.PHONE_CELL.view().substr(0, 12);
    // Rounds to the nearest rand, halves upward: 1500.50 is sent as 1501.
    r.NLR_LOAN_AMT = static_cast<std::int32_t>(std::lround(loan.LOAN_GRANTED));
    r.TOBPROC = 0;
    r.CLIENT_ID = loan.CLIENT_ID;
    r.LOAN_NO = loan.LOAN_NO;
    r.LOAN_TYPE = loan.LOAN_TYPE;
    // ZTITLE is used only when it holds exactly N or Y; anything else, blank included, becomes N.
    r.PASS_FLAG = client.ZTITLE == "N" || client.ZTITLE == "Y" ? client.ZTITLE.view() : std::string_view("N");
    r.GENDER = client.GENDER.view().substr(0, 1);
    return r;
}

store::Status queueReenquiry(store::Database& db, const std::string& clientId, std::int32_t loanNo,
                             const std::string& loanType, DayNumber today, ClockCount now) {
    rec::CLIENT client;
    rec::LOANS loan;
    // Only a failed read ends the step here; a missing client or loan still leads to an enquiry
    // with what its keys give.
    if (auto st = readCurrentLoan(db, {clientId, loanNo, loanType}, client, loan); !st) return st;

    store::File<rec::C5EHIST> history(db);
    history.clear();
    history.rec.DATE = today;
    history.rec.TIME = now;
    history.rec.CLIENT_NO = clientId;
    history.rec.LOAN_TYPE = loanType;
    history.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    history.rec.JOBID = 0;
    history.rec.ONLINE = 0;
    // History goes first: if it is refused, no enquiry is queued.
    if (auto st = history.add(); !st.ok()) return st;
    store::File<rec::C5ENQ_GL> enquiries(db);
    enquiries.rec = reenquiryRow(loan, client, today, now);
    return enquiries.add();
}

}  // namespace tova::bureau
