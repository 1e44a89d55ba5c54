#pragma once
// The batch file the bureau reads: one line per queue row, the row's fields each in double
// quotes and joined by "|", lines ended by CR LF. Each field is written in one of three
// forms:
//   C  text without its trailing blanks (leading blanks kept; blank gives "")
//   F  text at its full field width, trailing blanks included
//   N  a whole number: digits, a minus sign when negative, no leading zeros
// Every line starts with the common head (type C, sub-type C, line number N, created date
// F, created time C, country F); the section of the row's file fixes the fields after it.
// A double quote inside a value goes out as an apostrophe, and "|", CR and LF as blanks, so
// that no value can end its field or its line early.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/file_def.h"

namespace tova::bureau {

enum class Form : char { C = 'C', F = 'F', N = 'N' };

struct SectionField {
    const char* name;  // the field's name in the queue file, without prefix
    Form form;
};

struct Section {
    int number;                         // 1..12, the order of the sections in a batch file
    const char* label;                  // the queue file
    std::vector<SectionField> fields;   // after the common head
};

// The twelve sections in the order the sender writes them.
const std::vector<Section>& batchSections();

// The section a queue file is written in; C5REG_P1 (final payments) is written as section
// 10. Nullptr for a file that is no section.
const Section* sectionOf(std::string_view label);

// The re-send writes a C5REG_AD line's identity number at full width; everything else is the
// same for both runs.
enum class BatchRun { Send, Resend };

// The line of one queue row (without CR LF), numbered `lineNumber`. The row's own
// REFERENCE_NO is not read: the line number is the running count of the file being written.
std::string batchLine(const dict::FileDef& file, const void* row, std::int32_t lineNumber,
                      BatchRun run = BatchRun::Send);

template <class R>
std::string batchLine(const R& row, std::int32_t lineNumber, BatchRun run = BatchRun::Send) {
    return batchLine(R::def(), &row, lineNumber, run);
}

// A batch file being written: created empty (an existing file of the name is emptied),
// each line ended by CR LF. Counts the lines written, which is the next line's number - 1.
class BatchFile {
public:
    explicit BatchFile(const std::filesystem::path& path);
    bool ok() const { return static_cast<bool>(out_); }

    // Writes the row's line with the next line number and returns that number (0 when the
    // file could not be written).
    template <class R>
    std::int32_t write(const R& row, BatchRun run = BatchRun::Send) {
        return write(R::def(), &row, run);
    }
    std::int32_t write(const dict::FileDef& file, const void* row, BatchRun run = BatchRun::Send);

    std::int32_t lines() const { return lines_; }
    // Flushes and closes; false when anything failed to reach the disk.
    bool close();

private:
    std::ofstream out_;
    std::int32_t lines_ = 0;
};

}  // namespace tova::bureau
