/*
 * Turns a granted loan into rows in the bureau's queue files, and removes such rows again for a
 * sale. queueLoanRegistration chooses by the loan's NLR_REG: filled, the loan is queued as a
 * National Loans Register registration; blank, an enquiry and its history row are queued instead.
 * Either way addBureauLoan follows with the bureau's own registration. No transaction is opened
 * here, so rows added before a failure are left to whatever the caller holds open. Amounts reach
 * the queue in whole rand, mostly cut rather than rounded.
 */
#include "bureau/loan_registration.h"

#include <cmath>

#include "bureau/bureau_codes.h"
#include "bureau/queue_rows.h"
#include "dictionary/loan_type.h"
#include "dictionary/text.h"
#include "store/file.h"

namespace tova::bureau {
namespace {

// Whole rand with the fraction cut off, from cents or from an amount.
std::int32_t randOf(std::int64_t cents) { return static_cast<std::int32_t>(cents / 100); }
// The nudge of 1e-9 away from zero keeps a whole amount that floating point holds slightly short:
// 499.9999999999 gives 500, while 499.99 still gives 499 and -12.5 gives -12.
std::int32_t randCut(double amount) { return static_cast<std::int32_t>(std::trunc(amount + (amount >= 0 ? 1e-9 : -1e-9))); }

// Adds through addQueueRow, which receives the session's stamp generator, and names the file when
// that fails.
template <class R>
store::Status added(store::File<R>& f, ZuniqueGenerator& stamps, std::string& failedFile) {
    auto st = addQueueRow(f, stamps);
    if (!st) failedFile = f.label();
    return st;
}

// The bureau registration, with the instalment the caller chose.
store::Status addBureauLoan(store::Database& db, Session& s, const LoanRegistration& reg, std::int32_t instalment,
                            std::string& failedFile) {
    store::File<rec::C5REG_LO> regs(db);
    startRow(regs.rec, s.today(), s.clock());
    auto& r = regs.rec;
    r.IDENTITY_NUMBER = reg.client.ID_NUMBER.view();
    r.LOAN_ISSUED_DATE = createdDate(s.today());
    r.LOAN_DUE_DATE = createdDate(reg.dueDate);
    r.LOAN_TOT_AMT_REPAYABLE = randOf(reg.loanTotalCents);
    // Comes from the caller as the single instalment, whereas the NLR row carries the instalments
    // of a whole month.
    r.LOAN_INST_AMT = instalment;
    r.LOAN_REF_NO = loanReference(reg.loan.CLIENT_ID.view(), reg.loan.LOAN_TYPE.view(), reg.loan.LOAN_NO);
    return added(regs, *s.stamps, failedFile);
}

store::Status addNlrRegistration(store::Database& db, Session& s, const LoanRegistration& reg,
                                 std::int32_t monthlyInstalment, std::string& failedFile) {
    const auto& l = reg.loan;
    store::File<rec::C5NLR_LR> regs(db);
    startRow(regs.rec, s.today(), s.clock());
    auto& n = regs.rec;
    n.ACCOUNT_NO = reg.client.ID_NUMBER.view();
    n.SUB_ACCOUNT_NO = "";
    // A term of exactly 1 gives "1" and any other gives "2", so 6 is "2".
    n.LOAN_TYPE = l.WRITEOFF_AMOUNT == 1.0 ? "1" : "2";
    n.DATE_LOAN_DISBURSED = createdDate(s.today());
    // One cut figure fills all three fields, so they cannot differ by a rand: 123456 cents put
    // 1234 in each.
    n.TOTAL_AMOUNT_REPAYABLE = n.CURRENT_BALANCE = n.SETTLEMENT_AMOUNT = randOf(reg.loanTotalCents);
    n.CURRENT_BALANCE_INDICATOR = "D";
    n.MONTHLY_INSTALMENT = monthlyInstalment;
    n.LOAN_PURPOSE = issuedLoanPurposeCode(l.PURPOSE.view());
    n.LOAN_AMOUNT = randCut(l.LOAN_GRANTED);
    n.LOAN_AMOUNT_INDICATOR = "D";
    n.REPAYMENT_PERIOD = randCut(l.WRITEOFF_AMOUNT);
    n.INTEREST_RATE_TYPE = "F";
    // The loan's rate is stored per year already.
    n.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT = randCut(l.INTEREST_RATE);
    n.RAND_VALUE_INTEREST_CHARGE = randCut(l.INTEREST_AMOUNT);
    // The subtraction is done in cents and cut afterwards. A total of 1250.50 less 1000.75 granted
    // is 24975 cents, so 249; subtracting the two cut amounts would give 250.
    n.RAND_VALUE_TOT_CHARGE_OF_CREDIT =
        randOf(reg.loanTotalCents - static_cast<std::int64_t>(std::llround(l.LOAN_GRANTED * 100)));
    // The loan's NLR_REG travels as the enquiry reference; queueLoanRegistration comes here just
    // when it is filled. The registration number itself stays blank.
    n.NLR_ENQ_REF_NO = l.NLR_REG.view();
    n.NLR_LOAN_REG_NO = "";
    n.CLIENT_ID = l.CLIENT_ID.view();
    n.LOAN_NO = l.LOAN_NO;
    n.LOAN_TYPE1 = l.LOAN_TYPE.view();
    return added(regs, *s.stamps, failedFile);
}

store::Status addBatchEnquiry(store::Database& db, Session& s, const LoanRegistration& reg,
                              std::string& failedFile) {
    const auto& l = reg.loan;
    const auto& c = reg.client;
    store::File<rec::C5EHIST> history(db);
    history.clear();
    history.rec.DATE = s.today();
    history.rec.TIME = s.clock();
    history.rec.CLIENT_NO = l.CLIENT_ID.view();
    history.rec.LOAN_TYPE = l.LOAN_TYPE.view();
    history.rec.LOAN_NO = l.LOAN_NO;
    history.rec.JOBID = 0;
    history.rec.ONLINE = 0;
    // The history row goes in first, and when it fails no enquiry is queued.
    if (auto st = history.add(); !st) {
        failedFile = history.label();
        return st;
    }

    store::File<rec::C5ENQ_GL> enquiries(db);
    startRow(enquiries.rec, s.today(), s.clock());
    auto& e = enquiries.rec;
    // Of the three enquiry flags, the register's alone is switched on.
    e.CC_ENQUIRY = "N";
    e.NLR_ENQUIRY = "Y";
    e.CON_ENQUIRY = "N";
    e.IDENTITY_NUMBER = c.ID_NUMBER.view();
    e.SURNAME = c.SURNAME.view();
    e.FORENAME1 = c.FIRSTNAME.blank() ? kFirstNameStandIn : c.FIRSTNAME.view();
    e.FORENAME2 = c.MIDDLENAME.view();
    e.FORENAME3 = "";
    e.CON_DATE_OF_BIRTH = createdDate(c.ZDOB);
    e.CON_CURR_ADD_1 = c.H_ADDR1.view();
    // A blank second address line repeats the first, so the field is empty only when both are.
    e.CON_CURR_ADD_2 = c.H_ADDR2.blank() ? c.H_ADDR1.view() : c.H_ADDR2.view();
    e.CON_CURR_ADD_3 = c.H_ADDR3.view();
    e.CON_CURR_ADD_4 = "";
    e.CON_CURR_ADD_POST_CODE = std::to_string(c.H_CODE);
    e.CON_HOME_TEL_CODE = "";
    e.CON_WORK_TEL_CODE = "";
    e.CON_HOME_TEL_NO = c.PHONE_HOME.view();
    e.CON_WORK_TEL_NO = c.PHONE_WORK.view();
    e.CON_CELL_TEL_NO = c.PHONE_CELL.view();
    // Rounded to the nearest rand, unlike the amounts of the registrations: 1999.50 is asked about
    // as 2000, not 1999.
    e.NLR_LOAN_AMT = static_cast<std::int32_t>(std::llround(reg.quotedAmount));
    // Any value other than 1 or 0 leaves the flag blank.
    e.PASS_FLAG = c.PASSPORT == 1 ? "Y" : c.PASSPORT == 0 ? "N" : "";
    e.GENDER = c.GENDER.view().substr(0, 1);
    e.CLIENT_ID = l.CLIENT_ID.view();
    e.LOAN_NO = l.LOAN_NO;
    e.LOAN_TYPE = l.LOAN_TYPE.view();
    e.TOBPROC = 0;
    return added(enquiries, *s.stamps, failedFile);
}

}  // namespace

std::string loanReference(std::string_view clientId, std::string_view loanType, int loanNo) {
    // Client 1001 with short-term loan 3 gives "1001ST3"; every other loan type gets "MT". The
    // final-payment utility looks up its queued rows by this text, so a change of form would hide
    // the rows already stored.
    return std::string(clip(clientId)) + (clip(loanType) == kShortTerm ? "ST" : "MT") + std::to_string(loanNo);
}

store::Status queueLoanRegistration(store::Database& db, Session& session, const LoanRegistration& reg,
                                    std::string& failedFile) {
    const auto instalment = static_cast<std::int32_t>(reg.instalmentCents / 100);
    // Multiplied before the cents are dropped: 12550 cents four times a month make 502, where four
    // times the cut 125 would make 500.
    const auto monthly = static_cast<std::int32_t>(reg.instalmentCents * reg.instalmentsPerMonth / 100);
    if (!reg.loan.NLR_REG.blank()) {
        if (auto st = addNlrRegistration(db, session, reg, monthly, failedFile); !st) return st;
        return addBureauLoan(db, session, reg, instalment, failedFile);
    }
    if (auto st = addBatchEnquiry(db, session, reg, failedFile); !st) return st;
    // Reached after the enquiry has been added, so a failure there leaves the bureau registration
    // unqueued.
    return addBureauLoan(db, session, reg, instalment, failedFile);
}

namespace {

// Deletes the rows read forward from the key position while `ours` holds.
template <class R, class Ours>
store::Status deleteWhile(store::File<R>& f, typename R::Key key, Ours ours, std::string& failedFile) {
    // A failed positioning skips the loop, and a failed read or delete leaves it, so all three
    // meet at the end where the file is named. Running out of rows, or meeting the first row that
    // is not ours, is success, even with nothing deleted.
    auto st = f.set(key);
    while (st) {
        st = f.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) break;
        if (!ours(f.rec)) return store::Status::success();
        st = f.del();
    }
    failedFile = f.label();
    return st;
}

}  // namespace

