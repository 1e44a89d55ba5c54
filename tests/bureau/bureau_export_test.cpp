// Export for CompuScan: the export file against a golden copy, the account and closure records
// queued for every loan, and the stop on an incomplete bureau log-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bureau/batch_lines.h"
#include "bureau/bureau_export.h"
#include "bureau/bureau_login.h"
#include "bureau_test_support.h"
#include "store/file.h"
#include "support/read_faults.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

struct Export : ::testing::Test {
    test::TempFolder tmp;
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    ScriptedPrompter prompter;
    std::string key = newSecretKey().reveal();
    // What the loan account would tell of a written-off loan (client id "#" loan no).
    std::map<std::string, WrittenOffLoan> writtenOff;

    void SetUp() override {
        session.fixedToday = dayNumber(2024, 4, 15);
        session.fixedClock = clockCount(9, 30, 15);
        session.WORK_FOLDER = tmp.path;
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        store::Status st;
        db = store::Database::open(tmp.path, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
    }
    void login(const char* user, const char* password, const char* branch) {
        store::File<rec::MLCB> mlcb(*db);
        mlcb.rec.ACC = user;
        ASSERT_TRUE(setBureauPassword(mlcb.rec, key, password));
        mlcb.rec.BNCHCODE = branch;
        ASSERT_TRUE(mlcb.add());
    }
    void client(const char* id, const char* first, const char* surname, const char* idNumber) {
        store::File<rec::CLIENT> c(*db);
        c.rec = {};
        c.rec.CLIENT_ID = id;
        c.rec.FIRSTNAME = first;
        c.rec.SURNAME = surname;
        c.rec.ID_NUMBER = idNumber;
        c.rec.GENDER = "Male";
        c.rec.ZDOB = dayNumber(1980, 1, 1);
        c.rec.H_ADDR3 = "Cape Town";
        c.rec.H_CODE = 801;
        c.rec.OWN_HOUSE = 1;
        c.rec.P_ADDR1 = "PO Box 5";
        c.rec.PHONE_HOME = "0215550101";
        c.rec.EMPLOYER = "Acme Mining and Engineering Works";
        c.rec.EMPNUMBER = "E12345";
        c.rec.SALARY_FREQUENCY = "Monthly";
        ASSERT_TRUE(c.addNumbered(rec::CLIENT::Key::BY_NUMBER));
    }
    // A loan: granted 1000, interest 300, insurance 20, fees 50 + 60, VAT 15.40, optional
    // insurance 10, handling fee 5, rate 25.4, "Furniture", dated 01/04/2024, due 15/05/2024.
    rec::LOANS loan(const char* client, int no, const char* type, double repaid) {
        rec::LOANS l;
        l.CLIENT_ID = client;
        l.LOAN_NO = static_cast<std::int16_t>(no);
        l.LOAN_TYPE = type;
        l.LOAN_DATE = dayNumber(2024, 4, 1);
        l.REPAY_DATE = dayNumber(2024, 5, 15);
        l.WRITEOFF_AMOUNT = 6;
        l.LOAN_GRANTED = 1000;
        l.INTEREST_AMOUNT = 300;
        l.INSURANCE_AMOUNT = 20;
        l.INIT_FEE = 50;
        l.MTH_FEE = 60;
        l.VAT = 15.40;
        l.OPT_INS = 10;
        l.HAND_FEE = 5;
        l.AMOUNT_REPAID = repaid;
        l.INTEREST_RATE = 25.4;
        l.PURPOSE = "Furniture";
        l.PAYMENT_FREQUENCY = "Monthly";
        l.NLR_REG = "ENQ0001";
        l.MFRC_REG = "REG000000000000001X";
        return l;
    }
    void add(const rec::LOANS& l) {
        store::File<rec::LOANS> f(*db);
        f.rec = l;
        ASSERT_TRUE(f.add());
    }
    void schedule(const rec::LOANS& l, std::vector<double> amounts) {
        store::File<rec::SCHEDULE> s(*db);
        int n = 0;
        for (double a : amounts) {
            s.rec = {};
            s.rec.CLIENT_ID = l.CLIENT_ID;
            s.rec.LOAN_NO = l.LOAN_NO;
            s.rec.LOAN_TYPE = l.LOAN_TYPE;
            s.rec.AMOUNT = a;
            s.rec.ZUNIQUE = std::string(l.CLIENT_ID.view()) + std::to_string(l.LOAN_NO) + std::to_string(++n);
            ASSERT_TRUE(s.add());
        }
    }
    void run() {
        Comp_Export(
            *db, session, prompter, key, [](std::int64_t) { return std::make_unique<NullProgress>(); },
            [this](const rec::LOANS& l, std::optional<WrittenOffLoan>& written) {
                written.reset();
                if (auto it = writtenOff.find(l.CLIENT_ID.str() + "#" + std::to_string(l.LOAN_NO)); it != writtenOff.end())
                    written = it->second;
                return store::Status::success();
            });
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

TEST_F(Export, FileAndQueuedRecordsOfEveryLoan) {
    login("ABC123-1", "s3cret", "ABC123");
    // An owing Short Term loan due after today, paid monthly with a first instalment of 255.
    client("ABC0000001", "Thabo", "Dlamini", "8001015009087");
    auto owing = loan("ABC0000001", 1, "Short Term", 400);
    add(owing);
    schedule(owing, {255, 255, 255});
    // No loans, no first name.
    client("ABC0000002", "", "Mokoena", "7501015009082");
    // An older owing Short Term loan and a newer one paid up; a Med Term loan 1 (sorting before
    // the Short Term loan 1) paid by a discount and paid weekly; a deleted loan.
    client("ABC0000003", "Lerato", "Nkosi", "9001015009083");
    auto older = loan("ABC0000003", 1, "Short Term", 0);
    older.REPAY_DATE = dayNumber(2024, 3, 1);
    add(older);
    add(loan("ABC0000003", 2, "Short Term", 1460.40));
    // Its discount of 60.40 lowered the capital: 1400.00 repaid meets its contract total.
    auto medium = loan("ABC0000003", 1, "Med Term", 1400);
    medium.LOAN_GRANTED -= 60.40;
    medium.DISCOUNT = 60.40;
    medium.PAYMENT_FREQUENCY = "Weekly";
    add(medium);
    schedule(medium, {0, 80.50});
    auto deleted = loan("ABC0000003", 3, "Short Term", 0);
    deleted.STATUS = "DEL";
    add(deleted);
    // A loan owing and overdue.
    client("ABC0000004", "Sipho", "Zulu", "8501015009084");
    auto overdue = loan("ABC0000004", 1, "Short Term", 0);
    overdue.REPAY_DATE = dayNumber(2024, 4, 14);
    add(overdue);
    schedule(overdue, {250.50});

    run();
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message.text,
              "This process will produce a \"CompExp.CSV\" file. Please e-mail this file to CompuScan");
    EXPECT_EQ(test::readFile(tmp.path / kExportFileName),
              test::readFile(fs::path(TOVA_FIXTURES) / "bureau" / "export_ComPExp.csv"));

    // Every loan but the deleted one has its account record; the two paid-up loans close.
    const auto accounts = rows<rec::C5NLR_BB>();
    ASSERT_EQ(accounts.size(), 5u);
    const auto& a = accounts[0];
    EXPECT_EQ(batchLine(a, 1),
              R"("NLR"|"BATB2"|"1"|"20240415"|"093015"|"ZA"|"8001015009087"|""|"M"|"19800101"|"ABC123  "|)"
              R"("8001015009087   "|"    "|"Dlamini"|"     "|"Thabo"|""|""|"XX                       "|)"
              R"("XX                       "|"Cape Town                "|"                         "|"801   "|"O"|)"
              R"("PO Box 5                 "|"YY                       "|"                         "|)"
              R"("                         "|"0000  "|"1"|"20240401"|"20240401"|"1000"|"O"|"1045"|"D"|"0"|"D"|)"
              R"("255"|"P"|"0"|" "|"1"|"        "|"        "|"                "|"    "|"      "|)"
              R"("0215550101      "|"                "|"Acme Mining and Engi"|"F"|"1445"|"F"|"25"|"300"|"445"|)"
              R"("F"|"                "|"E12345    "|"1045"|"ENQ0001             "|"M"|"REG000000000000001X ")");
    // Med Term loan 1 of the third client comes first of its loans; weekly: 4 x 80.50 = 322.
    EXPECT_EQ(accounts[1].LOAN_TYPE1.str(), "Med Term");
    EXPECT_EQ(accounts[1].LOAN_TYPE.str(), "2");
    EXPECT_EQ(accounts[1].REPAYMENT_PERIOD, 6);
    EXPECT_EQ(accounts[1].MONTHLY_INSTALMENT, 322);
    EXPECT_EQ(accounts[1].STATUS_CODE.str(), "C");
    EXPECT_EQ(accounts[1].STATUS_DATE.str(), "20240415");
    EXPECT_EQ(accounts[1].CURRENT_BALANCE, 0);        // repaid beyond what the bureau counts
    EXPECT_EQ(accounts[2].STATUS_CODE.str(), "");   // the older owing loan
    EXPECT_EQ(accounts[3].STATUS_CODE.str(), "C");   // the newer paid one
    EXPECT_EQ(accounts[3].CURRENT_BALANCE, 0);       // overpaid against what the bureau counts
    for (std::size_t i = 1; i < accounts.size(); ++i) EXPECT_NE(accounts[i].ZUNIQUE.str(), accounts[i - 1].ZUNIQUE.str());

    const auto closures = rows<rec::C5NLR_LC>();
    ASSERT_EQ(closures.size(), 2u);
    EXPECT_EQ(batchLine(closures[0], 1), R"("NLR"|"LOANCLOSE"|"1"|"20240415"|"093015"|"ZA"|"REG00000000000"|"C")");
    EXPECT_EQ(closures[0].LOAN_TYPE.str(), "Med Term");
    EXPECT_EQ(closures[1].LOAN_NO, 2);

    // A second run queues everything again and writes the same file.
    prompter.shown.clear();
    run();
    EXPECT_EQ(rows<rec::C5NLR_BB>().size(), 10u);
    EXPECT_EQ(test::readFile(tmp.path / kExportFileName),
              test::readFile(fs::path(TOVA_FIXTURES) / "bureau" / "export_ComPExp.csv"));
}

// A written-off loan's totals are what was outstanding when it was written off, so they say
// paid up; the loan account says what it owes, and that is what the bureau is sent: its
// balance and settlement amount, no closure while it owes, and an owing line in the file; its
// charge figures are those it had before the write-off. A written-off loan that owes nothing
// closes as a paid-up loan does.
TEST_F(Export, AWrittenOffLoanIsSentWhatItOwes) {
    login("ABC123-1", "s3cret", "ABC123");
    client("ABC0000001", "Thabo", "Dlamini", "8001015009087");
    auto written = loan("ABC0000001", 1, "Short Term", 900);
    written.STATUS = "XOF";
    written.INTEREST_AMOUNT = written.INSURANCE_AMOUNT = written.MTH_FEE = written.OPT_INS = 0;
    written.INIT_FEE = written.HAND_FEE = written.VAT = 0;
    add(written);
    schedule(written, {255});
    writtenOff["ABC0000001#1"] = {865406, loan("ABC0000001", 1, "Short Term", 900)};
    client("ABC0000002", "Lerato", "Nkosi", "9001015009083");
    auto cleared = loan("ABC0000002", 1, "Short Term", 0);
    cleared.STATUS = "SBX";
    add(cleared);
    writtenOff["ABC0000002#1"] = {0, cleared};

    run();
    const auto accounts = rows<rec::C5NLR_BB>();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].CURRENT_BALANCE, 8654);
    EXPECT_EQ(accounts[0].SETTLEMENT_AMOUNT, 8654);
    EXPECT_EQ(accounts[0].STATUS_CODE.str(), "");
    // Its charges as they stood before the write-off, not the totals the write-off replaced.
    EXPECT_EQ(accounts[0].TOTAL_AMOUNT_REPAYABLE, 1445);   // 1000 + 300 + 20 + 50 + 60 + 15.40
    EXPECT_EQ(accounts[0].RAND_VALUE_INTEREST_CHARGE, 300);
    EXPECT_EQ(accounts[0].RAND_VALUE_TOT_CHARGE_CREDIT, 445);
    EXPECT_EQ(accounts[1].CURRENT_BALANCE, 0);
    EXPECT_EQ(accounts[1].STATUS_CODE.str(), "C");
    const auto closures = rows<rec::C5NLR_LC>();
    ASSERT_EQ(closures.size(), 1u);
    EXPECT_EQ(closures[0].CLIENT_ID.str(), "ABC0000002");
    const std::string file = test::readFile(tmp.path / kExportFileName);
    EXPECT_NE(file.find(R"("ABC0000001","Thabo","Dlamini","8001015009087","C")"), std::string::npos) << file;
    EXPECT_NE(file.find(R"("ABC0000002","Lerato","Nkosi","9001015009083","N")"), std::string::npos) << file;
}

