/*
 * Writes rows of a data file to a CSV file, driven by a static table that pairs each export with
 * its source file, a CSV layout and a list of NAME:FORM items. A caller looks up a spec by
 * procedure name and hands it to runExport, which resolves the item list against both definitions
 * before it creates the output. Rows then pass one at a time through a shared record buffer, are
 * filtered by position and date, turned into text column by column and handed to the CSV writer. A
 * list that disagrees with its definitions throws, while file trouble is shown to the user and
 * returns false.
 */
#include "utilities/data_exports.h"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "platform/csv_writer.h"
#include "store/file.h"
#include "utilities/any_record.h"

namespace tova::utilities {
namespace {

// Maps the code after an item's colon to its form by exact, case-sensitive comparison. A new form
// needs an entry here as well as a case in exportValue.
ExportForm formOf(const std::string& code) {
    static const std::pair<const char*, ExportForm> forms[] = {
        {"T", ExportForm::Text},    {"M", ExportForm::Money},  {"W3", ExportForm::Whole3},
        {"W4", ExportForm::Whole4}, {"W5", ExportForm::Whole5}, {"W8", ExportForm::Whole8},
        {"D", ExportForm::Date},    {"P", ExportForm::Time},   {"Z", ExportForm::Zero}};
    for (const auto& [name, form] : forms)
        if (code == name) return form;
    // An unknown code is a mistake in the table, not in the data, so it throws instead of falling
    // back to plain text.
    throw std::logic_error("unknown export form " + code);
}


}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid. Items in a column list stand in the order of the layout's fields,
// because exportColumns matches them by position. The blank that ends each list adds no item,
// since stream extraction skips white space. A null date field means that rows are not filtered by
// date.
const std::vector<ExportSpec>& exportSpecs() {
    static const std::vector<ExportSpec> specs = {
        {"Export_Client", "Client.csv", &rec::CLIENT::def, &rec::CLIENT_EXPORT_CSV::def,
        "NUMBER:W8 BRANCH_ID:T CLIENT_ID:T ZDATE:D SURNAME:T FIRSTNAME:T MIDDLENAME:T INITIALS:T ZTITLE:T "
        "ZLANGUAGE:T ID_NUMBER:T ZDOB:D GENDER:T H_ADDR1:T H_ADDR2:T H_ADDR3:T H_CODE:W4 P_ADDR1:T P_ADDR2:T "
        "P_ADDR3:T P_CODE:W4 W_ADDR1:T W_ADDR2:T W_ADDR3:T W_CODE:W4 PHONE_HOME:T PHONE_WORK:T PHONE_CELL:T "
        "OCCUPATION:T DATE_EMPLOYED:D PAYPOINT_NUMBER:T PENSION_NUMBER:T SALARY:M SALARY_TIME:P SALARY_DAY:W3 "
        "SALARY_FREQUENCY:T EMPLOYER:T EMPNUMBER:T CONTACT_PERSON:T BLACKLISTED:W3 INACTIVE:W3 GROSS:M "
        "OVERTIME:M OTHER:M FIXED_EXPENDITURE:M RENT:M MUNICIPAL:M RATES:M GROCERIES:M HP_1:M HP_2:M HP_3:M "
        "ACCOUNT_1:M ACCOUNT_2:M ACCOUNT_3:M OTHER_1:M OTHER_2:M OTHER_3:M PERSONAL:M INSURANCE:W3 REMARKS:T "
        "EXTRA1:T SENT:W3 CARDMAX:M EMP_CODE:T EMP_DATE:D PAY_SLIP_DATE:D W_PADDR1:T W_PADDR2:T W_PADDR3:T "
        "W_PCODE:W4 DOM_ADD1:T DOM_ADD2:T DOM_ADD3:T PROVDIST:T HDP:W3 LOWINCOME:W3 JURISTIC:W3 RURAL:W3 "
        "BRANCH_CODE:T CALC_INT:W3 PASSPORT:W3 ST_DATE:D MT_DATE:D ST_NLR_REG:T MT_NLR_REG:T ST_MFRC_REG:T "
        "MT_MFRC_REG:T ST_MFRC_DATE:D MT_MFRC_DATE:D OWN_HOUSE:W3 UNPOL:M UNPREM:M UNCOST:M UNUSE:W3 "
        "UNFIRST:W3 ",
         nullptr, 0, 6},
        {"Export_Loans", "Loans.csv", &rec::LOANS::def, &rec::LOANS_EXPORT_CSV::def,
        "CLIENT_ID:T LOAN_NO:W8 LOAN_TYPE:T LOAN_DATE:D REPAY_DATE:D WRITEOFF_DATE:D WRITEOFF_AMOUNT:M "
        "DELETE_DATE:D LOAN_GRANTED:M INTEREST_RATE:M INTEREST_AMOUNT:M INTEREST_ORG:M INTEREST_EARLY:M "
        "DIVERSE_COSTS:M INSURANCE_AMOUNT:M DISCOUNT:M AMOUNT_REPAID:M DATE_REPAID:D PAYMENT_FREQUENCY:T "
        "STATUS:T PURPOSE:T SECURED:T METH_REPAY:T RESCHED:W3 AMTSCHED:M BRANCH_ID:T SENT:Z PAYMETHOD:T "
        "REMARKS:T COMMENTS:T GENDER:T PROVDIST:T HDP:W3 LOWINCOME:W3 JURISTIC:W3 RURAL:W3 EMERGENCY:W3 "
        "DEF_AMT:M INIT_FEE:M MTH_FEE:M VAT:M NODAYS:W3 INS_TYPE:T GRANTED:W3 X_ID:T X_DATE:D X_TIME:P "
        "FUND_SOURCE:T LOANTYPE:T SALES_DESCRIP:T PURCHASE:M DEPOSIT:M OPT_INS:M HAND_FEE:M INVNO:T INTCALC:M "
        "INT1602:M REMTERM:W3 INS1602:M OPTINS1602:M INTCALCDATE:D DEBTCOUN:W3 INSCALC:M OPTINSCALC:M "
        "DEPRECEIPTNO:T CASHDEP:M NLR_REG:T MFRC_REG:T ",
         "LOAN_DATE", 0, 6},
        {"Export_Transact", "Transact6.csv", &rec::TRANSACT::def, &rec::TRANSACT_EXPORT_CSV::def,
        "CLIENT_ID:T LOAN_NO:W8 LOAN_TYPE:T ZDATE:D TYPE:T ACCOUNT:T SOURCE:T CREDIT:M DEBIT:M CAPITAL:M "
        "FINANCE:M INSURANCE:M OPT_INS:M DIVERSE:M DISCOUNT:M VAT_AMOUNT:M VAT:W3 INIT_FEE:M MTH_FEE:M "
        "EXPENSE:T STATUS:T REMARKS:T RECEIPT_NO:T HIDDEN:W3 BRANCH_ID:T X_DATE:D X_TIME:P X_ID:T DELETED:D "
        "ZUNIQUE:T SENT:Z HAND_FEE:M ",
         "ZDATE", 500000, 6},
        {"Export_Employer", "Employer.csv", &rec::EMPLOYER::def, &rec::EMPLOYER_EXPORT_CSV::def,
        "NAME:T CONTACT:T PHONE:T FAX:T ADDR1:T ADDR2:T ADDR3:T P_CODE:W4 REMARKS:T STATUS:T SENT:Z "
        "EMP_CODE:T POSADD1:T POSADD2:T POSADD3:T POSCODE:T RATING:W3 EXP_DATE:D GOVT:W3 ",
         nullptr, 0, 6},
        {"Export_Expenses", "Expenses.csv", &rec::EXPENSES::def, &rec::EXPENSES_EXPORT_CSV::def,
        "NAME:T TYPE:T ACCOUNT:T CATEGORY:T HIDDEN:W3 ALLOW:W3 ",
         nullptr, 0, 6},
        {"Export_Affact", "Affact.csv", &rec::AFFACT::def, &rec::AFFACT_EXPORT_CSV::def,
        "CLIENT_ID:T LOAN_NO:W5 LOAN_TYPE:T ZDATE:D PAYSLIP_DATE:D A_TOT:M B_TOT:M C_TOT:M D_TOT:M E_TOT:M "
        "F_TOT:M G_TOT:M H_TOT:M I_TOT:M PAY_ADJ:M J_TOT:M K_TOT:M L_TOT:M M_TOT:M N_TOT:M O_TOT:M P_TOT:M "
        "Q_TOT:M R_TOT:M S_TOT:M LOAN_AMOUNT:M TERM:W3 INT_RATE:M T_TOT:M U_TOT:M SPOUSE_NET:M OTHER_NET:M "
        "RENT:M FOOD:M MUNICIPAL:M TRANSPORT:M MAINTENANCE:M SCHOOL_FEES:M MEDICAL:M OTHER_1:M V_TOT:M R750:T "
        "COVER:T COPY_ID:T COPY_PAYSLIP:T COPY_SPOUSE:T BANK_STAT:T LS_APPLICANT:T LS_TOT_HOUSE:T CONFIRM:W3 "
        "REMARKS:T EMP_RATING:W3 EMP_PERIOD_RATING:W3 EMP_EXP_DATE:D PERIOD_EMPLOYED:W4 CREDIT_RATING:W3 "
        "BRANCH_ID:T SENT:Z CASH:M GENDER:T MICRO:M CLOTHING:M HP:M INSURANCE:M CELL:M POCKET:M NLR_REG:T "
        "X_TOT:M CRED_CARD:M ",
         "ZDATE", 0, 6},
        {"Export_CStat", "CStat.csv", &rec::CSTAT::def, &rec::CSTAT_EXPORT_CSV::def,
        "CLIENT_ID:T LOAN_NO:W8 LOAN_TYPE:T ZDATE:D TYPE:T CREDIT:M DEBIT:M STATUS:T BRANCH_ID:T ZUNIQUE:T "
        "SENT:W3 X_DATE:D X_TIME:P X_ID:T ",
         nullptr, 0, 6},
        {"Export_Insure", "Insure.csv", &rec::INSURE::def, &rec::INSURE_EXPORT_CSV::def,
        "CLIENT_ID:T LOAN_NO:W8 LOAN_TYPE:T CLIENT_NAME:T ID_NUMBER:T INS_TYPE:T PREMIUM:M INDEBT:M "
        "INSTALLMENT:M ACTION_DATE:D LOANDATE:D ",
         nullptr, 0, 6},
        {"Export_Lay2Dep", "Lay2Dep.csv", &rec::LAY2DEP::def, &rec::LAY2DEP_EXPORT_CSV::def,
        "CLIENT_ID:T LOAN_NO:W8 LOAN_TYPE:T ZDATE:D CREDIT:M DEBIT:M RECEIPT_NO:T BRANCH_ID:T X_DATE:D "
        "X_TIME:P X_ID:T ZUNIQUE:T ",
         nullptr, 0, 6},
        {"Export_Paid", "Paid.csv", &rec::PAID::def, &rec::PAID_EXPORT_CSV::def,
        "CLIENT_ID:T LOAN_NO:W8 LOAN_TYPE:T ZDATE:D ACCOUNT:T SOURCE:T CREDIT:M CAPITAL:M FINANCE:M "
        "INSURANCE:M OPT_INS:M DIVERSE:M DISCOUNT:M VAT_AMOUNT:M VAT:W3 INIT_FEE:M MTH_FEE:M EXPENSE:T "
        "STATUS:T REMARKS:T RECEIPT_NO:T HIDDEN:W3 BRANCH_ID:T X_DATE:D X_TIME:P X_ID:T DELETED:D ZUNIQUE:T "
        "SENT:Z HAND_FEE:M ",
         "ZDATE", 0, 6},
        {"Export_Schedule", "Schedule.csv", &rec::SCHEDULE::def, &rec::SCHEDULE_EXPORT_CSV::def,
        "CLIENT_ID:T LOAN_TYPE:T LOAN_NO:W8 ZDATE:D AMOUNT:M RECEIVED:M PAID_DATE:D RUNNING_TOTAL:M "
        "INTEREST:M INT_AMOUNT:M CAPITAL:M INSURANCE:M OPT_INS:M STAMP:M DIVERSE:M DAYS:W3 BRANCH_ID:T "
        "STATUS:T ZUNIQUE:T SENT:Z INIT_FEE:M MTH_FEE:M VAT:M ORIGDATE:D HAND_FEE:M ",
         nullptr, 0, 10},
    };
    return specs;
}

// Finds a spec by its exact procedure name. The pointer refers into the static table, so the
// caller must not delete it; an unknown name gives null.
const ExportSpec* findExport(std::string_view procedure) {
    for (const auto& exportDef : exportSpecs())
        if (procedure == exportDef.procedure) return &exportDef;
    return nullptr;
}

// Turns the column list into source field indexes, forms and widths, checking it against both
// definitions. For example, "NUMBER:W8" as the first item needs a source field NUMBER and a layout
// whose field 0 is also NUMBER; it becomes that source index, Whole8 and the width of layout field
// 0.
std::vector<ExportColumn> exportColumns(const ExportSpec& exportDef) {
    const auto& source = exportDef.source();
    const auto& layout = exportDef.layout();
    std::vector<ExportColumn> columns;
    std::istringstream in(exportDef.columns);
    std::string item;
    while (in >> item) {
        // In an item without a colon, npos + 1 wraps to 0, so the whole item is also passed to
        // formOf as the code.
        auto colon = item.find(':');
        auto name = item.substr(0, colon);
        int field = source.fieldIndex(name);
        auto position = columns.size();
        // The position is tested before the layout is indexed, so a list longer than the layout
        // throws here instead of reading past its end.
        if (field < 0 || position >= layout.fields.size() || layout.fields[position].name != name)
            throw std::logic_error(std::string(exportDef.fileName) + ": column " + name + " does not match");
        columns.push_back({field, formOf(item.substr(colon + 1)), static_cast<std::size_t>(layout.fields[position].width)});
    }
    // The loop cannot notice a list that stops early; this comparison does.
    if (columns.size() != layout.fields.size())
        throw std::logic_error(std::string(exportDef.fileName) + ": columns missing");
    return columns;
}

// Gives the text of one field of the current record. The form, not the field's own type, decides
// how it is read: Money as a real, the whole-number, date and time forms as an integer.
std::string exportValue(const dict::FileDef& source, const void* record, const ExportColumn& column) {
    const int f = column.sourceField;
    switch (column.form) {
        case ExportForm::Text:
            return dict::fieldText(source, record, f);
        case ExportForm::Money:
            return format(dict::fieldReal(source, record, f), "n-_12.2");
        case ExportForm::Whole3:
            return format(static_cast<double>(dict::fieldInt(source, record, f)), "n_3");
        case ExportForm::Whole4:
            return format(static_cast<double>(dict::fieldInt(source, record, f)), "n_4");
        case ExportForm::Whole5:
            return format(static_cast<double>(dict::fieldInt(source, record, f)), "n_5");
        case ExportForm::Whole8:
            return format(static_cast<double>(dict::fieldInt(source, record, f)), "n_8");
        case ExportForm::Date:
            return format(static_cast<double>(dict::fieldInt(source, record, f)), "d12");
        case ExportForm::Time:
            // A time goes out as its stored integer without a picture, unlike a date.
            return std::to_string(dict::fieldInt(source, record, f));
        // The stored value is ignored: SENT:Z in the loans export gives 0 for each row, whereas
        // SENT:W3 in the CStat export gives the row's own flag.
        case ExportForm::Zero:
            return "0";
    }
    return {};
}

// Returns true only when the source was read to its end and the writer closed without error.
bool runExport(store::Database& db, const ExportSpec& exportDef, const std::filesystem::path& folder, Prompter& prompter,
               Progress& progress) {
    const auto& source = exportDef.source();
    // Resolved before the writer exists, so a faulty column list throws without touching the
    // output folder.
    const auto columns = exportColumns(exportDef);
    std::vector<CsvColumn> csvColumns;
    for (const auto& c : columns)
        csvColumns.push_back({source.fields[static_cast<std::size_t>(c.sourceField)].name, c.width, {}});
    CsvWriter out(folder / exportDef.fileName, csvColumns);
    if (!out.create()) {
        reportFileFailure(prompter, out);
        return false;
    }

    // The file reads its rows into this buffer, so the buffer is declared first and outlives it.
    AnyRecord buffer(source);
    store::FileBase file(db, source, buffer.get());
    // An index of -1 switches the cut-off test off.
    const int dateField = exportDef.dateField ? source.fieldIndex(exportDef.dateField) : -1;
    ProgressCounter counter(progress, file.count());
    std::vector<std::string> line(columns.size());
    store::Status st = file.setFileOrder();
    // The loop normally ends with EndOfFile in st, which the check below relies on to tell a
    // complete read from a failed one. A failed setFileOrder skips the loop and keeps its own
    // error.
    while (st && (st = file.next())) {
        counter.step();
        // The row is counted before this test, so skipped rows still move the progress on. With
        // skipFirst at 2, rows 1 and 2 are passed over and row 3 is the first candidate.
        if (counter.records() <= exportDef.skipFirst) continue;
        // A row dated exactly on the cut-off is still exported; only later ones are left out.
        if (dateField >= 0 && dict::fieldInt(source, buffer.get(), dateField) > kExportCutOff) continue;
        // The same vector serves each row; every slot is overwritten, so nothing carries over from
        // the row before.
        for (std::size_t i = 0; i < columns.size(); ++i) line[i] = exportValue(source, buffer.get(), columns[i]);
        // Leaving here keeps st at success rather than EndOfFile, so a failed write goes through
        // the discard below too.
        if (!out.write(line)) break;
    }
    // A source not read to its end leaves no file (the writer removes what it wrote).
    if (st.code != store::Err::EndOfFile) out.discardUnread(source.label, st.text);
    // Failures after create are reported once, here, after the writer has been closed.
    if (out.close()) return true;
    reportFileFailure(prompter, out);
    return false;
}

}  // namespace tova::utilities
