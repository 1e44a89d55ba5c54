// Confirming the prepared enquiries: marking a client loan's enquiries and carrying the
// unmarked ones into the enquiry queue with their history rows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bureau/enquiry_batch.h"
#include "bureau_test_support.h"
#include "store/file.h"
#include "support/frame_probe.h"

using namespace tova;
using namespace tova::bureau;

namespace {

// Fills a fresh, empty database with prepared enquiry rows and checks what marking and confirming
// do to them. Rows go in through prepared(), the code under test then changes them, and marks()
// reads the batch back as short strings to compare. Confirming is also followed into the queue and
// history files. Since db is opened in SetUp, each test starts without rows, and the expected
// lists follow the order in which rows were added.
struct EnquiryBatch : ::testing::Test {
    test::TempFolder tmp;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame

    void SetUp() override {
        store::Status st;
        db = store::Database::open(tmp.path, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
    }
    // An ASSERT in here leaves only this helper, not the calling test; a failed add is still
    // reported, but the test runs on.
    void prepared(const char* client, int loanNo, const char* surname, std::uint8_t cancelled = 0) {
        store::File<rec::C5BATCH> b(*db);
        b.rec = {};
        b.rec.TRANS_TYPE = "CSENQ";
        b.rec.TRANS_SUB_TYPE = "GLOBAL2";
        b.rec.CLIENT_ID = client;
        b.rec.LOAN_NO = loanNo;
        b.rec.LOAN_TYPE = "Short Term";
        b.rec.SURNAME = surname;
        b.rec.IDENTITY_NUMBER = "8001015009087";
        b.rec.NLR_LOAN_AMT = 1000;
        b.rec.TOBPROC = cancelled;
        b.rec.EXPIRY_DATE = 80000;
        ASSERT_TRUE(b.add());
    }
    // Reads the batch in file order as "surname=mark". The check on setFileOrder is an EXPECT
    // because gtest allows ASSERT only in functions that return void.
    std::vector<std::string> marks() {
        store::File<rec::C5BATCH> b(*db);
        std::vector<std::string> out;
        EXPECT_TRUE(b.setFileOrder());
        while (b.next()) out.push_back(b.rec.SURNAME.str() + "=" + std::to_string(b.rec.TOBPROC));
        return out;
    }
};

TEST_F(EnquiryBatch, MarkFlipsTheWholeClientLoanOnly) {
    prepared("C1", 1, "a");
    prepared("C1", 2, "b");
    // Starts with a mark of 7 to show that the flip goes by zero or nonzero, not by the value 1.
    prepared("C1", 1, "c", 7);
    prepared("C2", 1, "d");
    ASSERT_TRUE(markClientLoan(*db, "C1", 1, "Short Term"));
    // Rows a and c share client C1 and loan 1: a goes from 0 to 1, c from 7 to 0. Row b differs in
    // loan number and d in client, so both stay.
    EXPECT_EQ(marks(), (std::vector<std::string>{"a=1", "b=0", "c=0", "d=0"}));
    ASSERT_TRUE(markClientLoan(*db, "C1", 1, "Short Term"));
    EXPECT_EQ(marks(), (std::vector<std::string>{"a=0", "b=0", "c=1", "d=0"}));
}

TEST_F(EnquiryBatch, ProcessCarriesTheUnmarkedAndEmptiesTheBatch) {
    prepared("C1", 1, "a");
    prepared("C1", 2, "b", 1);
    prepared("C2", 3, "c");
    std::string failed;
    ASSERT_TRUE(confirmEnquiryBatch(*db, 9000, 123456, failed)) << failed;
    // Row b was marked and is not queued, yet it leaves the batch as well.
    EXPECT_TRUE(marks().empty());

    store::File<rec::C5ENQ_GL> q(*db);
    std::vector<std::string> queued;
    ASSERT_TRUE(q.setFileOrder());
    while (q.next()) {
        queued.push_back(q.rec.CLIENT_ID.str() + "/" + std::to_string(q.rec.LOAN_NO) + "/" + q.rec.SURNAME.str());
        EXPECT_EQ(q.rec.JOBID, 0);
        EXPECT_EQ(q.rec.NLR_LOAN_AMT, 1000);
        EXPECT_EQ(q.rec.TRANS_SUB_TYPE.str(), "GLOBAL2");
        EXPECT_TRUE(q.rec.GENDER.blank() && q.rec.PASS_FLAG.blank());
    }
    EXPECT_EQ(queued, (std::vector<std::string>{"C1/1/a", "C2/3/c"}));

    store::File<rec::C5EHIST> h(*db);
    std::vector<std::string> hist;
    ASSERT_TRUE(h.setFileOrder());
    while (h.next())
        hist.push_back(h.rec.CLIENT_NO.str() + "/" + std::to_string(h.rec.LOAN_NO) + "/" + std::to_string(h.rec.DATE) +
                       "/" + std::to_string(h.rec.JOBID) + "/" + std::to_string(h.rec.ONLINE));
    // Each entry reads client/loan/date/job/online. The date is the 9000 passed to the
    // confirmation, and job 0 matches the queue row's JOBID.
    EXPECT_EQ(hist, (std::vector<std::string>{"C1/1/9000/0/0", "C2/3/9000/0/0"}));

    // An empty batch changes nothing.
    ASSERT_TRUE(confirmEnquiryBatch(*db, 9001, 1, failed));
    // Still the two rows of the first confirmation, so the second call on the emptied batch queued
    // nothing twice.
    EXPECT_EQ(q.count(), 2);
}

}  // namespace
