#pragma once
// The bureau's side of the batch file: reads a batch file and checks every line against
// the batch-line format, the way the bureau refuses a file it cannot read. Used by the
// local bureau simulator; independent of the program's own encoder on purpose, so that a
// fault in the encoder shows up as a refused file.
//
// A line is the row's fields, each in double quotes, joined by `"|"`, ended by CR LF and at
// most 950 characters long (blanks after the closing quote allowed). The first six fields are
// the common head: type, sub-type, line number (1..n over the file), created date (8 digits),
// created time, country (2 characters). The type and sub-type name the section, which fixes
// the number of fields and, per field, its form: C (clipped text, at most the field's width),
// F (text at exactly the field's width) or N (a whole number, no leading zeros).

#include <string>
#include <string_view>
#include <vector>

namespace tova::bureau {

enum class BatchRule {
    None,
    LineEnd,       // a line not ended by CR LF (bare LF, bare CR, last line unterminated)
    LineLength,    // more than 950 characters before CR LF
    Quotes,        // the line does not start and end with a double quote
    FieldCount,    // fewer fields than the head, or not the section's number of fields
    UnknownType,   // type and sub-type name no section
    LineNumber,    // the third field is not the line's number in the file
    FieldWidth,    // a C field longer than its width, an F field not at its width
    Number,        // an N field that is not a whole number
    HeadDate,      // the created date is not eight digits
    Empty,         // the file holds no line at all
};

inline constexpr std::size_t MaxBatchLine = 950;

struct BatchLine {
    std::vector<std::string> fields;  // as written, without the quotes
    const std::string& type() const { return fields[0]; }
    const std::string& subType() const { return fields[1]; }
    const std::string& lineNumber() const { return fields[2]; }
};

struct BatchCheck {
    BatchRule rule = BatchRule::None;
    int line = 0;             // 1-based line of the first fault
    std::string reason;       // what was wrong, for the simulator's log and the tests
    std::vector<BatchLine> lines;
    bool ok() const { return rule == BatchRule::None; }
};

BatchCheck checkBatchFile(std::string_view content);

// The form of one field of a section: 'C', 'F' or 'N' and the field's width (0 for N).
struct FieldForm {
    char form;
    int width;
};
// The fields of a known section after the common head; nullptr for an unknown type.
const std::vector<FieldForm>* sectionForms(std::string_view type, std::string_view subType);

}  // namespace tova::bureau