// A Short Term loan given a discount of 60.40, which lowered its capital to 939.60 (1400.00 of
// contract totals): owing exactly its discount or less it still owes, so its export line is
// current and it is not closed; repaid to its totals it is paid up and closed.
TEST_F(Export, ADiscountedLoanOwingUpToItsDiscountStillOwes) {
    login("ABC123-1", "s3cret", "ABC123");
    struct Case {
        const char* client;
        double repaid;
        const char* line;          // the client's export line
        const char* statusCode;    // its account record's
    };
    const Case cases[] = {
        {"ABC0000001", 1339.60, R"("ABC0000001","Thabo","Dlamini","8001015009087","C","20240401","20240515","940","255")", ""},
        {"ABC0000002", 1369.60, R"("ABC0000002","Thabo","Dlamini","8001015009087","C","20240401","20240515","940","255")", ""},
        {"ABC0000003", 1400.00, R"("ABC0000003","Thabo","Dlamini","8001015009087","N","","","","")", "C"},
    };
    for (const auto& c : cases) {
        client(c.client, "Thabo", "Dlamini", "8001015009087");
        auto l = loan(c.client, 1, "Short Term", c.repaid);
        l.LOAN_GRANTED -= 60.40;
        l.DISCOUNT = 60.40;
        add(l);
        schedule(l, {255});
    }
    run();
    const std::string file = test::readFile(tmp.path / kExportFileName);
    const auto accounts = rows<rec::C5NLR_BB>();
    const auto closures = rows<rec::C5NLR_LC>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_NE(file.find(c.line), std::string::npos) << file;
        const auto account = std::find_if(accounts.begin(), accounts.end(),
                                          [&](const rec::C5NLR_BB& a) { return a.CLIENT_ID == c.client; });
        ASSERT_NE(account, accounts.end());
        EXPECT_EQ(account->STATUS_CODE.str(), c.statusCode);
        const bool closed = std::any_of(closures.begin(), closures.end(),
                                        [&](const rec::C5NLR_LC& r) { return r.CLIENT_ID == c.client; });
        EXPECT_EQ(closed, *c.statusCode != '\0');
    }
}

