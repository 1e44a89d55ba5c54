// The two schedule utilities against plain SQLite programs doing the same reads and writes
// with prepared statements: the schedule file rebuild over 100,000 loans (12 initial schedule
// rows and 3 payments each; TOVA_BENCH_LOANS changes the count) and the missing-schedule run
// over 10,000 loans (TOVA_BENCH_MISSING). Prints the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "accounts/schedule_rebuild.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/repayment_schedule.h"
#include "origination/schedule_laying.h"
#include "plain_sqlite.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace {

using namespace tova;
using namespace tova::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The store creates each book under this password and the plain runs then open the same book with
// it, so both sides have to use this one constant.
const char* kPassword = "bench-owner-password";

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A variable that is set wins over the fallback even when it is no number: atoi then gives 0 and
// the run works on an empty book. There is no lower limit.
int envCount(const char* name, int fallback) {
    const char* n = std::getenv(name);
    return n ? std::atoi(n) : fallback;
}

// The folder names are fixed, so whatever an earlier run left under the same name is removed
// first. That matters because openNew opens in CreateNew mode and each run has to start from an
// empty book.
fs::path freshFolder(const char* name) {
    fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::unique_ptr<store::Database> openNew(const fs::path& folder) {
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
    (void)db->createAll();
    return db;
}

// Loans with 12 initial schedule rows (one a duplicate of another) and 3 payments each.
void addRebuildData(store::Database& db, int count) {
    // One transaction spans every row of the set-up, so filling 100,000 loans does not pay for a
    // commit on each of 1,500,000 rows.
    store::Transaction frame(db);
    store::File<rec::ORIGSCED> initial(db);
    store::File<rec::TRANSACT> tra(db);
    // One counter feeds both files, so no ZUNIQUE repeats within the book. Each loan takes 15
    // values: the first loan has 1 to 12 on its schedule rows and 13 to 15 on its payments, the
    // second starts at 16.
    std::int64_t stamp = 1;
    for (int i = 0; i < count; ++i) {
        const std::string id = clientId(i);
        for (int k = 0; k < 12; ++k) {
            initial.clear();
            initial.rec.CLIENT_ID = id;
            initial.rec.LOAN_NO = 1;
            initial.rec.LOAN_TYPE = "Short Term";
            // The dates run from 80030 (k = 0) to 80330 (k = 10) in steps of 30. For k = 11 the 10
            // is used again, giving a second row at 80330 with the same amount of 100: the
            // duplicate a rebuild has to drop, leaving 11 rows a loan.
            initial.rec.ZDATE = 80030 + 30 * (k == 11 ? 10 : k);
            initial.rec.AMOUNT = 100;
            initial.rec.BRANCH_ID = "0010";
            initial.rec.ZUNIQUE = std::to_string(stamp++);
            (void)initial.add();
        }
        for (int k = 0; k < 3; ++k) {
            tra.clear();
            tra.rec.CLIENT_ID = id;
            tra.rec.LOAN_NO = 1;
            tra.rec.LOAN_TYPE = "Short Term";
            // The three payments fall on 80040, 80070 and 80100, each between two instalment
            // dates. At 150 against instalments of 100, no payment equals a single instalment.
            tra.rec.ZDATE = 80040 + 30 * k;
            tra.rec.TYPE = "Payment";
            tra.rec.CREDIT = 150;
            tra.rec.BRANCH_ID = "0010";
            tra.rec.ZUNIQUE = std::to_string(stamp++);
            (void)tra.add();
        }
    }
    (void)frame.commit();
}

// Only the Recreate_Schedule_File call is timed; creating and filling the book is not. The inner
// block makes the database go out of scope before its folder is removed, which is why the figure
// is kept in a variable outside it.
double runStoreRebuild(int count) {
    auto folder = freshFolder("tova-bench-rebuild-store");
    double took = 0;
    {
        auto db = openNew(folder);
        addRebuildData(*db, count);
        ScriptedPrompter prompter;
        // The answer is scripted before the call, since nobody is there to reply to a prompt while
        // the clock runs.
        prompter.answer(1);
        NullProgress progress;
        accounts::ScheduleRebuildCounts counts;
        auto a = Clock::now();
        (void)accounts::Recreate_Schedule_File(*db, prompter, progress, {}, counts);
        took = seconds(a, Clock::now());
    }
    fs::remove_all(folder);
    return took;
}

// Runs a statement to its end and throws its rows away, so a look-up costs its full read and a
// write is carried out. An error ends the loop just as completion does and is not reported. The
// reset makes the statement ready for new values; until they are bound again, the old ones stay in
// place.
void step(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
}

// Fills ?1 to ?3 with the loan's key, so it fits only statements that number their parameters in
// that order. SQLITE_TRANSIENT makes SQLite copy the text, since bindings outlive the call and the
// strings passed in may be temporaries.
void bindLoan(sqlite3_stmt* s, const std::string& id, int loanNo, const std::string& type) {
    sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, loanNo);
    sqlite3_bind_text(s, 3, type.c_str(), -1, SQLITE_TRANSIENT);
}

