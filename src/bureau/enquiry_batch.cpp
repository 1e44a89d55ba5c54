#include "bureau/enquiry_batch.h"

#include "dictionary/records.h"
#include "store/file.h"

namespace tova::bureau {

void markEnquiriesToProcess(store::Database& db, const std::string& clientId, int loanNo, const std::string& loanType) {
    store::File<rec::C5ENQ_GL> enquiries(db);
    if (!enquiries.setFileOrder()) return;
    while (enquiries.next()) {
        const auto& row = enquiries.rec;
        if (row.CLIENT_ID != clientId || row.LOAN_NO != loanNo || row.LOAN_TYPE != loanType) continue;
        enquiries.rec.TOBPROC = 1;
        (void)enquiries.put();
    }
}

}  // namespace tova::bureau
