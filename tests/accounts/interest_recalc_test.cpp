// The interest recalculation of one loan: the loans it leaves alone, and the list of interest
// charges it is run from, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "accounts/interest_recalc.h"
#include "accounts/ui/interest_windows.h"
#include "interest_fixture.h"
#include "reports/ui/selection_dialogs.h"

namespace tova::accounts::testing {
namespace {

using Texts = std::vector<std::string>;

constexpr const char* kWrittenOffText =
    "Interest Calculations: This loan has been written off.|Reverse its write-off before its interest is "
    "recalculated.";
constexpr const char* kDeletedText =
    "Interest Calculations: This loan has been deleted.|The interest of a deleted loan is not recalculated.";

// The worked loan charged by the runs of 16/05 and 16/06/2017, with the status `status`.
class RecalcTest : public InterestTest {
protected:
    void chargedLoan(const std::string& status) {
        store::File<rec::LOANS> loans(*db);
        chargedWorkedLoan(loans);
        loans.rec.STATUS = status;
        ASSERT_TRUE(loans.put());
        session.VAT_RATE = 15;
    }
    // The 16/06 interest charge is posted wrong (99.99): the recalculation of 16/05 to 16/06
    // posts it again at 27.98.
    void wrongJuneInterest() {
        store::File<rec::CSTAT> charges(*db);
        ASSERT_TRUE(charges.setFileOrder());
        for (;;) {
            auto st = charges.next();
            if (st.isEndOfFile()) break;
            ASSERT_TRUE(st);
            if (charges.rec.CLIENT_ID == "WRK0000001" && charges.rec.ZDATE == ymd(2017, 6, 16) &&
                charges.rec.TYPE == "Int") {
                charges.rec.DEBIT = 99.99;
                ASSERT_TRUE(charges.put());
            }
        }
    }
    // The loan row and its charges, as they stand.
    std::string bookOf() {
        const auto l = loanOf("WRK0000001");
        std::string out = totalsOf("WRK0000001") + " VAT " + std::to_string(cents(l.VAT));
        for (const auto& c : chargesOf("WRK0000001")) out += " | " + c;
        return out;
    }
    const LoanKey key{"WRK0000001", 1, "Short Term"};
};

// A written-off loan's charge totals are what its write-off left of them, and a deleted loan
// is out of the book: the recalculation refuses both, before any date, and writes nothing.
// A live loan is recalculated.
TEST_F(RecalcTest, AWrittenOffOrDeletedLoanIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* status;
        const char* text;   // nullptr: recalculated
    };
    const Case cases[] = {{"BAD", kWrittenOffText}, {"XOF", kWrittenOffText}, {"SBX", kWrittenOffText},
                          {"REP", kWrittenOffText}, {"DEL", kDeletedText},     {"", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("status '") + c.status + "'");
        TearDown();
        SetUp();
        chargedLoan(c.status);
        if (HasFatalFailure()) return;
        wrongJuneInterest();
        const std::string before = bookOf();

        ScriptedPrompter asked;
        const auto check = checkRecalculation(*db, asked, key);
        ScriptedPrompter recalculated;
        const auto recalc = recalculateInterest(*db, session, recalculated, key, ymd(2017, 5, 16), ymd(2017, 6, 16));
        if (c.text) {
            EXPECT_EQ(check.kind(), core::ResultKind::Refused);
            EXPECT_EQ(asked.texts(), Texts{c.text});
            EXPECT_EQ(recalc.kind(), core::ResultKind::Refused);
            EXPECT_EQ(recalculated.texts(), Texts{c.text});
            EXPECT_EQ(bookOf(), before) << "nothing written";
        } else {
            EXPECT_TRUE(check.isDoneWith(LoanRecalc::Recalculated));
            EXPECT_TRUE(asked.texts().empty());
            EXPECT_TRUE(recalc.isDoneWith(LoanRecalc::Recalculated));
            const Texts charged = chargesOf("WRK0000001");
            EXPECT_NE(std::find(charged.begin(), charged.end(), "16/06/2017 Int 27.98"), charged.end());
        }
    }
    ScriptedPrompter none;
    EXPECT_TRUE(checkRecalculation(*db, none, {"NOBODY0001", 1, "Short Term"}).isDoneWith(LoanRecalc::NoLoan));
}

// The list of interest charges over the stat file, started and shown.
struct StatList {
    StatList(store::Database& db, Session& session, Prompter& prompter)
        : ctx{db, session, prompter, nullptr}, stat(db), list(stat, ui::statBrowse(ctx, stat), tova::ui::Request::None) {
        EXPECT_TRUE(list.start());
        list.show();
    }
    // Each row shown: client, date, debit.
    Texts shown() {
        Texts out;
        for (int r = 0; r < list.model().rowCount(); ++r)
            out.push_back((list.model().text(r, 0) + " " + list.model().text(r, 2) + " " + list.model().text(r, 3))
                              .toStdString());
        return out;
    }
    std::string selected() {
        const int r = list.currentRow();
        return r < 0 ? std::string{} : shown().at(static_cast<std::size_t>(r));
    }
    ui::WindowContext ctx;
    store::File<rec::CSTAT> stat;
    tova::ui::BrowseWindow list;
};

// Delete on a written-off loan's row says why at once: no "Dates" box, no date range.
TEST_F(RecalcTest, DeleteOnAWrittenOffLoanRefusesBeforeTheDates) {
    ASSERT_TRUE(QCoreApplication::instance()) << "the test environment's application object";
    chargedLoan("XOF");
    ScriptedPrompter prompter;
    StatList stat(*db, session, prompter);
    const Texts before = stat.shown();
    stat.list.setCurrentRow(3);
    ASSERT_EQ(stat.selected(), "WRK0000001 16/06/2017 23.33");
    // A date range asked for is noted and cancelled (the timer goes with the test).
    bool rangeAsked = false;
    QTimer watch;
    watch.setSingleShot(true);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<reports::SelectionDialog*>(QApplication::activeModalWidget())) {
            rangeAsked = true;
            d->cancelButton()->click();
        }
    });
    watch.start(0);
    stat.list.deleteRow();
    EXPECT_FALSE(rangeAsked);
    EXPECT_EQ(prompter.texts(), Texts{kWrittenOffText});
    EXPECT_EQ(stat.shown(), before);
}

