/*
 * Turns the client and loan files into a CSV file with one line per client and into queued bureau
 * records, in a single walk over the clients. Comp_Export checks the log-in and opens the progress
 * window; exportForBureau then walks the clients and hands each to exportClient, which queues the
 * records of the client's loans and gathers a ShortTermLoan for the CSV line. Queue rows land in
 * frames of clients while the CSV file is written alongside. A failure in the run comes back as a
 * status with the file's name in the shared failedFile, by which Comp_Export chooses its message.
 */
#include "bureau/bureau_export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "bureau/bureau_codes.h"
#include "bureau/bureau_login.h"
#include "bureau/loan_totals.h"
#include "bureau/queue_rows.h"
#include "bureau/registration_after_enquiry.h"
#include "bureau/row_frames.h"
#include "bureau/run_count.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "platform/csv_writer.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

namespace {

// yyyymmdd of a date; blank for no date.
std::string ymd(DayNumber day) { return day > 0 ? createdDate(day) : std::string(); }

}  // namespace

// What a written-off loan owes decides alone; its contract totals are not looked at. For any other
// loan both sides are rounded before they are compared, so a difference that disappears in the
// rounding counts as paid.
bool exportPaidUp(const rec::LOANS& l, const std::optional<WrittenOffLoan>& writtenOff) {
    if (writtenOff) return roundRand(fromCents(writtenOff->owed)) <= 0;
    return roundRand(fromCents(contractPaidCents(l))) >= roundRand(fromCents(contractTotalCents(l)));
}

// Multiplies in whole cents and cuts the fraction last, so the cents of each instalment still
// count: 250.55 weekly is 25055 * 4 = 100220 cents, giving 1002, where cutting first would give
// 1000. A blank or unknown frequency counts as one instalment a month.
std::int32_t monthlyEquivalent(double instalment, std::string_view paymentFrequency) {
    paymentFrequency = clip(paymentFrequency);
    const int perMonth = paymentFrequency == "Weekly" ? 4 : paymentFrequency == "Fortnightly" ? 2 : 1;
    return static_cast<std::int32_t>(cents(instalment) * perMonth / 100);
}