// A payment the rebuild lays on a loan's instalments.
struct Paid {
    double credit;
    DayNumber date;
};

// The plain rebuild (on a connection opened as the store opens its own): one transaction; ORIGSCED by loan and date into TEMSCH without
// duplicates, TEMSCH into SCHEDULE, then each loan's payments laid on its rows.
double runPlainRebuild(int count) {
    auto folder = freshFolder("tova-bench-rebuild-plain");
    {
        // The store builds the same data as for its own run, then closes the book at the end of
        // this block, before the plain connection opens the files.
        auto db = openNew(folder);
        addRebuildData(*db, count);
    }
    PlainStatements p;
    p.open(folder, kPassword);
    const auto& odef = rec::ORIGSCED::def();
    const auto& tdef = rec::TEMSCH::def();
    const auto& sdef = rec::SCHEDULE::def();
    auto* countOrig = p.prepare("SELECT count(*) FROM ORIGSCED");
    auto* countTem = p.prepare("SELECT count(*) FROM TEMSCH");
    auto* countTra = p.prepare("SELECT count(*) FROM TRANSACT");
    auto* readOrig = p.prepare("SELECT " + columns(odef) + " FROM ORIGSCED ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid");
    auto* addTem = p.prepare(p.insert(tdef));
    auto* readTem = p.prepare("SELECT " + columns(tdef) + " FROM TEMSCH ORDER BY _rid");
    auto* addSch = p.prepare(p.insert(sdef));
    auto* readTra = p.prepare("SELECT CLIENT_ID,LOAN_NO,LOAN_TYPE,TYPE,STATUS,CREDIT,ZDATE FROM TRANSACT "
                              "ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid");
    auto* rowsOf = p.prepare("SELECT _rid,_ver," + columns(sdef) +
                             " FROM SCHEDULE WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY _rid");
    auto* putSch = p.prepare(p.update(sdef));

    // The clock starts after the statements are prepared and stops after COMMIT, so the figure
    // holds the cost of the commit but not of opening or preparing.
    auto a = Clock::now();
    p.exec("BEGIN IMMEDIATE");
    p.exec("DELETE FROM SCHEDULE");
    // TEMSCH is emptied along with SCHEDULE because the second pass copies every row it finds
    // there; a row left over would end up in the new schedule.
    p.exec("DELETE FROM TEMSCH");
    step(countOrig);
    rec::ORIGSCED o{};
    // The loan and date of the rows being read, with the amounts already seen for them. The query
    // sorts by these same columns, so equal keys arrive together and the set need only cover one
    // loan and date at a time.
    std::tuple<std::string, int, std::string, std::int32_t> group;
    std::set<std::int64_t> amounts;
    while (sqlite3_step(readOrig) == SQLITE_ROW) {
        readAll(readOrig, odef, &o, 0);
        auto here = std::make_tuple(o.CLIENT_ID.str(), static_cast<int>(o.LOAN_NO), o.LOAN_TYPE.str(), o.ZDATE);
        if (here != group) {
            group = here;
            amounts.clear();
        }
        // A row is a duplicate when loan, date and amount all agree, the amount being compared
        // through cents() as an integer and not as a double. The first by _rid is kept. Of the
        // test data's two rows at 80330 with amount 100, the second is skipped here.
        if (!amounts.insert(cents(o.AMOUNT)).second) continue;
        rec::TEMSCH t{};
        dict::copyByName(odef, &o, tdef, &t);
        // The copy goes by field name, so the fields called differently in the two files, ZDATE
        // and DATE, ZUNIQUE and UNIQUE, are carried over by hand. The step from TEMSCH to SCHEDULE
        // does the reverse.
        t.DATE = o.ZDATE;
        t.UNIQUE = o.ZUNIQUE.view();
        // Every instalment starts as unpaid; the payments read further down are laid on from
        // nothing.
        t.RECEIVED = 0;
        t.PAID_DATE = 0;
        bindAll(addTem, tdef, &t);
        step(addTem);
    }
    sqlite3_reset(readOrig);
    step(countTem);
    rec::TEMSCH t{};
    while (sqlite3_step(readTem) == SQLITE_ROW) {
        readAll(readTem, tdef, &t, 0);
        rec::SCHEDULE s{};
        dict::copyByName(tdef, &t, sdef, &s);
        s.ZDATE = t.DATE;
        s.ZUNIQUE = t.UNIQUE.view();
        bindAll(addSch, sdef, &s);
        step(addSch);
    }
    sqlite3_reset(readTem);
    step(countTra);
    // Lays one loan's payments on its schedule rows. The rows are read into memory and the query
    // reset before any is updated, so the reading never runs over rows being changed. A row is
    // written once at most, however many payments touched it.
    auto lay = [&](const std::string& id, int loanNo, const std::string& type, const std::vector<Paid>& pays) {
        // Covers loans without a payment that counts, and also the very first call, made before
        // any loan has been read.
        if (pays.empty()) return;
        bindLoan(rowsOf, id, loanNo, type);
        std::vector<rec::SCHEDULE> rows;
        std::vector<std::int64_t> rids, vers;
        rec::SCHEDULE s{};
        while (sqlite3_step(rowsOf) == SQLITE_ROW) {
            rids.push_back(sqlite3_column_int64(rowsOf, 0));
            vers.push_back(sqlite3_column_int64(rowsOf, 1));
            // The fields start at column 2 because the query puts _rid and _ver in front of them.
            readAll(rowsOf, sdef, &s, 2);
            rows.push_back(s);
        }
        sqlite3_reset(rowsOf);
        std::vector<bool> changed(rows.size(), false);
        for (const auto& pay : pays) {
            std::vector<origination::LaidInstalment> laid;
            // The list is built afresh for each payment from the rows as the previous payment left
            // them, so the payments add up. They come in date order, and PAID_DATE ends as the
            // date of the last payment that touched the row.
            for (const auto& r : rows) laid.push_back({r.AMOUNT, r.RECEIVED});
            origination::layPayment(laid, pay.credit);
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (laid[i].touched) {
                    rows[i].RECEIVED = laid[i].received;
                    rows[i].PAID_DATE = pay.date;
                    changed[i] = true;
                }
        }
        const int n = static_cast<int>(sdef.fields.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!changed[i]) continue;
            bindAll(putSch, sdef, &rows[i]);
            // The update takes its n field values first, then the row's _rid and the _ver read
            // with it, as parameters n + 1 and n + 2.
            sqlite3_bind_int64(putSch, n + 1, rids[i]);
            sqlite3_bind_int64(putSch, n + 2, vers[i]);
            step(putSch);
        }
    };
    std::string id, type;
    // No loan in the test data has the number -1, so the first row always counts as a new loan.
    int loanNo = -1;
    std::vector<Paid> pays;
    auto text = [&](int col) { return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(readTra, col))); };
    while (sqlite3_step(readTra) == SQLITE_ROW) {
        // The payments come sorted by loan, so a change of key means the previous loan is
        // complete: its payments are laid, and the new key is copied into strings because the
        // column text is only valid until readTra moves on.
        if (text(0) != id || sqlite3_column_int(readTra, 1) != loanNo || text(2) != type) {
            lay(id, loanNo, type, pays);
            pays.clear();
            id = text(0);
            loanNo = sqlite3_column_int(readTra, 1);
            type = text(2);
        }
        const auto status = text(4);
        if (text(3) == "Payment" && status != "DEL" && status != "JNL")
            pays.push_back({sqlite3_column_double(readTra, 5), sqlite3_column_int(readTra, 6)});
    }
    // The last loan has no following row to set off its laying, so it is done here.
    lay(id, loanNo, type, pays);
    sqlite3_reset(readTra);
    p.exec("COMMIT");
    const double took = seconds(a, Clock::now());
    // Every statement has to be finalized before the connection is closed: sqlite3_close refuses
    // while one is open. A newly prepared statement must be added to this list.
    for (auto* s : {countOrig, countTem, countTra, readOrig, addTem, readTem, addSch, readTra, rowsOf, putSch})
        sqlite3_finalize(s);
    sqlite3_close(p.db);
    fs::remove_all(folder);
    return took;
}

