#include "reports/abc_list.h"

#include <limits>
#include <optional>

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "platform/report_writer.h"
#include "reports/book_reading.h"
#include "reports/branch_code_repair.h"
#include "platform/busy_bar.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/batched_frames.h"
#include "store/file.h"
#include "store/read_snapshot.h"
#include "store/walk.h"

namespace tova::reports {

namespace {

using accounts::LoanKey;

bool liveLoan(const rec::LOANS& l) { return !statusIn(l.STATUS.view(), kLoanOutOfBook); }
// Cash sales carry neither an interest rate nor interest.
bool chargesInterest(const rec::LOANS& l) { return l.INTEREST_RATE != 0 || cents(l.INTEREST_AMOUNT) != 0; }
bool passedOver(const rec::CLIENT& c) {
    return c.INACTIVE == 1 || c.FIRSTNAME == "CASH SALE" || c.SURNAME == "CASH SALE";
}
bool emptyRecord(double granted, double handFee) { return cents(granted) == 0 && cents(handFee) == 0; }
// A credit voucher or lay-bye row the arrears and lay-bye sums read.
bool countedRow(const rec::TRANSACT& t) { return !statusIn(t.STATUS.view(), kNoMoneyReceived); }

// The clients read a page at a time by the branch code repair (their number and code alone).
constexpr int kRepairPage = 1000;

class AbcListRun {
public:
    AbcListRun(store::Database& db, const Session& session, Progress& progress,
               std::function<void(report::Page&&)> pageSink)
        : db_(db), session_(session), progress_(progress), bar_(progress), asAt_(session.END_DATE), writer_(layout()) {
        if (pageSink) writer_.setPageSink(std::move(pageSink));
        // Only what the list reads of the rows it walks is decoded: the fields the loan
        // account's tally weighs of a transaction for the totals the re-total stores (refunds,
        // payments that count, deposits, the write-off code; not a payment's parts, which
        // only LoanRows::paid sums and nothing here reads) and of a charge (its kind by type
        // or amount), an instalment's date and amount, an empty record's two amounts, and of
        // a loan what the choice of loans, the re-total and the line weigh. A loan the
        // re-total changes is read again whole by its row identity and written from that.
        // Every handle reads by the client key only, so the other keys' fields (a row's
        // branch and unique number, an expense code) are not decoded either.
        (void)charges_.readFieldsByKey(rec::CSTAT::Key::BY_CLIENT, {"ZDATE", "TYPE", "DEBIT"});
        (void)ledger_.readFieldsByKey(rec::TRANSACT::Key::BY_CLIENT,
                                      {"ZDATE", "TYPE", "STATUS", "REMARKS", "HIDDEN", "CREDIT", "DEBIT"});
        (void)schedule_.readFieldsByKey(rec::SCHEDULE::Key::BY_CLIENT, {"ZDATE", "AMOUNT"});
        (void)quotes_.readFieldsByKey(rec::QLOANS::Key::BY_CLIENT, {"LOAN_GRANTED", "HAND_FEE"});
        (void)copies_.readFieldsByKey(rec::ORIGLOAN::Key::BY_CLIENT, {"LOAN_GRANTED", "HAND_FEE"});
        // What passedOver() and the line read of a client.
        (void)branchClients_.readFields({"CLIENT_ID", "FIRSTNAME", "SURNAME", "INACTIVE"});
        (void)loans_.readFieldsByKey(rec::LOANS::Key::BY_CLIENT,
                                     {"LOAN_DATE", "STATUS", "INTEREST_RATE", "INTEREST_AMOUNT", "WRITEOFF_AMOUNT",
                                      "PURCHASE", "DEPOSIT", "LOAN_GRANTED", "AMOUNT_REPAID", "INSURANCE_AMOUNT",
                                      "OPT_INS", "INIT_FEE", "HAND_FEE", "VAT", "DIVERSE_COSTS", "INTCALC", "INT1602",
                                      "INSCALC", "INS1602", "OPTINSCALC", "OPTINS1602"});
    }