// Fills the row from the loan, the client and the figures of accountFigures, which takes the
// write-off into account. It writes nothing to the store; exportClient queues the result through
// Run::add. The substr calls start at 0, so a short or blank field is taken as it is and cannot
// throw.
rec::C5NLR_BB accountRecord(const rec::LOANS& l, const rec::CLIENT& cli, std::string_view branchCode,
                            std::int32_t monthlyInstalment, bool paidUp, DayNumber today, ClockCount now,
                            const std::optional<WrittenOffLoan>& writtenOff) {
    rec::C5NLR_BB b;
    const AccountFigures figures = accountFigures(l, writtenOff);
    startRow(b, today, now);
    const bool foreign = !(cli.ZTITLE.blank() || cli.ZTITLE == "N");
    // The client's number goes into one of these two fields and the other stays blank: a ZTITLE
    // that is blank or "N" selects IDENTITY_NUMBER, anything else NON_SA_IDENTITY_NUMBER.
    b.IDENTITY_NUMBER = foreign ? "" : cli.ID_NUMBER.view();
    b.NON_SA_IDENTITY_NUMBER = foreign ? cli.ID_NUMBER.view() : "";
    b.GENDER = cli.GENDER.view().substr(0, 1);
    b.DATE_OF_BIRTH = ymd(cli.ZDOB);
    b.BRANCH_CODE = branchCode.substr(0, 8);
    // This is the client's number, so all loans of one client share it; CLIENT_ID, LOAN_TYPE1 and
    // LOAN_NO at the end of the record tell the loans apart.
    b.ACCOUNT_NO = cli.ID_NUMBER.view();
    b.SURNAME = cli.SURNAME.view();
    b.FORENAME1 = orDefault(cli.FIRSTNAME.view().substr(0, 14), kFirstNameStandIn);
    b.FORENAME2 = cli.MIDDLENAME.view().substr(0, 14);
    b.RESIDENTIAL_ADDRESS_LINE_1 = orDefault(cli.H_ADDR1.view().substr(0, 25), "XX");
    b.RESIDENTIAL_ADDRESS_LINE_2 = orDefault(cli.H_ADDR2.view().substr(0, 25), "XX");
    b.RESIDENTIAL_ADDRESS_LINE_3 = cli.H_ADDR3.view();
    b.RESIDENTIAL_ADDRESS_POSTAL_CODE = postCode(cli.H_CODE);
    b.OWNER_TENANT = cli.OWN_HOUSE == 1 ? "O" : "T";
    b.POSTAL_ADDRESS_LINE_1 = orDefault(cli.P_ADDR1.view(), "YY");
    b.POSTAL_ADDRESS_LINE_2 = orDefault(cli.P_ADDR2.view(), "YY");
    b.POSTAL_ADDRESS_LINE_3 = cli.P_ADDR3.view();
    b.POSTAL_ADDRESS_POST_CODE = postCode(cli.P_CODE);
    b.LOAN_TYPE = l.LOAN_TYPE == "Med Term" ? "2" : "1";
    b.DATE_ACCOUNT_OPENED = ymd(l.LOAN_DATE);
    b.DATE_LAST_PAYMENT = ymd(l.LOAN_DATE);
    b.LOAN_AMOUNT = wholeRand(cents(l.LOAN_GRANTED));
    b.OPENING_BALANCE_INDICATOR = "O";
    b.CURRENT_BALANCE = wholeRand(figures.balance);
    b.CURRENT_BALANCE_INDICATOR = "D";
    b.BALANCE_OVERDUE = 0;
    b.BALANCE_OVERDUE_INDICATOR = "D";
    b.MONTHLY_INSTALMENT = monthlyInstalment;
    b.LOAD_INDICATOR = "P";
    b.MONTHS_IN_ARREARS = 0;
    // Code and date go together: both are filled for a paid-up loan and both are blank otherwise.
    b.STATUS_CODE = paidUp ? "C" : "";
    b.STATUS_DATE = paidUp ? ymd(today) : "";
    b.REPAYMENT_PERIOD =
        l.LOAN_TYPE == kShortTerm ? 1 : static_cast<std::int16_t>(std::trunc(l.WRITEOFF_AMOUNT));
    b.HOME_TEL_CELL_NO = cli.PHONE_HOME.view();
    b.WORK_TEL_CELL_NO = cli.PHONE_WORK.view();
    b.EMPLOYER_NAME = cli.EMPLOYER.view().substr(0, 20);
    b.END_USE_CODE = purposeCode(l.PURPOSE.view());
    b.TOTAL_AMOUNT_REPAYABLE = wholeRand(figures.repayable);
    b.INTEREST_RATE_TYPE = "F";
    // The loan's rate is already annual: two decimals, then the fraction dropped.
    b.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT = static_cast<std::int32_t>(std::trunc(roundTo(l.INTEREST_RATE, 2)));
    b.RAND_VALUE_INTEREST_CHARGE = wholeRand(figures.interest);
    b.RAND_VALUE_TOT_CHARGE_CREDIT = wholeRand(figures.chargeOfCredit);
    b.EMPLOYEMET_TYPE = "F";
    b.EMPLOYEE_NO = cli.EMPNUMBER.view().substr(0, 10);
    // Copied from the field set above, so this must stay after the assignment of CURRENT_BALANCE.
    b.SETTLEMENT_AMOUNT = b.CURRENT_BALANCE;
    b.NLR_ENQ_REF_NO = l.NLR_REG.view();
    b.SALARY_FREQUENCY = salaryFrequencyCode(cli.SALARY_FREQUENCY.view());
    b.NLR_LOAN_REG_NO = l.MFRC_REG.view();
    b.CLIENT_ID = l.CLIENT_ID.view();
    b.LOAN_TYPE1 = l.LOAN_TYPE.view();
    b.LOAN_NO = l.LOAN_NO;
    return b;
}

