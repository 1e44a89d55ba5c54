/*
 * Decides loan by loan what the bureau reports print or count, and walks the loan file for the
 * enquiry success totals. The tests on a loan are pure functions that build on one another;
 * countEnquirySuccess alone reads the store.
 */
#include "bureau/bureau_figures.h"

#include <cstdio>

#include "bureau/loan_totals.h"
#include "dictionary/money.h"
#include "store/file.h"

namespace tova::bureau {

namespace {

bool excluded(const rec::LOANS& loan) { return loan.STATUS == "BAD" || loan.STATUS == "DEL"; }

}  // namespace

bool loanStillOwes(const rec::LOANS& l, const std::optional<std::int64_t>& writtenOffOwed) {
    // An owed amount given by the caller settles it, even at zero; the contract totals are then
    // not consulted.
    if (writtenOffOwed) return *writtenOffOwed > 0;
    return contractOwedCents(l) > 0;
}

bool lacksNlrNumbersByStatus(const rec::LOANS& loan) {
    // Most loans have their numbers: the numbers are looked at first.
    return loan.NLR_REG.blank() && loan.MFRC_REG.blank() && !excluded(loan);
}

bool lacksNlrNumbers(const rec::LOANS& loan, const std::optional<std::int64_t>& writtenOffOwed) {
    return lacksNlrNumbersByStatus(loan) && loanStillOwes(loan, writtenOffOwed);
}

bool countsForEnquirySuccess(const rec::LOANS& l, DayNumber start, DayNumber end) {
    return l.LOAN_DATE >= start && l.LOAN_DATE <= end && !excluded(l);
}

std::string enquiryRemark(const rec::C5EHIST& enquiry) {
    return enquiry.JOBID == 0 && enquiry.ONLINE == 0 ? "Batch not sent yet" : "";
}

// Works in hundredths of a percent: 1 of 3 gives 3333, printed as "33.33%". The part becomes a
// double before the multiplication, so it neither overflows nor divides as integers.
std::string percentText(int part, int whole) {
    const Cents hundredths = whole == 0 ? 0 : cents(static_cast<double>(part) * 100.0 / whole);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld%%", static_cast<long long>(hundredths / 100),
                  static_cast<long long>(hundredths % 100));
    return text;
}

// The totals start from zero on each call. After a failed read they hold the loans counted so far,
// so check the status before using them.
store::Status countEnquirySuccess(store::Database& db, DayNumber start, DayNumber end, EnquirySuccess& totals) {
    totals = {};
    store::File<rec::LOANS> loans(db);
    if (auto st = loans.setFirst(static_cast<int>(rec::LOANS::Key::BY_CLIENT)); !st) return st;
    for (;;) {
        auto st = loans.next();
        if (st.code == store::Err::EndOfFile) return {};
        if (!st) return st;
        const auto& l = loans.rec;
        if (!countsForEnquirySuccess(l, start, end)) continue;
        ++totals.loans;
        if (!l.NLR_REG.blank()) ++totals.enquiries;
        if (!l.MFRC_REG.blank()) ++totals.registrations;
    }
}

}  // namespace tova::bureau