    // The corrections land in batches of frames; those made before a stop land too.
    AbcRun run() {
        const bool finished = listAll();
        if (auto st = batch_.finish(); !st) failed("Corrections", st);
        if (!finished) return std::move(result_);
        // A read that failed stopped the list: its last page says the figures are not the whole.
        report_kit::noteIfIncomplete(writer_, incomplete_);
        result_.pages = writer_.finish();
        return std::move(result_);
    }

private:
    // False when the user stopped the run. A read that fails ends the list there, kept in
    // incomplete_.
    bool listAll() {
        if (!repairBranchCodes()) return false;
        if (incomplete_.failed()) return true;
        // What is read between the corrections' batches is of one moment; each correction
        // re-reads its loan inside its own frame, and that row is what is listed. The reads
        // share the corrections' connection, so the pages both read are read once.
        store::ReadSnapshot snapshot(db_, store::ReadSnapshot::Use::ReadsBetweenFrames);
        store::File<rec::BRANCH> branches(db_);
        bool stopped = false;
        auto st = store::forEach(branches, rec::BRANCH::Key::BY_BRANCHID, [&](const rec::BRANCH& row) {
            const rec::BRANCH branch = row;
            if (!session_.BRANCH.empty() && !(branch.BRANCH_ID == session_.BRANCH)) return store::Walk::Next;
            if (!listBranch(branch)) stopped = true;
            return stopped || incomplete_.failed() ? store::Walk::Stop : store::Walk::Next;
        });
        keepReadFailure(branches, st);
        if (stopped) return false;
        writer_.total({"Credit Granted", "", report_kit::formatAmount(fromCents(result_.grand.credit)), "Total", "", "",
                       report_kit::formatAmount(fromCents(result_.grand.installment)), "", "",
                       report_kit::formatAmount(fromCents(result_.grand.arrears)),
                       report_kit::formatAmount(fromCents(result_.grand.balance)), ""});
        writer_.detail({"", "", "", "", "", "", "", "Arrears %", "", report_kit::formatAmount(arrearsPercent(result_.grand)), "", ""});
        return true;
    }

    report::Layout layout() {
        config_ = report_kit::readHeaderConfig(db_, incomplete_);
        report::Layout l;
        l.landscape = true;
        l.company = report_kit::headerAddress(config_);
        l.title = "ABC List  " + session_.SHORTNAME;
        l.headings = {"As at " + report_kit::formatDate(asAt_)};
        using report::Align;
        // Each column as wide as its caption in bold and its field's widest value (a first
        // name of 20 capitals, a surname of 25); the totals' "Credit Granted" runs on over
        // the sequence number's cell.
        l.columns = {{"Account No", 0, 56},
                     {"Seq #", 58, 30, Align::Right},
                     {"First Name", 92, 106},
                     {"Surname", 202, 132},
                     {"Cash Price", 338, 55, Align::Right},
                     {"Deposit", 396, 50, Align::Right},
                     {"Install", 449, 50, Align::Right},
                     {"Date 1st|Install", 503, 50},
                     {"Term", 556, 28, Align::Right},
                     {"Arrears", 587, 60, Align::Right},
                     {"Balance", 650, 65, Align::Right},
                     {"Date|Last Paid", 719, 55}};
        l.footer = report_kit::standardFooter(session_, session_.today(), session_.clock());
        l.footer.branchId = config_.BRANCH_ID.str();
        return l;
    }

    void failed(const std::string& what, const store::Status& st) { result_.failures.push_back(what + ": " + st.text); }

    // Keeps the first read of the list that failed (the list stops there and says so on its
    // last page); answers the status, for a correction that ends on it.
    store::Status readFailed(const store::FileBase& file, const store::Status& st) {
        incomplete_.set(file.label(), st);
        return st;
    }
    void keepReadFailure(const store::FileBase& file, const store::Status& st) { incomplete_.set(file.label(), st); }

    // A correction runs in its own frame inside the open batch; a batch that cannot begin or
    // land is named once. Only a unit that wrote counts towards the batch's size: most of the
    // list's units only read, and a batch of them lands when it has held the writer lock long
    // enough, as between clients.
    template <class F>
    void inBatch(F correct) {
        if (auto st = batch_.beginUnit(); !st) failed("Corrections", st);
        unitWrote_ = false;
        correct();
        if (auto st = batch_.endUnit(unitWrote_); !st) failed("Corrections", st);
    }

