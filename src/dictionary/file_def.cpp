/*
 * Reads and writes single fields of a raw record buffer, guided by a file definition that gives
 * each field's type, offset and width. The getters and setters convert between the stored type and
 * the one asked for, passing through each other for the types they do not handle themselves.
 * Copying between two files matches fields by name and uses the same conversions. Records carry no
 * type information, so the definition passed in must be the one the buffer was laid out by.
 */
#include "dictionary/file_def.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "dictionary/text.h"

namespace tova::dict {
namespace {

// Accepts "NAME" or "PRE:NAME" (the prefix must then be this file's).
std::string_view bareName(const FileDef& file, std::string_view name) {
    // A prefix of another file yields an empty name, so the lookups below end in -1 instead of
    // finding a field that merely shares the name.
    auto colon = name.find(':');
    if (colon == std::string_view::npos) return name;
    auto prefix = name.substr(0, colon);
    if (!sameName(prefix, file.prefix)) return {};
    return name.substr(colon + 1);
}

// Copies the bytes out instead of casting the pointer, because an offset in a packed record need
// not be aligned for T.
template <class T>
T load(const void* record, std::size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
    return v;
}

template <class T>
void save(void* record, std::size_t offset, T v) {
    std::memcpy(static_cast<char*>(record) + offset, &v, sizeof v);
}

std::string realText(double v) {
    char buf[64];
    // Gives the shortest text that reads back to the same double, regardless of locale: 2.5 is
    // "2.5" and 3.0 is "3".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

}  // namespace

int FileDef::fieldIndex(std::string_view name) const {
    auto bare = bareName(*this, name);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameName(fields[i].name, bare)) return static_cast<int>(i);
    return -1;
}

// The pointer refers into the definition's own field list, so it is valid only while that list
// stays unchanged.
const FieldDef* FileDef::field(std::string_view name) const {
    int i = fieldIndex(name);
    return i < 0 ? nullptr : &fields[static_cast<std::size_t>(i)];
}

int FileDef::keyIndex(std::string_view name) const {
    auto bare = bareName(*this, name);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (sameName(keys[i].name, bare)) return static_cast<int>(i);
    return -1;
}

std::int64_t fieldInt(const FileDef& file, const void* record, int field) {
    // The checked access throws std::out_of_range for a bad index, including the -1 of a failed
    // fieldIndex, which turns into a huge unsigned number.
    const auto& f = file.fields.at(static_cast<std::size_t>(field));
    switch (f.type) {
    case FieldType::Byte: return load<std::uint8_t>(record, f.offset);
    case FieldType::Short: return load<std::int16_t>(record, f.offset);
    case FieldType::Long:
    case FieldType::Date: return load<std::int32_t>(record, f.offset);
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    case FieldType::Real: return static_cast<std::int64_t>(load<double>(record, f.offset));
    case FieldType::Text: {
        std::string t = fieldText(file, record, field);
        std::int64_t v = 0;
        // Reads the leading digits and ignores what follows: "12AB" gives 12. Text that starts
        // with a letter or a blank leaves the 0 set above.
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    }
    return 0;
}

double fieldReal(const FileDef& file, const void* record, int field) {
    const auto& f = file.fields.at(static_cast<std::size_t>(field));
    if (f.type == FieldType::Real) return load<double>(record, f.offset);
    if (f.type == FieldType::Text) {
        std::string t = fieldText(file, record, field);
        double v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    // Text and Real have returned by now, so only the whole-number types go through fieldInt.
    return static_cast<double>(fieldInt(file, record, field));
}

std::string fieldText(const FileDef& file, const void* record, int field) {
    const auto& f = file.fields.at(static_cast<std::size_t>(field));
    if (f.type == FieldType::Text) {
        // Text is stored at fixed width without a terminator, so the length must come from the
        // definition. Trailing blanks are padding and are dropped, leading ones are kept, and an
        // all-blank field gives an empty string.
        std::string_view s(static_cast<const char*>(record) + f.offset, static_cast<std::size_t>(f.width));
        auto end = s.find_last_not_of(' ');
        return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
    }
    if (f.type == FieldType::Real) return realText(load<double>(record, f.offset));
    // A date comes out as its plain day number, not as a calendar date.
    return std::to_string(fieldInt(file, record, field));
}

// Stores the value in the field's own width without a range check: 300 put into a Byte field is
// kept as 44. Callers must make sure that the value fits.
void setFieldInt(const FileDef& file, void* record, int field, std::int64_t value) {
    const auto& f = file.fields.at(static_cast<std::size_t>(field));
    switch (f.type) {
    case FieldType::Byte: save(record, f.offset, static_cast<std::uint8_t>(value)); break;
    case FieldType::Short: save(record, f.offset, static_cast<std::int16_t>(value)); break;
    case FieldType::Long:
    case FieldType::Date: save(record, f.offset, static_cast<std::int32_t>(value)); break;
    case FieldType::Real: save(record, f.offset, static_cast<double>(value)); break;
    case FieldType::Text: setFieldText(file, record, field, std::to_string(value)); break;
    }
}

void setFieldReal(const FileDef& file, void* record, int field, double value) {
    const auto& f = file.fields.at(static_cast<std::size_t>(field));
    // Whole-number fields get the rounded value, halves going away from zero: 2.5 becomes 3 and
    // -2.5 becomes -3. This differs from fieldInt, which cuts the fraction off.
    if (f.type == FieldType::Real) save(record, f.offset, value);
    else if (f.type == FieldType::Text) setFieldText(file, record, field, realText(value));
    else setFieldInt(file, record, field, static_cast<std::int64_t>(std::llround(value)));
}

// Text fields accept any value and return true. For the other types the whole value must be a
// number once outer blanks are removed: "12x" returns false and leaves the record as it was, while
// a blank value stores 0.
bool setFieldText(const FileDef& file, void* record, int field, std::string_view value) {
    const auto& f = file.fields.at(static_cast<std::size_t>(field));
    if (f.type == FieldType::Text) {
        char* p = static_cast<char*>(record) + f.offset;
        const auto n = fittingBytes(value, static_cast<std::size_t>(f.width));
        std::memcpy(p, value.data(), n);
        // Fills the rest of the field with blanks, so nothing of a longer earlier value remains:
        // "AB" in a field of width 5 is followed by three blanks.
        std::memset(p + n, ' ', static_cast<std::size_t>(f.width) - n);
        return true;
    }
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (f.type == FieldType::Real) {
        double v = 0;
        if (!value.empty()) {
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
            if (ec != std::errc{} || ptr != value.data() + value.size()) return false;
        }
        save(record, f.offset, v);
        return true;
    }
    std::int64_t v = 0;
    if (!value.empty()) {
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (ec != std::errc{} || ptr != value.data() + value.size()) return false;
    }
    setFieldInt(file, record, field, v);
    return true;
}

// Goes through the destination's fields. Those with no namesake in the source keep what dst
// already holds, so the caller must prepare dst beforehand.
void copyByName(const FileDef& from, const void* src, const FileDef& to, void* dst) {
    for (std::size_t i = 0; i < to.fields.size(); ++i) {
        int j = from.fieldIndex(to.fields[i].name);
        if (j < 0) continue;
        const auto& tf = to.fields[i];
        const auto& ff = from.fields[static_cast<std::size_t>(j)];
        int ti = static_cast<int>(i);
        // The destination's type chooses the conversion. A Real going into a whole-number field
        // takes its own branch below and is cut, so 2.9 arrives as 2, where setFieldReal would
        // have stored 3.
        if (tf.type == FieldType::Text) setFieldText(to, dst, ti, fieldText(from, src, j));
        else if (tf.type == FieldType::Real) setFieldReal(to, dst, ti, fieldReal(from, src, j));
        else if (ff.type == FieldType::Real) setFieldInt(to, dst, ti, static_cast<std::int64_t>(fieldReal(from, src, j)));
        else setFieldInt(to, dst, ti, fieldInt(from, src, j));
    }
}

// Returns the first file whose label matches, or null when none does, so callers must test the
// result.
const FileDef* findFile(std::string_view label) {
    for (const FileDef* f : allFiles())
        if (sameName(f->label, label)) return f;
    return nullptr;
}

}  // namespace tova::dict