// Loans of branch "001" without schedules: 12 months, monthly instalments.
void addMissingData(store::Database& db, int count) {
    store::Transaction frame(db);
    store::File<rec::LOANS> loans(db);
    for (int i = 0; i < count; ++i) {
        loans.clear();
        auto& l = loans.rec;
        l.CLIENT_ID = clientId(i);
        l.LOAN_NO = 1;
        l.LOAN_TYPE = "Short Term";
        l.LOAN_DATE = 80000;
        l.REPAY_DATE = 80031;
        // The 12 months and the monthly frequency are not read back by the plain run, which has
        // both written into its terms. Change them in both places or the two sides will build
        // different schedules.
        l.WRITEOFF_AMOUNT = 12;
        l.LOAN_GRANTED = 6000;
        l.INTEREST_RATE = 25.4;
        l.INIT_FEE = 600;
        l.VAT = 90;
        l.PAYMENT_FREQUENCY = "Monthly";
        l.BRANCH_ID = "0010";
        (void)loans.add();
    }
    (void)frame.commit();
}

double runStoreMissing(int count) {
    auto folder = freshFolder("tova-bench-missing-store");
    double took = 0;
    {
        auto db = openNew(folder);
        addMissingData(*db, count);
        Session session;
        // The branch values agree with the BRANCH_ID of "0010" given to the loans, and EMP_DATE
        // lies before their LOAN_DATE of 80000.
        session.BRANCH_ID = "0010";
        session.EMP_DATE = 79000;
        session.CLIBRANCH = "001";
        ScriptedPrompter prompter;
        NullProgress progress;
        accounts::MissingScheduleCounts counts;
        auto a = Clock::now();
        (void)accounts::recreateMissingSchedules(*db, session, prompter, progress, {}, counts);
        took = seconds(a, Clock::now());
        // Every loan was added without a schedule, so each should get one. A shortfall means the
        // two sides did unequal work; it is only printed, and the ratio is still reported.
        if (counts.created != count) std::fprintf(stderr, "created %lld of %d\n", static_cast<long long>(counts.created), count);
    }
    fs::remove_all(folder);
    return took;
}