    // Every client's branch code from its account number, before anything is listed.
    bool repairBranchCodes() {
        store::File<rec::CLIENT> clients(db_);
        // The account number and the branch code; a repair reads the client whole again.
        (void)clients.readFields({"CLIENT_ID", "BRANCH_CODE"});
        bool stopped = false;
        // Two fields a row: the walk reads the file in few large pages.
        auto st = clients.setFileOrder();
        if (st) clients.sizeNextPage(kRepairPage);
        if (st) st = store::walk(clients, [&](const rec::CLIENT& client) {
            if (clients.pageUsedUp()) clients.sizeNextPage(kRepairPage);
            if (!bar_.step()) {
                stopped = true;
                return store::Walk::Stop;
            }
            if (client.BRANCH_CODE == branchOfAccount(client)) return store::Walk::Next;
            rec::CLIENT c = client;
            inBatch([&] {
                unitWrote_ = true;
                repairBranchCode(db_, c, clients.rowId(), result_.failures);
            });
            return store::Walk::Next;
        });
        keepReadFailure(clients, st);
        return !stopped;
    }

    bool listBranch(const rec::BRANCH& branch) {
        progress_.status(branch.SHORTNAME.view(), "");
        AbcTotals totals;
        store::File<rec::CLIENT>& clients = branchClients_;
        bool stopped = false;
        auto st = forEachBranchClient(clients, branch.BRANCH_ID.str(), [&](const rec::CLIENT& client) {
            if (!bar_.step()) stopped = true;
            if (stopped) return store::Walk::Stop;
            // The listing between corrections does not keep the writer lock.
            if (auto landed = batch_.landIfDue(); !landed) failed("Corrections", landed);
            if (!passedOver(client) && !listClient(client, totals)) stopped = true;
            return stopped || incomplete_.failed() ? store::Walk::Stop : store::Walk::Next;
        }, [&](const std::vector<const rec::CLIENT*>& ahead) {
            // Each client's quotation and issue-time copy are looked up, then its loans, their
            // charges, transactions and schedules read in turn.
            expectClientRows(quotes_, rec::QLOANS::Key::BY_CLIENT, ahead);
            expectClientRows(copies_, rec::ORIGLOAN::Key::BY_CLIENT, ahead);
            expectClientRows(loans_, rec::LOANS::Key::BY_CLIENT, ahead);
            expectClientRows(charges_, rec::CSTAT::Key::BY_CLIENT, ahead);
            expectClientRows(ledger_, rec::TRANSACT::Key::BY_CLIENT, ahead);
            expectClientRows(schedule_, rec::SCHEDULE::Key::BY_CLIENT, ahead);
        });
        keepReadFailure(clients, st);
        if (stopped) return false;
        writer_.total({"Credit Granted", "", report_kit::formatAmount(fromCents(totals.credit)),
                       "Total for " + branch.SHORTNAME.str(), "", "",
                       report_kit::formatAmount(fromCents(totals.installment)), "", "",
                       report_kit::formatAmount(fromCents(totals.arrears)),
                       report_kit::formatAmount(fromCents(totals.balance)), ""});
        writer_.newPage();
        result_.grand.add(totals);
        return true;
    }

    // A loan of the client to correct and list: the row as read inside the batch and what its
    // rows add up to.
    struct Listed {
        rec::LOANS loan;
        std::int64_t rowId = 0;
        accounts::LoanLedger ledger;   // refunds net of their reversals, all dates (the list balance's)
        bool sawCharge = false;     // a charge up to the as-at date other than the opening rows
        Cents paid = 0;             // payments that count up to the as-at date, net of refunds
        Cents layByes = 0;
        DayNumber lastPaid = 0;
    };

    bool listClient(const rec::CLIENT& client, AbcTotals& totals) {
        const std::string id = client.CLIENT_ID.str();
        // The client's loans are read inside the batch, in the unit that removes its empty loan
        // 0; a loan's correction uses that row while the same batch is open and reads it again
        // once a landing has let other stations write.
        int readIn = 0;
        inBatch([&] {
            readIn = batch_.open() ? batch_.landings() : -1;
            if (auto st = readClientLoans(id); !st) failed("Client " + id + " (empty loan 0)", st);
        });
        for (std::size_t i = 0; i < listedCount_; ++i) {
            if (!bar_.step()) return false;
            Listed& l = listed_[i];
            bool corrected = false;
            inBatch([&] {
                if (auto st = correctLoan(l, readIn < 0 || !batch_.open() || batch_.landings() != readIn); !st)
                    failed("Loan " + id + " " + std::to_string(l.loan.LOAN_NO) + " (re-total)", st);
                else
                    corrected = true;
            });
            if (!corrected) continue;
            if (!liveLoan(l.loan) || l.loan.LOAN_DATE > asAt_) continue;
            listLoan(client, l, totals);
        }
        return true;
    }

