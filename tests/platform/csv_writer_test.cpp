#include "platform/csv_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

    // A full disk: the lines are buffered, so the failure shows when the file is closed.
    if (fs::exists("/dev/full")) {
        CsvWriter full("/dev/full", {{"A", 0}});
        ASSERT_TRUE(full.create());
        full.write({"x"});
        EXPECT_FALSE(full.close());
        EXPECT_EQ(full.error(), "Unable to write /dev/full: No space left on device");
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

}  // namespace
}  // namespace tova
