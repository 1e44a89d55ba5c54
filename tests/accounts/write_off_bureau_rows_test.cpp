// A reversed write-off takes back the bureau rows its write-off queued, the loan's closure
// (C5NLR_LC, "W") and its closing payment (C5REG_PA, "F"), as long as no batch has taken them
// to the bureau; the loan's own closing payment rows, with the same loan reference, stay. Rows
// the bureau has stay as they are, and the clerk is told.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "accounts/account_fixture.h"
#include "accounts/account_queries.h"
#include "accounts/payment_bureau.h"
#include "accounts/statement.h"
#include "accounts/write_offs.h"
#include "bureau/batch_send.h"
#include "bureau/queue_rows.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "support/store_snapshot.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

// A write-off kind with its buttons in the Query ("&Bad|&Del Sale|&Del Tran|Re&fund|&Repo|&Disc|
// &S B X-Off|&X-Off") and the Reverse Query ("&Bad|Re&f|&Repo|&Disc|&S B X-Off|&X-Off").
struct KindButtons {
    WriteOffKind kind;
    int query;
    int reverse;
};
const KindButtons kKindButtons[] = {
    {WriteOffKind::BadDebt, 1, 1},
    {WriteOffKind::Repossession, 5, 3},
    {WriteOffKind::SmallBalance, 7, 5},
    {WriteOffKind::WriteOff, 8, 6},
};

// The reversal's notice of rows the bureau already has.
const char* kBureauHasThem =
    "CompuScan already has the rows of this write-off:|they were sent before the reversal and stay as sent.";

// L1 is settled at 1242.00 (fixture) on 20/06/2017: its write-off queues a payment of 1242 and,
// L1 being registered, a closure "W".
class WriteOffBureauRows : public testing::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        registerWriteOffs(table);
        table["Calc_Statement_Balance"] = [](ActionContext& ctx) {
            NullProgress progress;
            return Calc_Statement_Balance(ctx, progress);
        };
    }

    // The loan's own closing payment row of 1242, as the payment posting queues it, made at
    // `time` on the write-off's day: it differs from the write-off's only in its time.
    void queueOwnClosingPayment(ClockCount time) {
        session.fixedClock = time;
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = kClient;
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        ASSERT_TRUE(queuePaymentRegistration(*db, session, clients.rec, kClient, 1, "Short Term", session.today(),
                                             1242, true));
    }

    using Action = core::Result<QueryRun> (*)(ActionContext&, const rec::LOANS&, const DateLoanPrompt&,
                                              const RoutineTable&);
    // The workspace's Query or Reverse Query on L1 at `time`, dated `date`: `button`, then Yes.
    core::Result<QueryRun> act(Action action, int button, DayNumber date, ClockCount time) {
        session.fixedClock = time;
        prompter = ScriptedPrompter{};
        prompter.answer(button).answer(1);
        ActionContext ctx{*db, session, prompter};
        return action(ctx, loan(), [date](Session& s) {
            s.LOAN_NO = 1;
            s.END_DATE = date;
            return true;
        }, table);
    }
    void writeOff(const KindButtons& k, ClockCount time) {
        ASSERT_TRUE(act(Query_Action, k.query, ymd(2017, 6, 20), time).isDoneWith(QueryRun::RoutineDone))
            << writeOffText(k.kind).routine;
    }
    void reverse(const KindButtons& k, ClockCount time) {
        ASSERT_TRUE(act(Reverse_Query_Action, k.reverse, ymd(2017, 6, 21), time).isDoneWith(QueryRun::RoutineDone))
            << writeOffText(k.kind).reversal;
        ASSERT_TRUE(loan().STATUS.blank());
    }

    // Builds the next batch file; with a job, the bureau took it as that job. Its lines, each
    // split into its fields without their quotes and trailing blanks.
    std::vector<std::vector<std::string>> send(std::int32_t job) {
        NullProgress progress;
        const auto file = folder / ("batch" + std::to_string(++batches) + ".txt");
        const bureau::WrittenRows rows = bureau::buildBatch(*db, file, progress, session.today());
        EXPECT_FALSE(rows.failure.failed()) << rows.failure.file;
        if (job != 0) EXPECT_FALSE(bureau::stampBatch(*db, rows, job).failed());
        std::vector<std::vector<std::string>> lines;
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> fields;
            for (std::size_t start = 0;;) {
                const auto bar = line.find('|', start);
                std::string f = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
                if (f.size() >= 2 && f.front() == '"') f = f.substr(1, f.size() - 2);
                while (!f.empty() && f.back() == ' ') f.pop_back();
                fields.push_back(f);
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            lines.push_back(fields);
        }
        return lines;
    }

    // The two queue files a write-off adds to, row by row.
    std::vector<std::string> queued() {
        std::vector<std::string> rows;
        for (const auto& c : allRows<rec::C5NLR_LC>()) rows.push_back(test::rowText(rec::C5NLR_LC::def(), &c));
        for (const auto& p : allRows<rec::C5REG_PA>()) rows.push_back(test::rowText(rec::C5REG_PA::def(), &p));
        return rows;
    }

    // What the clerk was told of the bureau.
    std::vector<std::string> told() const {
        std::vector<std::string> texts;
        for (const auto& shown : prompter.shown)
            if (shown.message.title == "CompuScan") texts.push_back(shown.message.text);
        return texts;
    }

    RoutineTable table;
    ScriptedPrompter prompter;
    int batches = 0;
};