// Clears a sale's rows from the enquiry and register queues; the enquiry history and the bureau
// registration are not touched. A sale with no rows succeeds, and a failure among the enquiries
// returns before the register rows are tried.
store::Status deleteQuoteEnquiries(store::Database& db, std::string_view clientId, int loanNo,
                                   std::string_view loanType, std::string& failedFile) {
    store::File<rec::C5ENQ_GL> enquiries(db);
    enquiries.clear();
    enquiries.rec.CLIENT_ID = clientId;
    enquiries.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    enquiries.rec.LOAN_TYPE = loanType;
    const std::string client(clip(clientId)), type(clip(loanType));
    {
        // The key holds no loan number: the client's rows of this loan type are walked to
        // their end, passing over those of other sale numbers.
        if (auto s = enquiries.set(rec::C5ENQ_GL::Key::BY_CLIENT_ID); !s) {
            failedFile = enquiries.label();
            return s;
        }
        while (true) {
            auto s = enquiries.next();
            if (s.code == store::Err::EndOfFile) break;
            if (!s) {
                failedFile = enquiries.label();
                return s;
            }
            const auto& e = enquiries.rec;
            if (!(e.CLIENT_ID == client) || !(e.LOAN_TYPE == type)) break;
            // Rows for sales 5, 2 and 5 show why this passes on instead of stopping: ending at
            // sale 2 would leave the second 5 in the queue.
            if (e.LOAN_NO != loanNo) continue;
            if (auto d = enquiries.del(); !d) {
                failedFile = enquiries.label();
                return d;
            }
        }
    }
    store::File<rec::C5NLR_LR> regs(db);
    regs.clear();
    regs.rec.CLIENT_ID = clientId;
    regs.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
    regs.rec.LOAN_TYPE1 = loanType;
    // Here the first row of another sale ends the walk, which relies on BY_CLIENT keeping the rows
    // of one client, loan number and type together.
    return deleteWhile(
        regs, rec::C5NLR_LR::Key::BY_CLIENT,
        [&](const rec::C5NLR_LR& r) { return r.CLIENT_ID == client && r.LOAN_NO == loanNo && r.LOAN_TYPE1 == type; },
        failedFile);
}

}  // namespace tova::bureau
