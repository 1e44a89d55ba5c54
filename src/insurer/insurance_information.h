#pragma once
// Print_FSB_NCR: the monthly insurance report for the regulators, "INSURANCE INFORMATION".
// Per branch, the death cover (the balance insured against the debtor's death) and the goods
// cover (the purchase price insured) of every current debtor and of every sale of the period,
// with monthly and annual premiums, and the accounts paid up in the period. On the way each
// loan's charged interest and insurance totals are brought up to date from its statement rows.

#include <functional>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "platform/report_writer.h"
#include "store/database.h"

namespace tova::insurer {

// The six cover values of a loan (or their sums), in whole cents.
struct CoverValues {
    Cents deathSum = 0, deathMonthly = 0, deathAnnual = 0;
    Cents goodsSum = 0, goodsMonthly = 0, goodsAnnual = 0;
    CoverValues& operator+=(const CoverValues& o);
};

// The cover of a loan that still owes `owed` of which `paidBefore` was paid before the
// period: death 1 % a month of what is insured, goods 0.65 % a month of the purchase; the
// annual premiums twelve monthly ones.
CoverValues coverOf(Cents owed, Cents paidBefore, double purchase);

// The client's address text: first and third address lines and the postal code with its four
// digits, as every printed address shows it, joined by ", ".
std::string coverAddress(const rec::CLIENT& client);

// The report's page for the branch `shortName`: its title, its font and its columns (the
// footer is the caller's).
report::Layout insuranceInformationPage(const std::string& shortName);

// What one branch's report holds besides its pages.
struct BranchCover {
    std::string shortName;
    CoverValues current, newBusiness, paidUp;
    long currentCount = 0, newCount = 0, paidUpCount = 0, totalCount = 0;
};

struct InsuranceInformationRun {
    bool cancelled = false;              // stopped between clients: the branch in hand printed nothing
    std::vector<std::string> failures;   // loans whose totals could not be written, named
    std::string readError;               // why the data files could not be read; empty when they were
};

// Runs the report for the session's period and branch (blank: every branch, each a report of
// its own handed to `print` with its figures as soon as it is complete). Sets the session's
// SHORTNAME to each printed branch's short name.
InsuranceInformationRun runInsuranceInformation(
    store::Database& db, Session& session, Progress& progress,
    const std::function<void(report::PageSet&&, const BranchCover&)>& print);

}  // namespace tova::insurer
