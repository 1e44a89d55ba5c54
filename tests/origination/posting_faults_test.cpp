// The postings (the quotation, the lay-bye deposit, the schedule) under store failures
// injected at every write: whichever insert, update, delete or commit fails, and whether the
// store reports an I/O error, a full disk or another station's frame held past the wait,
// nothing of the posting stays written and the user is told with the message that failure
// calls for, naming the file that failed. A busy store offers another try, which then posts
// everything once.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "origination/layby_deposit.h"
#include "origination/loan_store_fixture.h"
#include "origination/quotation_posting.h"
#include "origination/schedule_creation.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"
#include "support/store_snapshot.h"

namespace tova::origination {
namespace {

using Fault = test::FaultBackend::Fault;
using Op = test::FaultBackend::Op;

struct FaultCase {
    Fault fault;
    int answer;          // button pressed on the message (1 = Yes / OK, 2 = No)
    bool postedAfter;    // the posting ends posted (after another try)
};

const FaultCase kCases[] = {
    {Fault::IoError, 1, false},
    {Fault::DiskFull, 1, false},
    {Fault::Busy, 2, false},   // busy, and the user does not try again
    {Fault::Busy, 1, true},    // busy, tried again: posted once
};

const char* opName(Op op) {
    switch (op) {
    case Op::Insert: return "insert";
    case Op::Update: return "update";
    case Op::Remove: return "delete";
    case Op::Commit: return "commit";
    }
    return "?";
}

// The message a failed write of `file` calls for.
void expectReported(const ScriptedPrompter& prompter, Fault fault, const std::string& file) {
    ASSERT_EQ(prompter.shown.size(), 1u);
    const Message& m = prompter.shown[0].message;
    switch (fault) {
    case Fault::IoError:
        EXPECT_EQ(m.title, "Corruption Dedected");
        EXPECT_EQ(m.text, "Please run \"Qrevon.EXE\"for file " + file + ". Error is File System Error");
        break;
    case Fault::DiskFull:
        EXPECT_EQ(m.title, "Corruption Dedected");
        EXPECT_EQ(m.text, "Please run \"Qrevon.EXE\"for file " + file + ". Error is Disk Full");
        break;
    case Fault::Busy:
        EXPECT_EQ(m.title, "Data Files Busy");
        EXPECT_EQ(m.text, "Another workstation is still writing to the data files, so " + file +
                              " could not be written.|Try Again?");
        EXPECT_EQ(m.buttons, (std::vector<std::string>{"&Yes", "&No"}));
        break;
    case Fault::Clash: break;
    }
}

class PostingFaults : public testing::LoanStoreTest {
protected:
    // Runs `post` once for every write it makes, failing that write, for each fault case;
    // `mainFile` is the file named when the commit fails. Ends with the posting done.
    template <class Post>
    void everyStepFails(const std::string& mainFile, Post post) {
        auto& faults = test::injectFaults(*db);
        const auto before = test::snapshot(*db);
        saved = records();
        for (Op op : {Op::Insert, Op::Update, Op::Remove, Op::Commit}) {
            for (const FaultCase& c : kCases) {
                for (int n = 1;; ++n) {
                    SCOPED_TRACE(std::string(opName(op)) + " " + std::to_string(n) + " fails, fault " +
                                 std::to_string(static_cast<int>(c.fault)) + ", answer " + std::to_string(c.answer));
                    faults.failAt(op, n, c.fault);
                    ScriptedPrompter prompter;
                    prompter.answer(c.answer);
                    const bool posted = static_cast<bool>(post(prompter));
                    const bool fired = faults.fired();
                    faults.clear();
                    if (!fired) {
                        // Past the last write of this kind: the posting went through untouched.
                        ASSERT_TRUE(posted);
                        EXPECT_TRUE(prompter.shown.empty());
                        undo(before);
                        break;
                    }
                    expectReported(prompter, c.fault, op == Op::Commit ? mainFile : faults.firedOn());
                    EXPECT_EQ(posted, c.postedAfter);
                    if (c.postedAfter) {
                        EXPECT_NE(test::differences(before, test::snapshot(*db)), "");
                        undo(before);
                    } else {
                        ASSERT_EQ(test::differences(before, test::snapshot(*db)), "") << "a failed posting left rows behind";
                    }
                    ASSERT_LT(n, 200);
                }
            }
        }
        faults.clear();
    }

