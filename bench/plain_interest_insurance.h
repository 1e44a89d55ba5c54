#pragma once
// The interest and insurance report as a plain program: in one read transaction, the branches,
// each branch's clients by the branch index and each client's statement charges of the period as
// the range of its key (date, loan number, type and debit only; the date tested on the key's
// entry, so a charge outside the period is never read from the table), the charges of a listed
// kind sorted in memory in the list's order and printed by the report's own page function.
#include <string>
#include <vector>

#include "core/session.h"
#include "plain_db.h"
#include "reports/interest_insurance.h"

namespace tova::bench::plain {

inline report::PageSet interestInsurance(Db& db, const Session& session, const rec::CONFIG& config) {
    reports::ChargeList list;
    {
        ReadTransaction snapshot(db);
        Query branches(db, "SELECT BRANCH_ID,SHORTNAME FROM BRANCH ORDER BY BRANCH_ID,_rid");
        Query clients(db, "SELECT CLIENT_ID,SURNAME,INITIALS FROM CLIENT WHERE BRANCH_CODE=?1 "
                          "ORDER BY SURNAME,FIRSTNAME,_rid");
        Query charges(db, "SELECT ZDATE,TYPE,LOAN_NO,DEBIT FROM CSTAT WHERE CLIENT_ID=?1 "
                          "AND (LOAN_NO,LOAN_TYPE)>=(0,'Short Term') AND ZDATE BETWEEN ?2 AND ?3 "
                          "ORDER BY LOAN_NO,LOAN_TYPE,ZDATE,_rid");
        std::vector<std::pair<std::string, std::string>> branchList;
        while (branches.step())
            if (session.BRANCH.empty() || branches.t(0) == session.BRANCH)
                branchList.emplace_back(branches.t(0), branches.t(1));
        std::string clientId, surname, init;
        for (const auto& [id, shortName] : branchList) {
            list.lastShortName = shortName;
            clients.bind(1, id);
            while (clients.step()) {
                clientId = clients.t(0);
                surname = std::string(clients.t(1).substr(0, 20));
                init = clients.t(2);
                charges.bind(1, std::string_view(clientId))
                    .bind(2, static_cast<std::int64_t>(session.START_DATE))
                    .bind(3, static_cast<std::int64_t>(session.END_DATE));
                while (charges.step()) {
                    const auto date = static_cast<DayNumber>(charges.i(0));
                    const auto type = charges.t(1);
                    const char* kind = type == "Insure"  ? "Life Insurance"
                                       : type == "Opt Ins" ? "Optional Insurance"
                                       : type == "Int"     ? "Finance Charges"
                                                           : nullptr;
                    if (!kind) continue;
                    list.entries.push_back({date, clientId, surname, init, static_cast<int>(charges.i(2)),
                                            charges.d(3), kind, shortName});
                }
            }
        }
    }
    std::stable_sort(list.entries.begin(), list.entries.end(), reports::ChargeBefore{});
    return reports::interestInsuranceReport(config, session, session.today(), session.clock(), list,
                                            session.START_DATE, session.END_DATE);
}

}  // namespace tova::bench::plain
