/*
 * Checks a generated quotation and saves it with the client's figures, cash deposit, assessment
 * and schedule. postQuotation first has scheduleFault refuse rows that no longer match the
 * figures, then runs writeQuotation inside writeInFrame, repeating the whole frame when the user
 * retries. writeQuotation loads the client first, because later rows copy from that record, and
 * stops at the first failed write with the file named in Failure. The session's client, sale
 * number and loan type tie the rows together.
 */
#include "origination/quotation_posting.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/client_attributes.h"
#include "origination/holiday_calendar.h"
#include "origination/layby_rows.h"
#include "origination/posting_frame.h"
#include "origination/row_stamp.h"
#include "platform/profile_file.h"
#include "store/error_report.h"
#include "store/walk.h"
#include "store/file.h"

namespace tova::origination {

// Walks the next five days and goes on past them only while the last day seen was a holiday. For a
// Friday quotation the Sunday makes it 6 days; if Wednesday, day five, is a holiday it becomes 7
// and Thursday is looked at too. A holiday on a Sunday counts twice. An empty isHoliday leaves
// only the Sundays to count.
int quotationExpiryDays(DayNumber quotationDate, const HolidayLookup& isHoliday) {
    int days = 5;
    bool drawNext = false;
    for (int i = 1; i <= 5 || drawNext; ++i) {
        DayNumber d = quotationDate + i;
        drawNext = false;
        if (weekday(d) == 0) ++days;
        if (isHoliday && isHoliday(d)) {
            ++days;
            drawNext = true;
        }
    }
    return days;
}

namespace {

// A failed write: the report names the file, and the caller rolls the frame back.
// `numberTaken`: the quotation row clashed with one another workstation has just saved under
// the same sale number.
using Failure = PostingFailure;

template <class R>
bool added(store::File<R>& f, Failure& failure) {
    return !failed(f, f.add(), failure);
}

// Overwrites the client's stored figures with the quotation's. The pairing of letters and fields
// is not the same as in fillAssessment: P_TOT goes to PERSONAL here but to SCHOOL_FEES there.
void writeClientFigures(rec::CLIENT& c, const Quotation& q) {
    c.SALARY = q.A_TOT;
    c.OVERTIME = q.B_TOT;
    c.HP_3 = q.C_TOT;
    c.GROSS = q.D_TOT;
    c.RATES = q.E_TOT;
    c.MUNICIPAL = q.F_TOT;
    c.ACCOUNT_2 = q.G_TOT;
    c.GROCERIES = q.H_TOT;
    c.OTHER_2 = q.I_TOT;
    c.RENT = q.J_TOT;
    c.OTHER_3 = q.K_TOT;
    c.HP_2 = q.L_TOT;
    c.OTHER = q.M_TOT;
    c.HP_1 = q.N_TOT;
    c.FIXED_EXPENDITURE = q.O_TOT;
    c.PERSONAL = q.P_TOT;
    c.ACCOUNT_3 = q.Q_TOT;
    c.OTHER_1 = q.R_TOT;
    c.ACCOUNT_1 = q.X_TOT;
}

void fillQuotation(rec::QLOANS& l, const Quotation& q, const rec::CLIENT& c, const Session& s, DayNumber expiry) {
    l.CLIENT_ID = s.CLIENT_ID;
    l.LOAN_NO = static_cast<std::int16_t>(s.NEW_LOAN_NO);
    l.LOAN_TYPE = s.LOAN_TYPE;
    l.LOAN_DATE = s.END_DATE;
    l.REPAY_DATE = q.REPAYMENTDATE;
    // The term is kept here, whatever the field's name suggests, and again in REMTERM.
    l.WRITEOFF_AMOUNT = q.TERM;
    l.LOAN_GRANTED = q.LOAN_AMOUNT;
    l.INTEREST_RATE = q.INT_RATE12;
    l.INTEREST_AMOUNT = l.INTEREST_ORG = q.TOT_INTEREST;
    l.INSURANCE_RATE = 0;
    l.INSURANCE_AMOUNT = q.TOT_INSURANCE;
    l.SECURED = q.SECURED;
    l.METH_REPAY = q.METH_REPAY;
    l.BRANCH_ID = s.BRANCH_ID.substr(0, 4);
    takeClientFields(l, c, SaleFrequency::ClientSalary);
    l.DEF_AMT = q.DEF_AMT;
    // Fees and VAT come from the schedule's totals, not from the fee fields of the form, so this
    // row agrees with the QSCHED rows written beside it.
    l.INIT_FEE = q.TOT_INIT_FEE;
    l.MTH_FEE = q.TOT_MTH_FEE;
    l.VAT = q.TOT_VAT;
    l.HAND_FEE = q.TOT_HAND_FEE;
    // Holds the affordability answer as 1 or 0, not a number of days.
    l.NODAYS = q.INSTAL_COVER == "Yes" ? 1 : 0;
    l.X_ID = s.LOGPROG.substr(0, 10);
    l.X_DATE = s.today();
    l.X_TIME = s.clock();
    l.FUND_SOURCE = s.FUND_SOURCE;
    l.LOANTYPE = q.LOANTYPE;
    l.EXPIRE_DATE = expiry;
    l.SALES_DESCRIP = q.SALES_DESCRIP;
    l.PURCHASE = q.PURCHASE;
    l.DEPOSIT = q.DEPOSIT;
    l.INVNO = q.INVNO;
    l.DEPRECEIPTNO = q.DEPRECEIPTNO;
    l.CASHDEP = q.CASHDEP;
    l.OPT_INS = q.TOT_OPT_INS;
    l.REMTERM = static_cast<std::int16_t>(q.TERM);
    l.INTCALCDATE = s.END_DATE;
    // The enquiry made for this quotation: its loan is registered with the NLR on issue.
    l.NLR_REG = s.NLR_ENQ_REF;
}

// Apart from A_TOT, the income and expense lines are stored twice, under their letter and under a
// descriptive name, so a change to one line must reach both.
void fillAssessment(rec::AFFACT& a, const Quotation& q, const rec::CLIENT& c, const Session& s) {
    a.CLIENT_ID = s.CLIENT_ID;
    a.LOAN_NO = static_cast<std::int16_t>(s.NEW_LOAN_NO);
    a.LOAN_TYPE = s.LOAN_TYPE;
    a.ZDATE = q.DATE;
    a.PAYSLIP_DATE = q.PAYSLIP_DATE;
    a.EMP_EXP_DATE = q.EMP_EXP_DATE;
    a.A_TOT = q.A_TOT;
    a.B_TOT = q.B_TOT;
    a.C_TOT = q.C_TOT;
    a.D_TOT = q.D_TOT;
    a.E_TOT = q.E_TOT;
    a.F_TOT = q.F_TOT;
    a.G_TOT = q.G_TOT;
    a.H_TOT = q.H_TOT;
    a.I_TOT = q.I_TOT;
    a.J_TOT = q.J_TOT;
    a.K_TOT = q.K_TOT;
    a.L_TOT = q.L_TOT;
    a.M_TOT = q.M_TOT;
    a.N_TOT = q.N_TOT;
    a.O_TOT = q.O_TOT;
    a.P_TOT = q.P_TOT;
    a.Q_TOT = q.Q_TOT;
    a.R_TOT = q.R_TOT;
    // Includes BALST, which is not stored on its own, so this total can differ from the sum of the
    // stored expense lines.
    a.S_TOT = q.S_TOT;
    a.X_TOT = q.X_TOT;
    a.T_TOT = q.T_TOT;
    a.U_TOT = 0;
    a.V_TOT = 0;
    a.LOAN_AMOUNT = q.LOAN_AMOUNT;
    a.TERM = static_cast<std::int16_t>(q.TERM);
    a.INT_RATE = q.INT_RATE;
    a.OTHER_NET = q.B_TOT;
    a.SPOUSE_NET = q.C_TOT;
    a.MICRO = q.E_TOT;
    a.MUNICIPAL = q.F_TOT;
    a.MAINTENANCE = q.G_TOT;
    a.FOOD = q.H_TOT;
    a.TRANSPORT = q.I_TOT;
    a.RENT = q.J_TOT;
    a.CLOTHING = q.K_TOT;
    a.HP = q.L_TOT;
    a.INSURANCE = q.M_TOT;
    a.CELL = q.N_TOT;
    a.POCKET = q.O_TOT;
    a.SCHOOL_FEES = q.P_TOT;
    a.MEDICAL = q.Q_TOT;
    a.OTHER_1 = q.R_TOT;
    a.CRED_CARD = q.X_TOT;
    a.R750 = q.INSTAL_COVER;
    a.COVER = q.COVER;
    a.COPY_ID = q.COPY_ID;
    a.COPY_PAYSLIP = q.COPY_PAYSLIP;
    a.COPY_SPOUSE = q.COPY_SPOUSE;
    a.BANK_STAT = q.BANK_STAT;
    a.LS_APPLICANT = q.LS_APPLICANT;
    a.LS_TOT_HOUSE = q.LS_TOT_HOUSE;
    a.CONFIRM = static_cast<std::uint8_t>(q.CONFIRM);
    a.BRANCH_ID = s.BRANCH_ID.substr(0, 4);
    a.SENT = 0;
    a.CASH = 0;
    a.GENDER = c.GENDER.view();
    a.NLR_REG = s.NLR_ENQ_REF;
}

// Every write of the posting; false with `failure` set at the first one that fails.
bool writeQuotation(store::Database& db, const Session& s, const Quotation& q, Failure& failure) {
    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = s.CLIENT_ID;
    // The whole client record is read first, so the put below changes only the copied figures, and
    // the quotation and assessment can take their client fields from it. A client that cannot be
    // read ends the posting here.
    if (auto st = client.get(rec::CLIENT::Key::BY_CLIENT); !st) {
        failure = {client.label(), st};
        return false;
    }
    writeClientFigures(client.rec, q);
    if (auto st = client.put(); !st) {
        failure = {client.label(), st};
        return false;
    }

    HolidayCalendar holidays(db);
    if (calendarFailed(holidays.status(), failure)) return false;
    const DayNumber expiry = s.END_DATE + quotationExpiryDays(s.END_DATE, holidays.lookup());
    store::File<rec::QLOANS> quotation(db);
    quotation.clear();
    fillQuotation(quotation.rec, q, client.rec, s, expiry);
    if (!added(quotation, failure)) {
        // Set only for a duplicate key on QLOANS; a duplicate in another file goes to the ordinary
        // error report.
        failure.numberTaken = failure.status.code == store::Err::DupKey;
        return false;
    }

    const std::string branch = s.BRANCH_ID.substr(0, 4);
    const std::string user = s.LOGPROG.substr(0, 10);
    std::int64_t stamp = 0;
    if (cents(q.CASHDEP) > 0) {
        store::File<rec::TRANSACT> deposit(db);
        if (auto st = nextFreeStamp(deposit, branch, *s.stamps, stamp); !st) {
            failure = {deposit.label(), st};
            return false;
        }
        // Cleared after the stamp search, which is handed this same file, so nothing left in the
        // buffer reaches the new row.
        deposit.clear();
        auto& t = deposit.rec;
        t.CLIENT_ID = s.CLIENT_ID;
        t.LOAN_NO = static_cast<std::int16_t>(s.NEW_LOAN_NO);
        t.LOAN_TYPE = s.LOAN_TYPE;
        t.ZDATE = s.END_DATE;
        t.TYPE = "Deposit";
        t.ACCOUNT = "Petty Cash";
        t.SOURCE = "Cash";
        t.CREDIT = t.CAPITAL = q.CASHDEP;
        t.REMARKS = "Cash Deposit";
        t.RECEIPT_NO = q.DEPRECEIPTNO;
        t.BRANCH_ID = branch;
        t.X_DATE = s.today();
        t.X_TIME = s.clock();
        t.X_ID = user;
        t.ZUNIQUE = stampText(stamp);
        if (!added(deposit, failure)) return false;
    }

    store::File<rec::AFFACT> assessment(db);
    assessment.clear();
    fillAssessment(assessment.rec, q, client.rec, s);
    if (!added(assessment, failure)) return false;

    store::File<rec::QSCHED> schedule(db);
    for (const ScheduleRow& r : q.rows) {
        if (auto st = nextFreeStamp(schedule, branch, *s.stamps, stamp); !st) {
            failure = {schedule.label(), st};
            return false;
        }
        schedule.clear();
        auto& x = schedule.rec;
        x.CLIENT_ID = s.CLIENT_ID;
        x.LOAN_TYPE = s.LOAN_TYPE;
        x.LOAN_NO = static_cast<std::int16_t>(s.NEW_LOAN_NO);
        x.ZDATE = r.date;
        x.AMOUNT = r.repay;
        x.RECEIVED = 0;
        x.PAID_DATE = 0;
        x.RUNNING_TOTAL = r.runningTotal;
        // This is the daily rate in percent, not money; the interest charged is INT_AMOUNT.
        x.INTEREST = r.interestRate;
        x.INT_AMOUNT = r.intAmount;
        x.CAPITAL = r.capital;
        x.INSURANCE = r.insurance;
        x.OPT_INS = r.optIns;
        x.STAMP = 0;
        x.DIVERSE = 0;
        x.DAYS = static_cast<std::int16_t>(r.days);
        x.BRANCH_ID = branch;
        x.ZUNIQUE = stampText(stamp);
        x.SENT = 0;
        x.INIT_FEE = r.initFee;
        x.MTH_FEE = r.mthFee;
        x.VAT = r.vat;
        x.HAND_FEE = r.handFee;
        if (!added(schedule, failure)) return false;
    }

    // Runs inside the same frame, so a failed take-over undoes the quotation as well. The file
    // name comes back through `file` because the failing file is opened elsewhere.
    if (q.INSTAL_COVER != "No") {
        std::string file;
        if (auto st = takeOverLayByes(db, s, s.CLIENT_ID, s.NEW_LOAN_NO, s.LOAN_TYPE, s.END_DATE, file); !st) {
            failure = {file, st};
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> scheduleFault(const Quotation& q) {
    if (q.rows.empty()) return "The quotation has no repayment schedule.|Press Generate to calculate it.";
    // A fortnightly client with a term of 18 must have 2 x 18 = 36 rows. An unknown frequency
    // gives 0, which cannot match rows that exist, so it is refused as well.
    const auto frequency = salaryFrequency(q.FREQUENCY);
    const std::size_t perMonth = frequency ? static_cast<std::size_t>(instalmentsPerMonth(*frequency)) : 0;
    const std::size_t rowCount = q.TERM == 1 ? perMonth : perMonth * static_cast<std::size_t>(std::max(q.TERM, 0));
    const double dailyRate = q.INT_RATE12 / 365;
    const bool sameRate = std::all_of(q.rows.begin(), q.rows.end(), [&](const ScheduleRow& r) {
        return std::fabs(r.interestRate - dailyRate) <= 1e-12 * std::max(1.0, std::fabs(dailyRate));
    });
    // Catches a loan amount changed after Generate: rows that repay 5000 do not fit a loan of
    // 5200.
    const double capital = sumCents(q.rows, [](const ScheduleRow& r) { return r.capital; });
    if (q.rows.size() != rowCount || !sameRate || !sameCents(capital, q.LOAN_AMOUNT) ||
        !sameCents(q.rows.front().defAmt, q.LOAN_AMOUNT))
        return "The repayment schedule does not match the term, loan amount and interest rate.|"
               "Press Generate to calculate it again.";
    return std::nullopt;
}

store::Status readNextSaleNumber(store::Database& db, const std::string& clientId, int& next) {
    store::File<rec::QLOANS> quotations(db);
    quotations.clear();
    quotations.rec.CLIENT_ID = clientId;
    quotations.rec.LOAN_NO = 0;
    int last = 0;
    // The walk goes through the client's quotations in key order, so the last one seen has the
    // highest number; 1, 2 and 5 give 6, and gaps are not reused.
    auto st = store::forEachInRange(quotations, rec::QLOANS::Key::BY_CLIENT, 1,
                                    [&](const rec::QLOANS& q) { last = q.LOAN_NO; });
    // Set even when the walk fails, from whatever was read so far, so callers must look at the
    // status first.
    next = last + 1;
    return st;
}

int nextSaleNumber(store::Database& db, const std::string& clientId) {
    int next = 1;
    if (!readNextSaleNumber(db, clientId, next)) return 1;
    return next;
}

core::Result<> postQuotation(store::Database& db, Session& session, Prompter& prompter, const Quotation& q,
                   const std::filesystem::path& moneyIni) {
    if (auto fault = scheduleFault(q)) {
        prompter.inform("Quotation Not Saved", *fault, Icon::Stop);
        return core::Result<>::refused();
    }
    // Stands outside the transaction, so the remembered source stays even if the posting then
    // fails or is cancelled.
    if (!moneyIni.empty()) ProfileFile(moneyIni).set("ST_Loan", "Source", session.FUND_SOURCE);
    while (true) {
        // A fresh Failure for each attempt keeps an earlier numberTaken from steering a later one.
        Failure failure;
        if (writeInFrame(db, "QLOANS", failure, [&](Failure& f) { return writeQuotation(db, session, q, f); })) break;
        if (!failure.numberTaken) {
            // Nothing is left written, so a busy store can be tried again from the start.
            if (store::reportFileError(prompter, failure.file, failure.status)) continue;
            return core::Result<>::failed(failure.status);
        }
        // Another workstation saved a quotation for this client under the same sale number
        // first: offer the next free number and post again.
        int next = 0;
        // Read after the failed frame has ended, and the number is not reserved; if it too is
        // taken before the next attempt, the loop asks again.
        if (auto st = readNextSaleNumber(db, session.CLIENT_ID, next); !st) {
            store::reportFileError(prompter, "QLOANS", st);
            return core::Result<>::failed(st);
        }
        const int answer = prompter.ask({"Sale Number Taken",
                                         "Another workstation has just saved sale number " +
                                             std::to_string(session.NEW_LOAN_NO) + " for this client.|" +
                                             "Save this quotation as sale number " + std::to_string(next) + "?",
                                         Icon::Question,
                                         {"&Retry", "&Cancel"},
                                         1});
        if (answer != 1) return core::Result<>::cancelled();
        session.NEW_LOAN_NO = next;
    }
    // Changed only after the commit, so a failed or cancelled posting leaves both fields alone.
    session.LOAN_NO = session.NEW_LOAN_NO;
    session.QUOTE_FLAG = 0;
    // The quotation is already saved by now; an instalment that is not covered brings only this
    // notice, and its lay-byes were not taken over.
    if (q.INSTAL_COVER == "No") prompter.inform("loan Notification", "Insufficient funds to grant loan", Icon::Exclamation);
    return core::Result<>::done();
}

}  // namespace tova::origination
