// Checks Convert_Files, which moves the client and statement files from an older record layout to
// the current one and keeps the old table under another name. The fixture's helpers fill a table
// in the older layout and rename it into the current table's place; the tests then convert and
// look at layouts, rows and messages. They cover current, old, empty and foreign layouts, and a
// swap that fails. SQLITE_HAS_CODEC has to be defined before sqlite3.h is included, because the
// header declares sqlite3_key only under it.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <cstring>

#include "store/maintenance.h"
#include "utilities/layout_conversion.h"
#include "utilities_fixture.h"

namespace tova::utilities::testing {
namespace {

class LayoutConversionTest : public UtilitiesTest {
protected:
    // Puts the client file in its older layout, holding the given clients.
    void oldClientFile(const std::vector<std::pair<std::string, std::string>>& clients) {
        // The current table has to go first, since its name is needed for the rename at the end.
        // The rows are written under OLD_CLIENT because that is the table this record type works
        // on.
        ASSERT_TRUE(db->removeFile("CLIENT"));
        store::File<rec::OLD_CLIENT> old(*db);
        int number = 0;
        for (const auto& [id, surname] : clients) {
            old.clear();
            old.rec.NUMBER = ++number;
            old.rec.CLIENT_ID = id;
            old.rec.SURNAME = surname;
            old.rec.SALARY = 1234.56;
            old.rec.ZDOB = dayNumber(1980, 5, 17);
            old.rec.OWN_HOUSE = 1;
            ASSERT_TRUE(old.add());
        }
        ASSERT_TRUE(db->ensureFile(rec::OLD_CLIENT::def()));
        ASSERT_TRUE(db->renameFile("OLD_CLIENT", "CLIENT"));
    }
    // Only DEBIT differs between the rows, so two or more debits give records that share client,
    // loan number, date and type.
    void oldStatementFile(const std::vector<double>& debits) {
        ASSERT_TRUE(db->removeFile("CSTAT"));
        store::File<rec::OLD_CSTAT> old(*db);
        // Makes sure there is a table to rename even when the list of debits is empty.
        ASSERT_TRUE(db->ensureFile(rec::OLD_CSTAT::def()));
        for (double debit : debits) {
            old.clear();
            old.rec.CLIENT_ID = "0010000001";
            old.rec.LOAN_NO = 1;
            old.rec.ZDATE = dayNumber(2008, 3, 16);
            old.rec.TYPE = "Int";
            old.rec.DEBIT = debit;
            ASSERT_TRUE(old.add());
        }
        ASSERT_TRUE(db->renameFile("OLD_CSTAT", "CSTAT"));
    }
    ScriptedPrompter prompter;
    NullProgress progress;
};

TEST_F(LayoutConversionTest, CurrentFilesAreLeftAlone) {
    addClient("0010000001", "Mokoena");
    Convert_Files(*db, prompter, progress);
    EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.texts());
    // With neither kept copy present, no swap can have taken place.
    EXPECT_EQ(db->fileExists(kClientOld).table(), store::Table::Absent);
    EXPECT_EQ(db->fileExists(kCStatOld).table(), store::Table::Absent);
    EXPECT_EQ(rows<rec::CLIENT>().size(), 1u);
}

TEST_F(LayoutConversionTest, OlderClientFileGetsTheFiveNewFields) {
    oldClientFile({{"0010000001", "Mokoena"}, {"0010000002", "Dlamini"}});
    // A layout that does not match comes back as Err::BadPassword, although the store itself is
    // open. The check proves that the helper really left the older layout in place before the
    // conversion starts.
    EXPECT_EQ(store::checkLayout(*db, rec::CLIENT::def()).code, store::Err::BadPassword);
    Convert_Files(*db, prompter, progress);
    EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.texts());
    EXPECT_TRUE(store::checkLayout(*db, rec::CLIENT::def()));
    auto clients = rows<rec::CLIENT>();
    ASSERT_EQ(clients.size(), 2u);
    for (const auto& c : clients) {
        EXPECT_EQ(c.UNPOL, 0);
        EXPECT_EQ(c.UNPREM, 0);
        EXPECT_EQ(c.UNCOST, 0);
        EXPECT_EQ(c.UNUSE, 0);
        // UNFIRST is the one new field that starts at 1; the other four start at 0.
        EXPECT_EQ(c.UNFIRST, 1);
        EXPECT_EQ(c.SALARY, 1234.56);
        EXPECT_EQ(c.ZDOB, dayNumber(1980, 5, 17));
        EXPECT_EQ(c.OWN_HOUSE, 1);
    }
    EXPECT_EQ(clients[0].SURNAME.str(), "Mokoena");
    EXPECT_EQ(clients[1].NUMBER, 2);
    // The kept copy still has the older layout, under the name in kClientOld.
    EXPECT_TRUE(store::checkLayout(*db, rec::OLD_CLIENT::def(), kClientOld));
    // Found current at the next start: nothing more happens.
    Convert_Files(*db, prompter, progress);
    EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.texts());

    // A second conversion replaces the kept copy.
    oldClientFile({{"0010000003", "Nkosi"}});
    Convert_Files(*db, prompter, progress);
    EXPECT_TRUE(store::checkLayout(*db, rec::CLIENT::def()));
    // File<rec::OLD_CLIENT> reads the table of that name, so the kept copy is renamed before its
    // rows can be counted. A count of 1 is the Nkosi row alone: the two rows kept by the first
    // conversion are gone, not added to.
    ASSERT_TRUE(db->renameFile(kClientOld, "OLD_CLIENT"));
    store::File<rec::OLD_CLIENT> kept(*db);
    EXPECT_EQ(kept.count(), 1);
}

