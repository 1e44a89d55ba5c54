// The batch-line encoder: a row of every section against a golden batch file, every section
// with every field full read back by the bureau's own checks, and the re-send's one change.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bureau/batch_lines.h"
#include "bureau/queue_rows.h"
#include "bureau_test_support.h"
#include "platform/bureau/batch_check.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

// Each row the tests build gets this day and time. The expected lines show them as "20240415" and
// "093015", so changing either constant breaks those strings as well as the golden file.
const DayNumber kDay = dayNumber(2024, 4, 15);
const ClockCount kTime = clockCount(9, 30, 15);

// Builds a row whose head has been filled by startRow with the fixed day and time. A test then
// sets just the fields it cares about, and text left unset goes out as an empty pair of quotes.
template <class R>
R queued() {
    R row;
    startRow(row, kDay, kTime);
    return row;
}

// Every field of the row at its full width (texts) or at the type's extreme (numbers), the
// head kept as the writer filled it.
template <class R>
R full() {
    R row = queued<R>();
    const auto& def = R::def();
    // The first six fields are the head: section, record kind, line number, date, time and "ZA".
    // Overwriting them with filler would make the record unrecognisable to the bureau's checks, so
    // filling starts at index 6.
    for (int i = 6; i < static_cast<int>(def.fields.size()); ++i) {
        const auto& f = def.fields[static_cast<std::size_t>(i)];
        switch (f.type) {
        // The text is exactly as long as the field's declared width, so a value cut short or a
        // width that disagrees with the bureau's shows up in the check.
        case dict::FieldType::Text: dict::setFieldText(def, &row, i, std::string(f.width, 'W')); break;
        case dict::FieldType::Byte: dict::setFieldInt(def, &row, i, 255); break;
        // The negative extreme is used because it is also the longest in print: -32768 takes six
        // characters, 32767 takes five.
        case dict::FieldType::Short: dict::setFieldInt(def, &row, i, -32768); break;
        // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the plain
        // negative literal would have a wider type. Any field type not named above lands here and
        // gets this value.
        default: dict::setFieldInt(def, &row, i, -2147483647 - 1); break;
        }
    }
    return row;
}

}  // namespace

