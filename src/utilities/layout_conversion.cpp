/*
 * Brings two data files from an older layout to the current one, each through the same routine and
 * driven by a small description of its layouts, names and new values. A file that already fits is
 * passed over without a message. The user is told when a file fits neither layout, when a
 * conversion fails, and when rows were left out.
 */
#include "utilities/layout_conversion.h"

#include <string>
#include <vector>

#include "dictionary/records.h"
#include "store/maintenance.h"

namespace tova::utilities {
namespace {

struct Conversion {
    const dict::FileDef& current;
    const dict::FileDef& older;
    const char* kept;
    const char* invalidText;          // the older layout does not fit either
    const char* name;                 // for the failure message
    // Fields the conversion fills in itself, with their starting values; the statement file needs
    // none.
    std::vector<store::AddedValue> added;
};

constexpr const char* kInvalidTitle = "Invalid Record Declaration";

void convert(store::Database& db, Prompter& prompter, Progress& progress, const Conversion& c) {
    // Only the store's "invalid record declaration" means another layout; any other outcome
    // (the file is missing, the data cannot be read) leaves the file alone.
    if (store::checkLayout(db, c.current).code != store::Err::BadPassword) return;
    // The older layout is tried under the current label, because the file has not been renamed at
    // this point.
    if (!store::checkLayout(db, c.older, c.current.label)) {
        prompter.inform(kInvalidTitle, c.invalidText);
        return;
    }
    progress.step(0, 0);
    store::ConversionCount count;
    auto shown = [&progress](std::int64_t done, std::int64_t total) {
        // Multiplying first keeps the whole-number percentage: 50 of 200 gives 5000 / 200 = 25,
        // where 50 / 200 would already be 0. An empty file shows 0 and avoids a division by zero.
        progress.step(static_cast<int>(total > 0 ? done * 100 / total : 0), done);
    };
    if (auto st = store::convertLayout(db, c.current, c.kept, c.added, shown, count); !st) {
        prompter.inform(kInvalidTitle, std::string("The ") + c.name + " file could not be converted: " + st.text +
                                           "|It is left as it was.");
        return;
    }
    if (count.leftOut() > 0)
        prompter.inform("Updating data, please wait ...",
                        std::to_string(count.leftOut()) + " " + c.name +
                            " records repeat the client, loan number, date and type of another and were left out." +
                            "|They are kept in " + c.kept + ".");
}

}  // namespace

void Convert_Files(store::Database& db, Prompter& prompter, Progress& progress) {
    // UNFIRST starts at 1 in every converted client row, the other four at 0.
    const Conversion client{rec::CLIENT::def(), rec::OLD_CLIENT::def(), kClientOld, "Invalid Client File", "client",
                            {{"UNPOL", 0}, {"UNPREM", 0}, {"UNCOST", 0}, {"UNUSE", 0}, {"UNFIRST", 1}}};
    const Conversion statement{rec::CSTAT::def(), rec::OLD_CSTAT::def(), kCStatOld, "Invalid CStat File", "statement",
                               {}};
    convert(db, prompter, progress, client);
    convert(db, prompter, progress, statement);
}

}  // namespace tova::utilities
