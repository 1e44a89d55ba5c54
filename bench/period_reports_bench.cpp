// The management reports over the generated book (report_book.h: 100,000 loans, 50,000 clients
// in 10 branches, 1,000,000 transactions with their schedules and statement charges;
// TOVA_BENCH_LOANS changes the size): the audit trail, the interest and insurance report, the
// management report and the ABC list, each against a plain program doing the same reads with
// prepared SQLite statements and handing its lines to a report writer. Each run is in its own
// process; prints both times, the ratio and each run's peak memory.
//   TOVA_BENCH_LOANS=10000 build/bench/bench/bench_period_reports_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "platform/progress.h"
#include "platform/report_writer.h"
#include "report_book.h"
#include "reports/abc_list.h"
#include "reports/audit_trail.h"
#include "reports/interest_insurance.h"
#include "reports/management_report.h"

namespace {

using namespace tova;
using namespace tova::bench::book;

std::string money(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

report::ReportWriter plainWriter(const char* title) {
    report::Layout layout;
    layout.title = title;
    for (int i = 0; i < 9; ++i) layout.columns.push_back({"C", i * 60.0, 55});
    return report::ReportWriter(layout);
}

// The management report is one branch's page.
const std::string kBranch = "001";

bool inPeriod(DayNumber d) { return d >= kStart && d <= kEnd; }

// A sorted line of the plain programs' lists.
struct Line {
    std::string branch, kind;
    DayNumber date = 0;
    std::string clientId, surname;
    int loanNo = 0;
    double amount = 0;
};

void sortLines(std::vector<Line>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.branch, a.kind, a.date, a.surname) < std::tie(b.branch, b.kind, b.date, b.surname);
    });
}

double printLines(const std::vector<Line>& lines, const char* title) {
    auto writer = plainWriter(title);
    for (const auto& l : lines)
        writer.detail({l.branch, l.kind, std::to_string(l.date), l.clientId, l.surname, std::to_string(l.loanNo),
                       money(l.amount)});
    auto pages = writer.finish();
    benchmark::DoNotOptimize(pages);
    return static_cast<double>(lines.size());
}

// Every branch's clients (or one branch's), then each client's loans and their rows.
template <class EachLoan>
void walkBook(PlainBook& book, EachLoan eachLoan, const std::string& only = {}) {
    std::vector<rec::BRANCH> branches;
    book.branches([&](const rec::BRANCH& b) {
        if (only.empty() || b.BRANCH_ID == only) branches.push_back(b);
    });
    for (const auto& b : branches)
        book.clientsOf(b.BRANCH_ID.str(), [&](const rec::CLIENT& c) {
            std::vector<rec::LOANS> loans;
            book.loansOf(c.CLIENT_ID.str(), [&](const rec::LOANS& l) { loans.push_back(l); });
            for (const auto& l : loans) eachLoan(b, c, l);
        });
}

void BM_AuditTrail(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    for (auto _ : state) {
        auto d = domain(folder, [](store::Database& db, Session& s, Progress& p) {
            auto run = reports::runAuditTrail(db, s, p);
            benchmark::DoNotOptimize(run);
        });
        auto pl = plain(folder, [](PlainBook& book) {
            // The cash-sale clients' loans first, then the period's rows, sorted and printed.
            walkBook(book, [&](const rec::BRANCH&, const rec::CLIENT& c, const rec::LOANS& l) {
                benchmark::DoNotOptimize(c.SURNAME == "CASH SALE" && l.INTEREST_AMOUNT > 0);
            });
            std::vector<Line> lines;
            walkBook(book, [&](const rec::BRANCH& b, const rec::CLIENT& c, const rec::LOANS& l) {
                if (l.STATUS == "DEL") return;
                book.transactionsOf(l, [&](const rec::TRANSACT& t) {
                    if (!inPeriod(t.ZDATE) || t.STATUS == "DEL" || t.STATUS == "JNL") return;
                    lines.push_back({b.SHORTNAME.str(), t.TYPE.str(), t.ZDATE, t.CLIENT_ID.str(),
                                     c.SURNAME.str().substr(0, 20), t.LOAN_NO, t.CREDIT + t.DEBIT});
                });
            });
            sortLines(lines);
            printLines(lines, "Audit Trail");
        });
        reportFigures(state, "Audit trail", d, pl);
    }
}

void BM_InterestInsurance(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    for (auto _ : state) {
        auto d = domain(folder, [](store::Database& db, Session& s, Progress& p) {
            auto run = reports::runInterestInsurance(db, s, p);
            benchmark::DoNotOptimize(run);
        });
        auto pl = plain(folder, [](PlainBook& book) {
            std::vector<rec::BRANCH> branches;
            book.branches([&](const rec::BRANCH& b) { branches.push_back(b); });
            std::vector<Line> lines;
            for (const auto& b : branches)
                book.clientsOf(b.BRANCH_ID.str(), [&](const rec::CLIENT& c) {
                    book.chargesOf(c.CLIENT_ID.str(), [&](const rec::CSTAT& x) {
                        if (!inPeriod(x.ZDATE)) return;
                        lines.push_back({b.SHORTNAME.str(), x.TYPE.str(), x.ZDATE, x.CLIENT_ID.str(),
                                         c.SURNAME.str().substr(0, 20), x.LOAN_NO, x.DEBIT});
                    });
                });
            sortLines(lines);
            printLines(lines, "Interest and Insurance");
        });
        reportFigures(state, "Interest/insurance report", d, pl);
    }
}

