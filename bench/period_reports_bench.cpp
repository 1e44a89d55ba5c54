// The management reports over the generated book (report_book.h: 100,000 loans, 50,000 clients
// in 10 branches, 1,000,000 transactions with their schedules and statement charges;
// TOVA_BENCH_LOANS changes the size): the audit trail, the interest and insurance report, the
// management report and the ABC list, each against a plain program doing the same reads with
// prepared SQLite statements and handing its lines to a report writer. Each run is in its own
// process; prints both times, the ratio and each run's peak memory. Then the audit trail once
// more on a copy of the book with a counter posting beside it: the write-ahead log's largest size.
//   TOVA_BENCH_LOANS=10000 build/bench/bench/bench_period_reports_bench
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <string>
#include <tuple>
#include <vector>

#include "platform/progress.h"
#include "platform/report_writer.h"
#include "posting_beside.h"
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

// The reports that correct the book, with a counter posting beside them on a copy of the book
// where every loan's repaid total is out by a rand (the ABC list re-totals each loan) and the
// cash-sale clients' loans carry interest again (the management report zeroes it): the longest
// time a batch of corrections held the writer lock and the longest wait of a posting.
void BM_CorrectionsBesidePostings(benchmark::State& state) {
    const auto book = makeBook(loanCount());
    for (auto _ : state) {
        const auto abc = besidePostings(book, "UPDATE LOANS SET AMOUNT_REPAID = AMOUNT_REPAID + 1",
                                        [](store::Database& db, Session& s, Progress& p) {
                                            auto run = reports::runAbcList(db, s, p);
                                            benchmark::DoNotOptimize(run);
                                        });
        printBeside(state, "ABC list", abc);
        const auto management = besidePostings(
            book,
            "UPDATE LOANS SET INTEREST_AMOUNT = 25 WHERE CLIENT_ID IN "
            "(SELECT CLIENT_ID FROM CLIENT WHERE SURNAME = 'CASH SALE')",
            [](store::Database& db, Session& s, Progress& p) {
                s.BRANCH = kBranch;
                auto run = reports::runManagementReport(db, s, p);
                benchmark::DoNotOptimize(run);
            });
        printBeside(state, "Management report", management);
    }
}

// The postings of a counter beside a report: each lands a payment row and its loan's total in
// one frame, on the loans in turn, with a short pause between postings; `made` counts them.
[[noreturn]] void postBeside(const fs::path& folder, std::atomic<long>& made) {
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
    if (!db) _exit(2);
    store::File<rec::LOANS> loans(*db);
    store::File<rec::TRANSACT> tra(*db);
    for (long n = 0;; ++n) {
        if (!loans.next() && !(loans.setFileOrder() && loans.next())) _exit(3);
        const std::int64_t row = loans.rowId();
        store::Transaction frame(*db);
        if (!frame.ok() || !loans.reget(row)) continue;
        tra.clear();
        tra.rec.CLIENT_ID = loans.rec.CLIENT_ID;
        tra.rec.LOAN_NO = loans.rec.LOAN_NO;
        tra.rec.LOAN_TYPE = loans.rec.LOAN_TYPE;
        tra.rec.TYPE = "Payment";
        tra.rec.ZDATE = kToday;
        tra.rec.CREDIT = 10;
        tra.rec.ZUNIQUE = "W" + std::to_string(n);
        loans.rec.AMOUNT_REPAID += 10;
        if (tra.add() && loans.put() && frame.commit()) made.fetch_add(1);
        usleep(2000);
    }
}

// How far the write-ahead log grows while the audit trail reads the whole book (one read
// snapshot) and a counter posts beside it, on a copy of the book: the -wal file's size is
// sampled every 5 ms while the report runs.
void BM_WalBesidePostings(benchmark::State& state) {
    const auto book = makeBook(loanCount());
    for (auto _ : state) {
        const fs::path folder = copyOfBook(book, "");
        const fs::path wal = folder / "tova-data.db-wal";
        auto* made = static_cast<std::atomic<long>*>(
            mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (made) std::atomic<long>(0);
        const pid_t poster = fork();
        if (poster == 0) postBeside(folder, *made);
        std::atomic<bool> running{true};
        std::uintmax_t largest = 0;
        std::thread sampler([&] {
            while (running) {
                std::error_code ec;
                const auto size = fs::file_size(wal, ec);
                if (!ec) largest = std::max(largest, size);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        auto d = domain(folder, [](store::Database& db, Session& s, Progress& p) {
            auto run = reports::runAuditTrail(db, s, p);
            benchmark::DoNotOptimize(run);
        });
        running = false;
        sampler.join();
        kill(poster, SIGKILL);
        waitpid(poster, nullptr, 0);
        std::printf("%-28s %7d loans  report %9.1f ms  postings beside %6ld  largest -wal %8.1f MB\n",
                    "Audit trail beside postings", loanCount(), d.ms, made->load(),
                    static_cast<double>(largest) / (1024.0 * 1024.0));
        std::fflush(stdout);
        state.counters["wal_max_MB"] = static_cast<double>(largest) / (1024.0 * 1024.0);
        state.counters["postings"] = static_cast<double>(made->load());
        munmap(made, sizeof(std::atomic<long>));
        fs::remove_all(folder);
    }
}

}  // namespace

BENCHMARK(BM_AuditTrail)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterestInsurance)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagementReport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbcList)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectionsBesidePostings)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalBesidePostings)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