// Fills one row for each of thirteen sections, writes them through one BatchFile and compares the
// whole result with the stored fixture. A change to a value here, or to the order of the writes,
// needs the matching change in the fixture.
TEST(BatchLines, RowOfEverySectionMatchesTheGoldenFile) {
    test::TempFolder tmp;
    const std::string id = "8001015009087";

    auto enqCl = queued<rec::C5ENQ_CL>();
    enqCl.IDENTITY_NUMBER = id;
    enqCl.CLIENT_NO = "0010000001";

    auto enq = queued<rec::C5ENQ_GL>();
    enq.CC_ENQUIRY = "N";
    enq.NLR_ENQUIRY = "Y";
    enq.CON_ENQUIRY = "N";
    enq.IDENTITY_NUMBER = id;
    enq.SURNAME = "Dlamini";
    enq.FORENAME1 = "Thabo";
    enq.FORENAME2 = " Sipho";  // a leading blank stays
    enq.GENDER = "M";
    enq.PASS_FLAG = "N";
    enq.CON_DATE_OF_BIRTH = "19800101";
    enq.CON_CURR_ADD_1 = "12 Long Street";
    enq.CON_CURR_ADD_2 = "Gardens";
    enq.CON_CURR_ADD_3 = "Cape Town";
    enq.CON_CURR_ADD_POST_CODE = "8001";
    enq.CON_HOME_TEL_CODE = "021";
    enq.CON_HOME_TEL_NO = "4615502";
    enq.CON_CELL_TEL_NO = "0821234567";
    enq.NLR_LOAN_AMT = 5000;
    enq.CLIENT_ID = "0010000001";  // the tail is not sent
    enq.LOAN_NO = 3;

    auto close = queued<rec::C5NLR_LC>();
    close.NLR_LOAN_REG_NO = "RG12345";
    close.NLR_LOAN_CLOSE_CODE = "C";

    auto reg = queued<rec::C5NLR_LR>();
    reg.ACCOUNT_NO = id;
    reg.LOAN_TYPE = "1";
    reg.DATE_LOAN_DISBURSED = "20240415";
    reg.TOTAL_AMOUNT_REPAYABLE = 6500;
    reg.MONTHLY_INSTALMENT = 1084;
    reg.LOAN_PURPOSE = "O";
    reg.CURRENT_BALANCE = 6500;
    reg.CURRENT_BALANCE_INDICATOR = "D";
    reg.LOAN_AMOUNT = 5000;
    reg.LOAN_AMOUNT_INDICATOR = "D";
    reg.REPAYMENT_PERIOD = 6;
    reg.INTEREST_RATE_TYPE = "F";
    reg.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT = 60;
    reg.RAND_VALUE_INTEREST_CHARGE = 1200;
    reg.RAND_VALUE_TOT_CHARGE_OF_CREDIT = 1500;
    reg.SETTLEMENT_AMOUNT = 6500;
    reg.NLR_ENQ_REF_NO = "NLR00000017";
    reg.LOAN_TYPE1 = "Short Term";

    auto acc = queued<rec::C5NLR_BB>();
    acc.IDENTITY_NUMBER = id;
    acc.GENDER = "M";
    acc.DATE_OF_BIRTH = "19800101";
    acc.BRANCH_CODE = "ABC123";
    acc.ACCOUNT_NO = id;
    acc.SURNAME = "Dlamini";
    acc.TITLE = "Mr";
    acc.FORENAME1 = "Thabo";
    acc.RESIDENTIAL_ADDRESS_LINE_1 = "12 Long Street";
    acc.RESIDENTIAL_ADDRESS_LINE_2 = "Gardens";
    acc.RESIDENTIAL_ADDRESS_LINE_3 = "Cape Town";
    acc.RESIDENTIAL_ADDRESS_POSTAL_CODE = "8001";
    acc.OWNER_TENANT = "T";
    acc.POSTAL_ADDRESS_LINE_1 = "PO Box 12";
    acc.POSTAL_ADDRESS_LINE_2 = "Cape Town";
    acc.POSTAL_ADDRESS_POST_CODE = "8000";
    acc.LOAN_TYPE = "1";
    acc.DATE_ACCOUNT_OPENED = "20240415";
    acc.DATE_LAST_PAYMENT = "20240515";
    acc.LOAN_AMOUNT = 5000;
    acc.OPENING_BALANCE_INDICATOR = "O";
    // The one negative number among these rows, so the golden file also covers how a minus sign is
    // written.
    acc.CURRENT_BALANCE = -250;
    acc.CURRENT_BALANCE_INDICATOR = "C";
    acc.BALANCE_OVERDUE = 0;
    acc.BALANCE_OVERDUE_INDICATOR = "D";
    acc.MONTHLY_INSTALMENT = 1084;
    acc.LOAD_INDICATOR = "P";
    acc.MONTHS_IN_ARREARS = 0;
    acc.STATUS_CODE = "C";
    acc.REPAYMENT_PERIOD = 6;
    acc.STATUS_DATE = "20240530";
    acc.HOME_TEL_CELL_NO = "0821234567";
    acc.EMPLOYER_NAME = "City of Cape Town";
    acc.END_USE_CODE = "O";
    acc.TOTAL_AMOUNT_REPAYABLE = 6500;
    acc.INTEREST_RATE_TYPE = "F";
    acc.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT = 60;
    acc.RAND_VALUE_INTEREST_CHARGE = 1200;
    acc.RAND_VALUE_TOT_CHARGE_CREDIT = 1500;
    acc.EMPLOYEMET_TYPE = "F";
    acc.EMPLOYEMT_PAYSLIP_REF = "PS778";
    acc.EMPLOYEE_NO = "E1001";
    acc.SETTLEMENT_AMOUNT = 0;
    acc.NLR_ENQ_REF_NO = "NLR00000017";
    acc.SALARY_FREQUENCY = "M";
    acc.NLR_LOAN_REG_NO = "REG00000002";

    auto address = queued<rec::C5REG_AD>();
    // Eight characters, shorter than a 13-digit identity number. In an ordinary run the address
    // line carries it without padding; the re-send test below shows the padded form.
    address.IDENTITY_NUMBER = "A1234567";
    address.ADDRESS_LINE_1 = "12 Long Street";
    address.ADDRESS_LINE_2 = "Gardens";
    address.ADDRESS_LINE_3 = "Cape Town";
    address.ADDRESS_POSTAL_CODE = "8001";
    address.ADDRESS_TYPE = "H";

    auto client = queued<rec::C5REG_CL>();
    client.IDENTITY_NUMBER = "A1234567";  // a passport number, padded to 13
    client.SURNAME = "Dlamini";
    client.NAME = "Thabo";
    client.CLIENT_NO = "0010000001";
    // Each piece carries the length reached so far: "Comment 0. " is 11 characters, so the next is
    // "Comment 11. ", which brings the text to 23. Because the pieces differ, a lost or repeated
    // stretch is visible in the comparison.
    std::string comments;
    while (comments.size() < 250) comments += "Comment " + std::to_string(comments.size()) + ". ";
    comments.resize(250);
    // The closing Z marks character 250, so a value cut even one character short cannot match the
    // golden line.
    comments.back() = 'Z';
    client.COMMENTS = comments;

    auto employer = queued<rec::C5REG_EM>();
    employer.IDENTITY_NUMBER = id;
    std::string employerName;
    while (employerName.size() < 500) employerName += "Employer " + std::to_string(employerName.size()) + " ";
    // The same construction at 500 characters: the loop overshoots, the resize trims to the exact
    // length and the Z marks the end.
    employerName.resize(500);
    employerName.back() = 'Z';
    employer.EMPLOYER_NAME = employerName;

    auto loan = queued<rec::C5REG_LO>();
    loan.IDENTITY_NUMBER = id;
    loan.LOAN_ISSUED_DATE = "20240415";
    loan.LOAN_DUE_DATE = "20241015";
    loan.LOAN_TOT_AMT_REPAYABLE = 6500;
    loan.LOAN_INST_AMT = 1084;
    loan.LOAN_REF_NO = "0010000001ST1";

    auto payment = queued<rec::C5REG_PA>();
    payment.IDENTITY_NUMBER = id;
    payment.PAYMENT_DATE = "20240515";
    payment.PAYMENT_AMOUNT = 1084;
    payment.PAYMENT_TYPE = "P";
    payment.PAYMENT_REF_NO = "P0010000001ST1";
    payment.LOAN_REF_NO = "0010000001ST1";

    auto phone = queued<rec::C5REG_TE>();
    phone.IDENTITY_NUMBER = id;
    phone.TELEPHONE_NO = "0821234567";
    phone.TELEPHONE_TYPE = "C";

    auto update = queued<rec::C5UPD_CL>();
    update.IDENTITY_NUMBER = id;
    update.SURNAME = "Dlamini";
    update.NAME = "Thabo";
    update.CLIENT_NO = "0010000001";
    update.COMMENTS = "Moved to Durban";
    update.CLIENT_STATUS = 2;

    auto finalPayment = queued<rec::C5REG_P1>();
    finalPayment.IDENTITY_NUMBER = id;
    finalPayment.PAYMENT_DATE = "20241015";
    finalPayment.PAYMENT_AMOUNT = 1084;
    finalPayment.PAYMENT_TYPE = "F";
    finalPayment.PAYMENT_REF_NO = "P0010000001ST1";
    finalPayment.LOAN_REF_NO = "0010000001ST1";

    // Rows carry old line numbers; the file numbers its own lines.
    reg.REFERENCE_NO = 99;

    auto path = tmp.path / "2024041593015.txt";
    BatchFile file(path);
    ASSERT_TRUE(file.ok());
    file.write(enqCl);
    file.write(enq);
    file.write(close);
    file.write(reg);
    file.write(acc);
    file.write(address);
    file.write(client);
    file.write(employer);
    file.write(loan);
    file.write(payment);
    file.write(phone);
    file.write(update);
    // write returns the number given to the line, so the thirteenth row must come back as 13.
    EXPECT_EQ(file.write(finalPayment), 13);
    // The file is closed before it is read back, so that everything written is on disk when the
    // comparison runs.
    ASSERT_TRUE(file.close());

    EXPECT_EQ(test::readFile(path), test::readFile(fs::path(TOVA_FIXTURES) / "bureau" / "batch_every_section.txt"));
}

