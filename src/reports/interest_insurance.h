#pragma once
// Print_Interest_Insurance: the finance charges, life insurance and optional insurance posted
// to clients' statements in a period, one line per charge, grouped by branch and by charge
// kind with a total per kind and per branch. The management report keeps only the kind totals
// of one branch (chargeKindTotals).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/external_sort.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "store/database.h"
#include "store/file_failure.h"

namespace tova::reports {

// The reporting month of a run date: the 17th of the previous month to the 16th of the
// run date's month.
std::pair<DayNumber, DayNumber> reportingMonth(DayNumber runDate);

// The report's kind of a statement charge type: "Insure" -> "Life Insurance", "Opt Ins" ->
// "Optional Insurance", "Int" -> "Finance Charges"; any other type is not listed (empty).
std::string chargeKind(std::string_view cstatType);

struct ChargeEntry {
    DayNumber date = 0;
    std::string clientId;
    std::string surname;  // cut to 20
    std::string init;
    int loanNo = 0;
    double debit = 0;
    std::string kind;
    std::string branch;  // the branch's short name
};

// The list's order: by branch, kind, date, surname and initials.
struct ChargeBefore {
    bool operator()(const ChargeEntry& a, const ChargeEntry& b) const;
};

// A charge field by field, for the sort's temporary files.
struct ChargeCodec {
    static void write(RecordOut& out, const ChargeEntry& e);
    static bool read(RecordIn& in, ChargeEntry& e);
};

// The list sorted a chunk at a time so that a long period is never held whole in memory.
using ChargeSort = ExternalSort<ChargeEntry, ChargeCodec, ChargeBefore>;

struct ChargeList {
    std::vector<ChargeEntry> entries;  // sorted by branch, kind, date, surname, initials
    std::string lastShortName;         // the short name of the last branch read
    bool cancelled = false;            // the user stopped the run: the list is partial
    std::string sortError;             // the list could not be sorted: no entries
    store::FileFailure readFailure;    // a read failed: the list stops there and its pages say so
};

// The list's entry of one of the client's statement charges: dated from `start` to `end` (both
// included) and of a listed kind; none otherwise.
std::optional<ChargeEntry> chargeEntry(const rec::CSTAT& charge, const rec::CLIENT& client,
                                       const std::string& branchName, DayNumber start, DayNumber end);

// The charges dated from `start` to `end` (both included) of the clients of the branch with
// code `branch` (blank: every branch), read branch by branch, client by client, and sorted
// a chunk at a time through temporary files.
ChargeList collectCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                          Progress& progress);

// The same charges handed to `sink` as they are read (unsorted), for a caller that keeps only
// sums. Sets `lastShortName`; false when the user stopped the run. A read that fails ends the
// reading there and is kept in `readFailure`.
bool readCharges(store::Database& db, const std::string& branch, DayNumber start, DayNumber end,
                 Progress& progress, std::string& lastShortName, store::FileFailure& readFailure,
                 const std::function<void(ChargeEntry&&)>& sink);

// The sum of each kind's debits, in whole cents.
struct ChargeKindTotals {
    double finance = 0;    // "Finance Charges"
    double life = 0;       // "Life Insurance"
    double optional = 0;   // "Optional Insurance"
};
ChargeKindTotals chargeKindTotals(const std::vector<ChargeEntry>& entries);

// The kind totals added up charge by charge.
class ChargeKindSums {
public:
    void add(const ChargeEntry& e);
    ChargeKindTotals totals() const;

private:
    std::int64_t finance_ = 0, life_ = 0, optional_ = 0;
};

// "INTEREST + INSURANCE ADDED": the pages of a collected list.
report::PageSet interestInsuranceReport(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                        ClockCount runTime, const ChargeList& list, DayNumber start,
                                        DayNumber end);

// The run after the selection: the report's pages, or nothing when the user stopped it or
// the list could not be sorted (then `sortError` tells why; a partial report is never
// offered). The list is sorted through temporary files and printed as it comes out of the
// sort. Sets the session's SHORTNAME to the last branch read.
std::optional<report::PageSet> runInterestInsurance(store::Database& db, Session& session, Progress& progress,
                                                    std::string* sortError = nullptr);

}  // namespace tova::reports