// Written off at 10:30 and reversed at 10:45 before any batch: the next batch holds the loan's
// own closing payment of 10:00 and nothing of the write-off.
TEST_F(WriteOffBureauRows, AReversalBeforeTheSendLeavesOnlyTheLoansOwnRows) {
    for (const auto& k : kKindButtons) {
        SCOPED_TRACE(writeOffText(k.kind).reversal);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(queueOwnClosingPayment(clockCount(10, 0, 0)));
        ASSERT_NO_FATAL_FAILURE(writeOff(k, clockCount(10, 30, 0)));
        ASSERT_EQ(allRows<rec::C5NLR_LC>().size(), 1u);
        ASSERT_EQ(allRows<rec::C5REG_PA>().size(), 2u);
        ASSERT_NO_FATAL_FAILURE(reverse(k, clockCount(10, 45, 0)));
        EXPECT_TRUE(told().empty());

        // Head: type, sub-type, line, created date, created time, country; then identity,
        // payment date, amount, payment type, payment reference, loan reference.
        const std::vector<std::vector<std::string>> expected = {
            {"CSREG", "PAYMENT", "1", "20170620", "100000", "ZA", "8001015009087", "20170620", "1242", "F",
             "PABC0000123ST1", "ABC0000123ST1"},
        };
        EXPECT_EQ(send(4711), expected);
    }
}

// Once a batch has taken the write-off's rows to the bureau (answered with a job, or still
// awaiting the answer), the reversal leaves them as they are and tells the clerk.
TEST_F(WriteOffBureauRows, RowsTheBureauHasStayAndTheClerkIsTold) {
    struct Case {
        const char* name;
        std::int32_t job;   // 0: the batch is still with the bureau, unanswered
    };
    const Case cases[] = {{"sent as a job", 4711}, {"in a batch awaiting the bureau's answer", 0}};
    for (const auto& k : kKindButtons) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writeOffText(k.kind).reversal) + ", " + c.name);
            TearDown();
            SetUp();
            ASSERT_NO_FATAL_FAILURE(queueOwnClosingPayment(clockCount(10, 0, 0)));
            ASSERT_NO_FATAL_FAILURE(writeOff(k, clockCount(10, 30, 0)));
            ASSERT_EQ(send(c.job).size(), 3u);
            const auto before = queued();
            ASSERT_NO_FATAL_FAILURE(reverse(k, clockCount(10, 45, 0)));
            EXPECT_EQ(queued(), before);
            EXPECT_EQ(told(), std::vector<std::string>{kBureauHasThem});
        }
    }
}

// The rows no batch has taken to the bureau go, whatever became of them short of that; those
// the bureau has stay.
TEST_F(WriteOffBureauRows, EachStateOfTheRowsDecides) {
    struct State {
        const char* name;
        std::int32_t job;
        std::int32_t line;
        std::uint8_t finished;
        bool stays;
    };
    const State states[] = {
        {"queued", 0, 0, 0, false},
        {"written into a batch the bureau never took", 0, 3, 0, false},
        {"held back", bureau::ExcludedJob, 0, 1, false},
        {"in a batch awaiting the bureau's answer", 0, 3, bureau::kAwaitingMark, true},
        {"sent", 4711, 3, 0, true},
        {"answered", 4711, 3, 1, true},
    };
    const KindButtons& k = kKindButtons[3];
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(writeOff(k, clockCount(10, 30, 0)));
        auto put = [&](auto& file) {
            ASSERT_TRUE(file.setFileOrder());
            for (;;) {
                auto st = file.next();
                if (st.isEndOfFile()) break;
                ASSERT_TRUE(st);
                file.rec.JOBID = s.job;
                file.rec.REFERENCE_NO = s.line;
                file.rec.FINISHED = s.finished;
                ASSERT_TRUE(file.put());
            }
        };
        store::File<rec::C5NLR_LC> closures(*db);
        store::File<rec::C5REG_PA> payments(*db);
        ASSERT_NO_FATAL_FAILURE(put(closures));
        ASSERT_NO_FATAL_FAILURE(put(payments));
        const auto before = queued();
        ASSERT_NO_FATAL_FAILURE(reverse(k, clockCount(10, 45, 0)));
        if (s.stays) {
            EXPECT_EQ(queued(), before);
            EXPECT_EQ(told(), std::vector<std::string>{kBureauHasThem});
        } else {
            EXPECT_TRUE(queued().empty());
            EXPECT_TRUE(told().empty());
        }
    }
}

}  // namespace
}  // namespace tova::accounts