TEST(BatchLines, EverySectionWithEveryFieldFullIsReadByTheBureau) {
    test::TempFolder tmp;
    auto path = tmp.path / "full.txt";
    BatchFile file(path);
    // The sections with a record kind the bureau knows (C5ENQ_CL and C5UPD_CL have none).
    file.write(full<rec::C5ENQ_GL>());
    file.write(full<rec::C5NLR_LC>());
    file.write(full<rec::C5NLR_LR>());
    file.write(full<rec::C5NLR_BB>());
    file.write(full<rec::C5REG_AD>());
    // The address is written a second time as a re-send, because that run formats its identity
    // differently and the bureau's checks must accept both forms.
    file.write(full<rec::C5REG_AD>(), BatchRun::Resend);
    file.write(full<rec::C5REG_CL>());
    file.write(full<rec::C5REG_EM>());
    file.write(full<rec::C5REG_LO>());
    file.write(full<rec::C5REG_PA>());
    file.write(full<rec::C5REG_P1>());
    file.write(full<rec::C5REG_TE>());
    ASSERT_TRUE(file.close());
    auto check = checkBatchFile(test::readFile(path));
    EXPECT_TRUE(check.ok()) << check.reason;
    // Eleven sections, with the address twice, make 12 lines. This is an ASSERT because the code
    // below indexes into the lines and must not run on a shorter list.
    ASSERT_EQ(check.lines.size(), 12u);
    // The account record with every field full, the longest line, and its numbers.
    const auto& account = check.lines[3].fields;
    EXPECT_EQ(account[0], "NLR");
    EXPECT_EQ(account[1], "BATB2");
    EXPECT_EQ(account[32], "-2147483648");  // LOAN_AMOUNT
    EXPECT_EQ(account[40], "-32768");       // MONTHS_IN_ARREARS
    // The last field is a text 20 wide. Finding it whole at the end shows that nothing earlier in
    // the line was cut or shifted.
    EXPECT_EQ(account.back(), std::string(20, 'W'));
}

