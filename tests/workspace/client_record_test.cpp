/*
 * Checks what saving a client or an employer does to the store, and the small derivations made
 * while their forms are filled in. A save takes an open file whose buffer holds the edited row, a
 * flag that is true for a new row, and a copy of the values as they were when the row was opened.
 * It ends as done, refused with a message to the user, or failed with a store error. The tests
 * then read the tables back through separate file objects, so they see what was stored and not
 * what the caller still holds. On a change the opening copy has to be taken after the row is read
 * and before it is edited, because audits and address updates come from the difference.
 */
#include "workspace/client_record.h"
#include "workspace/employers.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

class ClientRecordTest : public WorkspaceTest {
protected:
    // Each audit row becomes one line, before and after values first, then client and user, so a
    // single comparison covers wording, order and number of rows.
    std::vector<std::string> audits() {
        std::vector<std::string> v;
        store::File<rec::AUDIT> a(*db);
        if (!a.setFileOrder()) return v;
        while (a.next())
            v.push_back(a.rec.DESCRIP.str() + ": " + a.rec.C_BEFORE.str() + " > " + a.rec.C_AFTER.str() + " (" +
                        a.rec.CLIENT_ID.str() + ", " + a.rec.USERNAME.str() + ")");
        return v;
    }
    // A new client adds 6 rows in total: one each for client, address and employer, and three for
    // telephones.
    std::int64_t queued() {
        return rows<rec::C5REG_CL>() + rows<rec::C5REG_AD>() + rows<rec::C5REG_TE>() + rows<rec::C5REG_EM>();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a missing
    // client therefore fails the test but still returns the buffer.
    rec::CLIENT read(const std::string& id) {
        store::File<rec::CLIENT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = id;
        EXPECT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        return c.rec;
    }
};

TEST_F(ClientRecordTest, ValuesDerivedWhileTyping) {
    session.ID_NUMBER = "8001015009087";
    rec::CLIENT c;
    // The order matters: priming brings the session's ID number into the record, and the
    // derivation sees only the record. The leading 800101 then gives 1 January 1980.
    primeNewClient(c, session);
    deriveFromIdNumber(c, session.today());
    EXPECT_EQ(c.ZDOB, dayNumber(1980, 1, 1));
    EXPECT_EQ(c.GENDER.str(), "Male");
    EXPECT_EQ(c.ZDATE, session.today());
    EXPECT_EQ(c.SALARY_FREQUENCY.str(), "Monthly");
    EXPECT_EQ(c.BRANCH_ID.str(), "0010");
    EXPECT_EQ(c.CALC_INT, 1);
    EXPECT_EQ(branchCodeOf("0010001234"), "001");
    EXPECT_EQ(initialsOf("John", "Peter"), "JP");
    // A missing second name leaves a space, so the result is still two characters wide.
    EXPECT_EQ(initialsOf("John", ""), "J ");
    // A value already there is never overwritten.
    c.GENDER = "Female";
    // Differs from the 1980 date the ID number would give, so an overwrite would show.
    c.ZDOB = dayNumber(1981, 2, 2);
    deriveFromIdNumber(c, session.today());
    EXPECT_EQ(c.GENDER.str(), "Female");
    EXPECT_EQ(c.ZDOB, dayNumber(1981, 2, 2));
}

TEST_F(ClientRecordTest, FieldChecks) {
    // An empty number and a lone 0 pass as no number given. The two bad ones fail for different
    // reasons: 082123456 has nine digits, while 082 234567 is ten characters long and fails only
    // for its space. Both get the same message.
    struct Cell {
        const char* number;
        bool ok;
    };
    for (const auto& c : {Cell{"", true}, Cell{"0", true}, Cell{"0821234567", true}, Cell{"082123456", false},
                          Cell{"082 234567", false}}) {
        // A new prompter for each case, so the last message cannot be left over from an earlier
        // one.
        ScriptedPrompter p;
        EXPECT_EQ(checkCellphone(c.number, p), c.ok) << c.number;
        if (!c.ok) EXPECT_EQ(p.texts().back(), "Illegal Character: No spaces allowed in cellphone number");
    }
    // The highest payday depends on the frequency: 31 for monthly, 6 for weekly and fortnightly.
    struct Day {
        const char* frequency;
        int day;
        bool ok;
    };
    for (const auto& d : {Day{"Monthly", 31, true}, Day{"Monthly", 32, false}, Day{"Weekly", 6, true},
                          Day{"Fortnightly", 7, false}}) {
        ScriptedPrompter p;
        rec::CLIENT c;
        c.SALARY_FREQUENCY = d.frequency;
        c.SALARY_DAY = static_cast<std::int16_t>(d.day);
        EXPECT_EQ(checkSalaryDay(c, p), d.ok) << d.frequency << d.day;
        // A refused day is also cleared to 0 in the record, so the bad value cannot be saved
        // later.
        EXPECT_EQ(c.SALARY_DAY, d.ok ? d.day : 0);
        if (!d.ok)
            EXPECT_EQ(p.texts().back(), std::string("Day Error: Invalid payday, Must be <= ") + (d.day == 32 ? "31" : "6"));
    }
}

TEST_F(ClientRecordTest, NewClientQueuesItsBureauRegistration) {
    store::File<rec::CLIENT> client(*db);
    session.ID_NUMBER = "8001015009087";
    primeNewClient(client.rec, session);
    client.rec.SURNAME = "Dlamini";
    client.rec.FIRSTNAME = "John";
    client.rec.BRANCH_CODE = "001";
    client.rec.H_ADDR1 = "12 Long Street";
    client.rec.H_ADDR3 = "Pretoria";
    client.rec.H_CODE = 157;
    client.rec.PHONE_HOME = "0124445555";
    client.rec.EMPLOYER = "Mine Works";
    // The opening values are empty because a new client has nothing to compare with.
    ASSERT_TRUE(saveClient(*db, session, prompter, client, true, "0010001234", {}).isDone());
    // A successful save also makes the new client the session's current one.
    EXPECT_EQ(session.CLIENT_ID, "0010001234");
    EXPECT_EQ(read("0010001234").SURNAME.str(), "Dlamini");

    store::File<rec::C5REG_CL> cl(*db);
    ASSERT_TRUE(cl.setFileOrder());
    ASSERT_TRUE(cl.next());
    EXPECT_EQ(cl.rec.TRANS_TYPE.str(), "CSREG");
    EXPECT_EQ(cl.rec.TRANS_SUB_TYPE.str(), "CLIENT");
    // Date and time are queued as text, yyyymmdd and hhmmss, so these two values depend on the
    // fixture's clock standing at 10:15:30 on 5 March 2025.
    EXPECT_EQ(cl.rec.TRANS_CREATED_DATE.str(), "20250305");
    EXPECT_EQ(cl.rec.TRANS_CREATED_TIME.str(), "101530");
    EXPECT_EQ(cl.rec.COUNTRY_OF_ORIG.str(), "ZA");
    EXPECT_EQ(cl.rec.IDENTITY_NUMBER.str(), "8001015009087");
    EXPECT_EQ(cl.rec.SURNAME.str(), "Dlamini");
    EXPECT_EQ(cl.rec.NAME.str(), "John");
    EXPECT_EQ(cl.rec.CLIENT_NO.str(), "0010001234");
    EXPECT_EQ(cl.rec.JOBID, 0);
    EXPECT_EQ(cl.rec.FINISHED, 0);

    store::File<rec::C5REG_AD> ad(*db);
    ASSERT_TRUE(ad.setFileOrder());
    ASSERT_TRUE(ad.next());
    EXPECT_EQ(ad.rec.TRANS_SUB_TYPE.str(), "ADDRESS");
    EXPECT_EQ(ad.rec.ADDRESS_LINE_1.str(), "12 Long Street");
    EXPECT_EQ(ad.rec.ADDRESS_LINE_2.str(), "12 Long Street");
    EXPECT_EQ(ad.rec.ADDRESS_LINE_3.str(), "Pretoria");
    // The code is a number in the client record and goes out without leading zeros.
    EXPECT_EQ(ad.rec.ADDRESS_POSTAL_CODE.str(), "157");
    EXPECT_EQ(ad.rec.ADDRESS_TYPE.str(), "H");

    std::vector<std::string> phones;
    store::File<rec::C5REG_TE> te(*db);
    ASSERT_TRUE(te.setFileOrder());
    while (te.next()) phones.push_back(te.rec.TRANS_SUB_TYPE.str() + " " + te.rec.TELEPHONE_TYPE.str() + " " + te.rec.TELEPHONE_NO.str());
    // All three telephone rows are queued in the order H, W, C, even when the client gave no
    // number for the type.
    EXPECT_EQ(phones, (std::vector<std::string>{"TELEPHONE H 0124445555", "TELEPHONE W ", "TELEPHONE C "}));

    store::File<rec::C5REG_EM> em(*db);
    ASSERT_TRUE(em.setFileOrder());
    ASSERT_TRUE(em.next());
    EXPECT_EQ(em.rec.TRANS_SUB_TYPE.str(), "EMPLOYER");
    EXPECT_EQ(em.rec.EMPLOYER_NAME.str(), "Mine Works");
    // Audits record changes to an existing client; a new one leaves none.
    EXPECT_TRUE(audits().empty());
}

TEST_F(ClientRecordTest, RefusedSaveWritesNothingAndTheNextWritesOnce) {
    addClient("0010001234", "Existing");
    store::File<rec::CLIENT> client(*db);
    // The same file object serves all three saves below, so a save that does not go through must
    // also leave its buffer fit for another try.
    primeNewClient(client.rec, session);
    client.rec.SURNAME = "Dlamini";
    client.rec.BRANCH_CODE = "001";
    // A second client with the same account number.
    const auto saved = saveClient(*db, session, prompter, client, true, "0010001234", {});
    EXPECT_TRUE(saved.isFailed());
    // A duplicate key comes from the store and counts as failed; the blank branch code further
    // down is caught by a check and counts as refused.
    EXPECT_EQ(saved.status().code, store::Err::DupKey);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(rows<rec::CLIENT>(), 1);
    // No branch code: refused before anything is written.
    client.rec.BRANCH_CODE = "";
    EXPECT_TRUE(saveClient(*db, session, prompter, client, true, "0010009999", {}).isRefused());
    EXPECT_EQ(prompter.texts().back(), "Branch Code Error: Please enter a valid branck code");
    EXPECT_EQ(queued(), 0);
    client.rec.BRANCH_CODE = "001";
    EXPECT_TRUE(saveClient(*db, session, prompter, client, true, "0010009999", {}).isDone());
    // Exactly one registration's worth: rows left behind by either earlier attempt would push this
    // above 6.
    EXPECT_EQ(queued(), 6);
    EXPECT_EQ(rows<rec::CLIENT>(), 2);
}

TEST_F(ClientRecordTest, ChangeAuditsIdNumberSurnameAndEmployerInThatOrder) {
    addClient("0010001234", "Dlamini-Zuma-Nkosazana-Clar", [](rec::CLIENT& c) {
        c.ID_NUMBER = "8001015009087";
        c.EMPLOYER = "Mine Works";
    });
    store::File<rec::CLIENT> client(*db);
    client.clear();
    client.rec.CLIENT_ID = "0010001234";
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    // Taken before the edits below; taken after them it would equal the new values and no audit
    // would be written.
    const auto opening = ClientOpening::of(client.rec);
    client.rec.ID_NUMBER = "7506120121180";
    client.rec.SURNAME = "Dlamini-Zuma-Nkosazana-Cxxx";   // differs after the 20th letter only
    client.rec.EMPLOYER = "Farm Co";
    client.rec.SENT = 1;
    ASSERT_TRUE(saveClient(*db, session, prompter, client, false, "0010001234", opening).isDone());
    // The surname is compared in full but audited by its first 20 characters, so its before and
    // after texts look the same here.
    EXPECT_EQ(audits(), (std::vector<std::string>{
                            "Client ID Number: 8001015009087 > 7506120121180 (0010001234, clerk)",
                            "Surname: Dlamini-Zuma-Nkosaza > Dlamini-Zuma-Nkosaza (0010001234, clerk)",
                            "Employer: Mine Works > Farm Co (0010001234, clerk)",
                        }));
    // The caller set SENT to 1, yet the stored row has 0: saving a change clears it.
    EXPECT_EQ(read("0010001234").SENT, 0);
    EXPECT_EQ(queued(), 0);
}

TEST_F(ClientRecordTest, AccountNumberIsNotChangedHere) {
    addClient("0010001234", "Dlamini");
    store::File<rec::CLIENT> client(*db);
    client.clear();
    client.rec.CLIENT_ID = "0010001234";
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    const auto opening = ClientOpening::of(client.rec);
    client.rec.BRANCH_CODE = "002";
    // The save still counts as done. The user gets the message, and the row keeps its old number
    // and branch code.
    ASSERT_TRUE(saveClient(*db, session, prompter, client, false, "0020001234", opening).isDone());
    EXPECT_EQ(prompter.texts().front(),
              "Account Number Change Error: You cannot change the Account number here. Please use the Utility provided");
    auto c = read("0010001234");
    EXPECT_EQ(c.BRANCH_CODE.str(), "001");
}

TEST_F(ClientRecordTest, InactiveTickFollowsTheFirstLiveLoan) {
    // A sales discount lowers the capital it came off (and is kept in DISCOUNT besides): paid
    // up at 950.00 repaid, still owing its 50.00 at 900.00.
    auto paid = [](rec::LOANS& l) {
        // The contract asks 850 + 100 = 950, all of it repaid. Taking DISCOUNT off again would
        // make it 900.
        l.LOAN_GRANTED = 850;
        l.INTEREST_AMOUNT = 100;
        l.AMOUNT_REPAID = 950;
        l.DISCOUNT = 50;
    };
    // 950 asked less 900 repaid leaves 50 owing. If the discount were deducted a second time, this
    // loan would wrongly look paid up.
    auto owingItsDiscount = [](rec::LOANS& l) {
        l.LOAN_GRANTED = 850;
        l.INTEREST_AMOUNT = 100;
        l.AMOUNT_REPAID = 900;
        l.DISCOUNT = 50;
    };
    auto owing = [](rec::LOANS& l) {
        l.LOAN_GRANTED = 900;
        l.AMOUNT_REPAID = 100;
    };
    EXPECT_TRUE(inactiveTickEnabled(*db, "0010000001"));   // no loans
    addLoan("0010000002", 1, [](rec::LOANS& l) { l.STATUS = "DEL"; });
    addLoan("0010000002", 2, paid);
    addLoan("0010000002", 3, owing);
    // Loan 1 is deleted and passed over, loan 2 is paid up and decides; loan 3 still owes but has
    // no say.
    EXPECT_TRUE(inactiveTickEnabled(*db, "0010000002"));
    addLoan("0010000003", 1, owing);
    addLoan("0010000003", 2, paid);
    // The same two kinds of loan in reverse order: the first one owes, so the paid one after it
    // does not help.
    EXPECT_FALSE(inactiveTickEnabled(*db, "0010000003"));
    addLoan("0010000004", 1, owingItsDiscount);
    EXPECT_FALSE(inactiveTickEnabled(*db, "0010000004"));
}

TEST_F(ClientRecordTest, ActivationAndEmployerChoice) {
    rec::CLIENT c;
    // Starts at 1 so that both results, 2 and 0, are visible changes.
    c.BLACKLISTED = 1;
    applyActivation(c, "Deactivated");
    EXPECT_EQ(c.BLACKLISTED, 2);
    EXPECT_EQ(c.INACTIVE, 1);
    // The caption is worked out from EXTRA1, which applyActivation fills; a blank EXTRA1 reads as
    // Activated.
    EXPECT_EQ(activationCaption(c.EXTRA1.view()), "De-activated");
    applyActivation(c, "Reactivated");
    EXPECT_EQ(c.BLACKLISTED, 0);
    EXPECT_EQ(c.INACTIVE, 0);
    EXPECT_EQ(activationCaption(c.EXTRA1.view()), "Re-activated");
    EXPECT_EQ(activationCaption(""), "Activated");

    rec::EMPLOYER e;
    e.NAME = "Mine Works";
    e.ADDR1 = "1 Shaft Rd";
    e.ADDR3 = "Rustenburg";
    e.P_CODE = 299;
    e.POSADD1 = "PO Box 4";
    e.POSCODE = "0300";
    e.EMP_CODE = "MW1";
    rec::CLIENT client;
    client.DOM_ADD1 = "Own address";
    takeEmployer(client, e);
    EXPECT_EQ(client.EMPLOYER.str(), "Mine Works");
    EXPECT_EQ(client.W_ADDR1.str(), "1 Shaft Rd");
    EXPECT_EQ(client.W_CODE, 299);
    EXPECT_EQ(client.W_PADDR1.str(), "PO Box 4");
    // The employer's postal code is text and the client's a number, so 0300 arrives as 300.
    EXPECT_EQ(client.W_PCODE, 300);
    EXPECT_EQ(client.DOM_ADD1.str(), "Own address");   // a domicilium given stays
    EXPECT_EQ(client.EMP_CODE.str(), "MW1");
    rec::CLIENT blank;
    takeEmployer(blank, e);
    // With no domicilium of its own, the client gets the employer's street address, not the postal
    // one.
    EXPECT_EQ(blank.DOM_ADD1.str(), "1 Shaft Rd");
    EXPECT_EQ(blank.DOM_ADD3.str(), "Rustenburg");
}

class EmployerTest : public ClientRecordTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the rows below need its open database.
        ClientRecordTest::SetUp();
        store::File<rec::EMPLOYER> emp(*db);
        emp.clear();
        emp.rec.NAME = "Mine Works";
        emp.rec.EMP_CODE = "MW1";
        emp.rec.ADDR1 = "1 Shaft Rd";
        ASSERT_TRUE(emp.add());
        store::File<rec::EMPLOYER> other(*db);
        other.clear();
        other.rec.NAME = "Farm Co";
        other.rec.EMP_CODE = "FC1";
        ASSERT_TRUE(other.add());
        // Surname order differs from account number order, and Botha's employer is in capitals, so
        // the tests can tell whether each client of exactly this name is reached.
        addClient("0010000001", "Zulu", [](rec::CLIENT& c) { c.EMPLOYER = "Mine Works"; });
        addClient("0010000002", "Abrahams", [](rec::CLIENT& c) { c.EMPLOYER = "Mine Works"; });
        addClient("0010000003", "Botha", [](rec::CLIENT& c) { c.EMPLOYER = "MINE WORKS"; });
        addClient("0010000004", "Cele", [](rec::CLIENT& c) { c.EMPLOYER = "Farm Co"; });
    }
    // Returns the file positioned on the employer's row, ready to be edited and saved; opening it
    // again shows what was stored.
    std::unique_ptr<store::File<rec::EMPLOYER>> open(const std::string& name) {
        auto emp = std::make_unique<store::File<rec::EMPLOYER>>(*db);
        emp->clear();
        emp->rec.NAME = name;
        EXPECT_TRUE(emp->get(rec::EMPLOYER::Key::BY_NAME));
        return emp;
    }
    // A client whose work address was never filled gives "//0", which the tests below take as
    // untouched.
    std::string workAddress(const std::string& id) {
        auto c = read(id);
        return c.W_ADDR1.str() + "/" + c.W_ADDR3.str() + "/" + std::to_string(c.W_CODE);
    }
};

