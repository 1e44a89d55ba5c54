#include "store/pg_row_ids.h"

#include <algorithm>
#include <functional>

#include "store/key_sql.h"
#include "store/pg_arrays.h"

namespace tova::store {
namespace {

// An array of texts in the server's literal form.
std::string textArray(const std::vector<std::string>& items) {
    std::string out = "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        appendArrayElement(out, items[i]);
    }
    return out + "}";
}

}  // namespace

bool RowIdBlocks::take(const dict::FileDef& file, std::int64_t& id) {
    auto it = held_.find(&file);
    if (it == held_.end() || it->second.empty()) return false;
    id = it->second.back();
    it->second.pop_back();
    return true;
}

RowIdBlocks::Ask RowIdBlocks::ask(const std::vector<std::pair<const dict::FileDef*, int>>& wanted) {
    if (wanted.empty()) return {};
    std::vector<std::string> tables;
    std::string counts = "{";
    for (const auto& [file, n] : wanted) {
        tables.push_back(sql::ident(file->label));
        counts += (counts.size() > 1 ? "," : "") + std::to_string(n);
    }
    counts += "}";
    // The table's identity column takes its values from the sequence the server made for it,
    // looked up once a table (the fenced subquery) rather than once an identity: the look-up
    // costs several times the identity itself.
    return {"SELECT r.i, nextval(s.q) FROM unnest($1::text[], $2::int[]) WITH ORDINALITY AS r(t, n, i) "
            "CROSS JOIN LATERAL (SELECT pg_get_serial_sequence(r.t, '_rid')::regclass AS q OFFSET 0) s, "
            "generate_series(1, r.n)",
            {textArray(tables), counts}};
}

std::vector<std::pair<const dict::FileDef*, int>> RowIdBlocks::wantedAhead() const {
    std::vector<std::pair<const dict::FileDef*, int>> wanted;
    for (const auto& [file, n] : lastAdded_) wanted.emplace_back(file, std::clamp(n, kLeast, kMost));
    // One order for one set of files: the statement's answer is the same whatever the map's order.
    std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.first->label < b.first->label; });
    return wanted;
}

std::vector<std::pair<const dict::FileDef*, int>> RowIdBlocks::wantedNow(const dict::FileDef& file) const {
    const auto it = added_.find(&file);
    const int sofar = it == added_.end() ? 0 : it->second;
    return {{&file, std::clamp(sofar, kLeast, kMost)}};
}

void RowIdBlocks::hold(const std::vector<std::pair<std::int64_t, std::int64_t>>& answer,
                       const std::vector<std::pair<const dict::FileDef*, int>>& asked) {
    for (const auto& [i, id] : answer)
        if (i >= 1 && i <= static_cast<std::int64_t>(asked.size()))
            held_[asked[static_cast<std::size_t>(i - 1)].first].push_back(id);
    // Handed out lowest first: the rows of one frame are stored in the order it added them.
    for (auto& [file, ids] : held_) std::sort(ids.begin(), ids.end(), std::greater<>());
}

void RowIdBlocks::endFrame() {
    held_.clear();
    lastAdded_ = std::move(added_);
    added_.clear();
}

void RowIdBlocks::dropAll() {
    held_.clear();
    added_.clear();
    lastAdded_.clear();
}

}  // namespace tova::store