// After a recalculation the list shows the charges it posted, the same row selected.
TEST_F(RecalcTest, TheListShowsWhatTheRecalculationPostedAtOnce) {
    ASSERT_TRUE(QCoreApplication::instance()) << "the test environment's application object";
    chargedLoan("");
    wrongJuneInterest();
    ScriptedPrompter prompter;
    prompter.answer(1).answer(1);   // the "Dates" notice, then Yes
    StatList stat(*db, session, prompter);
    ASSERT_EQ(stat.shown(), (Texts{"ABC0000123 16/05/2017 25.00", "ABC0000123 16/06/2017 25.00",
                                  "WRK0000001 16/05/2017 6.01", "WRK0000001 16/06/2017 99.99"}));
    stat.list.setCurrentRow(3);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<reports::SelectionDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->startField()->setText("16/05/2017");
        d->endField()->setText("16/06/2017");
        d->acceptButton()->click();
    });
    stat.list.deleteRow();
    ASSERT_EQ(prompter.texts().size(), 2u) << (prompter.texts().empty() ? "" : prompter.texts().back());
    EXPECT_EQ(stat.shown(), (Texts{"ABC0000123 16/05/2017 25.00", "ABC0000123 16/06/2017 25.00",
                                  "WRK0000001 16/05/2017 6.01", "WRK0000001 16/06/2017 27.98"}));
    EXPECT_EQ(stat.selected(), "WRK0000001 16/06/2017 27.98");
}

}  // namespace
}  // namespace tova::accounts::testing
