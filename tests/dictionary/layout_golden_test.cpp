// Every layout of the dictionary against the golden list in tests/fixtures/golden/layouts.txt:
// each file's label, prefix, kind and encryption, each field's name, type and width in
// record order, and each key with its description, components, order and duplicates rule.
// A width or a type changed in a declaration fails here. When a change is meant, the
// rendering of the dictionary is left in layouts.actual.txt in the test's working folder.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary/file_def.h"
#include "support/golden_text.h"

namespace tova::dict {
namespace {

const char* typeName(FieldType t) {
    switch (t) {
    case FieldType::Byte: return "byte";
    case FieldType::Short: return "short";
    case FieldType::Long: return "long";
    case FieldType::Real: return "real";
    case FieldType::Date: return "date";
    case FieldType::Text: return "text";
    }
    return "?";
}

const char* kindName(FileKind k) {
    switch (k) {
    case FileKind::Store: return "store";
    case FileKind::Remote: return "remote";
    case FileKind::Local: return "local";
    }
    return "?";
}

std::string render() {
    std::ostringstream out;
    for (const FileDef* f : allFiles()) {
        out << "FILE " << f->label << " prefix " << f->prefix << ' ' << kindName(f->kind)
            << (f->encrypted ? " encrypted" : " plain") << '\n';
        for (const FieldDef& field : f->fields) {
            out << "  " << field.name << ' ' << typeName(field.type);
            if (field.type == FieldType::Text) out << '(' << field.width << ')';
            out << '\n';
        }
        for (const KeyDef& k : f->keys) {
            out << "  KEY " << k.name << " \"" << k.description << "\" " << (k.unique ? "unique" : "dups")
                << (k.autoNumber ? " autonumber" : "") << " on";
            for (const KeyPart& p : k.parts)
                out << ' ' << (p.descending ? "-" : "+") << f->fields.at(static_cast<std::size_t>(p.field)).name;
            out << '\n';
        }
    }
    return out.str();
}

TEST(LayoutGolden, DictionaryMatchesTheGoldenList) {
    const std::string actual = render();
    const std::string expected = testing_support::readGolden("layouts.txt");
    if (actual != expected) {
        std::ofstream("layouts.actual.txt") << actual;
        ADD_FAILURE() << testing_support::firstDifference(expected, actual);
    }
}

}  // namespace
}  // namespace tova::dict
