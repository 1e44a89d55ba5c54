#include "platform/csv_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace tova {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class CsvWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tova-csv-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void expectGolden(const fs::path& written, const std::string& golden) {
        const std::string expected = readAll(fs::path(TOVA_FIXTURES) / "csv" / golden);
        ASSERT_FALSE(expected.empty()) << golden;
        EXPECT_EQ(readAll(written), expected) << "compare " << written << " with fixtures/csv/" << golden;
    }

    fs::path dir_;
};

// A return with its four kinds of rows: title, header, data, total. The data hold a surname
// with a comma, a name with double quotes, an address over two lines, text longer than its
// column, blanks after a text (dropped) and an amount right-aligned in its picture (its
// leading blanks stay).
TEST_F(CsvWriterTest, ReturnWithTitleHeaderDataAndTotalRowsMatchesGolden) {
    CsvWriter out(dir_ / "Return0001.csv", {{"CLIENTID", 10, "Client No"},
                                            {"NAME", 15, "Name"},
                                            {"SURNAME", 25, "Surname"},
                                            {"INSPREM", 25, "Insurance Premium"},
                                            {"ADDRESS", 40, "Address"}});
    ASSERT_TRUE(out.create());
    EXPECT_TRUE(out.write(
        out.blankRow().set("SURNAME", "UNITYSURE REPORT").set("ADDRESS", "Period: 17/12/2020 to 15/01/2021")));
    EXPECT_TRUE(out.writeHeader());
    EXPECT_TRUE(out.write({"0010000001", "Thandi", "Van der Merwe, Jnr", "      R35.00", "12 Long Street"}));
    EXPECT_TRUE(out.write({"0010000002", "Pieter \"Piet\"", "O'Neill   ", "     R-12.50", "Flat 3\r\nMain Road"}));
    EXPECT_TRUE(out.write({"0010000003ABC", "Sipho", "Dlamini"}));
    EXPECT_TRUE(out.write({"0010000004", "Zoë Ånström", "Müller", "       R0.00", ""}));
    EXPECT_TRUE(out.write(out.blankRow().set("SURNAME", "Total").set("INSPREM", "      R22.50")));
    ASSERT_TRUE(out.close()) << out.error();
    expectGolden(dir_ / "Return0001.csv", "return_rows.csv");
}

// A file whose reader expects every field in double quotes.
TEST_F(CsvWriterTest, QuotingEveryFieldMatchesGolden) {
    CsvWriter out(dir_ / "Export.csv", {{"BRANCH_CODE", 10}, {"SURNAME", 35}, {"STATUS", 1}, {"LOANAMT", 6}},
                  CsvQuoting::Always);
    ASSERT_TRUE(out.create());
    EXPECT_TRUE(out.write({"01234", "Smith, \"Bob\"", "O", "1500"}));
    EXPECT_TRUE(out.write({"01234", "Nkosi", "N", ""}));
    ASSERT_TRUE(out.close()) << out.error();
    expectGolden(dir_ / "Export.csv", "quoted_fields.csv");
}

TEST_F(CsvWriterTest, FieldsAreCutClippedAndQuotedOnlyWhereNeeded) {
    struct Case {
        std::string value;
        std::size_t width;
        CsvQuoting quoting;
        std::string field;
    };
    const Case cases[] = {
        {"plain", 0, CsvQuoting::AsNeeded, "plain"},
        {"a,b", 0, CsvQuoting::AsNeeded, "\"a,b\""},
        {"say \"hi\"", 0, CsvQuoting::AsNeeded, "\"say \"\"hi\"\"\""},
        {"two\nlines", 0, CsvQuoting::AsNeeded, "\"two\nlines\""},
        {"ABCDEFGHIJ", 4, CsvQuoting::AsNeeded, "ABCD"},
        {"AB,CDEF", 2, CsvQuoting::AsNeeded, "AB"},  // the comma is cut off: no quotes
        {"AB   ", 0, CsvQuoting::AsNeeded, "AB"},
        {"   12.50", 0, CsvQuoting::AsNeeded, "   12.50"},
        {"ÅÅÅÅ", 2, CsvQuoting::AsNeeded, "ÅÅ"},  // characters, not bytes
        {"", 0, CsvQuoting::Always, "\"\""},
        {"x", 0, CsvQuoting::Always, "\"x\""},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvWriter::field(c.value, c.width, c.quoting), c.field) << c.value;
}

