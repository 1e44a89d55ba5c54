/*
 * Rebuilds instalment schedules in bulk, in two separate ways. recreateMissingSchedules() walks
 * the loans and has the ordinary schedule creation run for those that pass
 * missingScheduleCandidate(). Recreate_Schedule_File() replaces the whole SCHEDULE file: ORIGSCED
 * is copied without duplicates into the work file TEMSCH, TEMSCH into SCHEDULE, and the payments
 * in TRANSACT are then laid on the new rows. These three phases must run in that order, since each
 * needs what the one before it wrote, and they share one transaction. A FileFailure carries the
 * file and status of a failed step up to the error report.
 */
#include "accounts/schedule_rebuild.h"

#include <set>
#include <tuple>
#include <vector>

#include "accounts/adjustment_steps.h"
#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "dictionary/money.h"
#include "dictionary/status_sets.h"
#include "origination/schedule_creation.h"
#include "origination/schedule_laying.h"
#include "platform/busy_bar.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

// The schedule creation's refusals stay unsaid in a run over many loans: a refused loan is
// passed over. Everything else (the file-error report above all) reaches the user.
class QuietRefusals : public Prompter {
public:
    // Keeps a reference, so the inner prompter must outlive this one.
    explicit QuietRefusals(Prompter& inner) : inner_(inner) {}
    // A silenced message is answered with its default button, as if the user had accepted it.
    // Titles are matched exactly: a refusal whose title is reworded elsewhere would start to
    // appear for every loan.
    int ask(const Message& m) override {
        for (const char* title : {"Schedule Create", "Interest Rate Error", "Salary Frequency Error"})
            if (m.title == title) return m.defaultButton;
        return inner_.ask(m);
    }
    std::optional<std::string> askText(const std::string& title, const std::string& prompt, const std::string& initial,
                                       bool masked) override {
        return inner_.askText(title, prompt, initial, masked);
    }

private:
    Prompter& inner_;
};

}  // namespace

// The first three characters of the client number must equal the clipped branch, so branch "ABC"
// takes client "ABC0012". An empty branch takes no loan at all, and a loan dated on fromDate
// itself is included.
bool missingScheduleCandidate(const rec::LOANS& loan, DayNumber fromDate, const std::string& branch) {
    const std::string b{clip(branch)};
    if (b.empty() || loan.CLIENT_ID.str().substr(0, 3) != b) return false;
    if (loan.LOAN_DATE < fromDate) return false;
    return !statusIn(loan.STATUS.view(), kLoanOutOfBook) && cents(loan.WRITEOFF_AMOUNT) != 0;
}

// No transaction is opened here around the whole run. `counts` is updated as the run goes, so
// after a cancel or failure it tells how far it came, the loan in hand included in `read`.
core::Result<> recreateMissingSchedules(
    store::Database& db, const Session& session, Prompter& prompter, Progress& progress,
    const std::function<void(const rec::LOANS&, const MissingScheduleCounts&)>& shown, MissingScheduleCounts& counts) {
    counts = {};
    store::File<rec::LOANS> loans(db);
    if (auto st = loans.count(counts.records); !st) {
        store::reportFileError(prompter, loans.label(), st);
        return core::Result<>::failed(st);
    }
    ProgressCounter counter(progress, counts.records);
    QuietRefusals quiet(prompter);
    Session one = session;  // the loan being read, never the caller's current loan
    loans.clear();
    if (auto st = loans.set(rec::LOANS::Key::BY_CLIENT); !st) {
        store::reportFileError(prompter, loans.label(), st);
        return core::Result<>::failed(st);
    }
    while (true) {
        auto st = loans.next();
        if (st.code == store::Err::EndOfFile) return core::Result<>::done();
        if (!st) {
            store::reportFileError(prompter, loans.label(), st);
            return core::Result<>::failed(st);
        }
        ++counts.read;
        const rec::LOANS loan = loans.rec;
        // Called before the cancel check, and once more below when a schedule was created, so the
        // caller sees the new count.
        if (shown) shown(loan, counts);
        if (!counter.step()) return core::Result<>::cancelled();
        if (!missingScheduleCandidate(loan, session.EMP_DATE, session.CLIBRANCH)) continue;
        // Only the three key fields change from loan to loan; the rest of the session copy stays
        // as the caller had it.
        one.CLIENT_ID = loan.CLIENT_ID.str();
        one.LOAN_NO = loan.LOAN_NO;
        one.LOAN_TYPE = loan.LOAN_TYPE.str();
        const auto made = origination::Create_Loan_Schedule(db, one, quiet);
        // Only a failure ends the run. A loan that was refused, or for which nothing was created,
        // is passed over uncounted.
        if (made.isFailed()) return core::Result<>::passOn(made);
        if (made && made.value() == origination::ScheduleCreation::Created) {
            ++counts.created;
            if (shown) shown(loan, counts);
        }
    }
}

