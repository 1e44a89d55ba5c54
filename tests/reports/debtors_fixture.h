#pragma once
// A small branch book for the debtors reports: every data file, the configuration record, two
// branches ("001" Head Office, "002" Soweto) and a session dated 14/12/2026 at 09:05.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/report_pages.h"
#include "store/database.h"
#include "store/file.h"
#include "support/all_rows.h"
#include "support/read_faults.h"
#include "support/frame_probe.h"

namespace tova::reports::testing {

inline constexpr const char* kOwnerPassword = "owner-secret";

// Day `d` of month `m` of 2026.
inline DayNumber d26(unsigned m, unsigned d) { return dayNumber(2026, m, d); }

// Every line of every page, pages one after the other.
inline std::vector<std::string> lines(const report::PageSet& pages) {
    std::vector<std::string> out;
    for (const auto& page : pages.pages) {
        std::string text = report::pageText(page);
        std::size_t from = 0;
        while (from <= text.size()) {
            auto to = text.find('\n', from);
            if (to == std::string::npos) to = text.size();
            if (to > from) out.push_back(text.substr(from, to - from));
            from = to + 1;
        }
    }
    return out;
}

class DebtorsBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("tova-debtors-" + std::to_string(rd()));
        std::filesystem::create_directories(root);
        store::Status st;
        db = store::Database::open(root, kOwnerPassword, store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        ASSERT_TRUE(db->createAll());

        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.NAME = "Tova Furnishers";
        config.rec.ADDR1 = "12 Main Road";
        config.rec.BRANCH_ID = "0010";
        config.rec.VATRATE = 15;
        ASSERT_TRUE(config.add());
        addBranch("001", "Head Office");
        addBranch("002", "Soweto");

        session.WORK_FOLDER = root;
        session.OWNER_PASSWORD = Secret(kOwnerPassword);
        session.BRANCH_ID = "0010";
        session.VAT_RATE = 15;
        session.fixedToday = d26(12, 14);
        session.fixedClock = clockCount(9, 5, 0);
    }
    void TearDown() override {
        db.reset();
        if (!std::getenv("TOVA_KEEP")) std::filesystem::remove_all(root);
        if (!book.empty()) std::filesystem::remove_all(book);
    }

    // The book as set up, closed and kept beside the working folder, for tests that run a
    // report many times, each from the same book (fresh()).
    void keepBook() {
        db.reset();
        book = root.parent_path() / (root.filename().string() + "-book");
        test::copyWorkFolder(root, book);
    }
    // The working folder copied back from the kept book and opened again.
    store::Database& fresh() {
        db.reset();
        test::copyWorkFolder(book, root);
        store::Status st;
        db = store::Database::open(root, kOwnerPassword, store::Database::Mode::OpenExisting, st);
        EXPECT_TRUE(db) << st.text;
        return *db;
    }

    void addBranch(const std::string& id, const std::string& name) {
        store::File<rec::BRANCH> branches(*db);
        branches.clear();
        branches.rec.BRANCH_ID = id;
        branches.rec.SHORTNAME = name;
        ASSERT_TRUE(branches.add());
    }
    void addClient(const std::string& id, const std::string& branch, const std::string& surname,
                   const std::string& initials) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        clients.rec.BRANCH_CODE = branch;
        clients.rec.SURNAME = surname;
        clients.rec.INITIALS = initials;
        ASSERT_TRUE(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER));
    }
    void addCharge(const std::string& client, int loanNo, const char* type, DayNumber date, double debit) {
        store::File<rec::CSTAT> cstat(*db);
        cstat.clear();
        cstat.rec.CLIENT_ID = client;
        cstat.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        cstat.rec.LOAN_TYPE = "Short Term";
        cstat.rec.TYPE = type;
        cstat.rec.ZDATE = date;
        cstat.rec.DEBIT = debit;
        cstat.rec.ZUNIQUE = "S" + std::to_string(++stamps);
        ASSERT_TRUE(cstat.add());
    }

    // A loan row as the test sets it up; the returned record is added as it stands.
    void addLoan(const rec::LOANS& loan) {
        store::File<rec::LOANS> loans(*db);
        loans.rec = loan;
        ASSERT_TRUE(loans.add());
    }
    void addQuote(const rec::QLOANS& quote) {
        store::File<rec::QLOANS> quotes(*db);
        quotes.rec = quote;
        ASSERT_TRUE(quotes.add());
    }
    static rec::LOANS loan(const std::string& client, int loanNo) {
        rec::LOANS l{};
        l.CLIENT_ID = client;
        l.LOAN_NO = static_cast<std::int16_t>(loanNo);
        l.LOAN_TYPE = "Short Term";
        return l;
    }

    // Brings the loan's stored totals to what its rows say, as a payment or a statement would.
    void storedLoanRetotalled(const std::string& client) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        accounts::LoanRows rows;
        ASSERT_TRUE(accounts::readLoanRows(*db, loans.rec, rows));
        if (accounts::applyLoanRows(loans.rec, rows)) ASSERT_TRUE(loans.put());
    }

    // Every row of a file, in file order.
    template <class R>
    std::vector<R> all() {
        return test::allRows<R>(*db);
    }

    std::filesystem::path root;
    std::filesystem::path book;  // keepBook()'s copy, when a test keeps one
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    Session session;
    int stamps = 0;
};

}  // namespace tova::reports::testing
