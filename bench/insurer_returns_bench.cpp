// The insurer's returns over the generated book of the report benchmarks (report_book.h:
// 100,000 loans, 1,000,000 transactions; TOVA_BENCH_LOANS changes the size): the credit-life
// return, the monthly fees and the FSB / NCR report, each against a plain program doing the
// same reads with prepared SQLite statements and writing its lines as it reads them. Each run is
// in its own process; prints both times, the ratio and each run's peak memory.
//   TOVA_BENCH_LOANS=10000 build/bench/bench/bench_insurer_returns_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "insurer/credit_life_return.h"
#include "insurer/insurance_information.h"
#include "insurer/monthly_fees.h"
#include "platform/progress.h"
#include "platform/report_writer.h"
#include "posting_beside.h"
#include "report_book.h"

namespace {

using namespace tova;
using namespace tova::bench::book;

fs::path outFolder(const char* name) {
    fs::path folder = fs::temp_directory_path() / "tova-bench-insurer" / name;
    fs::create_directories(folder);
    return folder;
}

void BM_CreditLifeReturn(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    for (auto _ : state) {
        auto d = domain(folder, [](store::Database& db, Session&, Progress& p) {
            auto out = insurer::writeCreditLifeReturn(db, outFolder("domain"), kToday, "1.10", p);
            if (!out.written()) std::fprintf(stderr, "credit-life return: %s\n", out.fileError.c_str());
            benchmark::DoNotOptimize(out.rows);
        });
        auto pl = plain(folder, [](PlainBook& book) {
            // Every loan in key order, its own transactions, then its client by key; a line each.
            FILE* out = std::fopen((outFolder("plain") / "credit_life.csv").c_str(), "w");
            const auto period = insurer::creditLifePeriod(kToday);
            book.allLoans([&](const rec::LOANS& l) {
                if (l.WRITEOFF_AMOUNT == 0 || l.WRITEOFF_AMOUNT == 1) return;
                double paid = 0;
                bool qualifies = true;
                book.transactionsOf(l, [&](const rec::TRANSACT& t) {
                    if (t.STATUS == "BAD" || t.STATUS == "REP" || t.STATUS == "DIS" || t.STATUS == "SBX" ||
                        t.STATUS == "XOF")
                        qualifies = false;
                    if (t.TYPE == "Payment" && t.ZDATE <= period.end) paid += t.CREDIT;
                });
                if (!qualifies) return;
                rec::CLIENT c;
                if (!book.client(l.CLIENT_ID.str(), c)) return;
                std::fprintf(out, "%s%s,%s %s,%s,%.2f,%.2f,%d\n", l.BRANCH_ID.str().c_str(), l.CLIENT_ID.str().c_str(),
                             c.SURNAME.str().c_str(), c.FIRSTNAME.str().c_str(), c.ID_NUMBER.str().c_str(),
                             l.LOAN_GRANTED - paid, l.INSURANCE_AMOUNT / l.WRITEOFF_AMOUNT, c.ZDOB);
            });
            std::fclose(out);
        });
        reportFigures(state, "Credit-life return", d, pl);
    }
}

void BM_MonthlyFees(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    for (auto _ : state) {
        auto d = domain(folder, [](store::Database& db, Session&, Progress& p) {
            auto out = insurer::writeMonthlyFees(db, outFolder("domain"), "001", insurer::creditLifePeriod(kToday),
                                                 kToday, clockCount(9, 0, 0), p);
            if (!out.written()) std::fprintf(stderr, "monthly fees: %s\n", out.fileError.c_str());
            benchmark::DoNotOptimize(out.pages);
        });
        auto pl = plain(folder, [](PlainBook& book) {
            // Every transaction in key order; the loan of each issued fee by its key; a line to
            // the file and to the page for each fee of the period.
            const auto period = insurer::creditLifePeriod(kToday);
            FILE* out = std::fopen((outFolder("plain") / "MthFee001.csv").c_str(), "w");
            report::Layout layout;
            layout.title = "Monthly Fee";
            for (int i = 0; i < 6; ++i) layout.columns.push_back({"C", i * 60.0, 55});
            report::ReportWriter writer(layout);
            book.allTransactions([&](const rec::TRANSACT& t) {
                if (t.ZDATE < period.start || t.ZDATE > period.end || t.STATUS == "DEL" || !(t.MTH_FEE > 0)) return;
                double fee = t.MTH_FEE;
                if (t.TYPE == "Loan") {
                    rec::LOANS l;
                    fee = book.loan(t.CLIENT_ID.str(), t.LOAN_NO, t.LOAN_TYPE.str(), l) && l.WRITEOFF_AMOUNT != 0
                              ? t.MTH_FEE / l.WRITEOFF_AMOUNT
                              : 0;
                }
                char line[64];
                std::snprintf(line, sizeof line, "%.2f", fee);
                std::fprintf(out, "%s,%d,%d,%s\n", t.CLIENT_ID.str().c_str(), t.LOAN_NO, t.ZDATE, line);
                writer.detail({t.CLIENT_ID.str(), std::to_string(t.LOAN_NO), std::to_string(t.ZDATE), line});
            });
            std::fclose(out);
            auto pages = writer.finish();
            benchmark::DoNotOptimize(pages);
        });
        reportFigures(state, "Monthly fees", d, pl);
    }
}

void BM_FsbNcrReport(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    for (auto _ : state) {
        auto d = domain(folder, [](store::Database& db, Session& s, Progress& p) {
            auto run = insurer::runInsuranceInformation(db, s, p, [](report::PageSet&& pages, const insurer::BranchCover&) {
                benchmark::DoNotOptimize(pages);
            });
            if (!run.readError.empty()) std::fprintf(stderr, "FSB / NCR report: %s\n", run.readError.c_str());
        });
        auto pl = plain(folder, [](PlainBook& book) {
            // Each branch's clients and their loans; each loan re-totalled in its own frame; its payments, and its schedule when
            // it is paid up; a line for each loan with cover, a page set for each branch.
            std::vector<rec::BRANCH> branches;
            book.branches([&](const rec::BRANCH& b) { branches.push_back(b); });
            for (const auto& b : branches) {
                report::Layout layout;
                layout.title = "INSURANCE INFORMATION";
                for (int i = 0; i < 8; ++i) layout.columns.push_back({"C", i * 60.0, 55});
                report::ReportWriter writer(layout);
                book.clientsOf(b.BRANCH_ID.str(), [&](const rec::CLIENT& c) {
                    std::vector<rec::LOANS> loans;
                    book.loansOf(c.CLIENT_ID.str(), [&](const rec::LOANS& l) { loans.push_back(l); });
                    for (const auto& l : loans) {
                        if (l.STATUS == "DEL") continue;
                        book.retotal(l);
                        double paid = 0;
                        book.transactionsOf(l, [&](const rec::TRANSACT& t) {
                            if (t.TYPE == "Payment" && t.STATUS != "DEL") paid += t.CREDIT;
                        });
                        const double owed = l.LOAN_GRANTED + l.INTEREST_AMOUNT;
                        if (owed <= paid) {
                            rec::SCHEDULE last{};
                            book.scheduleOf(l, [&](const rec::SCHEDULE& s) { last = s; });
                            if (last.ZDATE < kStart) continue;
                        }
                        char line[64];
                        std::snprintf(line, sizeof line, "%.2f", owed - paid);
                        writer.detail({c.CLIENT_ID.str(), c.SURNAME.str(), std::to_string(l.LOAN_NO), line});
                    }
                });
                auto pages = writer.finish();
                benchmark::DoNotOptimize(pages);
            }
        });
        reportFigures(state, "FSB / NCR report", d, pl);
    }
}

// The FSB / NCR report's re-totals with a counter posting beside it, on a copy of the book
// where every loan's repaid total is out by a rand, so each loan is corrected: the longest time
// a batch held the writer lock and the longest wait of a posting.
void BM_FsbNcrBesidePostings(benchmark::State& state) {
    const auto book = makeBook(loanCount());
    for (auto _ : state) {
        const auto f = besidePostings(book, "UPDATE LOANS SET AMOUNT_REPAID = AMOUNT_REPAID + 1",
                                      [](store::Database& db, Session& s, Progress& p) {
                                          auto run = insurer::runInsuranceInformation(
                                              db, s, p, [](report::PageSet&& pages, const insurer::BranchCover&) {
                                                  benchmark::DoNotOptimize(pages);
                                              });
                                          benchmark::DoNotOptimize(run);
                                      });
        printBeside(state, "FSB / NCR report", f);
    }
}

}  // namespace

BENCHMARK(BM_CreditLifeReturn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthlyFees)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FsbNcrReport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FsbNcrBesidePostings)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