const char* rebuildPhaseText(RebuildPhase phase) {
    switch (phase) {
        case RebuildPhase::RemovingDuplicates: return "Removing duplicates";
        case RebuildPhase::RecreatingRecords: return "Re-creating records";
        case RebuildPhase::UpdatingPayments: return "Updating Payments";
    }
    return "";
}

namespace {


// How a phase ended. With Failed, the FileFailure names the file and status; Cancelled leaves
// nothing to report.
enum class Step { Done, Cancelled, Failed };

// ORIGSCED into TEMSCH in key order (the loan's rows by date), leaving out a row whose loan,
// date and amount (in cents) a row already taken has.
Step removeDuplicates(store::Database& db, BusyBar& bar, ScheduleRebuildCounts& counts, store::FileFailure& f) {
    store::File<rec::ORIGSCED> initial(db);
    store::File<rec::TEMSCH> work(db);
    initial.clear();
    if (!f.set(initial.label(), initial.set(rec::ORIGSCED::Key::BY_CLIENT))) return Step::Failed;
    // The amounts already taken for the loan and date in hand (rows come grouped by them).
    std::tuple<std::string, int, std::string, DayNumber> group;
    // Works only while the rows of one loan and date come together, which the BY_CLIENT order
    // gives; the set is emptied at each new group.
    std::set<std::int64_t> amounts;
    while (true) {
        auto st = initial.next();
        if (st.code == store::Err::EndOfFile) return Step::Done;
        if (!f.set(initial.label(), st)) return Step::Failed;
        ++counts.initialRows;
        if (!bar.step()) return Step::Cancelled;
        const auto& o = initial.rec;
        auto here = std::make_tuple(o.CLIENT_ID.str(), static_cast<int>(o.LOAN_NO), o.LOAN_TYPE.str(), o.ZDATE);
        if (here != group) {
            group = std::move(here);
            amounts.clear();
        }
        // insert() reports false for an amount already in the set. Rows of 500.00, 500.00 and
        // 350.00 on the same loan and date keep the first and third and count one duplicate.
        if (!amounts.insert(cents(o.AMOUNT)).second) {
            ++counts.duplicates;
            continue;
        }
        work.clear();
        // Copies the fields that share a name. The date and the stamp are named differently in the
        // two files, so they are set by hand below.
        dict::copyByName(rec::ORIGSCED::def(), &o, rec::TEMSCH::def(), &work.rec);
        work.rec.DATE = o.ZDATE;
        work.rec.UNIQUE = o.ZUNIQUE.view();
        // Rows start out unpaid, because the last phase lays every payment again; an amount
        // carried over would be counted twice.
        work.rec.RECEIVED = 0;
        work.rec.PAID_DATE = 0;
        if (!f.set(work.label(), work.add())) return Step::Failed;
    }
}

// TEMSCH into SCHEDULE in the order the rows were added.
Step recreateRecords(store::Database& db, BusyBar& bar, ScheduleRebuildCounts& counts, store::FileFailure& f) {
    store::File<rec::TEMSCH> work(db);
    store::File<rec::SCHEDULE> schedule(db);
    if (!f.set(work.label(), work.setFileOrder())) return Step::Failed;
    while (true) {
        auto st = work.next();
        if (st.code == store::Err::EndOfFile) return Step::Done;
        if (!f.set(work.label(), st)) return Step::Failed;
        if (!bar.step()) return Step::Cancelled;
        schedule.clear();
        dict::copyByName(rec::TEMSCH::def(), &work.rec, rec::SCHEDULE::def(), &schedule.rec);
        // The same two fields as in removeDuplicates(), now going back to their SCHEDULE names.
        schedule.rec.ZDATE = work.rec.DATE;
        schedule.rec.ZUNIQUE = work.rec.UNIQUE.view();
        schedule.rec.RECEIVED = 0;
        schedule.rec.PAID_DATE = 0;
        if (!f.set(schedule.label(), schedule.add())) return Step::Failed;
        ++counts.scheduleRows;
    }
}

// Lays one loan's payments (in date order) on its rows and writes the rows they touched.
bool layLoanPayments(store::Database& db, const LoanKey& key, const std::vector<rec::TRANSACT>& payments, store::FileFailure& f) {
    // The rows are read once and all payments worked out in memory, so a row touched by several
    // payments is written only once.
    store::File<rec::SCHEDULE> schedule(db);
    std::vector<std::int64_t> ids;
    std::vector<rec::SCHEDULE> rows;
    if (!f.set(schedule.label(), forEachLoanRow(schedule, rec::SCHEDULE::Key::BY_CLIENT, key, [&](const rec::SCHEDULE& r) {
            ids.push_back(schedule.rowId());
            rows.push_back(r);
        })))
        return false;
    // A loan with payments but no rebuilt rows is no error; there is nothing to lay them on.
    if (rows.empty()) return true;
    std::vector<bool> changed(rows.size(), false);
    for (const auto& t : payments) {
        // Built afresh for each payment from the rows as they stand, so a second payment starts
        // from what the first one left received.
        std::vector<origination::LaidInstalment> laid;
        laid.reserve(rows.size());
        for (const auto& r : rows) laid.push_back({r.AMOUNT, r.RECEIVED});
        origination::layPayment(laid, t.CREDIT);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!laid[i].touched) continue;
            rows[i].RECEIVED = laid[i].received;
            // Payments come in date order, so a row touched more than once ends up with the date
            // of the last payment that touched it.
            rows[i].PAID_DATE = t.ZDATE;
            rows[i].SENT = 0;
            changed[i] = true;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!changed[i]) continue;
        // The handle has moved on since the rows were read, so each row is fetched again by its id
        // before it is written; the fields not set here keep their stored values.
        if (!f.set(schedule.label(), schedule.reget(ids[i]))) return false;
        schedule.rec.RECEIVED = rows[i].RECEIVED;
        schedule.rec.PAID_DATE = rows[i].PAID_DATE;
        schedule.rec.SENT = 0;
        if (!f.set(schedule.label(), schedule.put())) return false;
    }
    return true;
}