// Takes the loan as paid up without checking it; exportClient calls it after exportPaidUp has said
// so.
rec::C5NLR_LC closureRecord(const rec::LOANS& loan, DayNumber today, ClockCount now) {
    rec::C5NLR_LC c;
    startRow(c, today, now);
    c.NLR_LOAN_REG_NO = loan.MFRC_REG.view().substr(0, 14);
    c.NLR_LOAN_CLOSE_CODE = "C";
    c.CLIENT_ID = loan.CLIENT_ID.view();
    c.LOAN_TYPE = loan.LOAN_TYPE.view();
    c.LOAN_NO = loan.LOAN_NO;
    return c;
}

// The order must match the fields of BUREAU_EXPORT_CSV, from which exportForBureau builds the
// columns: a value added or moved here has to be added or moved there too.
std::vector<std::string> ExportLine::values() const {
    return {branchCode, clientId, initials, surname, idNumber, status, dateIssue, dateDue, loanAmount, instalment};
}

namespace {

// What the client's Short Term loans leave for its export line: the values of the last one
// read, zero once a paid-up one is met (the instalment keeps its value).
struct ShortTermLoan {
    // Amounts are in cents, unlike the instalment, which is in rand. exportClient fills this
    // struct by position when it meets a paid-up loan, so the order of the fields matters.
    Cents total = 0, granted = 0, repaid = 0;
    DayNumber issued = 0, due = 0;
    double instalment = 0;
    std::optional<Cents> owed;   // a written-off loan's
};

// The loan's first schedule amount into `first`, when it has a schedule.
store::Status firstScheduleRow(store::Database& db, const rec::LOANS& loan, std::optional<double>& first) {
    // Seeks by client, loan number and loan type, the three key parts the walk is held to, and
    // stops at the first row found.
    store::File<rec::SCHEDULE> sch(db);
    sch.clear();
    sch.rec.CLIENT_ID = loan.CLIENT_ID;
    sch.rec.LOAN_NO = loan.LOAN_NO;
    sch.rec.LOAN_TYPE = loan.LOAN_TYPE;
    // Emptied before the read, so that a loan without a schedule can be told from one whose first
    // amount is zero.
    first.reset();
    return store::forEachInRange(sch, rec::SCHEDULE::Key::BY_CLIENT, 3, [&](const rec::SCHEDULE& row) {
        first = row.AMOUNT;
        return store::Walk::Stop;
    });
}

// The columns after the status stay blank for a client with nothing to report.
ExportLine exportLine(const rec::CLIENT& c, std::string_view branchCode, const ShortTermLoan& st, DayNumber today) {
    ExportLine line;
    line.branchCode = std::string(branchCode);
    line.clientId = c.CLIENT_ID.str();
    line.initials = orDefault(c.FIRSTNAME.view(), "AB");
    line.surname = c.SURNAME.str();
    line.idNumber = c.ID_NUMBER.str();
    // A client without a Short Term loan arrives with all zeros: 0 < 0 is false, so it is not
    // owing and gets "N".
    const bool owing = st.owed ? *st.owed > 0 : st.repaid < st.total;
    if (!owing || st.granted == 0) {
        line.status = "N";
        return line;
    }
    // A loan due today is still "C"; it becomes "O" the day after.
    line.status = st.due < today ? "O" : "C";
    line.dateIssue = ymd(st.issued);
    line.dateDue = ymd(st.due);
    line.loanAmount = std::to_string(wholeRand(st.granted));
    line.instalment = std::to_string(static_cast<std::int64_t>(roundRand(st.instalment)));
    return line;
}

// A write of the run: the first failure names its file and stops the run.
struct Run {
    store::Database& db;
    Session& session;
    const WrittenOffOf& writtenOffOf;
    std::string& failedFile;