// Encodes one address row twice under line number 4, first as an ordinary run and then as a
// re-send. Only the identity may differ between the two; the five empty texts still hold their
// places, so each line has 13 values.
TEST(BatchLines, ResendWritesTheAddressIdentityAtFullWidth) {
    auto address = queued<rec::C5REG_AD>();
    address.IDENTITY_NUMBER = "A1234567";
    address.ADDRESS_TYPE = "H";
    EXPECT_EQ(batchLine(address, 4),
              R"("CSREG"|"ADDRESS"|"4"|"20240415"|"093015"|"ZA"|"A1234567"|""|""|""|""|""|"H")");
    // "A1234567" has 8 characters, so the re-send adds five blanks to reach the field's width of
    // 13.
    EXPECT_EQ(batchLine(address, 4, BatchRun::Resend),
              R"("CSREG"|"ADDRESS"|"4"|"20240415"|"093015"|"ZA"|"A1234567     "|""|""|""|""|""|"H")");
}

TEST(BatchLines, QuoteBarAndLineBreakInAValueCannotShiftTheFields) {
    struct Case {
        const char* surname;
        const char* sent;
    };
    // Each unsafe character is replaced by exactly one other: a quote by an apostrophe, and a bar,
    // carriage return or line feed by a blank. The first surname therefore stays 11 characters
    // long, and "\r\n" becomes two blanks.
    const std::vector<Case> cases = {
        {"Dlamini\"|\"X", "Dlamini' 'X"},
        {"Van\r\nWyk", "Van  Wyk"},
        {"O|Neill", "O Neill"},
    };
    for (const auto& c : cases) {
        auto client = queued<rec::C5REG_CL>();
        client.IDENTITY_NUMBER = "8001015009087";
        client.SURNAME = c.surname;
        auto line = batchLine(client, 1);
        EXPECT_EQ(line, std::string(R"("CSREG"|"CLIENT"|"1"|"20240415"|"093015"|"ZA"|"8001015009087"|")") + c.sent +
                            R"("|""|""|"")");
        // batchLine returns the line without its ending, so "\r\n" is added to make a one-line
        // batch file for the bureau's checks.
        EXPECT_TRUE(checkBatchFile(line + "\r\n").ok()) << checkBatchFile(line + "\r\n").reason;
        // The replacement applies to the outgoing line alone; encoding must leave the row's own
        // surname as it was entered.
        EXPECT_EQ(client.SURNAME.str(), c.surname) << "the stored row keeps its text";
    }
}