// Every live payment laid on its own loan's rebuilt rows (its own loan type), earliest first.
Step updatePayments(store::Database& db, BusyBar& bar, ScheduleRebuildCounts& counts, store::FileFailure& f) {
    store::File<rec::TRANSACT> tra(db);
    tra.clear();
    if (!f.set(tra.label(), tra.set(rec::TRANSACT::Key::BY_CLIENT))) return Step::Failed;
    LoanKey loan;
    std::vector<rec::TRANSACT> payments;
    // Lays the payments gathered for the loan in hand and empties the list for the next one. A
    // loan without payments costs no read of its schedule.
    auto flush = [&] {
        const bool ok = payments.empty() || layLoanPayments(db, loan, payments, f);
        payments.clear();
        return ok;
    };
    while (true) {
        auto st = tra.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!f.set(tra.label(), st)) return Step::Failed;
        if (!bar.step()) return Step::Cancelled;
        const auto& t = tra.rec;
        // A change of loan is what triggers the laying, so the transactions must come grouped by
        // loan, as the BY_CLIENT key gives them. At the first row the list is still empty and the
        // flush does nothing.
        if (!belongsTo(t, loan)) {
            if (!flush()) return Step::Failed;
            loan = {t.CLIENT_ID.str(), t.LOAN_NO, t.LOAN_TYPE.str()};
        }
        if (!paymentCounts(t)) continue;
        // Only a credit of at least one cent can be laid on an instalment; zero and negative ones
        // are skipped and not counted.
        if (cents(t.CREDIT) <= 0) continue;
        payments.push_back(t);
        ++counts.payments;
    }
    // No further row follows the last loan to trigger its flush, so it is done here; without it
    // that loan's payments would be lost.
    return flush() ? Step::Done : Step::Failed;
}

}  // namespace

