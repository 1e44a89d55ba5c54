// The bureau rows of a deleted quotation are removed, and only its own; the codes and
// references the registration rows carry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bureau/bureau_codes.h"
#include "bureau/bureau_test_support.h"
#include "bureau/loan_registration.h"
#include "store/database.h"
#include "store/file.h"
#include "support/frame_probe.h"

namespace tova::bureau {
namespace {

class QuoteEnquiries : public ::testing::Test {
protected:
    void SetUp() override {
        store::Status st;
        db = store::Database::open(folder.path, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
    }

    void enquiry(const char* client, int loanNo, const char* type, const char* surname, int job) {
        store::File<rec::C5ENQ_GL> f(*db);
        f.clear();
        f.rec.CLIENT_ID = client;
        f.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        f.rec.LOAN_TYPE = type;
        f.rec.SURNAME = surname;
        f.rec.JOBID = job;
        ASSERT_TRUE(f.add());
    }
    void registration(const char* client, int loanNo, const char* type, const char* unique) {
        store::File<rec::C5NLR_LR> f(*db);
        f.clear();
        f.rec.CLIENT_ID = client;
        f.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        f.rec.LOAN_TYPE1 = type;
        f.rec.ZUNIQUE = unique;
        ASSERT_TRUE(f.add());
    }
    template <class R, class Get>
    std::vector<std::string> left(Get get) {
        store::File<R> f(*db);
        std::vector<std::string> out;
        EXPECT_TRUE(f.setFileOrder());
        while (f.next()) out.push_back(get(f.rec));
        return out;
    }

    test::TempFolder folder;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
};

TEST_F(QuoteEnquiries, RemovesEveryQueuedRowOfTheQuotationAndNoOther) {
    // Sale 2's rows sit on both sides of sale 3's row of the same client and type; one
    // of them was sent already.
    enquiry("C1", 2, "Short Term", "a", 0);
    enquiry("C1", 3, "Short Term", "b", 0);
    enquiry("C1", 2, "Short Term", "c", 4711);
    enquiry("C1", 2, "Med Term", "d", 0);
    enquiry("C2", 2, "Short Term", "e", 0);
    registration("C1", 2, "Short Term", "1");
    registration("C1", 2, "Short Term", "2");
    registration("C1", 1, "Short Term", "3");
    registration("C1", 2, "Med Term", "4");

    std::string failedFile;
    ASSERT_TRUE(deleteQuoteEnquiries(*db, "C1", 2, "Short Term", failedFile));
    EXPECT_EQ(left<rec::C5ENQ_GL>([](const rec::C5ENQ_GL& r) { return r.SURNAME.str(); }),
              (std::vector<std::string>{"b", "d", "e"}));
    EXPECT_EQ(left<rec::C5NLR_LR>([](const rec::C5NLR_LR& r) { return r.ZUNIQUE.str(); }),
              (std::vector<std::string>{"3", "4"}));

    // A quotation with nothing queued removes nothing.
    ASSERT_TRUE(deleteQuoteEnquiries(*db, "C9", 1, "Short Term", failedFile));
    EXPECT_EQ(left<rec::C5ENQ_GL>([](const rec::C5ENQ_GL& r) { return r.SURNAME.str(); }).size(), 3u);
}

TEST(LoanRegistrationCodes, PurposeAndReference) {
    // The purpose, the issued loan's registration's code and every other bureau row's code.
    const struct {
        const char* purpose;
        const char* atIssue;
        const char* elsewhere;
    } purposes[] = {
        {"Business", "F", "F"},  {"Furniture", "F", "F"}, {"Furniture   ", "F", "F"}, {"Housing", "H", "H"},
        {"Education", "S", "S"}, {"Public Interest Credit Agree", "S", ""},          {"Emergency", "S", ""},
        {"Consumption", "O", "O"}, {"Other", "O", "O"},   {"furniture", "", ""},      {"Goods", "", ""},
        {"Public Interest Credit Agreement", "", ""},     {"", "", ""},
    };
    for (const auto& c : purposes) {
        EXPECT_EQ(issuedLoanPurposeCode(c.purpose), c.atIssue) << c.purpose;
        EXPECT_EQ(purposeCode(c.purpose), c.elsewhere) << c.purpose;
    }
    EXPECT_EQ(loanReference("0010000001", "Short Term", 1), "0010000001ST1");
    EXPECT_EQ(loanReference("0010000001  ", "Med Term", 12), "0010000001MT12");
}

// The bureau's loan reference names the loan's own client, whoever is current in the
// workspace when the loan is queued; with and without an enquiry reference.
TEST(LoanRegistrationRows, ReferenceNamesTheLoansOwnClient) {
    test::TempFolder folder;
    store::Status st;
    auto db = store::Database::open(folder.path, "owner-secret", store::Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.text;
    rec::LOANS loan{};
    loan.CLIENT_ID = "ABC0000123";
    loan.LOAN_NO = 2;
    loan.LOAN_TYPE = "Short Term";
    rec::CLIENT client{};
    client.CLIENT_ID = "ABC0000123";
    client.ID_NUMBER = "8001015009087";
    const LoanRegistration reg{loan, client, 5000, 631600, 255400, 1, 0};

    for (const char* current : {"", "XYZ0000999"})
        for (const char* nlrRef : {"", "NLR12345678901"}) {
            SCOPED_TRACE(std::string("current client '") + current + "', enquiry '" + nlrRef + "'");
            Session session;
            session.CLIENT_ID = current;
            loan.NLR_REG = nlrRef;
            std::string failedFile;
            ASSERT_TRUE(queueLoanRegistration(*db, session, reg, failedFile)) << failedFile;
            store::File<rec::C5REG_LO> regs(*db);
            ASSERT_TRUE(regs.setFileOrder());
            ASSERT_TRUE(regs.next());
            EXPECT_EQ(regs.rec.LOAN_REF_NO.str(), "ABC0000123ST2");
            ASSERT_TRUE(regs.del());
        }
}

}  // namespace
}  // namespace tova::bureau
