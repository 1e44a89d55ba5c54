// Queue rows: the head and tail a writer fills, and the states a row passes through.

#include <gtest/gtest.h>

#include <vector>

#include "bureau/jobs.h"
#include "bureau/queue_rows.h"

using namespace tova;
using namespace tova::bureau;

TEST(QueueRows, WriterFillsHeadAndTail) {
    struct Case {
        int h, m, s;
        const char* time;  // as stored, the field being 9 wide
    };
    for (const auto& c : std::vector<Case>{{9, 5, 7, "090507   "}, {0, 0, 0, "000000   "}, {23, 59, 59, "235959   "}}) {
        rec::C5NLR_LR row;
        row.ACCOUNT_NO = "left over";
        row.JOBID = 55;
        startRow(row, dayNumber(2025, 4, 7), clockCount(c.h, c.m, c.s, 99));
        EXPECT_EQ(row.TRANS_TYPE, "NLR");
        EXPECT_EQ(row.TRANS_SUB_TYPE, "LOANREG");
        EXPECT_EQ(row.REFERENCE_NO, 0);
        EXPECT_EQ(row.TRANS_CREATED_DATE.padded(), "20250407");
        EXPECT_EQ(row.TRANS_CREATED_TIME.padded(), c.time);
        EXPECT_EQ(row.COUNTRY_OF_ORIG.padded(), "ZA");
        EXPECT_EQ(row.JOBID, 0);
        EXPECT_EQ(row.FINISHED, 0);
        EXPECT_TRUE(row.ACCOUNT_NO.blank()) << "a new row starts blank";
    }
    rec::C5REG_P1 finalPayment;
    startRow(finalPayment, dayNumber(2024, 12, 31), clockCount(14, 0, 0));
    EXPECT_EQ(finalPayment.TRANS_TYPE, "CSREG");
    EXPECT_EQ(finalPayment.TRANS_SUB_TYPE, "PAYMENT");
    EXPECT_EQ(finalPayment.TRANS_CREATED_DATE, "20241231");
}

TEST(QueueRows, StatesOfARow) {
    struct Case {
        bool nlrFile;
        std::int32_t jobId;
        std::uint8_t finished;
        std::int32_t reference;
        RowState state;
        bool unsent;
    };
    const std::vector<Case> cases = {
        {false, 0, 0, 0, RowState::Queued, true},
        {false, 0, 0, 5, RowState::InBatch, true},
        {false, -3, 0, 5, RowState::InBatch, true},   // a negative job counts as unsent in a plain file
        {true, -3, 0, 5, RowState::Stray, false},     // but not in an NLR file
        {true, 0, 0, 0, RowState::Queued, true},
        {true, 4711, 0, 5, RowState::Sent, false},
        {false, 4711, 0, 5, RowState::Sent, false},
        {true, 4711, 1, 5, RowState::Finished, false},
        {false, 123321, 1, 0, RowState::HeldBack, false},
        {true, 123321, 1, 0, RowState::HeldBack, false},
    };
    for (const auto& c : cases) {
        auto check = [&](auto row) {
            row.JOBID = c.jobId;
            row.FINISHED = c.finished;
            row.REFERENCE_NO = c.reference;
            EXPECT_EQ(stateOf(row), c.state) << c.jobId << (c.nlrFile ? " in an NLR file" : "");
            EXPECT_EQ(isUnsent(row), c.unsent) << c.jobId << (c.nlrFile ? " in an NLR file" : "");
        };
        if (c.nlrFile) check(rec::C5NLR_LC{});
        else check(rec::C5REG_PA{});
    }

    // The life of a row: queued, written as line 3, sent with job 77, posted.
    rec::C5NLR_BB row;
    startRow(row, dayNumber(2024, 4, 15), clockCount(9, 30, 15));
    setLineNumber(row, 3);
    EXPECT_EQ(stateOf(row), RowState::InBatch);
    stampJob(row, 77);
    EXPECT_EQ(stateOf(row), RowState::Sent);
    EXPECT_EQ(row.REFERENCE_NO, 3);
    // An enquiry without identity number is held back: the line number stays as it was.
    rec::C5ENQ_GL enquiry;
    startRow(enquiry, dayNumber(2024, 4, 15), clockCount(9, 30, 15));
    holdBack(enquiry);
    EXPECT_EQ(enquiry.JOBID, 123321);
    EXPECT_EQ(enquiry.FINISHED, 1);
    EXPECT_EQ(enquiry.REFERENCE_NO, 0);
    EXPECT_FALSE(isUnsent(enquiry));
}

// A final payment's batch mark is FINISHED 1 on an unsent row, the value stored rows of
// earlier runs carry: the settling of a batch whose run died goes by it.
TEST(QueueRows, FinalPaymentBatchMark) {
    rec::C5REG_P1 row;
    startRow(row, dayNumber(2024, 4, 15), clockCount(9, 30, 15));
    EXPECT_FALSE(inFinalPaymentBatch(row));
    setLineNumber(row, 3);
    markFinalPaymentBatch(row);
    EXPECT_EQ(row.FINISHED, 1);
    EXPECT_TRUE(inFinalPaymentBatch(row));
    EXPECT_TRUE(isUnsent(row)) << "marked, the row still waits for its job";
    unmarkFinalPaymentBatch(row);   // the bureau took no job
    EXPECT_EQ(row.FINISHED, 0);
    EXPECT_EQ(row.REFERENCE_NO, 3) << "the line number stays";
    markFinalPaymentBatch(row);
    stampJob(row, 77);
    EXPECT_FALSE(isUnsent(row));
    EXPECT_EQ(row.FINISHED, 1) << "the mark stays once the job lands";

    struct Case {
        std::int32_t jobId;
        std::uint8_t finished;
        bool marked;   // what a settling takes as a row of a batch left unanswered
    };
    for (const auto& c : std::vector<Case>{{0, 1, true}, {-1, 1, true}, {0, 0, false}, {77, 1, false},
                                           {ExcludedJob, 1, false}}) {
        row.JOBID = c.jobId;
        row.FINISHED = c.finished;
        EXPECT_EQ(isUnsent(row) && inFinalPaymentBatch(row), c.marked) << c.jobId << "/" << int(c.finished);
    }
}

TEST(QueueRows, JobRecord) {
    auto job = newJob("2024041593015.txt", 77, dayNumber(2024, 4, 15));
    EXPECT_EQ(job.FILENAME, "2024041593015.txt");
    EXPECT_EQ(responseFileName(job), "Resp_20240415_77.pipe");
    EXPECT_EQ(newJob("a-very-long-batch-file-name.txt", 1, 1).FILENAME, "a-very-long-batch-fi");

    struct Case {
        std::int32_t dateRec;
        std::uint8_t processed;
        bool awaiting;
    };
    for (const auto& c : std::vector<Case>{{0, 0, true}, {-1, 0, true}, {0, 1, false}, {80000, 0, false}}) {
        job.DATE_REC = c.dateRec;
        job.PROCESSED = c.processed;
        EXPECT_EQ(awaitingResponse(job), c.awaiting) << c.dateRec << "/" << int(c.processed);
    }
    job.DATE_REC = 0;
    job.PROCESSED = 0;
    markReceived(job, dayNumber(2024, 4, 16));
    EXPECT_FALSE(awaitingResponse(job));
    EXPECT_EQ(job.DATE_REC, dayNumber(2024, 4, 16));
    EXPECT_EQ(responseFileName(job), "Resp_20240415_77.pipe") << "named by the day of the send";
}
