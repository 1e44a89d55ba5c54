/*
 * Keeps the table of file relations by name and resolves it once, on first use, into pointers and
 * indexes that callers can follow without text look-ups. A name the dictionary does not know stops
 * that first use with std::logic_error, so no partly resolved list is ever returned. relationsOf()
 * filters the resolved list and hands out pointers into it.
 */
#include "dictionary/relations.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "dictionary/text.h"

namespace tova::dict {
namespace {

struct Link {
    const char* parentField;
    const char* childField;
};

// The initializer_list does not own its pairs, so a declaration is good only while the table in
// relations() exists; resolve() copies what must last.
struct RelationDecl {
    const char* parent;
    const char* child;
    const char* childKey;
    std::initializer_list<Link> links;
};

const FileDef& fileNamed(const char* label) {
    const FileDef* f = findFile(label);
    if (!f) throw std::logic_error(std::string("relation names unknown file ") + label);
    return *f;
}

int fieldNamed(const FileDef& f, const char* name) {
    int i = f.fieldIndex(name);
    if (i < 0) throw std::logic_error("relation names unknown field " + f.label + ":" + name);
    return i;
}

// Both files are found first, because the key index belongs to the child and each link needs a
// field index from either side, parent first. Index 0 is a valid key, hence the test for below
// zero.
Relation resolve(const RelationDecl& d) {
    Relation r;
    r.parent = &fileNamed(d.parent);
    r.child = &fileNamed(d.child);
    r.childKey = r.child->keyIndex(d.childKey);
    if (r.childKey < 0) throw std::logic_error("relation names unknown key " + r.child->label + ":" + d.childKey);
    for (const Link& l : d.links) r.links.emplace_back(fieldNamed(*r.parent, l.parentField), fieldNamed(*r.child, l.childField));
    return r;
}

}  // namespace

const std::vector<Relation>& relations() {
    static const std::vector<Relation> all = [] {
        const RelationDecl decls[] = {
            {"CLIENT", "LOANS", "BY_CLIENT", {{"CLIENT_ID", "CLIENT_ID"}}},
            {"CLIENT", "QLOANS", "BY_CLIENT", {{"CLIENT_ID", "CLIENT_ID"}}},
            {"CLIENT", "TRANSACT", "BY_CLIENT", {{"CLIENT_ID", "CLIENT_ID"}}},
            {"CLIENT", "INVH_C", "BY_CLIENT", {{"CLIENT_ID", "CLIENT_ID"}}},
            {"CLIENT", "XCHILD", "BY_CLIENT", {{"CLIENT_ID", "CLIENT_ID"}}},
            {"LOANS", "SCHEDULE", "BY_CLIENT",
             {{"CLIENT_ID", "CLIENT_ID"}, {"LOAN_NO", "LOAN_NO"}, {"LOAN_TYPE", "LOAN_TYPE"}}},
            {"LOANS", "TRANSACT", "BY_CLIENT",
             {{"CLIENT_ID", "CLIENT_ID"}, {"LOAN_NO", "LOAN_NO"}, {"LOAN_TYPE", "LOAN_TYPE"}}},
            {"INVH_S", "INVD_S", "BY_INVNO", {{"INVNO", "INVNO"}}},
            {"INVH_C", "INVD_C", "BY_INVNO", {{"INVNO", "INVNO"}}},
            {"SUPPLIER", "INVH_S", "BY_CODE", {{"CODE", "CODE"}}},
            {"SUPPLIER", "PAYS", "BY_CODE", {{"CODE", "CODE"}}},
            {"SUPPLIER", "AGES_S", "BY_CODE", {{"CODE", "CODE"}}},
            {"SUPPLIER", "STATS", "BY_CODE", {{"CODE", "CODE"}}},
            {"STOCK", "STKHIS", "BY_STOCKCODE", {{"STOCKCODE", "STOCKCODE"}}},
        };
        std::vector<Relation> v;
        for (const auto& d : decls) v.push_back(resolve(d));
        return v;
    }();
    return all;
}

// The pointers stay valid because the list is static and const. "LOANS" gives three relations:
// child of CLIENT, parent of SCHEDULE and of TRANSACT. A label in no relation gives an empty list.
std::vector<const Relation*> relationsOf(std::string_view label) {
    std::vector<const Relation*> found;
    for (const Relation& r : relations())
        if (sameName(r.parent->label, label) || sameName(r.child->label, label)) found.push_back(&r);
    return found;
}

}  // namespace tova::dict