    // The client's empty loan-0 records go, in one frame: the quotation, the issue-time copy,
    // and the loan with its loan-0 transactions that carry no money (lay-byes filed under loan 0
    // stay). The client's other loans that the list corrects (live, charging interest) are kept
    // in listed_, in key order.
    store::Status readClientLoans(const std::string& id) {
        listedCount_ = 0;
        const LoanKey zero = LoanKey::shortTerm(id, 0);
        // Outside a batch (one that could not begin) the reads need the frame to be current.
        std::optional<store::Transaction> frame;
        if (!batch_.open()) {
            frame.emplace(db_);
            if (!frame->ok()) return frame->status();
        }
        auto write = [&]() -> store::Status {
            unitWrote_ = true;
            if (!frame) frame.emplace(db_);
            return frame->status();
        };
        if (auto st = dropWhenEmpty(quotes_, static_cast<int>(rec::QLOANS::Key::BY_CLIENT), zero, write); !st) return st;
        if (auto st = dropWhenEmpty(copies_, static_cast<int>(rec::ORIGLOAN::Key::BY_CLIENT), zero, write); !st) return st;

        std::int64_t emptyZero = 0;
        bool zeroSeen = false;
        accounts::keyTo(loans_, zero);
        auto st = loans_.setRange(rec::LOANS::Key::BY_CLIENT, 1);
        if (!st) return readFailed(loans_, st);
        st = store::walk(loans_, [&](const rec::LOANS& l) {
            if (l.LOAN_NO == 0 && l.LOAN_TYPE == kShortTerm && !zeroSeen) {
                // The first loan-0 row by the key, as a look-up by the key finds it.
                zeroSeen = true;
                if (emptyRecord(l.LOAN_GRANTED, l.HAND_FEE)) {
                    emptyZero = loans_.rowId();
                    return;
                }
            }
            if (!liveLoan(l) || !chargesInterest(l)) return;
            if (listedCount_ == listed_.size()) listed_.emplace_back();
            Listed& entry = listed_[listedCount_++];
            entry.loan = l;
            entry.rowId = loans_.rowId();
        });
        if (!st) return readFailed(loans_, st);
        if (emptyZero != 0) {
            std::vector<std::int64_t> noMoney;
            st = accounts::forEachLoanRow(ledger_, rec::TRANSACT::Key::BY_CLIENT, zero, [&](const rec::TRANSACT& t) {
                if (cents(t.CREDIT) == 0 && cents(t.DEBIT) == 0) noMoney.push_back(ledger_.rowId());
            });
            if (!st) return readFailed(ledger_, st);
            if (st = write(); !st) return st;
            for (auto rowId : noMoney) {
                if (st = ledger_.reget(rowId); !st) return st;
                if (st = ledger_.del(); !st) return st;
            }
            if (st = loans_.reget(emptyZero); !st) return st;
            if (st = loans_.del(); !st) return st;
        }
        return frame ? frame->commit() : store::Status::success();
    }

    // Deletes the row of `f` with the loan's key when it is an empty record, opening the frame
    // through `write` first. None found is no failure; a read that failed is.
    template <class R, class Write>
    store::Status dropWhenEmpty(store::File<R>& f, int key, const LoanKey& loan, Write write) {
        accounts::keyTo(f, loan);
        store::ReadStatus st = f.get(key);
        if (st.isNotFound()) return store::Status::success();
        if (!st) return readFailed(f, st);
        if (!emptyRecord(f.rec.LOAN_GRANTED, f.rec.HAND_FEE)) return store::Status::success();
        if (st = write(); !st) return st;
        return f.del();
    }