void BM_ManagementReport(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    for (auto _ : state) {
        auto d = domain(folder, [](store::Database& db, Session& s, Progress& p) {
            s.BRANCH = kBranch;
            auto run = reports::runManagementReport(db, s, p);
            if (!run.pages) std::fprintf(stderr, "management report: no page (%s)\n", run.readError.c_str());
            benchmark::DoNotOptimize(run);
        });
        auto pl = plain(folder, [](PlainBook& book) {
            // The corrections' walk (loans and charges), then the figures: every loan's rows,
            // schedule and charges, summed into one page.
            walkBook(book, [&](const rec::BRANCH&, const rec::CLIENT& c, const rec::LOANS& l) {
                benchmark::DoNotOptimize(c.SURNAME == "CASH SALE" && l.INTEREST_AMOUNT != 0);
                book.chargesOf(c.CLIENT_ID.str(), [&](const rec::CSTAT& x) { benchmark::DoNotOptimize(x.DEBIT); });
            }, kBranch);
            double sums[6] = {};
            book.clientsOf(kBranch, [&](const rec::CLIENT& c) {
                    book.chargesOf(c.CLIENT_ID.str(), [&](const rec::CSTAT& x) { sums[0] += x.DEBIT; });
                    book.transactionsOfClient(c.CLIENT_ID.str(), [&](const rec::TRANSACT& t) {
                        if (inPeriod(t.ZDATE)) sums[1] += t.CREDIT, sums[2] += t.DEBIT;
                    });
                });
            walkBook(book, [&](const rec::BRANCH&, const rec::CLIENT&, const rec::LOANS& l) {
                sums[3] += l.LOAN_GRANTED;
                book.transactionsOf(l, [&](const rec::TRANSACT& t) { sums[4] += t.CREDIT; });
                book.scheduleOf(l, [&](const rec::SCHEDULE& s) {
                    if (s.ZDATE < kEnd) sums[5] += s.AMOUNT - s.RECEIVED;
                });
            }, kBranch);
            auto writer = plainWriter("Management Report");
            for (double v : sums) writer.detail({money(v)});
            auto pages = writer.finish();
            benchmark::DoNotOptimize(pages);
        });
        reportFigures(state, "Management report", d, pl);
    }
}

void BM_AbcList(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    for (auto _ : state) {
        auto d = domain(folder, [](store::Database& db, Session& s, Progress& p) {
            auto run = reports::runAbcList(db, s, p);
            benchmark::DoNotOptimize(run);
        });
        auto pl = plain(folder, [](PlainBook& book) {
            // The branch codes checked first, then each loan corrected and a line for every live
            // loan as it is read.
            book.allClients([&](const rec::CLIENT& c) { benchmark::DoNotOptimize(c.BRANCH_CODE.str()); });
            auto writer = plainWriter("ABC List");
            std::string lastClient;
            walkBook(book, [&](const rec::BRANCH&, const rec::CLIENT& c, const rec::LOANS& l) {
                if (c.CLIENT_ID.str() != lastClient) {
                    // The client's empty loan 0 looked for in its own frame.
                    lastClient = c.CLIENT_ID.str();
                    rec::LOANS zero;
                    book.begin();
                    benchmark::DoNotOptimize(book.loan(lastClient, 0, "Short Term", zero));
                    book.commit();
                }
                if (l.STATUS == "DEL") return;
                // The loan's charges checked and the loan re-totalled in its own frame.
                book.chargesOf(l, [&](const rec::CSTAT& x) { benchmark::DoNotOptimize(x.TYPE); });
                book.retotal(l);
                double due = 0, paid = 0;
                DayNumber lastPaid = 0;
                book.scheduleOf(l, [&](const rec::SCHEDULE& s) {
                    if (s.ZDATE < kEnd) due += s.AMOUNT;
                });
                book.transactionsOf(l, [&](const rec::TRANSACT& t) {
                    if (t.TYPE == "Payment" && t.ZDATE <= kEnd) paid += t.CREDIT, lastPaid = t.ZDATE;
                });
                writer.detail({c.CLIENT_ID.str(), std::to_string(l.LOAN_NO), c.FIRSTNAME.str(), c.SURNAME.str(),
                               money(l.PURCHASE), money(l.DEPOSIT), money(due - paid), std::to_string(lastPaid)});
            });
            auto pages = writer.finish();
            benchmark::DoNotOptimize(pages);
        });
        reportFigures(state, "ABC list", d, pl);
    }
}

}  // namespace

BENCHMARK(BM_AuditTrail)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterestInsurance)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagementReport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbcList)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
