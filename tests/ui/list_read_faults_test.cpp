// A list window whose page read fails keeps the rows it has and says so once: never a short
// list shown as the whole, never an end taken for the end of the file, never a failure unsaid.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/file.h"
#include "support/fault_backend.h"
#include "support/read_faults.h"
#include "ui/browse_window.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

using rec::AUDIT;

// Forty audit rows, every fifth marked "DEL" and left out of the list: a few pages of a list
// that steps over rows it does not show. DESCRIP holds the row's number.
constexpr int kFaultRows = 40;

class ListReadFaultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::app(); }

    store::Database& fresh() {
        store_ = std::make_unique<testing::TempStore>();
        store::File<AUDIT> audit(store_->db());
        store::Transaction frame(store_->db());
        EXPECT_TRUE(frame.ok());
        shown_.clear();
        for (int i = 0; i < kFaultRows; ++i) {
            audit.clear();
            audit.rec.CLIENT_ID = "C" + std::to_string(1000 + (i * 17) % kFaultRows);
            audit.rec.DATE = 80000 + i;
            audit.rec.DESCRIP = std::to_string(i);
            audit.rec.C_AFTER = i % 5 == 2 ? "DEL" : "1";
            EXPECT_TRUE(audit.add());
            if (i % 5 != 2) shown_.push_back(i);
        }
        EXPECT_TRUE(frame.commit());
        return store_->db();
    }

    static BrowseDef def(Prompter& prompter) {
        BrowseDef s;
        s.title = "Browse the Audit file";
        s.message = "Browsing the Audit file";
        s.columns = {{"CLIENT_ID", "Client"}, {"DESCRIP", "Description"}};
        s.tabs = {{"By Date", "BY_DATE", "Date"}};
        s.filter = leaveOut(AUDIT::def(), "C_AFTER", "DEL");
        s.prompter = &prompter;
        return s;
    }

    static std::vector<int> window(BrowseWindow& w) {
        std::vector<int> numbers;
        for (const auto& row : w.rows().rows())
            numbers.push_back(std::stoi(dict::fieldText(AUDIT::def(), row.record.data(), AUDIT::def().fieldIndex("DESCRIP"))));
        return numbers;
    }

    // The rows a list shows after a move: consecutive rows of the list in its order (none
    // skipped, none left out shown), and an end claimed only where the rows end.
    void expectSoundWindow(BrowseWindow& w, const char* after) {
        SCOPED_TRACE(after);
        const auto rows = window(w);
        if (rows.empty()) return;
        std::size_t at = 0;
        while (at < shown_.size() && shown_[at] != rows.front()) ++at;
        ASSERT_LT(at, shown_.size()) << "a row the list leaves out is shown";
        const std::vector<int> expected(shown_.begin() + static_cast<long>(at),
                                        shown_.begin() + static_cast<long>(std::min(shown_.size(), at + rows.size())));
        EXPECT_EQ(rows, expected);
        if (w.rows().atStart()) EXPECT_EQ(rows.front(), shown_.front()) << "a start claimed before the first row";
        if (w.rows().atEnd()) EXPECT_EQ(rows.back(), shown_.back()) << "an end claimed before the last row";
    }

    std::unique_ptr<testing::TempStore> store_;
    std::vector<int> shown_;   // the rows the list shows, in its order
};

// The moves of a list: opening at the first rows, paging down past the end and back, the last
// rows, a locate; each under every page read failing in turn.
TEST_F(ListReadFaultsTest, AListWhosePageReadFailsKeepsItsRowsAndSaysSoOnce) {
    struct Move {
        const char* name;
        std::function<void(BrowseWindow&)> act;
    };
    const std::vector<Move> moves = {
        {"opened", [](BrowseWindow&) {}},
        {"paged down", [](BrowseWindow& w) { w.pageBy(1); }},
        {"paged down again", [](BrowseWindow& w) { w.pageBy(1); }},
        {"paged up", [](BrowseWindow& w) { w.pageBy(-1); }},
        {"moved down a row", [](BrowseWindow& w) { w.moveBy(w.rows().capacity()); }},
        {"at the last rows", [](BrowseWindow& w) { w.toLast(); }},
        {"at the first rows", [](BrowseWindow& w) { w.toFirst(); }},
    };
    std::optional<ScriptedPrompter> prompter;
    int cleanRows = 0, runs = 0;
    const int reads = test::forEveryFailedRead(
        [&]() -> store::Database& { return fresh(); },
        [&](store::Database& db) {
            prompter.emplace();
            store::File<AUDIT> buffer(db);
            BrowseWindow w(buffer, def(*prompter), Request::None);
            // A failed read of its files keeps the window shut, said once.
            if (!w.start()) return;   // unshown, its view holds one row: six rows make pages of the forty
            w.rows().setCapacity(6);
            w.toFirst();
            for (const auto& move : moves) {
                const std::size_t toldBefore = prompter->shown.size();
                move.act(w);
                expectSoundWindow(w, move.name);
                EXPECT_LE(prompter->shown.size(), toldBefore + 1) << move.name << ": said more than once";
            }
            if (++runs == 1) {
                cleanRows = static_cast<int>(w.rows().rows().size());
                EXPECT_TRUE(prompter->shown.empty()) << "the clean run said a failure";
            }
        },
        [&](int) {
            ASSERT_EQ(prompter->shown.size(), 1u) << "the failed read is said once";
            EXPECT_EQ(prompter->shown[0].message.title, "Corruption Dedected");
        });
    EXPECT_GT(reads, 5);
    EXPECT_GT(cleanRows, 0);
}

// A list window opens the files it shows before it shows: the list's own and those it shows
// besides (a list of movements under it). A read of any of them that fails is said once with
// its report and the window stays shut; a busy store is asked about, and tried again when the
// user says so.
TEST_F(ListReadFaultsTest, AListWindowOpensOnlyWhenEveryFileItShowsCanBeRead) {
    using Fault = test::FaultBackend::Fault;
    struct Case {
        const char* name;
        std::string file;   // the file whose first read fails
        Fault fault;
        int answer;         // to the question a busy store asks; 0: none asked
        bool opens;
        std::string said;   // the title of the one message
    };
    const Case cases[] = {
        {"its own file fails", "AUDIT", Fault::IoError, 0, false, "Corruption Dedected"},
        {"a file it shows besides fails", "STKHIS", Fault::DiskFull, 0, false, "Corruption Dedected"},
        {"busy, tried again", "STKHIS", Fault::Busy, 1, true, "Data Files Busy"},
        {"busy, given up", "AUDIT", Fault::Busy, 2, false, "Data Files Busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& db = fresh();
        auto& faults = test::injectFaults(db);
        faults.failAt(test::FaultBackend::Op::Fetch, 1, c.fault, 1, c.file);
        ScriptedPrompter prompter;
        if (c.answer) prompter.answer(c.answer);
        store::File<AUDIT> buffer(db);
        auto withMovements = def(prompter);
        withMovements.alsoShows = {&rec::STKHIS::def()};
        BrowseWindow w(buffer, withMovements, Request::None);
        EXPECT_EQ(w.start(), c.opens);
        EXPECT_TRUE(faults.fired());
        ASSERT_EQ(prompter.shown.size(), 1u) << ::testing::PrintToString(prompter.texts());
        EXPECT_EQ(prompter.shown[0].message.title, c.said);
        EXPECT_EQ(w.response(), Response::Cancelled);
        if (c.opens) EXPECT_EQ(w.rows().rows().empty(), false) << "opened on its rows";
    }
}

}  // namespace
}  // namespace tova::ui