TEST_F(EmployerTest, NewAddressReachesTheEmployersClientsOnly) {
    auto emp = open("Mine Works");
    auto opening = EmployerAddress::of(emp->rec);
    emp->rec.ADDR1 = "9 New Rd";
    emp->rec.ADDR3 = "Brits";
    emp->rec.P_CODE = 250;
    ASSERT_TRUE(saveEmployer(*db, prompter, *emp, false, opening).isDone());
    EXPECT_EQ(workAddress("0010000001"), "9 New Rd/Brits/250");
    EXPECT_EQ(workAddress("0010000002"), "9 New Rd/Brits/250");   // sorts first by surname
    EXPECT_EQ(workAddress("0010000003"), "//0");                  // the name differs in case
    EXPECT_EQ(workAddress("0010000004"), "//0");
    EXPECT_EQ(read("0010000001").SENT, 0);
}

// Only the street address is carried to clients, so a new phone or postal address leaves their
// work address alone.
TEST_F(EmployerTest, PhoneChangeWritesNoClient) {
    auto emp = open("Mine Works");
    auto opening = EmployerAddress::of(emp->rec);
    emp->rec.PHONE = "0115550000";
    emp->rec.POSADD1 = "PO Box 1";
    ASSERT_TRUE(saveEmployer(*db, prompter, *emp, false, opening).isDone());
    EXPECT_EQ(workAddress("0010000001"), "//0");
    EXPECT_EQ(open("Mine Works")->rec.PHONE.str(), "0115550000");
}