    template <class R>
    store::Status add(const R& row) {
        // Opens the file that belongs to the row's type, so one method serves both account and
        // closure records, and the label names the right one on failure.
        store::File<R> file(db);
        file.rec = row;
        auto st = addQueueRow(file, *session.stamps);
        if (!st) failedFile = file.label();
        return st;
    }
};

// The client's loans: the account record (and closure) of each, and its export line.
store::Status exportClient(Run& run, const rec::CLIENT& c, std::string_view branchCode, ExportLine& line) {
    // Date and time are read once per client, so all records of its loans carry the same stamp.
    const DayNumber today = run.session.today();
    const ClockCount now = run.session.clock();
    ShortTermLoan st;
    store::File<rec::LOANS> loans(run.db);
    loans.clear();
    loans.rec.CLIENT_ID = c.CLIENT_ID;
    loans.rec.LOAN_NO = std::numeric_limits<std::int16_t>::min();   // every loan of the client
    // A read that fails names its file; a write names its own (Run::add).
    auto readFailed = [&](const store::Status& s, const std::string& file) {
        // A failure inside the walk also comes back out of forEachInRange and passes here a second
        // time; the name set first is kept. This relies on failedFile being empty when the run
        // starts.
        if (run.failedFile.empty()) run.failedFile = file;
        return s;
    };
    // The range is held to the first key part, the client. An error status returned by the
    // callback ends the walk; an empty one lets it go on.
    auto walked = store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& l) -> store::Status {
        if (l.STATUS == "DEL") return {};   // a deleted loan is no account
        std::optional<WrittenOffLoan> writtenOff;
        if (auto s = run.writtenOffOf(l, writtenOff); !s) {
            run.failedFile = "TRANSACT";
            return s;
        }
        const bool paid = exportPaidUp(l, writtenOff);
        if (l.LOAN_TYPE == kShortTerm) {
            if (paid) {
                // Clears what an earlier loan left, so the last Short Term loan read decides the
                // line: an open loan followed by a paid-up one gives "N", while a paid-up loan
                // followed by an open one describes the open one.
                st = ShortTermLoan{0, 0, 0, 0, 0, st.instalment, std::nullopt};
            } else {
                // A live loan's line alone reads it: a written-off one's goes by `owed` (exportLine).
                st.total = contractTotalCents(l);
                st.granted = cents(l.LOAN_GRANTED);
                st.repaid = contractPaidCents(l);
                st.owed = writtenOff ? std::optional<Cents>(writtenOff->owed) : std::nullopt;
                st.issued = l.LOAN_DATE;
                st.due = l.REPAY_DATE;
                std::optional<double> first;
                if (auto s = firstScheduleRow(run.db, l, first); !s) return readFailed(s, rec::SCHEDULE::def().label);
                // Without a schedule row the instalment is left as it was.
                if (first) st.instalment = *first;
            }
        }
        // A paid-up loan queues two rows, this closure and then the account record below with its
        // status "C"; an open loan queues the account record alone.
        if (paid)
            if (auto s = run.add(closureRecord(l, today, now)); !s) return s;
        double firstAmount = 0;
        if (auto s = firstScheduleAmount(run.db, l, firstAmount); !s) return readFailed(s, rec::SCHEDULE::def().label);
        const std::int32_t monthly = monthlyEquivalent(firstAmount, l.PAYMENT_FREQUENCY.view());
        return run.add(accountRecord(l, c, branchCode, monthly, paid, today, now, writtenOff));
    });
    if (!walked) return readFailed(walked, loans.label());
    // Built after the walk, since a later loan can still replace or clear the Short Term values.
    line = exportLine(c, branchCode, st, today);
    return {};
}

}  // namespace

