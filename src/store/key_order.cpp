/*
 * Orders records of one file in memory by the parts of a key, and fills the trailing parts of a
 * record with values from either end of that order. A comparison goes through the key's parts in
 * order and stops at the first that differs, reading each value according to its field's type.
 * Both operations take direction from the part's descending flag, so a filled record lands at the
 * intended end of its group.
 */
#include "store/key_order.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace tova::store {
namespace {

// Returns a view into the record itself, so it holds only while the record is unchanged. A text of
// blanks alone gives an empty view.
std::string_view clippedText(const dict::FieldDef& f, const void* record) {
    std::string_view s(static_cast<const char*>(record) + f.offset, static_cast<std::size_t>(f.width));
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

// Compares instead of subtracting, because the difference of two distant integers could overflow.
template <class T>
int compareValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareField(const dict::FileDef& def, int field, const void* a, const void* b) {
    const auto& f = def.fields[static_cast<std::size_t>(field)];
    switch (f.type) {
    case dict::FieldType::Text: {
        // Bytes compared unsigned, as the back-ends order stored texts.
        const int c = clippedText(f, a).compare(clippedText(f, b));
        // compare() promises only the sign of its result; reducing it to -1, 0 or 1 lets
        // compareKeyParts negate it without overflow.
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case dict::FieldType::Real:
        return compareValues(dict::fieldReal(def, a, field), dict::fieldReal(def, b, field));
    default:
        return compareValues(dict::fieldInt(def, a, field), dict::fieldInt(def, b, field));
    }
}

}  // namespace

int compareKeyParts(const dict::FileDef& def, int key, int parts, const void* a, const void* b) {
    const auto& k = def.keys[static_cast<std::size_t>(key)];
    // A `parts` beyond the key's length is cut to it, and 0 makes any two records equal.
    for (int i = 0; i < parts && i < static_cast<int>(k.parts.size()); ++i) {
        const auto& part = k.parts[static_cast<std::size_t>(i)];
        // On a descending part holding 5 in `a` and 3 in `b`, the field compares as 1 and the
        // result is -1: `a` comes first.
        if (const int c = compareField(def, part.field, a, b); c != 0) return part.descending ? -c : c;
    }
    return 0;
}

void keyPartsAtEnd(const dict::FileDef& def, int key, int from, void* record, bool last) {
    const auto& k = def.keys[static_cast<std::size_t>(key)];
    for (std::size_t i = static_cast<std::size_t>(from); i < k.parts.size(); ++i) {
        const auto& part = k.parts[i];
        // With `last` false, an ascending part gets its lowest value and a descending part its
        // highest; `last` swaps the two.
        const bool top = last != part.descending;  // the highest value comes at this end
        const auto& f = def.fields[static_cast<std::size_t>(part.field)];
        char* p = static_cast<char*>(record) + f.offset;
        switch (f.type) {
        case dict::FieldType::Text:
            // A blank text is the lowest; a text of the highest byte the highest.
            std::memset(p, top ? '\xff' : ' ', static_cast<std::size_t>(f.width));
            break;
        case dict::FieldType::Real:
            // lowest() is needed here: for a double, min() is the smallest positive value, above
            // zero and every negative.
            dict::setFieldReal(def, record, part.field,
                               top ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest());
            break;
        case dict::FieldType::Byte:
            dict::setFieldInt(def, record, part.field, top ? 255 : 0);
            break;
        case dict::FieldType::Short:
            dict::setFieldInt(def, record, part.field,
                              top ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int16_t>::min());
            break;
        default:
            dict::setFieldInt(def, record, part.field,
                              top ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min());
            break;
        }
    }
}

}  // namespace tova::store
