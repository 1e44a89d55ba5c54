/*
 * Turns a queue row into a line of the batch file and appends it to the file. A static table of
 * sections, looked up by the queue file's label, fixes which fields follow the common head and in
 * which form. The values are read from the raw row through its dictionary definition, so one
 * routine serves the different record types. BatchFile numbers the lines itself and counts a line
 * only once the stream has accepted it. Because the stream buffers, a caller has to check the
 * result of close as well as that of write.
 */
#include "bureau/batch_lines.h"

#include <stdexcept>

namespace tova::bureau {

namespace {

constexpr Form C = Form::C;
constexpr Form F = Form::F;
constexpr Form N = Form::N;

// These names are looked up in the row's own definition, so a queue file needs them besides its
// section's fields. REFERENCE_NO is the exception: as the one N field of the head it is filled
// with the line number and never looked up.
const std::vector<SectionField> kHead = {{"TRANS_TYPE", C},         {"TRANS_SUB_TYPE", C},
                                         {"REFERENCE_NO", N},       {"TRANS_CREATED_DATE", F},
                                         {"TRANS_CREATED_TIME", C}, {"COUNTRY_OF_ORIG", F}};

// The line format has no escape, so a character that would end a field or a line is replaced
// one for one (an apostrophe for a double quote, a blank for "|", CR and LF); full-width
// fields keep their width and the stored row is not touched.
std::string lineSafe(std::string value) {
    for (char& c : value) {
        // O"B|C goes out as O'B C: five characters in, five out.
        if (c == '"') c = '\'';
        else if (c == '|' || c == '\r' || c == '\n') c = ' ';
    }
    return value;
}

// `row` must point to a record laid out as `file` describes, because offsets are applied to the
// raw pointer. A name the definition lacks throws, since leaving the field out would shift the
// ones after it on the line.
std::string fieldValue(const dict::FileDef& file, const void* row, const SectionField& field) {
    int index = file.fieldIndex(field.name);
    if (index < 0)
        throw std::logic_error("batch section " + file.label + " names no field " + field.name);
    const auto& f = file.fields[static_cast<std::size_t>(index)];
    switch (field.form) {
    case Form::F:
        // Text is copied straight from the record at its declared width, so a 13-character field
        // holding 5 characters still gives 13. A field of another type has no such bytes to copy
        // and goes through fieldText.
        if (f.type == dict::FieldType::Text)
            return std::string(static_cast<const char*>(row) + f.offset, static_cast<std::size_t>(f.width));
        return dict::fieldText(file, row, index);
    case Form::N:
        // Plain digits without padding: 0 goes out as 0 and -5 as -5.
        return std::to_string(dict::fieldInt(file, row, index));
    case Form::C:
        break;
    }
    return dict::fieldText(file, row, index);
}

}  // namespace

// Built on the first call and shared by reference afterwards. The order of the fields here is
// their order on the line, and the names must be those of the dictionary, including spellings such
// as EMPLOYEMET_TYPE, or fieldValue throws.
const std::vector<Section>& batchSections() {
    static const std::vector<Section> sections = {
        {1, "C5ENQ_CL", {{"IDENTITY_NUMBER", C}, {"CLIENT_NO", C}}},
        {2, "C5ENQ_GL", {{"CC_ENQUIRY", F},        {"NLR_ENQUIRY", F},      {"CON_ENQUIRY", F},
                         {"IDENTITY_NUMBER", C},   {"SURNAME", C},          {"FORENAME1", C},
                         {"FORENAME2", C},         {"FORENAME3", C},        {"GENDER", F},
                         {"PASS_FLAG", F},         {"CON_DATE_OF_BIRTH", F}, {"CON_CURR_ADD_1", C},
                         {"CON_CURR_ADD_2", C},    {"CON_CURR_ADD_3", C},   {"CON_CURR_ADD_4", C},
                         {"CON_CURR_ADD_POST_CODE", C}, {"CON_HOME_TEL_CODE", C}, {"CON_HOME_TEL_NO", C},
                         {"CON_WORK_TEL_CODE", C}, {"CON_WORK_TEL_NO", C},  {"CON_CELL_TEL_NO", C},
                         {"NLR_LOAN_AMT", N}}},
        {3, "C5NLR_LC", {{"NLR_LOAN_REG_NO", F}, {"NLR_LOAN_CLOSE_CODE", F}}},
        {4, "C5NLR_LR", {{"ACCOUNT_NO", C},
                         {"SUB_ACCOUNT_NO", C},
                         {"LOAN_TYPE", F},
                         {"DATE_LOAN_DISBURSED", F},
                         {"TOTAL_AMOUNT_REPAYABLE", N},
                         {"MONTHLY_INSTALMENT", N},
                         {"LOAN_PURPOSE", F},
                         {"CURRENT_BALANCE", N},
                         {"CURRENT_BALANCE_INDICATOR", F},
                         {"LOAN_AMOUNT", N},
                         {"LOAN_AMOUNT_INDICATOR", F},
                         {"REPAYMENT_PERIOD", N},
                         {"INTEREST_RATE_TYPE", F},
                         {"ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT", N},
                         {"RAND_VALUE_INTEREST_CHARGE", N},
                         {"RAND_VALUE_TOT_CHARGE_OF_CREDIT", N},
                         {"SETTLEMENT_AMOUNT", N},
                         {"NLR_ENQ_REF_NO", F},
                         {"NLR_LOAN_REG_NO", F}}},
        {5, "C5NLR_BB", {{"IDENTITY_NUMBER", C},
                         {"NON_SA_IDENTITY_NUMBER", C},
                         {"GENDER", F},
                         {"DATE_OF_BIRTH", F},
                         {"BRANCH_CODE", F},
                         {"ACCOUNT_NO", F},
                         {"SUB_ACCOUNT_NO", F},
                         {"SURNAME", C},
                         {"TITLE", F},
                         {"FORENAME1", C},
                         {"FORENAME2", C},
                         {"FORENAME3", C},
                         {"RESIDENTIAL_ADDRESS_LINE_1", F},
                         {"RESIDENTIAL_ADDRESS_LINE_2", F},
                         {"RESIDENTIAL_ADDRESS_LINE_3", F},
                         {"RESIDENTIAL_ADDRESS_LINE_4", F},
                         {"RESIDENTIAL_ADDRESS_POSTAL_CODE", F},
                         {"OWNER_TENANT", F},
                         {"POSTAL_ADDRESS_LINE_1", F},
                         {"POSTAL_ADDRESS_LINE_2", F},
                         {"POSTAL_ADDRESS_LINE_3", F},
                         {"POSTAL_ADDRESS_LINE_4", F},
                         {"POSTAL_ADDRESS_POST_CODE", F},
                         {"LOAN_TYPE", F},
                         {"DATE_ACCOUNT_OPENED", F},
                         {"DATE_LAST_PAYMENT", F},
                         {"LOAN_AMOUNT", N},
                         {"OPENING_BALANCE_INDICATOR", F},
                         {"CURRENT_BALANCE", N},
                         {"CURRENT_BALANCE_INDICATOR", F},
                         {"BALANCE_OVERDUE", N},
                         {"BALANCE_OVERDUE_INDICATOR", F},
                         {"MONTHLY_INSTALMENT", N},
                         {"LOAD_INDICATOR", F},
                         {"MONTHS_IN_ARREARS", N},
                         {"STATUS_CODE", F},
                         {"REPAYMENT_PERIOD", N},
                         {"STATUS_DATE", F},
                         {"OLD_SUPPLIER_BRANCH_CODE", F},
                         {"OLD_ACCOUNT_NO", F},
                         {"OLD_SUB_ACCOUNT_NO", F},
                         {"OLD_SUPPLIER_REF_NO", F},
                         {"HOME_TEL_CELL_NO", F},
                         {"WORK_TEL_CELL_NO", F},
                         {"EMPLOYER_NAME", F},
                         {"END_USE_CODE", F},
                         {"TOTAL_AMOUNT_REPAYABLE", N},
                         {"INTEREST_RATE_TYPE", F},
                         {"ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT", N},
                         {"RAND_VALUE_INTEREST_CHARGE", N},
                         {"RAND_VALUE_TOT_CHARGE_CREDIT", N},
                         {"EMPLOYEMET_TYPE", F},
                         {"EMPLOYEMT_PAYSLIP_REF", F},
                         {"EMPLOYEE_NO", F},
                         {"SETTLEMENT_AMOUNT", N},
                         {"NLR_ENQ_REF_NO", F},
                         {"SALARY_FREQUENCY", F},
                         {"NLR_LOAN_REG_NO", F}}},
        {6, "C5REG_AD", {{"IDENTITY_NUMBER", C}, {"ADDRESS_LINE_1", C}, {"ADDRESS_LINE_2", C},
                         {"ADDRESS_LINE_3", C}, {"ADDRESS_LINE_4", C}, {"ADDRESS_POSTAL_CODE", C},
                         {"ADDRESS_TYPE", F}}},
        {7, "C5REG_CL", {{"IDENTITY_NUMBER", F}, {"SURNAME", C}, {"NAME", C}, {"CLIENT_NO", C}, {"COMMENTS", C}}},
        {8, "C5REG_EM", {{"IDENTITY_NUMBER", F}, {"EMPLOYER_NAME", C}}},
        {9, "C5REG_LO", {{"IDENTITY_NUMBER", F}, {"LOAN_ISSUED_DATE", F}, {"LOAN_DUE_DATE", F},
                         {"LOAN_TOT_AMT_REPAYABLE", N}, {"LOAN_INST_AMT", N}, {"LOAN_REF_NO", F}}},
        {10, "C5REG_PA", {{"IDENTITY_NUMBER", F}, {"PAYMENT_DATE", F}, {"PAYMENT_AMOUNT", N},
                          {"PAYMENT_TYPE", F}, {"PAYMENT_REF_NO", F}, {"LOAN_REF_NO", F}}},
        {11, "C5REG_TE", {{"IDENTITY_NUMBER", F}, {"TELEPHONE_NO", C}, {"TELEPHONE_TYPE", F}}},
        {12, "C5UPD_CL", {{"IDENTITY_NUMBER", F}, {"SURNAME", C}, {"NAME", C}, {"CLIENT_NO", C}, {"COMMENTS", C},
                          {"CLIENT_STATUS", N}}},
    };
    return sections;
}

const Section* sectionOf(std::string_view label) {
    // Only the choice of section changes: batchLine still reads a C5REG_P1 row through its own
    // definition, which therefore has to have the field names listed for C5REG_PA.
    if (label == "C5REG_P1") label = "C5REG_PA";
    for (const auto& s : batchSections())
        if (label == s.label) return &s;
    return nullptr;
}

// Collects the head's values, then the section's, and joins them at the end. A file that has no
// section is a program error and throws before anything is built.
std::string batchLine(const dict::FileDef& file, const void* row, std::int32_t lineNumber, BatchRun run) {
    const Section* section = sectionOf(file.label);
    if (!section) throw std::logic_error(file.label + " is not a section of the batch file");
    std::vector<std::string> values;
    for (const auto& field : kHead)
        values.push_back(field.form == Form::N ? std::to_string(lineNumber) : lineSafe(fieldValue(file, row, field)));
    // `field` is a copy on purpose: the re-send changes its form, and a reference would change the
    // shared table for later sends too.
    for (auto field : section->fields) {
        if (run == BatchRun::Resend && section->number == 6 && std::string_view(field.name) == "IDENTITY_NUMBER")
            field.form = Form::F;
        values.push_back(lineSafe(fieldValue(file, row, field)));
    }
    // The separator closes one value and opens the next, so only the outermost quotes are added
    // apart: the values A, nothing and B give "A"|""|"B".
    std::string line = "\"";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) line += "\"|\"";
        line += values[i];
    }
    return line + "\"";
}

// Binary mode keeps the CR LF written below as it is; in text mode Windows would expand the LF
// again and end lines with CR CR LF.
BatchFile::BatchFile(const std::filesystem::path& path)
    : out_(path, std::ios::binary | std::ios::out | std::ios::trunc) {}

// The line is numbered one above the count, and the count rises only when the stream is still good
// after writing. After a failure the stream stays failed, so later calls return 0 too and no
// number is given out for a line that was refused.
std::int32_t BatchFile::write(const dict::FileDef& file, const void* row, BatchRun run) {
    if (!out_) return 0;
    auto line = batchLine(file, row, lines_ + 1, run);
    out_ << line << "\r\n";
    if (!out_) return 0;
    return ++lines_;
}

// Gives false for a file that never opened or is already closed. The state is taken after the
// flush, when buffered lines have been handed on, and looked at again after closing, which can
// fail by itself.
bool BatchFile::close() {
    if (!out_.is_open()) return false;
    out_.flush();
    bool good = static_cast<bool>(out_);
    out_.close();
    return good && !out_.fail();
}

}  // namespace tova::bureau