    // The loan's statement charges and transactions, each read once: the stray "Insure" charges
    // up to the as-at date (not on the cut-over date, not dated on a 16th) are deleted, the loan
    // is re-totalled by the loan account's tally of the rows that remain (written only when a
    // total changed), and the list's sums are taken from the same rows. The writes share one
    // frame; `l.loan` holds the row as it stands after. `reread`: the batch the loan was read in
    // has landed since, so the row is read again first.
    store::Status correctLoan(Listed& l, bool reread) {
        const LoanKey key = LoanKey::of(l.loan);
        // Outside a batch (one that could not begin) the reads need the frame to be current.
        std::optional<store::Transaction> frame;
        if (!batch_.open()) {
            frame.emplace(db_);
            if (!frame->ok()) return frame->status();
            reread = true;
        }
        if (reread) {
            accounts::keyTo(loans_, key);
            if (store::ReadStatus st = loans_.get(rec::LOANS::Key::BY_CLIENT); !st) return readFailed(loans_, st);
            l.loan = loans_.rec;
            l.rowId = loans_.rowId();
        }
        const DayNumber opening = accounts::cutOverDate();
        accounts::LoanRowsTally tally(l.loan, std::numeric_limits<DayNumber>::max());
        strays_.clear();
        l.sawCharge = false;
        auto st = accounts::forEachLoanRow(charges_, rec::CSTAT::Key::BY_CLIENT, key, [&](const rec::CSTAT& c) {
            if (c.ZDATE <= asAt_ && c.ZDATE != opening) {
                l.sawCharge = true;
                if (c.TYPE == "Insure" && unsigned(calendarDate(c.ZDATE).day()) != 16) {
                    strays_.push_back(charges_.rowId());
                    return;
                }
            }
            tally.see(c);
        });
        if (!st) return readFailed(charges_, st);
        l.paid = l.layByes = 0;
        l.lastPaid = 0;
        st = accounts::forEachLoanRow(ledger_, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
            tally.see(t, ledger_.rowId());
            seeListed(t, l);
        });
        if (!st) return readFailed(ledger_, st);
        const accounts::LoanRows rows = tally.rows();
        l.ledger = rows;
        rec::LOANS corrected = l.loan;
        const bool changed = accounts::applyLoanRows(corrected, rows);
        if (strays_.empty() && !changed) return frame ? frame->commit() : st;
        unitWrote_ = true;
        if (!frame) frame.emplace(db_);
        if (!frame->ok()) return frame->status();
        for (auto rowId : strays_) {
            if (st = charges_.reget(rowId); !st) return st;
            if (st = charges_.del(); !st) return st;
        }
        // The row as listed holds only the fields the list weighs; the one written is the
        // whole row, read in this frame, with the same re-total applied to it.
        if (changed) {
            if (st = wholeLoan_.reget(l.rowId); !st) return st;
            accounts::applyLoanRows(wholeLoan_.rec, rows);
            if (st = wholeLoan_.put(); !st) return st;
        }
        if (st = frame->commit(); !st) return st;
        l.loan = corrected;
        return st;
    }

    // What the list sums of a transaction dated up to the as-at date.
    void seeListed(const rec::TRANSACT& t, Listed& l) const {
        if (t.ZDATE > asAt_) return;
        // The payments that count are the loan account's: a write-off's own hidden row (and
        // the reversal of it) is no money received.
        if (t.TYPE == "Payment") {
            if (!paymentCounts(t)) return;
            l.paid += cents(t.CREDIT);
            l.lastPaid = t.ZDATE;
            return;
        }
        // Money paid back to the client is owed again, the loan account's refunds net of
        // their reversals, whatever status a write-off gave them since.
        if (const Cents refund = accounts::refundCents(t); refund != 0) {
            l.paid -= refund;
            return;
        }
        if (!countedRow(t)) return;
        if (t.TYPE == "LayBye") l.layByes += cents(t.CREDIT);
    }

