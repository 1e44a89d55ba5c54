/*
 * Runs the data exports against a test store and compares the files they write, byte for byte,
 * with stored golden files. The tests fill an export's source table through addRow, call runExport
 * on the fixture's database and folder, and check the bytes written or the message shown. Messages
 * collect in the prompter, which has to stay empty across the golden-file runs. The row values are
 * fixed, so the output can be compared from one run to the next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "store/file.h"
#include "utilities/data_exports.h"
#include "utilities_fixture.h"

namespace tova::utilities::testing {
namespace {

namespace fs = std::filesystem;

class DataExportsTest : public UtilitiesTest {
protected:
    // Adds a row to the export's source whose every column holds a value that shows its form:
    // amounts 12.5, -3.456 and 1234567.891 in turn, whole numbers 7 and 123, texts named after
    // their field (the first with a comma and a quote), times 3600001, sent flags 1; the first
    // whole number is the row's own (`row`), so unique numbered keys stay unique.
    void addRow(const ExportSpec& exportDef, DayNumber date, const std::string& tag, int row = 1) {
        const auto& def = exportDef.source();
        // The record size is known only at run time, so the row lives in raw storage made of
        // max_align_t units, which suits the alignment of any ordinary field. The count is rounded
        // up: with 16-byte units a 100-byte record takes (100 + 15) / 16 = 7 units, or 112 bytes.
        std::unique_ptr<std::max_align_t[]> buffer(
            new std::max_align_t[(def.recordSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
        void* record = buffer.get();
        // The new storage is uninitialised, and the loop sets only the exported columns, so the
        // other fields depend on this call for their values.
        def.clear(record);
        int amounts = 0, wholes = 0, texts = 0;
        const double amountValues[] = {12.5, -3.456, 1234567.891};
        for (const auto& column : exportColumns(exportDef)) {
            const int f = column.sourceField;
            const auto& field = def.fields[static_cast<std::size_t>(f)];
            switch (column.form) {
                case ExportForm::Text:
                    dict::setFieldText(def, record, f,
                                       texts++ == 0 ? tag + ", \"" + field.name + "\"" : tag + field.name);
                    break;
                case ExportForm::Money:
                    dict::setFieldReal(def, record, f, amountValues[amounts++ % 3]);
                    break;
                case ExportForm::Whole3:
                case ExportForm::Whole4:
                case ExportForm::Whole5:
                case ExportForm::Whole8:
                    // The counter starts afresh for each row: the first whole number is `row`, the
                    // second 123, the third 7, the fourth 123 again.
                    dict::setFieldInt(def, record, f, wholes == 0 ? row : (wholes % 2 ? 123 : 7));
                    ++wholes;
                    break;
                case ExportForm::Date:
                    dict::setFieldInt(def, record, f, date);
                    break;
                case ExportForm::Time:
                    dict::setFieldInt(def, record, f, 3600001);
                    break;
                case ExportForm::Zero:
                    dict::setFieldInt(def, record, f, 1);
                    break;
            }
        }
        // The file object is handed a pointer into `buffer`, which is declared earlier and
        // therefore outlives it.
        store::FileBase file(*db, def, record);
        // A fatal assertion returns from addRow only; the calling test goes on with its next line.
        ASSERT_TRUE(file.add()) << def.label;
    }

    ScriptedPrompter prompter;
    NullProgress progress;
};

TEST_F(DataExportsTest, EveryExportMatchesItsGoldenFile) {
    const DayNumber lastIn = dayNumber(2022, 2, 28), firstOut = dayNumber(2022, 3, 1);
    // Stops the test if the cut-off constant moves, since the golden files hold rows chosen around
    // this date.
    ASSERT_EQ(lastIn, kExportCutOff);
    ASSERT_TRUE(db->emptyFile(rec::CLIENT::def()));
    for (const auto& exportDef : exportSpecs()) {
        SCOPED_TRACE(exportDef.fileName);
        // Clears whatever rows the source already holds, so the output comes from the three rows
        // below.
        ASSERT_TRUE(db->emptyFile(exportDef.source()));
        addRow(exportDef, lastIn, "A", 1);
        addRow(exportDef, firstOut, "B", 2);
        addRow(exportDef, 0, "C", 3);
        // Works on a copy because exportDef is const here, and a skip count such as 500000 would
        // swallow all three rows.
        auto run = exportDef;
        if (run.skipFirst > 0) run.skipFirst = 1;  // the first record read is skipped whatever its date
        ASSERT_TRUE(runExport(*db, run, folder, prompter, progress));
        const auto golden = fs::path(TOVA_FIXTURES) / "utilities" / exportDef.fileName;
        // Any value of the variable, even an empty one, turns this on. The golden file is then
        // overwritten with the output just made, so the comparison below matches by construction.
        if (std::getenv("TOVA_WRITE_GOLDEN")) fs::copy_file(folder / exportDef.fileName, golden, fs::copy_options::overwrite_existing);
        EXPECT_EQ(bytesOf(folder / exportDef.fileName), bytesOf(golden));
        // A second run gives the same file.
        ASSERT_TRUE(runExport(*db, run, folder, prompter, progress));
        EXPECT_EQ(bytesOf(folder / exportDef.fileName), bytesOf(golden));
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DataExportsTest, TransactSkipsItsFirstHalfMillionRecords) {
    const auto* exportDef = findExport("Export_Transact");
    ASSERT_NE(exportDef, nullptr);
    // Pinned here because the golden-file test lowers a positive skip count to 1 and would not
    // notice a change.
    EXPECT_EQ(exportDef->skipFirst, 500000);
    EXPECT_STREQ(exportDef->fileName, "Transact6.csv");
    addRow(*exportDef, dayNumber(2020, 1, 1), "A");
    ASSERT_TRUE(runExport(*db, *exportDef, folder, prompter, progress));
    // One record lies well inside the skip count, so the file comes out empty, without even a
    // heading line.
    EXPECT_EQ(bytesOf(folder / "Transact6.csv"), "");
}

TEST_F(DataExportsTest, AFileThatCannotBeCreatedIsNamed) {
    const auto* exportDef = findExport("Export_Expenses");
    ASSERT_NE(exportDef, nullptr);
    addRow(*exportDef, 0, "A");
    // The "missing" subfolder is not created by this test, so the output file has no directory to
    // go into.
    EXPECT_FALSE(runExport(*db, *exportDef, folder / "missing", prompter, progress));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "File Error");
    // Looks for the file name only, which leaves the rest of the wording free to change.
    EXPECT_NE(prompter.last().text.find("Expenses.csv"), std::string::npos) << prompter.last().text;
}

}  // namespace
}  // namespace tova::utilities::testing