TEST_F(EmployerTest, RefusedEmployerLeavesTheClientsAsTheyWere) {
    // A new employer named like an existing one: the row is refused, and the clients of that
    // name keep their address.
    store::File<rec::EMPLOYER> emp(*db);
    emp.clear();
    emp.rec.NAME = "Mine Works";
    emp.rec.EMP_CODE = "MW2";
    emp.rec.ADDR1 = "7 Other Rd";
    // Only the name clashes, as the code MW2 is new. The empty opening differs from 7 Other Rd, so
    // the clients keep their address only if the employer's row is accepted before they are
    // touched.
    const auto saved = saveEmployer(*db, prompter, emp, true, {});
    EXPECT_TRUE(saved.isFailed());
    EXPECT_EQ(saved.status().code, store::Err::DupKey);
    EXPECT_EQ(workAddress("0010000001"), "//0");

    // A blank employer code is refused before anything is written, also on change.
    auto existing = open("Farm Co");
    auto opening = EmployerAddress::of(existing->rec);
    existing->rec.EMP_CODE = "";
    // Changed along with the blank code, so a client update made before the check would show up.
    existing->rec.ADDR1 = "3 Farm Rd";
    EXPECT_TRUE(saveEmployer(*db, prompter, *existing, false, opening).isRefused());
    EXPECT_EQ(prompter.texts().back(), "Employer Code Error: Please enter the Employer Code");
    EXPECT_EQ(workAddress("0010000004"), "//0");
    // Read through a new file object, because the one above still holds the blank code in its
    // buffer.
    EXPECT_EQ(open("Farm Co")->rec.EMP_CODE.str(), "FC1");
}

}  // namespace
}  // namespace tova::workspace::testing