TEST_F(LayoutConversionTest, StatementRowsDifferingOnlyInDebitKeepTheFirstAndSayHowManyStayBehind) {
    // Debits 10, 12.50 and 15 give three records that clash. The first goes into the new file and
    // the other two are counted in the message.
    oldStatementFile({10.00, 12.50, 10.00 + 5});
    Convert_Files(*db, prompter, progress);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().text,
              "2 statement records repeat the client, loan number, date and type of another and were left out.|They "
              "are kept in CStat.Old.");
    // The local `rows` hides the fixture's function template already within its own initialiser,
    // so `this->` is required.
    auto rows = this->rows<rec::CSTAT>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DEBIT, 10.00);
    EXPECT_TRUE(store::checkLayout(*db, rec::CSTAT::def()));
    EXPECT_TRUE(store::checkLayout(*db, rec::OLD_CSTAT::def(), kCStatOld));
}

TEST_F(LayoutConversionTest, EmptyOldFileIsStillSwapped) {
    // With no rows to copy, the new layout and the kept copy must appear all the same.
    oldStatementFile({});
    Convert_Files(*db, prompter, progress);
    EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.texts());
    EXPECT_TRUE(store::checkLayout(*db, rec::CSTAT::def()));
    EXPECT_EQ(db->fileExists(kCStatOld).table(), store::Table::Exists);
}

TEST_F(LayoutConversionTest, AFileOfNeitherLayoutIsReportedAndLeftAlone) {
    ASSERT_TRUE(db->removeFile("CLIENT"));
    // The two older layouts are put under each other's names, so each table has a valid layout
    // that is neither the current nor the older one for its name.
    ASSERT_TRUE(db->ensureFile(rec::OLD_CSTAT::def()));
    ASSERT_TRUE(db->renameFile("OLD_CSTAT", "CLIENT"));
    ASSERT_TRUE(db->removeFile("CSTAT"));
    ASSERT_TRUE(db->ensureFile(rec::OLD_CLIENT::def()));
    ASSERT_TRUE(db->renameFile("OLD_CLIENT", "CSTAT"));
    Convert_Files(*db, prompter, progress);
    // Both messages are expected: a bad client file does not keep the statement file from being
    // checked.
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Invalid Record Declaration: Invalid Client File",
                                                          "Invalid Record Declaration: Invalid CStat File"}));
    EXPECT_EQ(prompter.shown[0].message.icon, Icon::None);
    EXPECT_EQ(db->fileExists(kClientOld).table(), store::Table::Absent);
    EXPECT_TRUE(store::checkLayout(*db, rec::OLD_CSTAT::def(), "CLIENT"));
}

TEST_F(LayoutConversionTest, AFailedSwapLeavesTheOldFileAsItWas) {
    oldClientFile({{"0010000001", "Mokoena"}});
    // Closes the store's own connection before the database is altered through a raw one.
    db.reset();
    {
        // Something else already carries the name the old file is to be kept under.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "tova-data.db").c_str(), &raw), SQLITE_OK);
        // The key has to be given before the first statement that touches the encrypted database.
        ASSERT_EQ(sqlite3_key(raw, kOwnerPassword, static_cast<int>(std::strlen(kOwnerPassword))), SQLITE_OK);
        // SQLite keeps tables and views in one namespace, so a table cannot be renamed to
        // Client.Old while this view exists.
        ASSERT_EQ(sqlite3_exec(raw, "CREATE VIEW \"Client.Old\" AS SELECT 1", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    store::Status st;
    db = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(db);
    Convert_Files(*db, prompter, progress);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Invalid Record Declaration");
    // Only the start of the text is fixed; the reason that follows is left open.
    EXPECT_EQ(prompter.last().text.rfind("The client file could not be converted: ", 0), 0u) << prompter.last().text;
    EXPECT_TRUE(store::checkLayout(*db, rec::OLD_CLIENT::def(), "CLIENT"));
    // The swap is all or nothing: no nCLIENT table may remain, and CLIENT keeps its older layout
    // and its single row.
    EXPECT_EQ(db->fileExists("nCLIENT").table(), store::Table::Absent);
    ASSERT_TRUE(db->renameFile("CLIENT", "OLD_CLIENT"));
    store::File<rec::OLD_CLIENT> old(*db);
    EXPECT_EQ(old.count(), 1);
}

}  // namespace
}  // namespace tova::utilities::testing
