// Every money routine of the account run once for each page read it makes, with that read
// failing: it either says it failed and leaves every file as it was, or ends as the clean run
// did, rows, session and pages alike. A read taken for the end of a file or a missing row
// (a payment split with no VAT, a re-split against a blank loan, a receipt that thanks a
// client for a loan still owing) fails here.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "accounts/account_fixture.h"
#include "accounts/loan_account.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "accounts/payment_reallocation.h"
#include "accounts/receipt.h"
#include "accounts/statement_report.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "platform/profile_file.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "support/read_faults.h"
#include "support/store_snapshot.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

// What one run left: its result, what it showed and printed, and the session's figures it sets.
struct Outcome {
    bool failed = false;
    std::string shown;    // the titles of the messages shown
    std::string printed;  // the text of the pages printed or previewed
    std::string figures;  // the session's VAT rate and outstanding amount
};

std::string rowDiff(const test::StoreSnapshot& a, const test::StoreSnapshot& b) {
    std::string out;
    for (const auto& [label, rows] : a) {
        auto it = b.find(label);
        if (it == b.end()) continue;
        for (std::size_t i = 0; i < std::min(rows.size(), it->second.size()); ++i)
            if (rows[i] != it->second[i]) out += label + "\n- " + rows[i] + "\n+ " + it->second[i] + "\n";
    }
    return out;
}

class FailedReads : public testing::AccountTest {
protected:
    // Two payments on L1, as the clerk took them.
    void addPayments() {
        addCashPayment(ymd(2017, 6, 7), 500);
        addCashPayment(ymd(2017, 6, 16), 300);
    }

    // The figures the workspace sets before it calls a routine.
    LoanFigures retotal() {
        rec::LOANS current;
        LoanFigures figures;
        ScriptedPrompter quiet;
        EXPECT_TRUE(retotalLoan(*db, session, quiet, kClient, 1, "Short Term", current, figures)
                        .isDoneWith(LoanRetotal::Retotalled));
        session.STATEMENT_BALANCE = fromCents(figures.settlement);
        return figures;
    }

    // Runs `run` clean, then once for every page read it makes with that read failing, each
    // time from the folder as it stands now; every run must hold. Answers the runs that held
    // and the runs made.
    std::pair<int, int> everyReadFailing(const std::function<Outcome(store::Database&, Session&)>& run) {
        const auto kept = folder.parent_path() / (folder.filename().string() + "-template");
        db.reset();
        std::filesystem::remove_all(kept);
        std::filesystem::copy(folder, kept, std::filesystem::copy_options::recursive);
        const Session start = session;
        auto fresh = [&]() -> store::Database& {
            db.reset();
            test::copyWorkFolder(kept, folder);
            store::Status st;
            db = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
            EXPECT_TRUE(db) << st.text;
            session = start;
            // Each run stamps its rows from the same clock count, as the clean run did.
            session.stamps = std::make_shared<ZuniqueGenerator>(session);
            return *db;
        };
        const test::StoreSnapshot before = test::snapshot(fresh());
        const Outcome clean = run(*db, session);
        EXPECT_FALSE(clean.failed) << clean.shown;
        const test::StoreSnapshot cleanRows = test::snapshot(*db);

        Outcome last;
        int held = 0;
        const int reads = test::forEveryFailedRead(
            fresh, [&](store::Database& d) { last = run(d, session); },
            [&](int nth) {
                const test::StoreSnapshot after = test::snapshot(*db);
                bool ok = false;
                if (last.failed) {
                    // A failure said, and every file as before the run.
                    ok = last.shown.find("Corruption Dedected") != std::string::npos && after == before &&
                         last.printed.empty();
                    EXPECT_TRUE(ok) << "read " << nth << " failed: shown [" << last.shown << "]\n"
                                    << test::differences(before, after);
                } else {
                    // Or the run as the clean one.
                    ok = after == cleanRows && last.printed == clean.printed && last.figures == clean.figures;
                    EXPECT_TRUE(ok) << "read " << nth << " failed, answered done: shown [" << last.shown << "]\n"
                                    << test::differences(cleanRows, after) << rowDiff(cleanRows, after) << "\nprinted:\n"
                                    << last.printed << "\nfigures " << last.figures << " clean " << clean.figures;
                }
                held += ok ? 1 : 0;
            });
        std::filesystem::remove_all(kept);
        return {held, reads};
    }

