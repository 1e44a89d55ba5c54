#pragma once
// The period transaction list: a branch's loans and transactions of a period classified into
// typed movements ("Lay Bye", "HP Sales", "Cash Receipts", ...). The audit trail prints it;
// the management report reads it in its own variant and keeps only column sums.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/external_sort.h"
#include "platform/progress.h"
#include "store/database.h"
#include "store/file_failure.h"

namespace tova::reports {

// Whether `day` falls in the period from `start` to `end`, both days included.
inline bool withinPeriod(DayNumber day, DayNumber start, DayNumber end) { return day >= start && day <= end; }

enum class PeriodVariant {
    AuditTrail,  // lay-byes and deposits without "DEL" and "JNL"; "HP Sales" debit with the deposit
    Management,  // lay-byes and deposits without "DEL"; "HP Sales" debit as the row's
};

struct PeriodEntry {
    DayNumber date = 0;
    std::string clientId;
    std::string surname;  // cut to 20
    std::string init;
    int loanNo = 0;
    std::string docNo;
    double credit = 0, debit = 0, capital = 0, finance = 0, insurance = 0, optIns = 0, vat = 0, initFee = 0,
           handFee = 0;
    std::string type;
    std::string branch;  // the branch's short name
    std::string stat;    // the source row's status (audit trail only)
};

// The client whose surname stands for cash sales (compared exactly).
bool isCashSaleClient(const rec::CLIENT& client);

// The kind of a loan-0 transaction (lay-byes and deposits); empty when it gives no entry.
std::string layByeKind(const rec::TRANSACT& row, PeriodVariant variant);

// The kind of a loan's transaction; empty when it gives no entry. `hpLoan`: the loan is sold
// on credit and its client is not a cash-sale client.
std::string loanTransactionKind(const rec::TRANSACT& row, bool hpLoan);

// Whether the loan was sold on credit, the reports' one test of it (each report adds its own
// tests of the client's name): its contract interest as issued is not 0.00. A write-off
// replaces LOA:INTEREST_AMOUNT with what was outstanding of it (0.00 once the interest is paid,
// or before any was charged), so a written-off loan is judged by the interest it carried
// before the write-off (accounts::chargedBeforeWriteOff); only such a loan is read further.
// False when that read failed, kept in `failure` with the file it was on.
bool soldOnCredit(store::Database& db, const rec::LOANS& loan, bool& onCredit, store::FileFailure& failure);

// Whether the list counts the loan as a hire-purchase sale: it was sold on credit
// (soldOnCredit) and its client is not a cash-sale client.
bool isHpLoan(bool onCredit, const rec::CLIENT& client);

// The entries of rows already read, one at a time, for a reader that reads a client's rows
// once for several figures; readPeriodTransactions builds the list from the same three.
// The client's transaction (any loan) as a lay-bye or deposit of the period, if it is one.
std::optional<PeriodEntry> clientRowEntry(const rec::TRANSACT& row, const rec::CLIENT& client,
                                          const std::string& shortName, PeriodVariant variant, DayNumber start,
                                          DayNumber end);
// The "Cash Sales" entry of a loan (not "DEL") sold in the period, if it is a cash sale.
// `onCredit`: soldOnCredit() of the loan.
std::optional<PeriodEntry> cashSaleEntry(const rec::LOANS& loan, bool onCredit, const rec::CLIENT& client,
                                         const std::string& shortName, PeriodVariant variant, DayNumber start,
                                         DayNumber end);
// The entry of one of the loan's (not "DEL") transactions of the period, if it gives one.
std::optional<PeriodEntry> loanRowEntry(const rec::TRANSACT& row, const rec::LOANS& loan, bool onCredit,
                                        const rec::CLIENT& client, const std::string& shortName,
                                        PeriodVariant variant, DayNumber start, DayNumber end);

// What a run of the list found besides its entries.
struct PeriodRun {
    std::string lastShortName;           // the short name of the last branch read
    bool cancelled = false;              // the user stopped the run
    std::vector<std::string> failures;   // corrections that could not be saved, named
    store::FileFailure readFailure;      // a read failed: the list stops there and its pages say so
};

// The cash-sale clients' loans of the branch (blank: every branch) lose their contracted
// interest: each loan in its own short store transaction that re-reads the row and writes
// only that field. Done before anything reads the loans.
void zeroCashSaleInterest(store::Database& db, const std::string& branch, Progress& progress, PeriodRun& run);

// Reads the branch's (blank: every branch's) clients and hands each entry of the period to
// `sink` in reading order.
void readPeriodTransactions(store::Database& db, PeriodVariant variant, const std::string& branch, DayNumber start,
                            DayNumber end, Progress& progress, PeriodRun& run,
                            const std::function<void(PeriodEntry&&)>& sink);

// The list's order: by branch, kind, date and document number.
struct PeriodEntryBefore {
    bool operator()(const PeriodEntry& a, const PeriodEntry& b) const;
};

// An entry field by field, for the sort's temporary files.
struct PeriodEntryCodec {
    static void write(RecordOut& out, const PeriodEntry& e);
    static bool read(RecordIn& in, PeriodEntry& e);
};

// The list sorted in memory while it holds at most kPeriodSortChunk entries, beyond that a
// chunk at a time through temporary files, so that a long period is never held whole.
using PeriodEntrySort = ExternalSort<PeriodEntry, PeriodEntryCodec, PeriodEntryBefore>;
// Entries held in memory at once: an entry takes about 350 bytes with its texts, so the bound
// is about 50 MB, and the month of a 100,000-loan book (about 99,000 entries) is sorted
// without a file.
inline constexpr std::size_t kPeriodSortChunk = 150000;

// Sorted in memory in the list's order (equal entries keep their order).
void sortPeriodEntries(std::vector<PeriodEntry>& entries);

}  // namespace tova::reports
