/*
 * Walks a batch file's text from front to back and stops at the first fault, so the result holds
 * either the parsed lines or one fault with its line and reason. The section layouts are compact
 * strings, turned once into a table keyed by type and sub-type. For each line the check settles
 * ending, length and quotes, splits the fields, finds the section and then measures each field
 * against its form. The order matters, since later steps index fields and strip quotes that
 * earlier steps have proved to be there.
 */
#include "platform/bureau/batch_check.h"

#include <map>
#include <sstream>
#include <utility>

namespace tova::bureau {

namespace {

// The bureau's layouts, after the common head: C<width>, F<width> or N per field.
struct SectionLayout {
    const char* type;
    const char* subType;
    const char* forms;
};

constexpr SectionLayout kSections[] = {
    {"CSENQ", "GLOBAL2",
     "F1 F1 F1 C13 C25 C15 C15 C15 F1 F1 F8 C25 C25 C25 C25 C5 C7 C13 C7 C13 C12 N"},
    {"NLR", "LOANCLOSE", "F14 F1"},
    {"NLR", "LOANREG", "C16 C4 F1 F8 N N F1 N F1 N F1 N F1 N N N N F20 F14"},
    {"NLR", "BATB2",
     "C13 C16 F1 F8 F8 F16 F4 C25 F5 C14 C14 C14 F25 F25 F25 F25 F6 F1 F25 F25 F25 F25 F6 "
     "F1 F8 F8 N F1 N F1 N F1 N F1 N F1 N F8 F8 F16 F4 F6 F16 F16 F20 F1 N F1 N N N F1 F16 "
     "F10 N F20 F1 F20"},
    {"CSREG", "ADDRESS", "C13 C40 C40 C40 C40 C6 F1"},
    {"CSREG", "CLIENT", "F13 C25 C25 C10 C250"},
    {"CSREG", "EMPLOYER", "F13 C500"},
    {"CSREG", "LOAN", "F13 F8 F8 N N F20"},
    {"CSREG", "PAYMENT", "F13 F8 N F1 F20 F20"},
    {"CSREG", "TELEPHONE", "F13 C16 F1"},
};

// The common head: type, sub-type, line number, created date, created time, country.
const std::vector<FieldForm> kHead = {{'C', 20}, {'C', 20}, {'N', 0}, {'F', 8}, {'C', 9}, {'F', 2}};

// Reads blank-separated items: the first character is the form and the rest its width, so "C13 N"
// gives {'C', 13} and {'N', 0}.
std::vector<FieldForm> parseForms(const char* text) {
    std::vector<FieldForm> forms;
    std::istringstream in(text);
    std::string item;
    while (in >> item) forms.push_back({item[0], item.size() > 1 ? std::stoi(item.substr(1)) : 0});
    return forms;
}

const std::map<std::pair<std::string, std::string>, std::vector<FieldForm>>& sections() {
    // Built on the first call and constant from then on, so the pointers sectionForms hands out
    // into it stay valid for the rest of the run.
    static const auto table = [] {
        std::map<std::pair<std::string, std::string>, std::vector<FieldForm>> t;
        for (const auto& s : kSections) t[{s.type, s.subType}] = parseForms(s.forms);
        return t;
    }();
    return table;
}

// Accepts "0", "17" and "-5"; refuses "", "-", "007" and "+5". The digits are not converted, so
// there is no upper limit on the value.
bool isWholeNumber(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    if (s.empty()) return false;
    if (s.size() > 1 && s.front() == '0') return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Splits the text between the line's outer quotes at every `"|"`.
std::vector<std::string> splitFields(std::string_view inner) {
    std::vector<std::string> fields;
    constexpr std::string_view sep = "\"|\"";
    // Empty fields are kept: the inner text A"|""|"B gives A, an empty field and B. Text without a
    // separator comes back as one field, so the result has at least one entry.
    std::size_t start = 0;
    for (;;) {
        auto at = inner.find(sep, start);
        if (at == std::string_view::npos) {
            fields.emplace_back(inner.substr(start));
            return fields;
        }
        fields.emplace_back(inner.substr(start, at - start));
        start = at + sep.size();
    }
}

// Writes to rule only when the field is at fault, so the caller must preset it to None and test it
// afterwards. The index is 1-based for the message, and widths count bytes.
std::string fieldCheck(const FieldForm& f, const std::string& value, int index, BatchRule& rule) {
    std::ostringstream why;
    switch (f.form) {
    case 'C':
        if (static_cast<int>(value.size()) > f.width) {
            rule = BatchRule::FieldWidth;
            why << "field " << index << " holds " << value.size() << " characters, at most " << f.width;
        }
        break;
    case 'F':
        if (static_cast<int>(value.size()) != f.width) {
            rule = BatchRule::FieldWidth;
            why << "field " << index << " holds " << value.size() << " characters, not " << f.width;
        }
        break;
    default:
        if (!isWholeNumber(value)) {
            rule = BatchRule::Number;
            why << "field " << index << " is not a whole number: \"" << value << "\"";
        }
    }
    return why.str();
}

}  // namespace

const std::vector<FieldForm>* sectionForms(std::string_view type, std::string_view subType) {
    auto it = sections().find({std::string(type), std::string(subType)});
    return it == sections().end() ? nullptr : &it->second;
}

BatchCheck checkBatchFile(std::string_view content) {
    BatchCheck check;
    // Records the fault and returns a copy of the result. Lines accepted so far are dropped, so a
    // refused file yields no rows.
    auto fail = [&](BatchRule rule, int line, std::string reason) {
        check.rule = rule;
        check.line = line;
        check.reason = "line " + std::to_string(line) + ": " + std::move(reason);
        check.lines.clear();
        return check;
    };

    if (content.empty()) return fail(BatchRule::Empty, 1, "the file is empty");
    std::size_t pos = 0;
    int number = 0;
    while (pos < content.size()) {
        ++number;
        auto lf = content.find('\n', pos);
        // This is the first CR from the line's start, so a stray CR inside the text fails too: in
        // "a", CR, "b", CR, LF the CR at offset 1 is not directly before the LF at 4.
        auto cr = content.find('\r', pos);
        if (lf == std::string_view::npos)
            return fail(BatchRule::LineEnd, number, "the last line is not ended by CR LF");
        if (cr == std::string_view::npos || cr + 1 != lf)
            return fail(BatchRule::LineEnd, number, "the line is not ended by CR LF");
        std::string_view line = content.substr(pos, cr - pos);
        pos = lf + 1;

        if (line.size() > MaxBatchLine)
            return fail(BatchRule::LineLength, number,
                        "the line holds " + std::to_string(line.size()) + " characters, at most 950");
        // The length was measured with the trailing blanks included; they are dropped here so the
        // closing quote is the last character.
        auto end = line.find_last_not_of(' ');
        line = end == std::string_view::npos ? std::string_view{} : line.substr(0, end + 1);
        // The size test comes first because a lone quote would pass as both opening and closing
        // quote, and the size() - 2 below would then wrap round.
        if (line.size() < 2 || line.front() != '"' || line.back() != '"')
            return fail(BatchRule::Quotes, number, "the line does not start and end with a double quote");

        BatchLine parsed{splitFields(line.substr(1, line.size() - 2))};
        const auto& fields = parsed.fields;
        // Must come before type(), subType() and lineNumber(), which index the first three fields
        // unchecked.
        if (fields.size() < kHead.size())
            return fail(BatchRule::FieldCount, number,
                        std::to_string(fields.size()) + " fields, fewer than the head's 6");
        const auto* forms = sectionForms(parsed.type(), parsed.subType());
        if (!forms)
            return fail(BatchRule::UnknownType, number,
                        "unknown type \"" + parsed.type() + "\" / \"" + parsed.subType() + "\"");
        // Compared as text, so "01" on the first line is refused although its value is right.
        if (parsed.lineNumber() != std::to_string(number))
            return fail(BatchRule::LineNumber, number,
                        "line number \"" + parsed.lineNumber() + "\", expected " + std::to_string(number));
        if (fields.size() != kHead.size() + forms->size())
            return fail(BatchRule::FieldCount, number,
                        std::to_string(fields.size()) + " fields, the section " + parsed.type() + "/" +
                            parsed.subType() + " has " + std::to_string(kHead.size() + forms->size()));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // The first six fields use the head's forms and the rest the section's: i = 6 takes
            // the section's form 0. An NLR/LOANCLOSE line thus has 6 + 2 = 8 fields.
            const auto& form = i < kHead.size() ? kHead[i] : (*forms)[i - kHead.size()];
            BatchRule rule = BatchRule::None;
            auto why = fieldCheck(form, fields[i], static_cast<int>(i) + 1, rule);
            if (rule != BatchRule::None) return fail(rule, number, why);
        }
        // The head's form F8 has already fixed the length at eight, so only the digits are left to
        // test.
        for (char c : fields[3])
            if (c < '0' || c > '9')
                return fail(BatchRule::HeadDate, number, "the created date \"" + fields[3] + "\" is not 8 digits");
        check.lines.push_back(std::move(parsed));
    }
    return check;
}

}  // namespace tova::bureau
