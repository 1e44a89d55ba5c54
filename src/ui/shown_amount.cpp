#include "ui/shown_amount.h"

#include <string>

#include "dictionary/picture.h"
#include "dictionary/text.h"

namespace tova::ui {
namespace {

// An amount picture that leaves a negative value's sign out: it shows -1 as it shows 1
// (a picture with "-" or "( )" shows them apart).
bool dropsSign(std::string_view picture) {
    return isAmountPicture(picture) && format(-1, picture) == format(1, picture);
}

// The value through the picture without the blanks that align it.
std::string trimmed(double value, std::string_view picture) { return std::string(trim(format(value, picture))); }

}  // namespace

QString shownNumber(double value, std::string_view picture) {
    std::string text = trimmed(value, picture);
    // A value that rounds to nothing shows as zero does (or blank), and one too wide for the
    // picture as its '#'s: neither has a sign to show.
    if (value < 0 && dropsSign(picture) && text.find('#') == std::string::npos && text != trimmed(0, picture)) {
        // Where the picture's own leading sign would stand: after a leading currency, before
        // the digits and their fill.
        const auto digits = text.find_first_of("0123456789*");
        text.insert(digits == std::string::npos ? 0 : digits, 1, '-');
    }
    return QString::fromStdString(text);
}

int shownNumberChars(std::string_view picture) {
    return static_cast<int>(format(0, picture).size()) + (dropsSign(picture) ? 1 : 0);
}

}  // namespace tova::ui
