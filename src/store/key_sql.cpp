/*
 * Builds the pieces of SQL that walk a file by key: comparisons with a position, equality on
 * leading parts, and the ordering. Values never enter the text, only placeholders, where key part
 * i (from 0) is parameter i + 1. The position condition and the ordering derive direction from the
 * same descending flags and `backward`, and must stay in step, or a walk would skip or repeat
 * rows.
 */
#include "store/key_sql.h"

#include <algorithm>
#include <string>

namespace tova::store::sql {

std::string ident(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        // An inner quote left single would end the identifier early.
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string dollar(std::size_t n) { return "$" + std::to_string(n); }

// Held parts are left out but the numbering does not shift: two ascending parts A and B, one held,
// strict and forwards, give ("B",_rid) > ($2,$3).
std::string positionCondition(const dict::FileDef& f, const dict::KeyDef& k, bool backward, bool strict,
                              const Placeholder& placeholder, std::size_t held) {
    const auto n = k.parts.size();
    const auto from = std::min(held, n);
    // With every part held, an inclusive position admits the whole range; a strict one still has
    // the row id to compare.
    if (from == n && !strict) return {};
    bool uniform = true;
    for (const auto& p : k.parts) uniform = uniform && !p.descending;
    auto col = [&](std::size_t i) { return ident(f.fields[static_cast<std::size_t>(k.parts[i].field)].name); };
    auto arg = [&](std::size_t i) { return placeholder(i + 1); };
    // A row-value comparison applies one operator to all its columns, so it serves only keys
    // without a descending part.
    if (uniform) {
        std::string lhs = "(", rhs = "(";
        for (std::size_t i = from; i < n; ++i) {
            lhs += col(i) + ",";
            rhs += arg(i) + ",";
        }
        if (strict) {
            lhs += "_rid)";
            rhs += arg(n) + ")";
        } else {
            lhs.back() = ')';
            rhs.back() = ')';
        }
        const char* op = strict ? (backward ? " < " : " > ") : (backward ? " <= " : " >= ");
        return lhs + op + rhs;
    }
    // Mixed directions: spell the lexicographic comparison out.
    std::string cond = "(";
    // Picks the operator for "further along the walk": > for an ascending part forwards, < when
    // either the part or the walk is reversed, > again when both are.
    auto greater = [&](bool descending) { return (descending != backward) ? " < " : " > "; };
    std::size_t total = strict ? n + 1 : n;
    // Each round ties the earlier parts and moves on in one. For A ascending and B descending,
    // strict and forwards: A > $1, or A = $1 and B < $2, or both equal and _rid > $3.
    for (std::size_t i = from; i < total; ++i) {
        if (i > from) cond += " OR ";
        cond += "(";
        for (std::size_t j = from; j < i; ++j) cond += col(j) + " = " + arg(j) + " AND ";
        if (i < n)
            cond += col(i) + greater(k.parts[i].descending) + arg(i);
        else
            cond += std::string("_rid") + (backward ? " < " : " > ") + arg(n);
        cond += ")";
    }
    // The rounds above admit only rows beyond the position, so an inclusive one adds the rows
    // equal in every compared part.
    if (!strict) {
        cond += " OR (";
        for (std::size_t j = from; j < n; ++j) cond += (j > from ? " AND " : "") + col(j) + " = " + arg(j);
        cond += ")";
    }
    return cond + ")";
}

// Zero parts give an empty string, which cannot stand alone after a WHERE.
std::string equalCondition(const dict::FileDef& f, const dict::KeyDef& k, std::size_t parts,
                           const Placeholder& placeholder) {
    std::string cond;
    for (std::size_t i = 0; i < parts && i < k.parts.size(); ++i)
        cond += (i ? " AND " : "") + ident(f.fields[static_cast<std::size_t>(k.parts[i].field)].name) + "=" +
                placeholder(i + 1);
    return cond;
}

std::string orderBy(const dict::FileDef& f, int key, bool backward, bool uniqueAlone) {
    std::string s = " ORDER BY ";
    if (key >= 0) {
        const auto& k = f.keys[static_cast<std::size_t>(key)];
        for (const auto& p : k.parts) {
            bool desc = p.descending != backward;
            s += ident(f.fields[static_cast<std::size_t>(p.field)].name) + (desc ? " DESC," : ",");
        }
        // Cuts the trailing comma; a key without parts has none and falls through to the row id.
        if (uniqueAlone && k.unique && !k.parts.empty()) return s.substr(0, s.size() - 1);
    }
    // The row id follows the walk's direction alone, whatever the parts' flags, as in
    // positionCondition.
    return s + (backward ? "_rid DESC" : "_rid");
}

}  // namespace tova::store::sql
