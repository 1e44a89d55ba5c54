/*
 * Turns what was entered on a client into a stored record: defaults for a new row, values derived
 * from other fields, entry checks, and the save with its audit and queue rows. A ClientOpening
 * taken before editing is what the save compares against, both to refuse a changed account number
 * and to find the fields to audit. saveClient runs prepareClientSave first and then writeClient,
 * which puts the client row and its side rows in one transaction. The checks tell the user
 * themselves through the prompter and hand back only a yes or no.
 */
#include "workspace/client_record.h"

#include <charconv>

#include "bureau/queue_rows.h"
#include "dictionary/money.h"
#include "platform/held_messages.h"
#include "store/error_report.h"
#include "store/walk.h"
#include "workspace/id_number.h"

namespace tova::workspace {

using store::File;

// Resets the whole record first, so nothing of a client edited earlier in the same buffer carries
// over. The branch is cut to at most four characters.
void primeNewClient(rec::CLIENT& c, const Session& session) {
    c = rec::CLIENT{};
    c.ZDATE = session.today();
    c.SALARY_FREQUENCY = "Monthly";
    c.BRANCH_ID = session.BRANCH_ID.substr(0, 4);
    c.ID_NUMBER = session.ID_NUMBER;
    c.SENT = 0;
    c.BRANCH_CODE = "";
    c.CALC_INT = 1;
}

// "ABC0123" gives "ABC"; a number shorter than three characters comes back whole.
std::string branchCodeOf(std::string_view accountNo) { return std::string(accountNo.substr(0, 3)); }

// The result is two characters long whatever is missing, a blank standing in for an empty name:
// "Anna" with no middle name gives "A ".
std::string initialsOf(std::string_view first, std::string_view middle) {
    std::string s;
    s += first.empty() ? ' ' : first.front();
    s += middle.empty() ? ' ' : middle.front();
    return s;
}

// HP_3 counts as income here and is left out of totalExpenses, so it does not weigh on both sides.
double grossIncome(const rec::CLIENT& c) { return c.SALARY + c.OVERTIME + c.HP_3; }

double totalExpenses(const rec::CLIENT& c) {
    return c.RATES + c.ACCOUNT_2 + c.MUNICIPAL + c.GROCERIES + c.OTHER_2 + c.RENT + c.OTHER_3 + c.HP_2 + c.OTHER +
           c.HP_1 + c.FIXED_EXPENDITURE + c.PERSONAL + c.ACCOUNT_3 + c.OTHER_1 + c.ACCOUNT_1;
}

// Fills only what is still empty, so a birth date or gender already entered wins over the ID
// number. When no date can be had from the number, ZDOB stays 0.
void deriveFromIdNumber(rec::CLIENT& c, DayNumber today) {
    if (c.ID_NUMBER.view().empty()) return;
    if (c.ZDOB == 0)
        if (auto born = birthDateOf(c.ID_NUMBER.view(), today)) c.ZDOB = *born;
    if (c.GENDER.view().empty()) c.GENDER = genderOf(c.ID_NUMBER.view());
}

bool checkCellphone(std::string_view cellphone, Prompter& prompter) {
    // Padding to ten characters makes a short number fail the same search as one with a gap:
    // "082123" becomes "082123" and four blanks, and is refused. Characters past the tenth are not
    // looked at.
    std::string padded(cellphone.substr(0, std::min<std::size_t>(cellphone.size(), 10)));
    padded.resize(10, ' ');
    std::string_view clipped = cellphone;
    while (!clipped.empty() && clipped.back() == ' ') clipped.remove_suffix(1);
    // An entry of fewer than two characters, trailing blanks aside, passes, so the field may be
    // left empty.
    if (clipped.size() >= 2 && padded.find(' ') != std::string::npos) {
        prompter.inform("Illegal Character", "No spaces allowed in cellphone number", Icon::Stop);
        return false;
    }
    return true;
}

// The upper limit is 31 for "Monthly" and 6 for any other frequency. A day of 15 on a non-monthly
// client is set back to 0 and false returned; 0 itself passes.
bool checkSalaryDay(rec::CLIENT& c, Prompter& prompter) {
    bool monthly = c.SALARY_FREQUENCY == "Monthly";
    int limit = monthly ? 31 : 6;
    if (c.SALARY_DAY <= limit) return true;
    prompter.inform("Day Error", monthly ? "Invalid payday, Must be <= 31" : "Invalid payday, Must be <= 6");
    c.SALARY_DAY = 0;
    return false;
}

bool checkBranchCode(const rec::CLIENT& c, Prompter& prompter) {
    if (!c.BRANCH_CODE.view().empty()) return true;
    prompter.inform("Branch Code Error", "Please enter a valid branck code", Icon::Stop);
    return false;
}

// The first loan in key order that is neither "DEL" nor "BAD" decides, and the walk stops there.
// With 1000 granted, 200 interest and 50 costs, 1250.00 repaid enables the tick and 1249.99 does
// not. A client with no such loan keeps it enabled.
bool inactiveTickEnabled(store::Database& db, const std::string& clientId) {
    File<rec::LOANS> loans(db);
    loans.clear();
    loans.rec.CLIENT_ID = clientId;
    bool enabled = true;
    auto st = store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& l) {
        if (l.STATUS == "DEL" || l.STATUS == "BAD") return store::Walk::Next;
        // The discount is counted once, through the capital it lowered: not added to the payments.
        enabled = cents(l.AMOUNT_REPAID) >= cents(l.LOAN_GRANTED + l.INTEREST_AMOUNT + l.DIVERSE_COSTS);
        return store::Walk::Stop;
    });
    // Loans that cannot be read may still owe: the tick stays off.
    return st.ok() && enabled;
}

