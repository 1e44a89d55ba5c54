#pragma once
// A fresh data folder with the configuration record of branch "0305" and helpers that add
// clients, loans and payments for the insurer returns.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/file.h"
#include "support/golden_text.h"
#include "support/read_faults.h"
#include "support/frame_probe.h"

namespace tova::insurer::testing {

inline std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InsurerBook : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-insurer-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        ASSERT_TRUE(db->createAll());
        addConfig();
    }
    void addConfig() {
        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.NAME = "Tova Furnishers and Appliances (Pty) Ltd";
        config.rec.SH_NAME = "Tova Mall";
        config.rec.BRANCH_ID = "0305";
        ASSERT_TRUE(config.add());
    }
    void TearDown() override {
        db.reset();
        if (!std::getenv("TOVA_KEEP")) std::filesystem::remove_all(folder);
        if (!book.empty()) std::filesystem::remove_all(book);
    }

    // Keeps the book as it stands, closed, beside the working folder (for runs that each start
    // from it: test::forEveryFailedRead).
    void keepBook() {
        db.reset();
        book = folder.parent_path() / (folder.filename().string() + "-book");
        test::copyWorkFolder(folder, book);
    }
    // The working folder as keepBook() left it, opened again.
    store::Database& freshBook() {
        db.reset();
        test::copyWorkFolder(book, folder);
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
        EXPECT_TRUE(db) << st.text;
        return *db;
    }

    // Writes a return from the kept book once clean, then once for every page read with that
    // read failing: each run answers the failure and leaves no file of the return's name (nor a
    // part of one), or writes the file the clean run wrote. Returns the clean run's file; `held`
    // and `reads` count the runs that held and the page reads.
    template <class Write>
    std::string returnUnderFailedReads(Write write, int& held, int& reads) {
        std::string clean;
        decltype(write(std::declval<store::Database&>())) out;
        int runs = 0;
        held = 0;
        reads = test::forEveryFailedRead(
            [&]() -> store::Database& { return freshBook(); },
            [&](store::Database& run) {
                out = write(run);
                if (runs++ == 0) clean = bytesOf(out.file);
            },
            [&](int nth) {
                const bool said = !out.status.ok();
                const std::string left = fileLeft(out.file);
                if (said) EXPECT_EQ(left, "") << "page read " << nth << ": the failed return left a file";
                const bool whole = out.written() && bytesOf(out.file) == clean;
                EXPECT_TRUE(said || whole) << "page read " << nth;
                if ((said && left.empty()) || whole) ++held;
            });
        return clean;
    }

    // The name of a file in the working folder whose name begins with the return's (the return
    // itself or a part of it kept under another name); empty when there is none.
    std::string fileLeft(const std::filesystem::path& file) const {
        const std::string name = file.filename().string();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind(name, 0) == 0) return entry.path().filename().string();
        return {};
    }

    void addClient(const std::string& id, const std::string& surname, const std::string& first, DayNumber born,
                   double gross) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        clients.rec.SURNAME = surname;
        clients.rec.FIRSTNAME = first;
        clients.rec.ID_NUMBER = "8001015009087";
        clients.rec.ZDOB = born;
        clients.rec.GENDER = "Male";
        clients.rec.GROSS = gross;
        ASSERT_TRUE(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER));
    }

    void addLoan(const std::string& client, int number, double term, double granted, double insurance,
                 double insCalc) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(number);
        loans.rec.LOAN_TYPE = "Loan";
        loans.rec.LOAN_DATE = dayNumber(2024, 1, 10);
        loans.rec.WRITEOFF_AMOUNT = term;
        loans.rec.LOAN_GRANTED = granted;
        loans.rec.INSURANCE_AMOUNT = insurance;
        loans.rec.INSCALC = insCalc;
        ASSERT_TRUE(loans.add());
    }

    void addPayment(const std::string& client, int number, DayNumber day, double amount, const char* status = "") {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(number);
        tra.rec.LOAN_TYPE = "Loan";
        tra.rec.ZDATE = day;
        tra.rec.TYPE = "Payment";
        tra.rec.CREDIT = amount;
        tra.rec.STATUS = status;
        tra.rec.ZUNIQUE = std::to_string(++payments_);
        ASSERT_TRUE(tra.add());
    }

    std::filesystem::path folder;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::filesystem::path book;
    int payments_ = 0;
};

}  // namespace tova::insurer::testing