// The plain run: per loan in key order, in a transaction of its own, the same look-ups (the
// loan, its schedule, the client, the quotation's schedule, the holidays, its payments, its
// initial schedule, a stamp check per row), the same calculation and the two sets of rows.
double runPlainMissing(int count) {
    auto folder = freshFolder("tova-bench-missing-plain");
    {
        auto db = openNew(folder);
        addMissingData(*db, count);
    }
    PlainStatements p;
    p.open(folder, kPassword);
    const auto& sdef = rec::SCHEDULE::def();
    const auto& odef = rec::ORIGSCED::def();
    auto* countLoans = p.prepare("SELECT count(*) FROM LOANS");
    auto* all = p.prepare("SELECT CLIENT_ID,LOAN_NO,LOAN_GRANTED,INTEREST_RATE,LOAN_DATE,REPAY_DATE,INIT_FEE,HAND_FEE,VAT,"
                          "INSURANCE_AMOUNT,OPT_INS,MTH_FEE FROM LOANS ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,_rid");
    auto* getLoan = p.prepare("SELECT _rid FROM LOANS WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3");
    auto* schOf = p.prepare("SELECT _rid FROM SCHEDULE WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY _rid LIMIT 1");
    auto* client = p.prepare("SELECT SALARY_FREQUENCY FROM CLIENT WHERE CLIENT_ID=?1 ORDER BY _rid LIMIT 1");
    auto* qsch = p.prepare("SELECT _rid FROM QSCHED WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 "
                           "ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid LIMIT 1");
    auto* holidays = p.prepare("SELECT DATE FROM HOLIDAY");
    auto* pays = p.prepare("SELECT ZDATE,CREDIT,TYPE,STATUS FROM TRANSACT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 "
                           "AND LOAN_TYPE=?3 ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid");
    auto* origOf = p.prepare("SELECT _rid FROM ORIGSCED WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 "
                             "ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid LIMIT 1");
    auto* stampFree = p.prepare("SELECT _rid FROM ORIGSCED WHERE BRANCH_ID=?1 AND ZUNIQUE=?2");
    auto* addSch = p.prepare(p.insert(sdef));
    auto* addOrig = p.prepare(p.insert(odef));

    auto a = Clock::now();
    step(countLoans);
    // All loans are read into memory first, so no read of LOANS stays open across the transactions
    // that follow, one for each loan.
    std::vector<rec::LOANS> loans;
    while (sqlite3_step(all) == SQLITE_ROW) {
        rec::LOANS& l = loans.emplace_back();
        l.CLIENT_ID = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        l.LOAN_NO = static_cast<std::int16_t>(sqlite3_column_int(all, 1));
        l.LOAN_GRANTED = sqlite3_column_double(all, 2);
        l.INTEREST_RATE = sqlite3_column_double(all, 3);
        l.LOAN_DATE = sqlite3_column_int(all, 4);
        l.REPAY_DATE = sqlite3_column_int(all, 5);
        l.INIT_FEE = sqlite3_column_double(all, 6);
        l.HAND_FEE = sqlite3_column_double(all, 7);
        l.VAT = sqlite3_column_double(all, 8);
        l.INSURANCE_AMOUNT = sqlite3_column_double(all, 9);
        l.OPT_INS = sqlite3_column_double(all, 10);
        l.MTH_FEE = sqlite3_column_double(all, 11);
    }
    std::int64_t stamp = 800001000000LL;
    for (const auto& x : loans) {
        const std::string id = x.CLIENT_ID.str();
        p.exec("BEGIN IMMEDIATE");
        // The look-ups from here to the holidays are made for their cost alone and their results
        // are dropped. The loan is not skipped if it has a schedule already, which holds only
        // because addMissingData adds none.
        bindLoan(getLoan, id, x.LOAN_NO, "Short Term");
        step(getLoan);
        bindLoan(schOf, id, x.LOAN_NO, "Short Term");
        step(schOf);
        sqlite3_bind_text(client, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        step(client);
        bindLoan(qsch, id, x.LOAN_NO, "Short Term");
        step(qsch);
        step(holidays);
        origination::ScheduleTerms terms;
        terms.capital = x.LOAN_GRANTED;
        terms.annualRate = x.INTEREST_RATE;
        terms.saleDate = x.LOAN_DATE;
        terms.firstDate = x.REPAY_DATE;
        terms.frequency = origination::SalaryFrequency::Monthly;
        terms.term = 12;
        terms.charges = {x.INIT_FEE, x.HAND_FEE, x.VAT, x.INSURANCE_AMOUNT, x.OPT_INS};
        terms.monthlyFeeTotal = x.MTH_FEE;
        const double start = origination::instalmentEstimate(
            terms, origination::monthlyFeeAllowance(terms.saleDate, terms.firstDate, 12, terms.frequency));
        // No day counts as a holiday, in keeping with a set-up that adds no HOLIDAY rows. The
        // estimate worked out just before is handed in as the starting instalment.
        const auto built = origination::buildSchedule(terms, [](DayNumber) { return false; }, start);
        bindLoan(pays, id, x.LOAN_NO, "Short Term");
        step(pays);
        bindLoan(origOf, id, x.LOAN_NO, "Short Term");
        step(origOf);
        // The stamps are drawn once and kept, because both passes below use them: row i carries
        // the same ZUNIQUE each time. The counter is raised before use, so the first stamp is
        // 800001000001, and it runs on from loan to loan.
        std::vector<std::string> stamps;
        for (std::size_t i = 0; i < built.rows.size(); ++i) {
            const std::string s = std::to_string(++stamp);
            // The literal lives as long as the program, so SQLite may keep the pointer; the stamp
            // beside it is a local string and has to be copied.
            sqlite3_bind_text(stampFree, 1, "0010", -1, SQLITE_STATIC);
            sqlite3_bind_text(stampFree, 2, s.c_str(), -1, SQLITE_TRANSIENT);
            step(stampFree);
            stamps.push_back(s);
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < built.rows.size(); ++i) {
                const auto& r = built.rows[i];
                rec::SCHEDULE s{};
                s.CLIENT_ID = id;
                s.LOAN_TYPE = "Short Term";
                s.LOAN_NO = x.LOAN_NO;
                s.ZDATE = r.date;
                s.AMOUNT = r.repay;
                s.RUNNING_TOTAL = r.runningTotal;
                s.INT_AMOUNT = r.intAmount;
                s.CAPITAL = r.capital;
                s.BRANCH_ID = "0010";
                s.ZUNIQUE = stamps[i];
                if (pass == 1) s.ORIGDATE = r.date;
                bindAll(pass == 0 ? addSch : addOrig, pass == 0 ? sdef : odef, &s);
                step(pass == 0 ? addSch : addOrig);
            }
        }
        p.exec("COMMIT");
    }
    const double took = seconds(a, Clock::now());
    for (auto* s : {countLoans, all, getLoan, schOf, client, qsch, holidays, pays, origOf, stampFree, addSch, addOrig})
        sqlite3_finalize(s);
    sqlite3_close(p.db);
    fs::remove_all(folder);
    return took;
}

