#pragma once
// The File > Export procedures: eleven data files copied, whole or up to a fixed cut-off,
// into comma-separated files of the working folder, one line per record in row order, no
// header line, each field in its column's form.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/day_number.h"
#include "dictionary/file_def.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::utilities {

// Records dated after 28/02/2022 stay out of the dated exports; a zero date passes.
inline constexpr DayNumber kExportCutOff = 80781;

// How one source field is written.
enum class ExportForm {
    Text,        // the text as stored
    Money,       // "n-_12.2"
    Whole3,      // "n_3"
    Whole4,      // "n_4"
    Whole5,      // "n_5"
    Whole8,      // "n_8"
    Date,        // "d12" (yyyymmdd), blank for no date
    Time,        // the clock count as a plain whole number
    Zero,        // "0", whatever the record holds (the sent flag of most exports)
};

struct ExportColumn {
    int sourceField;   // index into the source file's fields
    ExportForm form;
    std::size_t width; // the export file's column width
};

struct ExportSpec {
    const char* procedure;                    // "Export_Client"
    const char* fileName;                     // "Client.csv"
    const dict::FileDef& (*source)();
    const dict::FileDef& (*layout)();         // the export file's declared columns
    const char* columns;                      // "FIELD:FORM ..." in file order
    const char* dateField;                    // the cut-off's date field, or nullptr
    std::int64_t skipFirst;                   // records read and never written
    int counterDigits;                        // of the progress window's record counts
};

const std::vector<ExportSpec>& exportSpecs();
const ExportSpec* findExport(std::string_view procedure);

// The export's columns resolved against its source and its layout. Throws
// std::logic_error when a column names no field of either or stands out of order.
std::vector<ExportColumn> exportColumns(const ExportSpec& exportDef);

// One field of a source record in its form.
std::string exportValue(const dict::FileDef& source, const void* record, const ExportColumn& column);

// Runs one export into `folder`, streaming the rows. A file that cannot be created or
// written, or a source that cannot be read to its end, is named in a message and no short
// file is left behind. True when the whole file was written.
bool runExport(store::Database& db, const ExportSpec& exportDef, const std::filesystem::path& folder, Prompter& prompter,
               Progress& progress);

}  // namespace tova::utilities
