#include "app/demo_data.h"

#include <chrono>
#include <memory>

#include "accounts/interest_run.h"
#include "accounts/loan_account.h"
#include "accounts/loan_issue.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "app/demo_reference.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/holiday_calendar.h"
#include "origination/quotation_calculator.h"
#include "origination/quotation_posting.h"
#include "platform/profile_file.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "stock/stock_units.h"
#include "stock/supplier_documents.h"
#include "store/database.h"
#include "store/file.h"
#include "workspace/client_record.h"

namespace tova::app {
namespace {

struct DemoClient {
    const char* surname;
    const char* firstName;
    const char* idNumber;
    const char* employer;
    const char* language;
    const char* homeAddress;
    const char* suburb;
};

// Their employers and languages are rows of the reference files (demo_reference.cpp).
const DemoClient kClients[] = {
    {"Mokoena", "Thabo", "8001015009087", "Demo Retail Holdings", "Sesotho", "12 Main Road", "Soweto"},
    {"Naidoo", "Priya", "8505120123088", "Gauteng Health", "English", "4 Jacaranda Street", "Lenasia"},
    {"van Wyk", "Johan", "7709235123089", "Demo Motors", "Afrikaans", "31 Kerk Street", "Randburg"},
    {"Dlamini", "Sipho", "9002285456080", "City Transport", "isiZulu", "7 Protea Avenue", "Alexandra"},
};

struct Failure {
    std::string text;
};

void check(bool ok, const std::string& what) {
    if (!ok) throw Failure{what};
}

// A client as the client form would save it: primed as a new client of the session's branch,
// with the branch code its account number starts with (the branch-limited workspace lists a
// branch's clients by it), the initials of its names, the date of birth and gender its ID
// number says, and its employer's name and addresses as the employer lookup gives them.
std::string addClient(store::Database& db, const Session& session, const DemoClient& c, int number) {
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    workspace::primeNewClient(clients.rec, session);
    const auto digits = std::to_string(number);
    clients.rec.CLIENT_ID = "0010" + std::string(6 - digits.size(), '0') + digits;
    clients.rec.SURNAME = c.surname;
    clients.rec.FIRSTNAME = c.firstName;
    clients.rec.INITIALS = workspace::initialsOf(c.firstName, "");
    clients.rec.BRANCH_CODE = workspace::branchCodeOf(clients.rec.CLIENT_ID.view());
    clients.rec.ID_NUMBER = c.idNumber;
    store::File<rec::EMPLOYER> employer(db);
    employer.clear();
    employer.rec.NAME = c.employer;
    const store::ReadStatus employerRead = employer.get(rec::EMPLOYER::Key::BY_NAME);
    check(employerRead.found() == store::Found::Row, "the employer of " + std::string(c.surname));
    workspace::takeEmployer(clients.rec, employer.rec);
    clients.rec.ZLANGUAGE = c.language;
    clients.rec.H_ADDR1 = c.homeAddress;
    clients.rec.H_ADDR2 = c.suburb;
    clients.rec.H_ADDR3 = "Johannesburg";
    clients.rec.SALARY_FREQUENCY = "Monthly";
    clients.rec.SALARY_DAY = 28;
    workspace::deriveFromIdNumber(clients.rec, session.today());
    clients.rec.PROVDIST = "Gauteng";
    check(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER).ok(), "the client " + std::string(c.surname));
    return clients.rec.CLIENT_ID.str();
}

// Posts a furniture sale quotation of `amount` for the session's client, dated `day`, its
// schedule worked out around the public holidays as the affordability form does.
void postSale(store::Database& db, Session& session, Prompter& prompter, const origination::HolidayCalendar& holidays,
              std::int32_t day, double amount) {
    origination::Quotation q;
    q.DATE = day;
    q.FREQUENCY = "Monthly";
    q.rates(7);
    q.firstRepaymentDate(28);
    q.CASHDEP = amount * 0.1;
    q.LOAN_AMOUNT = amount;
    q.PURCHASE = amount + q.CASHDEP;
    q.HAND_FEE = 115;
    q.INIT_FEE = 500;
    q.TERM = 6;
    q.OPT_INS = amount * 0.02 * q.TERM;
    q.RECALC_PAY = 1;
    q.A_TOT = 15000;
    q.CONFIRM = 1;
    q.INVNO = "DEMO" + std::to_string(session.NEW_LOAN_NO);
    check(q.generate(session.VAT_RATE, holidays.lookup(), prompter), "the quotation's schedule");
    session.END_DATE = day;
    check(origination::postQuotation(db, session, prompter, q).isDone(), "the quotation");
}

// The stock as the purchases windows capture it, through the routines their forms save with:
// the department and the catalogue item (those two forms save their row as it is), the
// supplier, made current as the purchases workspace makes it before its invoice form, the
// invoice with the VAT its VAT-inclusive total shows, and two lines of one lounge suite each:
// the cost VAT-inclusive with the VAT the line form shows, the item's description, department
// and selling price taken from the catalogue and the receiving branch from the branch file, as
// the line form takes them, and the unit number the purchases workspace proposes.
void addStock(store::Database& db, Session& session, std::int32_t day) {
    const std::string department = "Furniture";
    store::File<rec::DEPAT> departments(db);
    departments.clear();
    departments.rec.NAME = department;
    check(departments.add().ok(), "the department");

    store::File<rec::STKMAS> master(db);
    master.clear();
    master.rec.CODE = "LNG";
    master.rec.DESCRIP = "Three piece lounge suite";
    master.rec.COST = 5200;
    master.rec.SELL = 7999;
    master.rec.DEPART = department;
    check(master.add().ok(), "the stock master item");

    store::File<rec::SUPPLIER> supplier(db);
    supplier.clear();
    supplier.rec.NAME = "Demo Furniture Wholesalers";
    check(stock::addSupplier(db, supplier).ok(), "the supplier");
    session.SUPPLIER_CODE = supplier.rec.CODE;
    session.PARTY_NAME = supplier.rec.NAME.str();

    const double lineCost = 5200;
    const int lineCount = 2;
    store::File<rec::INVH_S> header(db);
    header.clear();
    header.rec.INVNO = "DFW-0001";
    header.rec.CODE = session.SUPPLIER_CODE;
    header.rec.NAME = session.PARTY_NAME;
    header.rec.DATE = day;
    header.rec.INV_TOT = lineCount * lineCost;
    header.rec.INV_VAT = vatIncluded(header.rec.INV_TOT, session.VAT_RATE);
    check(stock::addSupplierInvoice(db, session, header).ok(), "the supplier invoice");

    store::File<rec::BRANCH> branch(db);
    branch.clear();
    branch.rec.BRANCH_ID = session.BRANCH_ID.substr(0, 3);
    const store::ReadStatus branchRead = branch.get(rec::BRANCH::Key::BY_BRANCHID);
    check(branchRead.found() == store::Found::Row, "the receiving branch");
    const stock::LineUnit unit{branch.rec.BRANCH_ID.str(), branch.rec.SHORTNAME.str(), master.rec.DEPART.str(),
                               master.rec.SELL};

    for (int i = 0; i < lineCount; ++i) {
        check(stock::highestUnitNumber(db, session.LAST_STOCK_NO).ok(), "the stock unit number");
        const std::int32_t proposal = session.LAST_STOCK_NO + 1;
        store::File<rec::INVD_S> line(db);
        line.clear();
        line.rec.INVNO = header.rec.INVNO.view();
        line.rec.CODE = master.rec.CODE.view();
        line.rec.DESCRIP = master.rec.DESCRIP.view();
        line.rec.QTY = 1;
        line.rec.COST = lineCost;
        line.rec.VAT = vatIncluded(lineCost, session.VAT_RATE);
        line.rec.NUMBER = proposal;
        line.rec.STOCKCODE = stock::stockCode(master.rec.CODE.view(), proposal);
        check(stock::addInvoiceLine(db, session, line, proposal, unit).ok(), "the invoice line");
    }
}

// The monthly interest and charges run on the last 16th on or before the business day, through
// the run's own register and posting, so the loans' statements and the interest list hold a
// charged month.
void chargeMonth(store::Database& db, const Session& session, Prompter& prompter, std::int32_t businessDay) {
    using namespace std::chrono;
    year_month_day day = calendarDate(businessDay);
    if (day.day() < std::chrono::day{16}) day -= months{1};
    const DayNumber runDate = dayNumber(day.year() / day.month() / 16);
    const auto started = accounts::startRun(db, prompter, runDate);
    check(started.isDone(), "the interest run's register " + started.status().text);
    NullProgress progress;
    const auto run = accounts::runInterest(db, session, accounts::monthlyRun(), runDate, progress);
    check(run.failure.ok() && run.charged > 0, "the monthly interest run " + run.failure.text);
}

// The session the demo's postings run in: the administrator at the demo branch on `businessDay`.
Session demoSession(std::int32_t businessDay) {
    Session session;
    session.BRANCH_ID = "0010";
    session.LOGPROG = "sysadmin";
    session.FUND_SOURCE = "Petty Cash";
    session.LOAN_TYPE = kShortTerm;
    session.VAT_RATE = 15;
    session.fixedToday = businessDay;
    session.stamps = std::make_shared<ZuniqueGenerator>(session);
    return session;
}

// The sale day of the demo's quotations: 40 days before the business day.
std::int32_t saleDayOf(std::int32_t businessDay) { return businessDay - 40; }

// The clients, their quotations and loans, a charged month, a payment and the stock, on data
// that holds the reference files. Throws Failure.
void addBusiness(store::Database& db, const std::filesystem::path& folder, Session& session, Prompter& prompter,
                 std::int32_t businessDay) {
    const auto saleDay = saleDayOf(businessDay);
    const origination::HolidayCalendar holidays(db);

    std::vector<std::string> ids;
    for (const auto& c : kClients)
        ids.push_back(addClient(db, session, c, static_cast<int>(ids.size()) + 1));

    // A quotation for each of the first three clients; the first two become loans.
    for (std::size_t i = 0; i < 3; ++i) {
        session.CLIENT_ID = ids[i];
        session.NEW_LOAN_NO = origination::nextSaleNumber(db, ids[i]);
        postSale(db, session, prompter, holidays, saleDay, 4000 + 1000 * static_cast<double>(i));
    }
    for (std::size_t i = 0; i < 2; ++i) {
        accounts::IssuedLoan issued;
        check(accounts::issueQuotation(db, session, prompter, ids[i], 1, issued)
                  .isDoneWith(accounts::QuotationIssue::Issued),
              "the loan");
    }

    chargeMonth(db, session, prompter, businessDay);

    // The first loan's first instalment, paid on the business day.
    session.CLIENT_ID = ids[0];
    session.END_DATE = businessDay;
    rec::LOANS loan;
    accounts::LoanFigures figures;
    check(accounts::retotalLoan(db, session, prompter, ids[0], 1, kShortTerm, loan, figures)
              .isDoneWith(accounts::LoanRetotal::Retotalled),
          "the loan's figures");
    ProfileFile money(folder / "Money.ini");
    auto draft = accounts::openPayment(db, session, figures, money);
    draft.row.CREDIT = 1000;
    report::RecordingReportOutput receipt;
    accounts::PaymentServices services{db, session, prompter, receipt, money, ""};
    check(accounts::acceptPayment(services, draft).isDone(), "the payment");

    addStock(db, session, saleDay);
}

// What stopped the demo data, with the messages the postings showed on the way.
DemoDataResult stopped(const Failure& f, const ScriptedPrompter& prompter) {
    std::string shown;
    for (const auto& s : prompter.texts()) shown += "; " + s;
    return {false, "the demo data could not be added: " + f.text + shown};
}

}  // namespace