// The ratio is the store's time over the plain time, so 6 s against 4 s gives 1.50 and a figure
// above 1 means the store was slower. It is also set as a counter, so it appears in the
// benchmark's own output.
void report(benchmark::State& state, const std::string& what, double s, double p) {
    state.counters["ratio"] = s / p;
    std::printf("\n%-40s %10s %10s %8s\n", "", "tova s", "plain s", "ratio");
    std::printf("%-40s %10.3f %10.3f %8.2f\n", what.c_str(), s, p, s / p);
}

void BM_RecreateScheduleFile(benchmark::State& state) {
    const int count = envCount("TOVA_BENCH_LOANS", 100000);
    double s = 0, p = 0;
    for (auto _ : state) {
        s = runStoreRebuild(count);
        p = runPlainRebuild(count);
    }
    report(state, "Re-create Schedule File, " + std::to_string(count) + " loans", s, p);
}
// One iteration is enough, as each builds two whole books. The time the framework shows includes
// that set-up on both sides; the timings to go by are those report prints.
BENCHMARK(BM_RecreateScheduleFile)->Iterations(1)->Unit(benchmark::kSecond);

// Each loan has a transaction of its own here, so commits weigh far more than in the rebuild,
// which the plain side does in a single one.
void BM_RecreateMissingSchedules(benchmark::State& state) {
    const int count = envCount("TOVA_BENCH_MISSING", 10000);
    double s = 0, p = 0;
    for (auto _ : state) {
        s = runStoreMissing(count);
        p = runPlainMissing(count);
    }
    report(state, "Missing schedules, " + std::to_string(count) + " loans", s, p);
}
BENCHMARK(BM_RecreateMissingSchedules)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