TEST_F(Export, AnIncompleteLogInStopsWithAnEmptyFile) {
    client("ABC0000001", "Thabo", "Dlamini", "8001015009087");
    add(loan("ABC0000001", 1, "Short Term", 0));
    for (const auto& [user, password, branch] : {std::tuple{"", "s3cret", "ABC123"}, std::tuple{"ABC123-1", "", "ABC123"},
                                                  std::tuple{"ABC123-1", "s3cret", ""}}) {
        SCOPED_TRACE(std::string(user) + "/" + branch);
        store::File<rec::MLCB> mlcb(*db);
        ASSERT_TRUE(mlcb.empty());
        login(user, password, branch);
        prompter.shown.clear();
        run();
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[1].message.title, "CompuScan Error");
        EXPECT_EQ(prompter.shown[1].message.text, "Please first update you CompuScan detail");
        EXPECT_EQ(test::readFile(tmp.path / kExportFileName), "");
        EXPECT_TRUE(rows<rec::C5NLR_BB>().empty());
    }
}

// Run once for every page read with that read failing, the export either writes the clean
// run's file or says what failed and leaves no ComPExp.csv: a list cut short (empty at the
// first read) is never left for the user to e-mail as the whole.
TEST_F(Export, AFailedReadLeavesNoExportFile) {
    login("ABC123-1", "s3cret", "ABC123");
    for (const char* id : {"ABC0000001", "ABC0000002", "ABC0000003", "ABC0000004"}) {
        client(id, "Thabo", "Dlamini", "8001015009087");
        auto owing = loan(id, 1, "Short Term", 400);
        add(owing);
        schedule(owing, {255, 255});
    }
    db.reset();
    const fs::path book = tmp.path.parent_path() / (tmp.path.filename().string() + "-book");
    test::copyWorkFolder(tmp.path, book);
    std::string clean;
    int runs = 0;
    // Any file of the working folder whose name begins with the export's (it or a part of it).
    auto fileLeft = [&] {
        for (const auto& entry : fs::directory_iterator(tmp.path))
            if (entry.path().filename().string().rfind(kExportFileName, 0) == 0) return entry.path().filename().string();
        return std::string();
    };
    test::forEveryFailedRead(
        [&]() -> store::Database& {
            db.reset();
            test::copyWorkFolder(book, tmp.path);
            store::Status st;
            db = store::Database::open(tmp.path, "owner-secret", store::Database::Mode::OpenExisting, st);
            EXPECT_TRUE(db) << st.text;
            return *db;
        },
        [&](store::Database&) {
            prompter.shown.clear();
            run();
            if (runs++ == 0) clean = test::readFile(tmp.path / kExportFileName);
        },
        [&](int nth) {
            const bool said = prompter.shown.size() > 1;   // more than the opening notice
            if (said)
                EXPECT_EQ(fileLeft(), "") << "page read " << nth;
            else
                EXPECT_EQ(test::readFile(tmp.path / kExportFileName), clean) << "page read " << nth;
        });
    EXPECT_NE(clean.find(R"("ABC0000004")"), std::string::npos) << clean;
    std::error_code ec;
    fs::remove_all(book, ec);
}

}  // namespace