    void listLoan(const rec::CLIENT& client, const Listed& l, AbcTotals& totals) {
        const rec::LOANS& loan = l.loan;
        AbcLine line;
        Cents balance = accounts::listBalanceCents(loan, l.ledger);

        Cents due = 0;
        bool haveInstallment = false;
        auto st = accounts::forEachLoanRow(schedule_, rec::SCHEDULE::Key::BY_CLIENT, LoanKey::of(loan),
                                           [&](const rec::SCHEDULE& s) {
                                               if (s.ZDATE < asAt_) due += cents(s.AMOUNT);
                                               if (!haveInstallment && s.ZDATE <= asAt_) {
                                                   haveInstallment = true;
                                                   line.installment = cents(s.AMOUNT);
                                                   line.installmentDate = s.ZDATE;
                                               }
                                           });
        // Without its whole schedule the loan's arrears are not known: it is not listed.
        if (!st) {
            keepReadFailure(schedule_, st);
            return;
        }
        line.lastPaid = l.lastPaid;

        Cents arrears = std::max<Cents>(0, std::min(due - l.paid, balance));
        if (loan.LOAN_DATE < accounts::cutOverDate() && l.sawCharge) arrears = balance;
        balance -= l.layByes;
        if (balance == 0) return;
        arrears = std::max<Cents>(0, std::min(arrears, balance));

        line.clientId = client.CLIENT_ID.str();
        line.loanNo = loan.LOAN_NO;
        line.firstName = client.FIRSTNAME.str();
        line.surname = client.SURNAME.str();
        line.purchase = loan.PURCHASE;
        line.deposit = loan.DEPOSIT;
        line.term = static_cast<int>(loan.WRITEOFF_AMOUNT);
        line.arrears = arrears;
        line.balance = balance;
        totals.credit += cents(loan.LOAN_GRANTED);
        totals.installment += line.installment;
        totals.arrears += arrears;
        totals.balance += balance;
        char term[8];
        std::snprintf(term, sizeof term, "%3d", line.term);
        writer_.detail({line.clientId, std::to_string(line.loanNo), line.firstName, line.surname,
                        report_kit::formatAmount(line.purchase), report_kit::formatAmount(line.deposit),
                        report_kit::formatAmount(fromCents(line.installment)),
                        report_kit::formatDate(line.installmentDate), term,
                        report_kit::formatAmount(fromCents(line.arrears)),
                        report_kit::formatAmount(fromCents(line.balance)), report_kit::formatDate(line.lastPaid)});
    }

    store::Database& db_;
    const Session& session_;
    Progress& progress_;
    BusyBar bar_;
    DayNumber asAt_;
    rec::CONFIG config_;
    store::FileFailure incomplete_;   // the first read that failed: the list stops there (before writer_: the layout reads)
    report::ReportWriter writer_;
    store::BatchedFrames batch_{db_, {.beginsNext = true}};   // every loan is read in a unit
    bool unitWrote_ = false;   // the unit in hand wrote (or tried to)
    AbcRun result_;
    // File handles and buffers that serve one client and loan after another (and the clients
    // of one branch after another: their pages' records are kept from branch to branch).
    store::File<rec::CLIENT> branchClients_{db_};
    store::File<rec::LOANS> loans_{db_};       // through the field list
    store::File<rec::LOANS> wholeLoan_{db_};   // the loan a re-total writes, read whole
    store::File<rec::QLOANS> quotes_{db_};
    store::File<rec::ORIGLOAN> copies_{db_};
    store::File<rec::CSTAT> charges_{db_};
    store::File<rec::TRANSACT> ledger_{db_};
    store::File<rec::SCHEDULE> schedule_{db_};
    std::vector<Listed> listed_;
    std::size_t listedCount_ = 0;
    std::vector<std::int64_t> strays_;
};

}  // namespace

void AbcTotals::add(const AbcTotals& o) {
    credit += o.credit;
    installment += o.installment;
    arrears += o.arrears;
    balance += o.balance;
}

double arrearsPercent(const AbcTotals& t) {
    if (t.balance == 0) return 0;
    return roundCents(static_cast<double>(t.arrears) * 100.0 / static_cast<double>(t.balance));
}

void presetAbcSelection(Session& session) {
    session.END_DATE = session.today();
    session.BRANCH.clear();
    session.CANCELLED = kNotCancelled;
}

AbcRun runAbcList(store::Database& db, const Session& session, Progress& progress,
                  std::function<void(report::Page&&)> pageSink) {
    AbcListRun run(db, session, progress, std::move(pageSink));
    return run.run();
}

}  // namespace tova::reports
