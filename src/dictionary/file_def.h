#pragma once
// What the dictionary knows of every data file: label, prefix, fields in record order,
// keys with their description texts and rules, and how to reach a field of a record
// buffer by name. The store, the browses, the exports and the generic copies all work
// from this one description.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tova::dict {

enum class FieldType { Byte, Short, Long, Real, Date, Text };

struct FieldDef {
    std::string name;        // without prefix: "CLIENT_ID"
    FieldType type;
    int width;               // characters for text; bytes otherwise
    std::size_t offset;      // position in the record struct
};

struct KeyPart {
    int field;               // index into FileDef::fields
    bool descending = false;
};

enum KeyFlags : unsigned { Dups = 0, Unique = 1, AutoNumber = 2 };

struct KeyDef {
    std::string name;        // without prefix: "BY_CLIENT"
    std::string description; // mixed case, as shown in messages: "Cli:By_Client"
    bool unique;
    bool autoNumber;
    std::vector<KeyPart> parts;
};

enum class FileKind { Store, Remote, Local };

struct FileDef {
    std::string label;       // "CLIENT"
    std::string prefix;      // "CLI"
    bool encrypted;
    FileKind kind;
    std::size_t recordSize;
    std::vector<FieldDef> fields;
    std::vector<KeyDef> keys;
    void (*clear)(void* record);  // blank texts, zero numbers

    int fieldIndex(std::string_view name) const;  // -1 when unknown; accepts "PRE:NAME" too
    const FieldDef* field(std::string_view name) const;
    int keyIndex(std::string_view name) const;    // -1 when unknown; accepts "PRE:NAME" too
    std::string qualified(const FieldDef& f) const { return prefix + ":" + f.name; }
};

// Generic access to a field of a record buffer, for exports, copies and the store.
// Numbers are read as double/int64 and texts as clipped strings.
std::string fieldText(const FileDef& file, const void* record, int field);
bool setFieldText(const FileDef& file, void* record, int field, std::string_view value);
std::int64_t fieldInt(const FileDef& file, const void* record, int field);
double fieldReal(const FileDef& file, const void* record, int field);
void setFieldInt(const FileDef& file, void* record, int field, std::int64_t value);
void setFieldReal(const FileDef& file, void* record, int field, double value);

// Copies fields of the same name from one record to another (text cut to the target's width,
// numbers converted): the "same fields, other prefix" copies between files.
void copyByName(const FileDef& from, const void* src, const FileDef& to, void* dst);

// Every declared file, in declaration order.
const std::vector<const FileDef*>& allFiles();
const FileDef* findFile(std::string_view label);  // case-insensitive on the label

}  // namespace tova::dict
