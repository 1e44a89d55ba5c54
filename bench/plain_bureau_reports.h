#pragma once
// Two bureau reports as plain programs, each in one read transaction: the loans in key order
// (the columns the report needs) and, for the loans granted in the period, the client looked up
// by the client key, for a written-off loan without bureau numbers its ledger by the loan's key;
// the lines handed to the project's report writer under the report's layout.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bureau/bureau_figures.h"
#include "core/session.h"
#include "dictionary/money.h"
#include "plain_db.h"
#include "plain_loan_figures.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"

namespace tova::bench::plain {

namespace bureau {

inline std::string cut(std::string_view text, std::size_t width) { return std::string(text.substr(0, width)); }

inline report::Layout frame(const Session& s, const rec::CONFIG& config, std::string title, bool company,
                            bool landscape) {
    report::Layout layout;
    layout.landscape = landscape;
    if (company) layout.company = report_kit::headerAddress(config);
    layout.title = std::move(title);
    layout.footer = report_kit::standardFooter(s, s.today(), s.clock());
    layout.footer.branchId = config.BRANCH_ID.str();
    return layout;
}

// A write-off's "Admin" row: a write-off code and the remark of one of the write-offs.
inline bool writeOffAdminRow(const LedgerRow& r) {
    return r.type == "Admin" && isWriteOffCode(r.status) &&
           (r.remarks == "Bad Debt Write Off" || r.remarks == "Repossession" || r.remarks == "Small Balance Write Off");
}

// What a written-off loan owes by the write-off that stands on it, from its ledger rows (`ledger`,
// bound by the caller) in the order they were posted: the amount the standing write-off's
// "Admin" row debited, with the refunds posted after it, less the discounts and the money
// received posted after it. In that order the first "Admin" row of a code writes the loan off
// and the next of the same code reverses it. None when no write-off stands.
inline std::optional<Cents> owedByWriteOff(Query& ledger) {
    std::vector<std::string> standing;
    std::string code;  // the write-off that counts: the last one made that still stands
    Cents owed = 0;
    while (ledger.step()) {
        const LedgerRow r{0, ledger.t(0), ledger.t(1), ledger.t(2), ledger.i(3) != 0, ledger.d(4), ledger.d(5)};
        if (writeOffAdminRow(r)) {
            const auto made = std::find(standing.begin(), standing.end(), r.status);
            if (made == standing.end()) {
                standing.emplace_back(r.status);
                code = r.status;
                owed = cents(r.debit);
            } else {
                standing.erase(made);
                if (code == r.status) code.clear();
            }
            continue;
        }
        if (code.empty()) continue;
        const Cents discount = r.type == "Sales" && r.status == "DIS" ? cents(r.credit) - cents(r.debit) : 0;
        owed += refundCents(r) - discount - (paymentCounts(r) ? cents(r.credit) : 0);
    }
    if (code.empty()) return std::nullopt;
    return owed;
}

}  // namespace bureau

// Print_No_NLR_Reg: the loans still owing without bureau numbers. A loan owes while its contract
// totals (the amount granted, which a sales discount has lowered already, and the eight charge
// totals) exceed what it repaid; a written-off loan, while it owes anything by its write-off.
inline report::PageSet noNlrNumbers(Db& db, const Session& s, const rec::CONFIG& config) {
    using report::Align;
    auto layout = bureau::frame(s, config, "NO NLR ENQUIRY/ NLR REGISTRATION No's", false, false);
    layout.columns = {{"Client No", 0, 60},      {"Loan Type", 64, 60},
                      {"Loan No", 128, 40, Align::Right}, {"Loan Date", 172, 60},
                      {"Loan Granted", 236, 70, Align::Right}, {"NLR Enquiry No", 312, 110}};
    report::ReportWriter writer(layout);
    ReadTransaction snapshot(db);
    Query loans(db, "SELECT CLIENT_ID,LOAN_TYPE,LOAN_NO,LOAN_DATE,LOAN_GRANTED,NLR_REG,MFRC_REG,STATUS,"
                    "INTEREST_AMOUNT,DIVERSE_COSTS,INSURANCE_AMOUNT,INIT_FEE,MTH_FEE,VAT,OPT_INS,HAND_FEE,"
                    "AMOUNT_REPAID FROM LOANS ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,_rid");
    Query ledger(db, "SELECT TYPE,STATUS,REMARKS,HIDDEN,CREDIT,DEBIT FROM TRANSACT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 "
                     "AND LOAN_TYPE=?3 ORDER BY _rid");
    while (loans.step()) {
        const auto status = loans.t(7);
        if (status == "BAD" || status == "DEL" || !loans.t(5).empty() || !loans.t(6).empty()) continue;
        std::optional<Cents> owed;
        if (isWriteOffCode(status)) owed = bureau::owedByWriteOff(ledger.bind(1, loans.t(0)).bind(2, loans.i(2)).bind(3, loans.t(1)));
        if (!owed) {
            owed = cents(loans.d(4)) - cents(loans.d(16));
            for (int col = 8; col <= 15; ++col) *owed += cents(loans.d(col));
        }
        if (*owed <= 0) continue;
        writer.detail({std::string(loans.t(0)), std::string(loans.t(1)), std::to_string(loans.i(2)),
                       report_kit::formatDate(static_cast<DayNumber>(loans.i(3))), report_kit::formatAmount(loans.d(4)),
                       std::string(loans.t(5))});
    }
    return writer.finish();
}

// Print_Enquiry_Success: the period's loans with their client, and the share that got numbers.
inline report::PageSet enquirySuccess(Db& db, const Session& s, const rec::CONFIG& config) {
    using report::Align;
    auto layout = bureau::frame(s, config, "Loans by Date", true, true);
    layout.headings = {"Selection: " + report_kit::formatDate(s.START_DATE) + " to " + report_kit::formatDate(s.END_DATE)};
    layout.columns = {{"Date", 0, 55},
                      {"Client No", 58, 50},
                      {"Client Name", 112, 130},
                      {"Loan No", 246, 40, Align::Right},
                      {"Granted", 290, 60, Align::Right},
                      {"Enquiry", 356, 70},
                      {"Registration", 430, 90},
                      {"", 524, 60}};
    report::ReportWriter writer(layout);
    ReadTransaction snapshot(db);
    Query loans(db, "SELECT CLIENT_ID,LOAN_TYPE,LOAN_NO,LOAN_DATE,LOAN_GRANTED,NLR_REG,MFRC_REG,STATUS FROM LOANS "
                    "ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,_rid");
    Query client(db, "SELECT INITIALS,SURNAME FROM CLIENT WHERE CLIENT_ID=?1 ORDER BY _rid LIMIT 1");
    int totLoans = 0, totEnq = 0, totReg = 0;
    while (loans.step()) {
        const auto date = static_cast<DayNumber>(loans.i(3));
        const auto status = loans.t(7);
        if (date < s.START_DATE || date > s.END_DATE || status == "BAD" || status == "DEL") continue;
        const auto id = loans.t(0);
        std::string name = " ";
        if (client.bind(1, id).step()) {
            name = std::string(client.t(0)) + " " + std::string(client.t(1));
            client.reset();
        }
        writer.detail({report_kit::formatDate(date), bureau::cut(id, 8), bureau::cut(name, 26), std::to_string(loans.i(2)),
                       report_kit::formatAmount(loans.d(4)), bureau::cut(loans.t(5), 12), std::string(loans.t(6)),
                       std::string(loans.t(1))});
        ++totLoans;
        if (!loans.t(5).empty()) ++totEnq;
        if (!loans.t(6).empty()) ++totReg;
    }
    writer.blank();
    writer.total({"", "", "Total Loans Granted", std::to_string(totLoans)});
    writer.total({"", "", "Enquiries", std::to_string(totEnq), tova::bureau::percentText(totEnq, totLoans)});
    writer.total({"", "", "Registrations", std::to_string(totReg), tova::bureau::percentText(totReg, totLoans)});
    return writer.finish();
}

}  // namespace tova::bench::plain