    // The records of every file, to put back after a posting went through.
    std::map<std::string, std::vector<std::vector<char>>> records() {
        std::map<std::string, std::vector<std::vector<char>>> out;
        for (const dict::FileDef* def : dict::allFiles()) {
            if (def->kind != dict::FileKind::Store || db->fileExists(def->label).table() != store::Table::Exists) continue;
            std::vector<char> buffer(def->recordSize);
            store::FileBase file(*db, *def, buffer.data());
            EXPECT_TRUE(file.setFileOrder());
            while (file.next()) out[def->label].push_back(file.saveBuffer());
        }
        return out;
    }
    std::map<std::string, std::vector<std::vector<char>>> saved;

    // Takes a successful posting back, so the next run starts from the same files.
    void undo(const test::StoreSnapshot& before) {
        store::Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (const dict::FileDef* def : dict::allFiles()) {
            if (def->kind != dict::FileKind::Store || db->fileExists(def->label).table() != store::Table::Exists) continue;
            std::vector<char> buffer(def->recordSize);
            store::FileBase file(*db, *def, buffer.data());
            ASSERT_TRUE(file.empty());
            for (const auto& row : saved[def->label]) {
                file.restoreBuffer(row);
                ASSERT_TRUE(file.add());
            }
        }
        ASSERT_TRUE(frame.commit());
        ASSERT_EQ(test::differences(before, test::snapshot(*db)), "");
        session.LOAN_NO = 0;
    }
};

TEST_F(PostingFaults, QuotationPostingLeavesNothingAtAnyFailedStep) {
    const auto& w = testing::workedQuotations()[0];
    Quotation q = testing::quotedSale(w);
    q.A_TOT = 30000;
    q.CASHDEP = 250;   // a cash deposit row too
    ScriptedPrompter quiet;
    ASSERT_TRUE(q.generate(15, testing::holidays(), quiet));
    everyStepFails("QLOANS", [&](ScriptedPrompter& prompter) { return postQuotation(*db, session, prompter, q); });
}

TEST_F(PostingFaults, LayByeDepositLeavesNothingAtAnyFailedStep) {
    const LayByeDeposit d{testing::ymd(2025, 3, 11), 1, 150, "R42", "0010000001 - 1"};
    everyStepFails("TRANSACT", [&](ScriptedPrompter& prompter) {
        rec::TRANSACT written;
        DepositField focus;
        return postLayByeDeposit(*db, session, prompter, d, written, focus);
    });
}

TEST_F(PostingFaults, ScheduleCreationLeavesNothingAtAnyFailedStep) {
    // The client's quotation, issued as loan 1.
    const auto& w = testing::workedQuotations()[0];
    Quotation q = testing::quotedSale(w);
    q.A_TOT = 30000;
    ScriptedPrompter quiet;
    ASSERT_TRUE(q.generate(15, testing::holidays(), quiet));
    ASSERT_TRUE(postQuotation(*db, session, quiet, q));
    auto quotation = rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, session.CLIENT_ID, 1).at(0);
    store::File<rec::LOANS> loans(*db);
    loans.clear();
    dict::copyByName(rec::QLOANS::def(), &quotation, rec::LOANS::def(), &loans.rec);
    ASSERT_TRUE(loans.add());
    session.LOAN_NO = 1;

    everyStepFails("SCHEDULE", [&](ScriptedPrompter& prompter) {
        session.LOAN_NO = 1;
        const auto made = Create_Loan_Schedule(*db, session, prompter);
        return made && made.value() == ScheduleCreation::Created;
    });
}

}  // namespace
}  // namespace tova::origination
