#pragma once
// Export for CompuScan: in one pass over every client, the file "ComPExp.csv" (one line per
// client describing its latest Short Term loan, for the user to e-mail to the bureau) and, for
// every loan, a full NLR account record (C5NLR_BB, "NLR"/"BATB2") and, for a paid-up loan, an
// NLR loan closure (C5NLR_LC), which the next batch sends.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bureau/account_figures.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The export file's name, in the working folder.
inline constexpr const char* kExportFileName = "ComPExp.csv";

// Clients whose queue rows land together in one store frame.
inline constexpr int kExportClientsPerFrame = 100;

// Paid up: what was repaid (contractPaidCents, dictionary/loan_components.h: a sales discount
// is in the capital already), in whole rand, is not below the contract total
// (contractTotalCents) in whole rand (so an overpaid loan is paid up); a written-off loan when
// it owes nothing in whole rand (`writtenOff` as WrittenOffOf gives it).
bool exportPaidUp(const rec::LOANS& loan, const std::optional<WrittenOffLoan>& writtenOff = std::nullopt);

// The monthly equivalent of a schedule amount, whole rand with the fraction cut: four weekly
// or two fortnightly instalments a month (LOA:PAYMENT_FREQUENCY), else one.
std::int32_t monthlyEquivalent(double instalment, std::string_view paymentFrequency);

// The account record of `loan` of `client` (head and tail filled, ZUNIQUE left to the add).
// `branchCode` is MLC:BNCHCODE; `paidUp` marks it closed today. A written-off loan
// (`writtenOff`) is sent what it owes as its balance and settlement amount, and its charges as
// they stood before its write-off.
rec::C5NLR_BB accountRecord(const rec::LOANS& loan, const rec::CLIENT& client, std::string_view branchCode,
                            std::int32_t monthlyInstalment, bool paidUp, DayNumber today, ClockCount now,
                            const std::optional<WrittenOffLoan>& writtenOff = std::nullopt);

// The closure record of a paid-up loan, close code "C".
rec::C5NLR_LC closureRecord(const rec::LOANS& loan, DayNumber today, ClockCount now);

// One line of the export file, in its column order.
struct ExportLine {
    std::string branchCode, clientId, initials, surname, idNumber, status, dateIssue, dateDue, loanAmount,
        instalment;
    std::vector<std::string> values() const;
};

// Writes the export file and queues the records of every loan. A file that cannot be
// written, a read that fails or a queue row the store refuses stops the run and leaves no
// export file; `failedFile` names the file (kExportFileName for the export file, the status's
// detail then saying what failed).
store::Status exportForBureau(store::Database& db, Session& session, std::string_view branchCode,
                              const std::filesystem::path& file, Progress& progress, const WrittenOffOf& writtenOffOf,
                              std::string& failedFile);

// The whole menu procedure: the opening message, the bureau log-in check, the run under
// "Generating File" (opened by `openProgress` with the number of clients).
using OpenExportProgress = std::function<std::unique_ptr<Progress>(std::int64_t clients)>;
void Comp_Export(store::Database& db, Session& session, Prompter& prompter, std::string_view pinKey,
                 const OpenExportProgress& openProgress, const WrittenOffOf& writtenOffOf);

}  // namespace tova::bureau