    PaymentDraft draft;  // the payment form as the clerk accepts it (its row: the payment a receipt is for)

    static Outcome outcomeOf(const core::ResultBase& r, const ScriptedPrompter& prompter, const Session& s,
                             const std::string& printed = "") {
        Outcome o;
        o.failed = r.isFailed();
        for (const auto& m : prompter.shown) o.shown += m.message.title + "; ";
        o.printed = printed;
        o.figures = std::to_string(cents(s.VAT_RATE)) + " " + std::to_string(cents(s.AMOUNT_LEFT)) + " " +
                    std::to_string(cents(s.OUT_CAPITAL)) + " " + std::to_string(cents(s.OUT_VAT));
        return o;
    }

    static std::string pagesText(const std::vector<report::PageSet>& outputs) {
        std::string text;
        for (const auto& out : outputs)
            for (const auto& page : out.pages) text += report::pageText(page);
        return text;
    }
};

TEST_F(FailedReads, EveryMoneyRoutineStopsOrEndsAsTheCleanRun) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<Outcome(store::Database&, Session&)> run;
    };
    const Case cases[] = {
        {"payment posting",
         [this]() {
             ProfileFile money(folder / "Money.ini");
             draft = openPayment(*db, session, retotal(), money);
             draft.row.CREDIT = 175.11;
         },
         [this](store::Database& db, Session& s) {
             ScriptedPrompter prompter;
             report::RecordingReportOutput output;
             ProfileFile money(folder / "Money.ini");
             PaymentDraft d = draft;
             PaymentServices sv{db, s, prompter, output, money, ""};
             return outcomeOf(acceptPayment(sv, d), prompter, s);
         }},
        {"payment re-allocation",
         [this]() { addPayments(); },
         [](store::Database& db, Session& s) {
             ScriptedPrompter prompter;
             return outcomeOf(Reallocate_Payments(db, s, prompter), prompter, s);
         }},
        {"write-off",
         [this]() {
             addPayments();
             retotal();
         },
         [](store::Database& db, Session& s) {
             ScriptedPrompter prompter;
             ActionContext ctx{db, s, prompter};
             return outcomeOf(writeOffLoan(ctx, WriteOffKind::WriteOff), prompter, s);
         }},
        {"write-off reversal",
         [this]() {
             addPayments();
             retotal();
             ScriptedPrompter prompter;
             ActionContext ctx{*db, session, prompter};
             ASSERT_TRUE(writeOffLoan(ctx, WriteOffKind::WriteOff).isDone());
         },
         [](store::Database& db, Session& s) {
             ScriptedPrompter prompter;
             ActionContext ctx{db, s, prompter};
             return outcomeOf(reverseWriteOff(ctx, WriteOffKind::WriteOff), prompter, s);
         }},
        {"receipt",
         [this]() {
             addPayments();
             draft.row = rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT).at(1);
         },
         [this](store::Database& db, Session& s) {
             ScriptedPrompter prompter;
             report::RecordingReportOutput output;
             s.PRINT_FLAG = true;
             const auto r = Print_Receipt(db, s, prompter, output, draft.row);
             return outcomeOf(r, prompter, s, pagesText(output.printed));
         }},
        {"statement",
         [this]() { addPayments(); },
         [](store::Database& db, Session& s) {
             ScriptedPrompter prompter;
             report::RecordingReportOutput output;
             NullProgress progress;
             const auto r = Print_Statement(db, s, prompter, progress, output);
             return outcomeOf(r, prompter, s, pagesText(output.previewed));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.prepare();
        const auto [held, runs] = everyReadFailing([&](store::Database& d, Session& s) { return c.run(d, s); });
        EXPECT_EQ(held, runs);
        std::cout << "[ runs held ] " << c.name << ": " << held << " of " << runs << "\n";
    }
}

}  // namespace
}  // namespace tova::accounts
