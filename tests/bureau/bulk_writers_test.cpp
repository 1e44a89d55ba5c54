// The bulk queue writers: Register All Clients, the Loan Closure Utility and the workspace's
// closure of a sale's registration.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bureau/batch_lines.h"
#include "bureau/loan_closure.h"
#include "bureau/register_all.h"
#include "bureau_test_support.h"
#include "store/file.h"
#include "support/fault_backend.h"
#include "support/frame_probe.h"

using namespace tova;
using namespace tova::bureau;

namespace {

struct BulkWriters : ::testing::Test {
    test::TempFolder tmp;
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    ScriptedPrompter prompter;

    void SetUp() override {
        session.fixedToday = dayNumber(2024, 4, 15);
        session.fixedClock = clockCount(9, 30, 15);
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        store::Status st;
        db = store::Database::open(tmp.path, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
    }
    void addClient(const std::string& id, const std::string& idNumber, const std::string& surname) {
        store::File<rec::CLIENT> c(*db);
        c.rec = {};
        c.rec.CLIENT_ID = id;
        c.rec.ID_NUMBER = idNumber;
        c.rec.SURNAME = surname;
        c.rec.H_ADDR1 = "12 Long Street";
        ASSERT_TRUE(c.addNumbered(rec::CLIENT::Key::BY_NUMBER));
    }
    template <class R>
    std::vector<std::string> lines() {
        store::File<R> f(*db);
        std::vector<std::string> out;
        if (f.setFileOrder())
            while (f.next()) out.push_back(batchLine(f.rec, 1));
        return out;
    }
    template <class R>
    std::vector<R> rows() {
        store::File<R> f(*db);
        std::vector<R> out;
        if (f.setFileOrder())
            while (f.next()) out.push_back(f.rec);
        return out;
    }
};

TEST_F(BulkWriters, RegisterAllQueuesSixRowsPerClientInClientOrderEveryRun) {
    NullProgress progress;
    std::string failed;
    ASSERT_TRUE(registerAllClients(*db, session, progress, failed));   // an empty client file adds nothing
    EXPECT_TRUE(lines<rec::C5REG_CL>().empty());

    addClient("XYZ0000002", "7001015009081", "Zulu");
    addClient("ABC0000001", "8001015009087", "Dlamini");
    ASSERT_TRUE(registerAllClients(*db, session, progress, failed)) << failed;
    const std::string stamp = R"("|"1"|"20240415"|"093015"|"ZA"|")";
    EXPECT_EQ(lines<rec::C5REG_CL>(),
              (std::vector<std::string>{
                  R"("CSREG"|"CLIENT)" + stamp + R"(8001015009087"|"Dlamini"|""|"ABC0000001"|"")",
                  R"("CSREG"|"CLIENT)" + stamp + R"(7001015009081"|"Zulu"|""|"XYZ0000002"|"")"}));
    // The second address line goes blank (not the first line again), the code as a number.
    EXPECT_EQ(lines<rec::C5REG_AD>().front(),
              R"("CSREG"|"ADDRESS)" + stamp + R"(8001015009087"|"12 Long Street"|""|""|""|"0"|"H")");
    const auto phones = lines<rec::C5REG_TE>();
    ASSERT_EQ(phones.size(), 6u);   // blank numbers too
    EXPECT_EQ(phones[2], R"("CSREG"|"TELEPHONE)" + stamp + R"(8001015009087"|""|"C")");
    EXPECT_EQ(lines<rec::C5REG_EM>().size(), 2u);

    ASSERT_TRUE(registerAllClients(*db, session, progress, failed));   // a second run queues all again
    EXPECT_EQ(lines<rec::C5REG_CL>().size(), 4u);
    EXPECT_EQ(lines<rec::C5REG_TE>().size(), 12u);
}

// A loan of client C1 with the given date, term, charges and repaid amount.
rec::LOANS loan(int no, const char* type, DayNumber date, double term, double granted, double repaid) {
    rec::LOANS l;
    l.CLIENT_ID = "ABC0000123";
    l.LOAN_NO = static_cast<std::int16_t>(no);
    l.LOAN_TYPE = type;
    l.LOAN_DATE = date;
    l.WRITEOFF_AMOUNT = term;
    l.LOAN_GRANTED = granted;
    l.AMOUNT_REPAID = repaid;
    return l;
}

TEST_F(BulkWriters, LoanClosureRulesOfTermAndPaidAmount) {
    struct Case {
        DayNumber date;
        double term;
        double repaid;
        bool taken;
    };
    const Case cases[] = {
        {dayNumber(2002, 4, 1), 12, 1000, true},     // runs past 1 January 2003
        {dayNumber(2002, 1, 1), 6, 1000, false},     // ended in July 2002
        {dayNumber(2024, 1, 1), 1, 999.996, true},   // 0.004 left counts as paid
        {dayNumber(2024, 1, 1), 1, 999.99, false},   // 0.01 left does not
    };
    for (const auto& c : cases) {
        const auto l = loan(1, "Short Term", c.date, c.term, 1000, c.repaid);
        EXPECT_EQ(termReaches2003(l) && paidUp(l), c.taken) << c.date << " " << c.term << " " << c.repaid;
    }
    // A discount of 100.00 lowered the capital it was given on: the loan is paid up once its
    // repaid meets the lowered capital, and owes while it falls short by the discount.
    auto discounted = loan(1, "Short Term", dayNumber(2024, 1, 1), 1, 900, 900);
    discounted.DISCOUNT = 100;
    EXPECT_TRUE(paidUp(discounted));
    discounted.AMOUNT_REPAID = 800;
    EXPECT_FALSE(paidUp(discounted));
    // Optional insurance and the handling fee are owed like any charge.
    auto insured = loan(1, "Short Term", dayNumber(2024, 1, 1), 1, 1000, 1000);
    insured.OPT_INS = 10;
    EXPECT_FALSE(paidUp(insured));
}

TEST_F(BulkWriters, LoanClosureUtilityQueuesTheFinalPaymentOnce) {
    addClient("ABC0000123", "8001015009087", "Dlamini");
    {
        store::File<rec::LOANS> loans(*db);
        loans.rec = loan(2, "Short Term", dayNumber(2002, 4, 1), 12, 1000.75, 1000.75);
        ASSERT_TRUE(loans.add());
        loans.rec = loan(3, "Short Term", dayNumber(2024, 1, 1), 1, 1000, 400);   // still owing
        ASSERT_TRUE(loans.add());
        loans.rec = loan(1, "Med Term", dayNumber(2024, 1, 1), 6, 500, 500);   // paid, but its client is missing
        loans.rec.CLIENT_ID = "NOCLIENT";
        ASSERT_TRUE(loans.add());
        store::File<rec::TRANSACT> t(*db);
        struct Pay {
            DayNumber day;
            double credit;
            const char* status;
            const char* type;
        };
        for (const Pay& p : {Pay{dayNumber(2002, 5, 1), 600.00, "", "Payment"},
                             Pay{dayNumber(2002, 6, 3), 50, "DEL", "Payment"},
                             Pay{dayNumber(2002, 6, 1), 400.75, "", "Payment"},
                             Pay{dayNumber(2002, 6, 2), 30, "", "Int"}}) {
            t.rec = {};
            t.rec.CLIENT_ID = "ABC0000123";
            t.rec.LOAN_NO = 2;
            t.rec.LOAN_TYPE = "Short Term";
            t.rec.ZDATE = p.day;
            t.rec.CREDIT = p.credit;
            t.rec.STATUS = p.status;
            t.rec.TYPE = p.type;
            t.rec.ZUNIQUE = std::to_string(p.day);
            ASSERT_TRUE(t.add());
        }
    }
    NullProgress progress;
    std::string failed;
    ASSERT_TRUE(queueFinalPayments(*db, session, progress, failed)) << failed;
    EXPECT_EQ(lines<rec::C5REG_P1>(),
              std::vector<std::string>{
                  R"("CSREG"|"PAYMENT"|"1"|"20240415"|"093015"|"ZA"|"8001015009087"|"20020601"|"1000"|"F"|)"
                  R"("PABC0000123ST2      "|"ABC0000123ST2       ")"});
    ASSERT_TRUE(queueFinalPayments(*db, session, progress, failed)) << failed;   // nothing new
    EXPECT_EQ(lines<rec::C5REG_P1>().size(), 1u);
}

// The final payment is the money the loan received: a payment that a write-off re-coded to its
// code still counts, whatever the kind; the write-off's own hidden row, a deleted and a
// journalled payment do not.
TEST_F(BulkWriters, LoanClosureSumsThePaymentsReceivedThroughAWriteOff) {
    struct Row {
        DayNumber day;
        double credit;
        const char* status;
        std::uint8_t hidden;
    };
    const Row rows[] = {
        {dayNumber(2010, 1, 5), 100, "", 0},
        {dayNumber(2010, 2, 5), 200, "XOF", 0},   // re-coded by a write-off: received
        {dayNumber(2010, 3, 5), 300, "SBX", 0},
        {dayNumber(2010, 4, 5), 400, "BAD", 0},
        {dayNumber(2010, 5, 5), 50, "REP", 0},
        {dayNumber(2010, 6, 5), 999, "XOF", 1},   // the write-off's own row: nothing received
        {dayNumber(2010, 6, 6), 888, "REP", 1},
        {dayNumber(2010, 6, 7), 77, "DEL", 0},
        {dayNumber(2010, 6, 8), 66, "JNL", 0},
    };
    rec::TRANSACT payment;
    payment.CLIENT_ID = "ABC0000123";
    payment.LOAN_NO = 2;
    payment.LOAN_TYPE = "Short Term";
    payment.TYPE = "Payment";
    store::File<rec::TRANSACT> t(*db);
    for (const Row& r : rows) {
        t.rec = payment;
        std::tie(t.rec.ZDATE, t.rec.CREDIT, t.rec.HIDDEN) = std::tuple(r.day, r.credit, r.hidden);
        t.rec.STATUS = r.status;
        t.rec.ZUNIQUE = std::to_string(r.day);
        ASSERT_TRUE(t.add());
    }
    rec::CLIENT client;
    client.ID_NUMBER = "8001015009087";
    rec::C5REG_P1 row;
    ASSERT_TRUE(finalPayment(*db, loan(2, "Short Term", dayNumber(2009, 12, 1), 12, 1050, 1050), client,
                             session.today(), session.clock(), row));
    EXPECT_EQ(row.PAYMENT_AMOUNT, 1050);
    EXPECT_EQ(row.PAYMENT_DATE.str(), "20100505");
}

TEST_F(BulkWriters, WorkspaceClosureOfASale) {
    addClient("ABC0000123", "8001015009087", "Dlamini");
    auto setClient = [&](const char* st, const char* mt) {
        store::File<rec::CLIENT> c(*db);
        c.rec.CLIENT_ID = "ABC0000123";
        ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        c.rec.ST_MFRC_REG = st;
        c.rec.MT_MFRC_REG = mt;
        c.rec.ST_NLR_REG = "ENQ1";
        c.rec.ST_DATE = 100;
        c.rec.SENT = 1;
        ASSERT_TRUE(c.put());
    };
    auto client = [&] {
        store::File<rec::CLIENT> c(*db);
        c.rec.CLIENT_ID = "ABC0000123";
        EXPECT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        return c.rec;
    };
    auto sale = loan(2, "Short Term", dayNumber(2024, 1, 1), 1, 1000, 0);

    // No registration number: nothing is written.
    setClient("REG12345678901234567", "");
    Loan_Closure(*db, session, prompter, sale);
    EXPECT_TRUE(lines<rec::C5NLR_LC>().empty());
    EXPECT_EQ(client().ST_MFRC_REG.str(), "REG12345678901234567");

    // Another sale's number on the client: the row only.
    sale.MFRC_REG = "OTHER1234567890XYZ12";
    prompter.answer(3);
    Loan_Closure(*db, session, prompter, sale);
    ASSERT_EQ(lines<rec::C5NLR_LC>().size(), 1u);
    EXPECT_EQ(lines<rec::C5NLR_LC>()[0], R"("NLR"|"LOANCLOSE"|"1"|"20240415"|"093015"|"ZA"|"OTHER123456789"|"T")");
    EXPECT_EQ(client().ST_MFRC_REG.str(), "REG12345678901234567");

    // This sale's number (here the Med Term one): the client's Short Term fields are cleared.
    setClient("", "OTHER1234567890XYZ12");
    prompter.answer(6);
    Loan_Closure(*db, session, prompter, sale);
    const auto closures = rows<rec::C5NLR_LC>();
    ASSERT_EQ(closures.size(), 2u);
    EXPECT_EQ(closures[1].NLR_LOAN_CLOSE_CODE.str(), "V");
    EXPECT_NE(closures[0].ZUNIQUE.str(), closures[1].ZUNIQUE.str());
    EXPECT_EQ(client().ST_NLR_REG.str(), "");
    EXPECT_EQ(client().ST_DATE, 0);
    EXPECT_EQ(client().SENT, 0);

    // The box closed without an answer writes nothing.
    prompter.answer(0);
    Loan_Closure(*db, session, prompter, sale);
    EXPECT_EQ(rows<rec::C5NLR_LC>().size(), 2u);
    EXPECT_EQ(prompter.shown.back().message.title, "Reason for Closure");
    EXPECT_EQ(prompter.shown.back().message.buttons,
              (std::vector<std::string>{"&Paid Up", "&Closed", "&Early Settle", "C&lient Cancel", "&ML cancel",
                                        "Cooling &Off"}));
}

TEST_F(BulkWriters, AFailedAddStopsTheRun) {
    addClient("ABC0000001", "8001015009087", "Dlamini");
    addClient("ABC0000002", "7001015009081", "Zulu");
    addClient("ABC0000003", "9001015009083", "Nkosi");
    auto& faults = test::injectFaults(*db);
    faults.failAt(test::FaultBackend::Op::Insert, 8, test::FaultBackend::Fault::DiskFull);   // client 2's address
    NullProgress progress;
    std::string failed;
    EXPECT_FALSE(registerAllClients(*db, session, progress, failed));
    EXPECT_EQ(failed, "C5REG_AD");
    // The first client's rows stay queued; nothing of the second or third.
    EXPECT_EQ(lines<rec::C5REG_CL>().size(), 1u);
    EXPECT_EQ(lines<rec::C5REG_AD>().size(), 1u);
    EXPECT_EQ(lines<rec::C5REG_TE>().size(), 3u);
    EXPECT_EQ(lines<rec::C5REG_EM>().size(), 1u);
}

}  // namespace