// Asks first, then works in one transaction, so SCHEDULE is either wholly rebuilt or left as it
// was. `counts` stays at zero unless the commit succeeds.
core::Result<> Recreate_Schedule_File(store::Database& db, Prompter& prompter, Progress& progress,
                                      const std::function<void(RebuildPhase, std::int64_t rows)>& phase,
                                      ScheduleRebuildCounts& counts) {
    counts = {};
    if (!prompter.confirm("Re-create Schedule File",
                          "Every loan's schedule will be built again from its initial schedule and its payments "
                          "laid on it again.|Lines added or changed since the loan was issued will be lost.|"
                          "Do you want to continue?"))
        return core::Result<>::cancelled();
    // Each turn is one complete attempt with its own failure record, step and transaction.
    for (;;) {
        store::FileFailure f;
        Step step = Step::Done;
        {
            // The inner block ends the transaction before the outcome is handled, so no frame is
            // open while the user reads the error or before another attempt begins.
            store::Transaction frame(db);
            if (!f.set("SCHEDULE", frame.status())) {
                step = Step::Failed;
            } else {
                store::File<rec::SCHEDULE> schedule(db);
                store::File<rec::TEMSCH> work(db);
                store::File<rec::ORIGSCED> initial(db);
                store::File<rec::TRANSACT> tra(db);
                std::int64_t rows = 0;
                // Counts the file a phase will read and announces it. It must be called just
                // before that phase: TEMSCH has no rows to count until the first phase has filled
                // it.
                auto start = [&](RebuildPhase p, store::FileBase& file) {
                    rows = 0;
                    if (!f.set(file.label(), file.count(rows))) return false;
                    if (phase) phase(p, rows);
                    return true;
                };
                // TEMSCH is emptied as well, since rows left from an earlier rebuild would be
                // copied into SCHEDULE with the new ones. ORIGSCED and TRANSACT are only read.
                if (!f.set(schedule.label(), schedule.empty()) || !f.set(work.label(), work.empty())) {
                    step = Step::Failed;
                } else {
                    // Counted apart from the caller's `counts`, so an attempt that is rolled back
                    // adds nothing to the next one.
                    ScheduleRebuildCounts c;
                    using Run = Step (*)(store::Database&, BusyBar&, ScheduleRebuildCounts&, store::FileFailure&);
                    // Each entry pairs a phase with the file it reads, whose row count is the one
                    // announced.
                    const std::tuple<RebuildPhase, store::FileBase*, Run> phases[] = {
                        {RebuildPhase::RemovingDuplicates, &initial, removeDuplicates},
                        {RebuildPhase::RecreatingRecords, &work, recreateRecords},
                        {RebuildPhase::UpdatingPayments, &tra, updatePayments},
                    };
                    for (const auto& [p, file, run] : phases) {
                        if (!start(p, *file)) {
                            step = Step::Failed;
                            break;
                        }
                        BusyBar bar(progress);
                        step = run(db, bar, c, f);
                        if (step != Step::Done) break;
                    }
                    if (step == Step::Done) {
                        // A commit can fail too; it is then treated like any failed phase, and the
                        // counts are not handed over.
                        if (f.set("SCHEDULE", frame.commit())) counts = c;
                        else step = Step::Failed;
                    }
                }
            }
        }  // a frame left without its commit takes every row back
        if (step == Step::Cancelled) return core::Result<>::cancelled();
        if (step == Step::Done) return core::Result<>::done();
        // Nothing was kept, so the whole rebuild may be tried again.
        if (!store::reportFileError(prompter, f.file, f.status)) return core::Result<>::failed(f.status);
    }
}

}  // namespace tova::accounts