// Creates the CSV file before reading any client, so a folder that cannot be written stops the run
// with nothing queued. Each client then gets its queue rows first and its CSV line second, inside
// the frame open at that time.
store::Status exportForBureau(store::Database& db, Session& session, std::string_view branchCode,
                              const std::filesystem::path& path, Progress& progress, const WrittenOffOf& writtenOffOf,
                              std::string& failedFile) {
    const auto& def = rec::BUREAU_EXPORT_CSV::def();
    std::vector<CsvColumn> columns;
    // Names and widths come from the dictionary, so the layout of the file is changed there and
    // not here.
    for (const auto& f : def.fields) columns.push_back({f.name, static_cast<std::size_t>(f.width), {}});
    CsvWriter out(path, columns, CsvQuoting::Always);
    auto fileFailed = [&] {
        failedFile = kExportFileName;
        return store::Status::error(store::Err::System, out.error());
    };
    if (!out.create()) return fileFailed();

    store::File<rec::CLIENT> clients(db);
    std::int64_t total = 0;
    if (auto st = countForRun(clients, total, failedFile); !st) return st;
    ProgressCounter counter(progress, total);
    Run run{db, session, writtenOffOf, failedFile};
    RowFrames frames(db, kExportClientsPerFrame);
    // A frame can hold rows of both queue files, so a failure to land it is reported under the
    // account records' name.
    auto landed = [&](store::Status st) {
        if (!st) failedFile = "C5NLR_BB";
        return st;
    };
    if (auto st = clients.setFileOrder(); !st) {
        failedFile = clients.label();
        return st;
    }
    while (true) {
        auto st = clients.next();
        // The end of the file is the normal way out of the loop; any other error status is a
        // failed read.
        if (st.code == store::Err::EndOfFile) break;
        if (!st) {
            failedFile = clients.label();
            return st;
        }
        counter.step();
        if (auto opened = frames.open(); !opened) {
            failedFile = "C5NLR_BB";
            return opened;
        }
        ExportLine line;
        // Frames landed before stay. If client 250 fails, the rows of clients 1 to 200 remain
        // queued and those from client 201 on are undone.
        if (auto s = exportClient(run, clients.rec, branchCode, line); !s) return s;   // the frame rolls back
        if (!out.write(line.values())) return fileFailed();
        if (auto st = landed(frames.counted()); !st) return st;
    }
    if (!out.close()) return fileFailed();
    // Lands the clients after the last full frame, for instance the last 50 of 250.
    return landed(frames.land());
}

void Comp_Export(store::Database& db, Session& session, Prompter& prompter, std::string_view pinKey,
                 const OpenExportProgress& openProgress, const WrittenOffOf& writtenOffOf) {
    prompter.inform("CompuScan file",
                    "This process will produce a \"CompExp.CSV\" file. Please e-mail this file to CompuScan",
                    Icon::Information);
    const auto path = std::filesystem::path(session.WORK_FOLDER) / kExportFileName;
    // The run replaces the last run's file from here on; an incomplete log-in leaves it empty.
    CsvWriter empty(path, {});
    if (!empty.create()) {
        reportFileFailure(prompter, empty);
        return;
    }
    const BureauLogin login = readBureauLogin(db, pinKey, prompter);
    if (!login.read) return;   // reported; no file is left (the empty one is discarded)
    const std::string& branchCode = login.branchCode;
    // One missing log-in value is enough to stop here. The empty file is closed and so kept, in
    // place of the last run's.
    if (login.user.empty() || login.password.reveal().empty() || branchCode.empty()) {
        if (!empty.close()) reportFileFailure(prompter, empty);
        prompter.inform("CompuScan Error", "Please first update you CompuScan detail", Icon::Question);
        return;
    }
    // exportForBureau opens its own writer on the same path, so this one has to let go of it
    // first.
    empty.discard();   // the export writes the file whole, or leaves none
    store::File<rec::CLIENT> clients(db);
    auto progress = openProgress(clients.count());
    std::string failedFile;
    auto st = exportForBureau(db, session, branchCode, path, *progress, writtenOffOf, failedFile);
    // Ends the progress window before a message can be shown.
    progress.reset();
    if (st) return;
    // The export file has no store label, so its failure is told by name and shown with the detail
    // from the CSV writer.
    if (failedFile == kExportFileName)
        prompter.inform("File Error", st.detail, Icon::Question);   // as every CSV file that fails
    else   // the records queued before a stop stay queued; a second run queues every one again
        store::reportFileError(prompter, failedFile, st, store::Work::Requeue);
}

}  // namespace tova::bureau