DemoDataResult addDemoData(const std::filesystem::path& folder, const std::string& ownerPassword,
                           std::int32_t businessDay) {
    store::Status st;
    auto db = store::Database::open(folder, ownerPassword, store::Database::Mode::OpenExisting, st);
    if (!db) return {false, "the demo data could not be opened: " + st.text};

    Session session = demoSession(businessDay);
    ScriptedPrompter prompter;
    try {
        // The reference files first: the clients take their employers from them, and the
        // holidays move the schedules' dates. The holidays run from the year of the sales to
        // the year after the business day, which the six-month schedules do not pass.
        const auto reference =
            addDemoReferenceData(*db, prompter, yearOf(saleDayOf(businessDay)), yearOf(businessDay) + 1);
        check(reference.ok, reference.error);
        addBusiness(*db, folder, session, prompter, businessDay);
    } catch (const Failure& f) {
        return stopped(f, prompter);
    }
    return {true, {}};
}

DemoDataResult addDemoBusiness(store::Database& db, const std::filesystem::path& folder, std::int32_t businessDay) {
    Session session = demoSession(businessDay);
    ScriptedPrompter prompter;
    try {
        addBusiness(db, folder, session, prompter, businessDay);
    } catch (const Failure& f) {
        return stopped(f, prompter);
    }
    return {true, {}};
}

}  // namespace tova::app