std::string activationCaption(std::string_view extra1) {
    if (extra1.empty()) return "Activated";
    if (extra1 == "Deactivated") return "De-activated";
    if (extra1 == "Reactivated") return "Re-activated";
    return {};
}

// EXTRA1, BLACKLISTED and INACTIVE move together so they cannot disagree; any other choice leaves
// all three as they were.
void applyActivation(rec::CLIENT& c, std::string_view choice) {
    if (choice == "Deactivated") {
        c.EXTRA1 = "Deactivated";
        c.BLACKLISTED = 2;
        c.INACTIVE = 1;
    } else if (choice == "Reactivated") {
        c.EXTRA1 = "Reactivated";
        c.BLACKLISTED = 0;
        c.INACTIVE = 0;
    }
}

// Copies the values as strings, so later edits to the record do not reach them. Take it before
// editing starts, or writeClient will find no differences to audit.
ClientOpening ClientOpening::of(const rec::CLIENT& c) {
    return {c.CLIENT_ID.str(), c.ID_NUMBER.str(), c.SURNAME.str(), c.EMPLOYER.str()};
}

namespace {

store::Status addAudit(store::Database& db, const Session& session, const std::string& clientId,
                       std::string_view before, std::string_view after, std::string_view what) {
    File<rec::AUDIT> audit(db);
    audit.clear();
    audit.rec.DATE = session.today();
    audit.rec.CLIENT_ID = clientId;
    audit.rec.C_BEFORE = before;
    audit.rec.C_AFTER = after;
    audit.rec.DESCRIP = what;
    audit.rec.USERNAME = session.LOGPROG;
    audit.rec.TIME = session.clock();
    audit.rec.SENT = 0;
    return audit.add();
}

// Starts a row of type R with the common fields, then lets `fill` set its own ones before the row
// is added. session.stamps is dereferenced, so it must be set.
template <class R, class Fill>
store::Status queue(store::Database& db, const Session& session, const rec::CLIENT& c, Fill fill) {
    File<R> file(db);
    bureau::startRow(file.rec, session.today(), session.clock());
    file.rec.IDENTITY_NUMBER = c.ID_NUMBER.view();
    fill(file.rec);
    return bureau::addQueueRow(file, *session.stamps);
}

// Adds six rows when all goes well: name, address, three telephones and employer. Each step runs
// only if the one before succeeded, and the first failure is returned.
store::Status queueRegistration(store::Database& db, const Session& session, const rec::CLIENT& c) {
    store::Status st = queue<rec::C5REG_CL>(db, session, c, [&](rec::C5REG_CL& r) {
        r.SURNAME = c.SURNAME.view();
        r.NAME = c.FIRSTNAME.view();
        r.CLIENT_NO = c.CLIENT_ID.view();
    });
    if (st) st = queue<rec::C5REG_AD>(db, session, c, [&](rec::C5REG_AD& r) {
        r.ADDRESS_LINE_1 = c.H_ADDR1.view();
        // An empty second address line repeats the first.
        r.ADDRESS_LINE_2 = c.H_ADDR2.view().empty() ? c.H_ADDR1.view() : c.H_ADDR2.view();
        r.ADDRESS_LINE_3 = c.H_ADDR3.view();
        r.ADDRESS_POSTAL_CODE = std::to_string(c.H_CODE);
        r.ADDRESS_TYPE = "H";
    });
    const std::pair<std::string_view, const char*> phones[] = {
        {c.PHONE_HOME.view(), "H"}, {c.PHONE_WORK.view(), "W"}, {c.PHONE_CELL.view(), "C"}};
    // A row is queued for each of the three types even when its number is blank.
    for (const auto& [number, type] : phones)
        if (st) st = queue<rec::C5REG_TE>(db, session, c, [&](rec::C5REG_TE& r) {
            r.TELEPHONE_NO = number;
            r.TELEPHONE_TYPE = type;
        });
    if (st) st = queue<rec::C5REG_EM>(db, session, c, [&](rec::C5REG_EM& r) { r.EMPLOYER_NAME = c.EMPLOYER.view(); });
    return st;
}

}  // namespace