TEST_F(CsvWriterTest, FailuresAreReportedNamingTheFileAndNeverAsSuccess) {
    ScriptedPrompter prompter;

    // The folder does not exist: the file cannot be created.
    CsvWriter missing(dir_ / "no-such-folder" / "Cred0001.csv", {{"A", 0}});
    EXPECT_FALSE(missing.create());
    EXPECT_FALSE(missing.write({"x"}));
    EXPECT_FALSE(missing.close());
    const std::string expected =
        "Unable to create " + (dir_ / "no-such-folder" / "Cred0001.csv").string() + ": No such file or directory";
    EXPECT_EQ(missing.error(), expected);
    reportFileFailure(prompter, missing);
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_EQ(prompter.texts()[0], "File Error: " + expected);

    // A write the system refuses (the file size limit here; a full disk fails the same way):
    // the lines are buffered, so the failure shows when the file is closed, and no file is left.
    {
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 4;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        CsvWriter big(dir_ / "Cred0002.csv", {{"A", 0}});
        const bool created = big.create();
        big.write({"longer than four bytes"});
        const bool closed = big.close();
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
        EXPECT_TRUE(created);
        EXPECT_FALSE(closed);
        EXPECT_EQ(big.error(), "Unable to write " + (dir_ / "Cred0002.csv").string() + ": File too large");
        EXPECT_TRUE(fs::is_empty(dir_));
    }

    // Writing before the file is created, and a line with more values than columns.
    CsvWriter early(dir_ / "early.csv", {{"A", 0}});
    EXPECT_FALSE(early.write({"x"}));
    EXPECT_NE(early.error().find(dir_.string()), std::string::npos);
    CsvWriter wide(dir_ / "wide.csv", {{"A", 0}});
    ASSERT_TRUE(wide.create());
    EXPECT_FALSE(wide.write({"x", "y"}));
    EXPECT_FALSE(wide.close());
}

TEST_F(CsvWriterTest, CreatingAgainReplacesTheOldFile) {
    const auto file = dir_ / "ClientList.CSV";
    {
        std::ofstream old(file, std::ios::binary);
        old << "old,contents,that,are,longer\r\n";
    }
    CsvWriter out(file, {{"SURNAME", 25, "Surname"}, {"FIRSTNAME", 20, "Firstname"}});
    ASSERT_TRUE(out.create());
    out.writeHeader();
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readAll(file), "Surname,Firstname\r\n");
}

// A file is whole or absent: the lines go to a part file that close() puts in place; a
// writer that ends without close() (a read that failed, a stop) or is discarded leaves no
// file of the name, and the last run's file is gone as soon as the new run begins.
TEST_F(CsvWriterTest, OnlyAClosedFileIsLeft) {
    const auto file = dir_ / "MthFee0305.csv";
    auto lastRun = [&] { std::ofstream(file, std::ios::binary) << "last,run\r\n"; };
    auto leftInFolder = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    };
    const std::vector<std::string> none;

    lastRun();
    {
        CsvWriter out(file, {{"A", 0}});
        ASSERT_TRUE(out.create());
        EXPECT_FALSE(fs::exists(file));   // the new run replaces the last run's file
        EXPECT_TRUE(out.write({"1"}));
        EXPECT_EQ(leftInFolder(), std::vector<std::string>{"MthFee0305.csv.part"});
    }   // ended without close()
    EXPECT_EQ(leftInFolder(), none);

    lastRun();
    CsvWriter discarded(file, {{"A", 0}});
    ASSERT_TRUE(discarded.create());
    discarded.write({"1"});
    discarded.discard();
    EXPECT_EQ(leftInFolder(), none);
    EXPECT_FALSE(discarded.close());
    EXPECT_EQ(discarded.error(), "MthFee0305.csv was not written.");

    CsvWriter unread(file, {{"A", 0}});
    ASSERT_TRUE(unread.create());
    unread.discardUnread("TRANSACT", "File System Error");
    EXPECT_FALSE(unread.close());
    EXPECT_EQ(unread.error(), "MthFee0305.csv was not written: TRANSACT could not be read to its end (File System Error).");
    EXPECT_EQ(leftInFolder(), none);

    CsvWriter whole(file, {{"A", 0}});
    ASSERT_TRUE(whole.create());
    whole.write({"1"});
    ASSERT_TRUE(whole.close()) << whole.error();
    EXPECT_EQ(leftInFolder(), std::vector<std::string>{"MthFee0305.csv"});
    EXPECT_EQ(readAll(file), "1\r\n");
}

}  // namespace
}  // namespace tova
