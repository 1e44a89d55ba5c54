/*
 * Turns the declarations in all.def into run-time file descriptions by expanding them twice under
 * different macros. The first pass defines a def() for each file, which builds its description on
 * the first call and keeps it from then on. The second makes allFiles() a list of pointers to
 * those same descriptions. Keys name their fields by text, so a wrong name surfaces only when
 * def() first runs, as std::logic_error.
 */
#include "dictionary/records.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tova::dict {
namespace {

enum DeclKind { FILE_ENCRYPTED, FILE_PLAIN, FILE_REMOTE, FILE_LOCAL, FILE_LOCAL_ENCRYPTED };
enum DeclRule { KEY_DUPS, KEY_UNIQUE, KEY_UNIQUE_AUTO, KEY_DUPS_AUTO };

// The void* gives the clear function of every record type one signature, so FileDef can hold it; p
// must point to an R.
template <class R>
void clearRecord(void* p) { *static_cast<R*>(p) = R{}; }

FileDef makeFile(const char* label, const char* prefix, DeclKind kind, std::size_t size, void (*clear)(void*)) {
    FileDef d;
    d.label = label;
    d.prefix = prefix;
    d.encrypted = kind == FILE_ENCRYPTED || kind == FILE_LOCAL_ENCRYPTED;
    // Encrypted and plain files both become Store, since encryption has its own flag:
    // FILE_LOCAL_ENCRYPTED gives Local with encrypted true.
    d.kind = kind == FILE_REMOTE ? FileKind::Remote : kind == FILE_LOCAL || kind == FILE_LOCAL_ENCRYPTED ? FileKind::Local : FileKind::Store;
    d.recordSize = size;
    d.clear = clear;
    return d;
}

// Parts are written "A,B,-C": a leading '-' makes the component descending.
void addKey(FileDef& d, const char* name, const char* description, DeclRule rule, std::string parts) {
    KeyDef k;
    k.name = name;
    k.description = description;
    k.unique = rule == KEY_UNIQUE || rule == KEY_UNIQUE_AUTO;
    k.autoNumber = rule == KEY_UNIQUE_AUTO || rule == KEY_DUPS_AUTO;
    std::size_t pos = 0;
    // With <=, an empty list or a trailing comma still yields an empty name to look up. "A,-C"
    // gives A from pos 0, then -C from pos 2, where no further comma ends the loop.
    while (pos <= parts.size()) {
        auto comma = parts.find(',', pos);
        std::string part = parts.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        while (!part.empty() && part.front() == ' ') part.erase(0, 1);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        KeyPart kp;
        if (!part.empty() && part.front() == '-') {
            kp.descending = true;
            part.erase(0, 1);
        }
        // Searches only the fields added so far, so a file's fields must be declared before its
        // keys.
        kp.field = d.fieldIndex(part);
        if (kp.field < 0)
            throw std::logic_error("key " + d.label + ":" + name + " names unknown field " + part);
        k.parts.push_back(kp);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    // The position in keys matches the record's Key enum because both follow the order of the
    // TOVA_KEY lines.
    d.keys.push_back(std::move(k));
}

}  // namespace
}  // namespace tova::dict

namespace tova::rec {
using namespace ::tova::dict;

#define TOVA_FILE(L, P, KIND)                                                   \
    const FileDef& L::def() {                                                   \
        static const FileDef instance = [] {                                    \
            using R = ::tova::rec::L; /* a field may bear the file's own name */ \
            FileDef d = makeFile(#L, P, KIND, sizeof(R), &clearRecord<R>);
#define TOVA_FIELD_(F, T, W) d.fields.push_back({#F, FieldType::T, W, offsetof(R, F)});
#define TOVA_BYTE(F) TOVA_FIELD_(F, Byte, 1)
#define TOVA_SHORT(F) TOVA_FIELD_(F, Short, 2)
#define TOVA_LONG(F) TOVA_FIELD_(F, Long, 4)
#define TOVA_REAL(F) TOVA_FIELD_(F, Real, 8)
#define TOVA_DATE(F) TOVA_FIELD_(F, Date, 4)
#define TOVA_TEXT(F, N) TOVA_FIELD_(F, Text, N)
#define TOVA_KEYS
#define TOVA_KEY(K, DESC, RULE, PARTS) addKey(d, #K, DESC, RULE, PARTS);
#define TOVA_END(L)   \
    return d;         \
    }();              \
    return instance;  \
    }
#include "dictionary/files/all.def"
#undef TOVA_FIELD_

}  // namespace tova::rec

namespace tova::dict {

const std::vector<const FileDef*>& allFiles() {
    static const std::vector<const FileDef*> files = [] {
        std::vector<const FileDef*> v;
// Only TOVA_FILE and its def() call matter in this pass; the other macros expand to nothing.
#define TOVA_FILE(L, P, KIND) v.push_back(&::tova::rec::L::def());
#define TOVA_BYTE(F)
#define TOVA_SHORT(F)
#define TOVA_LONG(F)
#define TOVA_REAL(F)
#define TOVA_DATE(F)
#define TOVA_TEXT(F, N)
#define TOVA_KEYS
#define TOVA_KEY(K, DESC, RULE, PARTS)
#define TOVA_END(L)
#include "dictionary/files/all.def"
        return v;
    }();
    return files;
}

}  // namespace tova::dict
