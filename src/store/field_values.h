#pragma once
// A field's value between a record and a database driver, by the field's type: the one walk
// over the types both back-ends make, each with its driver's own way of binding a value or
// reading one (`Out` and `In` below). Inline, as it runs for every field of every row.

#include <cstdint>
#include <cstring>

#include "dictionary/file_def.h"

namespace tova::store {

// Hands field `f` of `record` to `out`: out.integer(int) for the whole-number types,
// out.real(double), out.text(const char*, int) for a text without its trailing blanks (texts
// are stored clipped so that comparisons ignore them). Returns what the call returned.
template <class Out>
auto giveField(const dict::FieldDef& f, const void* record, Out& out) {
    const char* p = static_cast<const char*>(record) + f.offset;
    switch (f.type) {
        case dict::FieldType::Byte:
            return out.integer(*reinterpret_cast<const std::uint8_t*>(p));
        case dict::FieldType::Short: {
            std::int16_t v;
            std::memcpy(&v, p, sizeof v);
            return out.integer(v);
        }
        case dict::FieldType::Long:
        case dict::FieldType::Date: {
            std::int32_t v;
            std::memcpy(&v, p, sizeof v);
            return out.integer(v);
        }
        case dict::FieldType::Real: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return out.real(v);
        }
        case dict::FieldType::Text:
            break;
    }
    int n = f.width;
    while (n > 0 && p[n - 1] == ' ') --n;
    return out.text(p, n);
}

// Writes the value `in` holds into field `f` of `record`: in.integer() for the whole-number
// types (cut to the field's width), in.real(), in.text(int& length) for a text (cut to the
// field's width, padded with blanks).
template <class In>
void takeField(const dict::FieldDef& f, void* record, In& in) {
    char* p = static_cast<char*>(record) + f.offset;
    switch (f.type) {
        case dict::FieldType::Byte:
            *reinterpret_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(in.integer());
            break;
        case dict::FieldType::Short: {
            auto v = static_cast<std::int16_t>(in.integer());
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case dict::FieldType::Long:
        case dict::FieldType::Date: {
            auto v = static_cast<std::int32_t>(in.integer());
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case dict::FieldType::Real: {
            double v = in.real();
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case dict::FieldType::Text: {
            int n = 0;
            const char* text = in.text(n);
            if (n > f.width) n = f.width;
            if (n > 0) std::memcpy(p, text, static_cast<std::size_t>(n));
            std::memset(p + n, ' ', static_cast<std::size_t>(f.width - n));
            break;
        }
    }
}

}  // namespace tova::store
