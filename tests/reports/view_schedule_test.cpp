// The current loan's schedule report lists its rows and stops at the first row of another
// loan, loan type or client.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "reports/view_schedule.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::reports {
namespace {

// Writes five schedule rows to a new database in a temporary folder, runs View_Schedule for the
// loan named in the session, and searches the text of the page it previewed. The output object
// records previews instead of showing them, so a second run with PRINT_FLAG off can be checked by
// the count staying the same.
TEST(ViewSchedule, ListsTheLoansRowsOnly) {
    std::random_device rd;
    // The random suffix keeps runs that share the temporary directory apart.
    const auto folder = std::filesystem::temp_directory_path() / ("tova-schedule-" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    {
        store::Status st;
        auto db = store::Database::open(folder, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        store::File<rec::SCHEDULE> f(*db);
        struct Row {
            const char* client;
            int loanNo;
            const char* type;
            double amount;
            unsigned day;
        };
        // The first two rows belong to the wanted loan. Each of the others differs from it in one
        // part only: 999 in the loan number, 888 in the loan type, 777 in the client.
        const Row rows[] = {{"C1", 2, "Short Term", 2554, 28}, {"C1", 2, "Short Term", -12.5, 25},
                            {"C1", 3, "Short Term", 999, 1},   {"C1", 2, "Med Term", 888, 2},
                            {"C2", 2, "Short Term", 777, 3}};
        for (const Row& r : rows) {
            // Empties the record buffer, so no field carries over from the row before.
            f.clear();
            f.rec.CLIENT_ID = r.client;
            f.rec.LOAN_NO = static_cast<std::int16_t>(r.loanNo);
            f.rec.LOAN_TYPE = r.type;
            f.rec.AMOUNT = r.amount;
            f.rec.ZDATE = dayNumber(2025, 3, r.day);
            ASSERT_TRUE(f.add());
        }
        Session s;
        s.CLIENT_ID = "C1";
        s.LOAN_NO = 2;
        s.LOAN_TYPE = "Short Term";
        s.PRINT_FLAG = true;
        report::RecordingReportOutput output;
        View_Schedule(*db, s, output);
        ASSERT_EQ(output.previewed.size(), 1u);
        const std::string text = report::pageText(output.previewed[0].pages.at(0));
        EXPECT_NE(text.find("R 2554.00 28/03/2025 2"), std::string::npos) << text;
        EXPECT_NE(text.find("R -12.50 25/03/2025 2"), std::string::npos) << text;
        // A plain search for digits, so these amounts must not occur inside any other text on the
        // page.
        for (const char* other : {"999", "888", "777"}) EXPECT_EQ(text.find(other), std::string::npos) << text;
        s.PRINT_FLAG = false;
        View_Schedule(*db, s, output);
        EXPECT_EQ(output.previewed.size(), 1u);
    }
    // Runs after the inner block has closed the file and the database, since some platforms refuse
    // to delete open files.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tova::reports