// False only for a new client without a branch code. A changed number on an existing client is
// reported and put back together with its branch code, and the save then goes on with the rest.
bool prepareClientSave(Session& session, Prompter& prompter, rec::CLIENT& c, bool insert,
                       const std::string& typedAccountNo, const ClientOpening& opening) {
    if (insert) {
        c.CLIENT_ID = typedAccountNo;
    } else if (typedAccountNo != opening.accountNo) {
        prompter.inform("Account Number Change Error",
                        "You cannot change the Account number here. Please use the Utility provided", Icon::Stop);
        c.CLIENT_ID = opening.accountNo;
        c.BRANCH_CODE = branchCodeOf(opening.accountNo);
    }
    session.CLIENT_ID = c.CLIENT_ID.str();
    c.SENT = 0;
    return !insert || checkBranchCode(c, prompter);
}

store::Status writeClient(store::Database& db, const Session& session, Prompter& prompter, File<rec::CLIENT>& client,
                          bool insert, const ClientOpening& opening) {
    // A reference, not a copy: the audit and queue rows below read the record as it stands after
    // the write.
    const auto& c = client.rec;
    HeldMessages told(prompter);   // told once the frame has landed or been rolled back
    // Declared after `told` and so destroyed before it, which is what holds the messages back
    // until the transaction is over.
    store::Transaction frame(db);
    store::Status st = frame.status();
    if (st) st = insert ? client.addNumbered(rec::CLIENT::Key::BY_NUMBER) : client.put();
    if (!st) return st;

    const std::string id = c.CLIENT_ID.str();
    if (!insert) {
        struct Change {
            std::string before, after;
            const char* what;
        };
        const Change changes[] = {{opening.idNumber, c.ID_NUMBER.str(), "Client ID Number"},
                                  {opening.surname, c.SURNAME.str(), "Surname"},
                                  {opening.employer, c.EMPLOYER.str(), "Employer"}};
        for (const auto& ch : changes) {
            if (ch.before == ch.after) continue;
            // A failed audit row is reported but does not stop the loop or the commit.
            if (auto a = addAudit(db, session, id, ch.before, ch.after, ch.what); !a)
                store::reportFileError(told, "AUDIT", a);
        }
    } else if (st = queueRegistration(db, session, c); !st) {
        // Leaving before the commit gives up the client row as well, so a new client is not stored
        // without its queue rows.
        return st;
    }
    return frame.commit();
}

// Refused means the user has already been told why; failed carries the store's status, which the
// caller still has to report.
core::Result<> saveClient(store::Database& db, Session& session, Prompter& prompter, File<rec::CLIENT>& client,
                          bool insert, const std::string& typedAccountNo, const ClientOpening& opening) {
    if (!prepareClientSave(session, prompter, client.rec, insert, typedAccountNo, opening))
        return core::Result<>::refused();
    if (auto st = writeClient(db, session, prompter, client, insert, opening); !st) return core::Result<>::failed(st);
    return core::Result<>::done();
}

// Not part of saveClient's transaction: a failure here is reported and leaves the saved client
// alone.
void auditNewClient(store::Database& db, const Session& session, Prompter& prompter, const std::string& clientId) {
    if (auto st = addAudit(db, session, clientId, "", "", "Insert New Client"); !st)
        store::reportFileError(prompter, "AUDIT", st);
}

void takeEmployer(rec::CLIENT& c, const rec::EMPLOYER& e) {
    c.EMPLOYER = e.NAME;
    c.W_ADDR1 = e.ADDR1;
    c.W_ADDR2 = e.ADDR2;
    c.W_ADDR3 = e.ADDR3;
    c.W_CODE = e.P_CODE;
    c.W_PADDR1 = e.POSADD1;
    c.W_PADDR2 = e.POSADD2;
    c.W_PADDR3 = e.POSADD3;
    int code = 0;
    auto text = e.POSCODE.view();
    // Reads the leading digits only: "0157" gives 157, and text that does not start with a number
    // leaves the 0 set above.
    std::from_chars(text.data(), text.data() + text.size(), code);
    c.W_PCODE = static_cast<std::int16_t>(code);
    // The first line alone decides: when it is blank all three DOM_ADD lines are replaced,
    // otherwise none is.
    if (c.DOM_ADD1.view().empty()) {
        c.DOM_ADD1 = e.ADDR1;
        c.DOM_ADD2 = e.ADDR2;
        c.DOM_ADD3 = e.ADDR3;
    }
    c.EMP_CODE = e.EMP_CODE;
}

}  // namespace tova::workspace
