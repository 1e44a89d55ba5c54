/*
 * Has the store rebuild the keys of each file in a fixed table, then runs its integrity check over
 * the data. A file that fails is noted and the loop goes on, so one locked file does not keep the
 * rest from their turn. Both kinds of trouble end up in the outcome, whose report joins them into
 * one message text.
 */
#include "utilities/index_rebuild.h"

#include "dictionary/file_def.h"
#include "store/maintenance.h"

namespace tova::utilities {

const std::vector<RebuildFile>& rebuildFiles() {
    // The label must be one dict::findFile knows; the table's order is the order of rebuilding.
    static const std::vector<RebuildFile> files = {
        {"AFFACT", "Affact", "Affact - "},         {"CLIENT", "Client", "Client - "},
        {"CSTAT", "CStat", "CStat - "},            {"EMPLOYER", "Employer", "Employer - "},
        {"EXPENSES", "Expenses", "Expenses - "},   {"HOLIDAY", "Holiday", "Holiday - "},
        {"LAY2DEP", "Lay2Dep", "Lay2Dep - "},      {"LOANS", "Loans", "Loans - "},
        {"ORIGLOAN", "OrigLoan", "OrigLoan - "},   {"ORIGSCED", "OrigSced", "OrigSced - "},
        {"PAID", "Paid", "Paidd - "},              {"QLOANS", "QLoans", "QLoans - "},
        {"QSCHED", "QSched", "QSched - "},         {"SCHEDULE", "Schedule", "Schedule - "},
        {"TRANSACT", "Transact", "Transact - "},
    };
    return files;
}

std::string RebuildOutcome::report() const {
    if (complete()) return {};
    std::string text;
    if (!failures.empty()) {
        text = "These files were not rebuilt:";
        for (const auto& f : failures) text += "|" + f;
    }
    // The double bar parts the two sections, so it is added just when failures stand before it.
    if (integrity != "ok") {
        if (!text.empty()) text += "||";
        text += "The integrity check of the data found:|" + integrity;
    }
    return text;
}

RebuildOutcome rebuildIndexes(store::Database& db, const std::function<void(const std::string&)>& showStatus) {
    RebuildOutcome outcome;
    for (const auto& file : rebuildFiles()) {
        showStatus(std::string("Rebuilding ") + file.name);
        const auto* def = dict::findFile(file.label);
        // A label the dictionary does not know becomes a NoFile failure and is listed like any
        // other.
        store::Status st = def ? store::rebuildKeysLocked(db, *def) : store::Status::error(store::Err::NoFile);
        if (!st) {
            outcome.failures.push_back(file.prefix + st.text);
            showStatus(outcome.failures.back());
        }
    }
    // A check that could not run leaves its error text here, so report() shows that text in place
    // of an answer.
    if (auto st = store::integrityCheck(db, outcome.integrity); !st) outcome.integrity = st.text;
    if (outcome.complete()) showStatus("Rebuild Complete");
    return outcome;
}

}  // namespace tova::utilities
