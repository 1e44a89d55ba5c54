/*
 * Decides from the server's snapshots and transaction numbers whether rows read by one frame still
 * stand when the next begins. The read functions turn result columns into numbers and snapshots,
 * and give nothing when the answer has another shape or holds text that is not wholly a number.
 * nothingElseLanded then compares the three snapshots in time order, and nothingElseWrites adds
 * the next frame's own number to that test. Both answer false whenever the proof falls short.
 */
#include "store/pg_landing.h"

#include <libpq-fe.h>

#include <charconv>

namespace tova::store {
namespace {

// A number of the text at `at`, followed by `end` (or the end of the text when `end` is 0).
bool number(std::string_view text, std::size_t& at, char end, std::uint64_t& value) {
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    // Parsing into an unsigned type takes no minus sign or leading space, and a number too large
    // for 64 bits sets `ec`, so it fails here too.
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr == first) return false;
    at = static_cast<std::size_t>(ptr - text.data());
    if (end == 0) return at == text.size();
    if (at >= text.size() || text[at] != end) return false;
    ++at;
    return true;
}

}  // namespace

std::optional<ServerSnapshot> ServerSnapshot::parse(std::string_view text) {
    ServerSnapshot s;
    std::size_t at = 0;
    if (!number(text, at, ':', s.xmin) || !number(text, at, ':', s.xmax) || s.xmin > s.xmax) return std::nullopt;
    while (at < text.size()) {
        std::uint64_t id = 0;
        const std::size_t comma = text.find(',', at);
        // Another comma ahead means this number must end at it; without one the number must reach
        // the end of the text. In "10:13:10,12" the 10 ends at the comma and the 12 at the end.
        if (!number(text, at, comma == std::string_view::npos ? 0 : ',', id)) return std::nullopt;
        // Listed numbers lie in [xmin, xmax): with "10:13:" a listed 13 refuses the whole text.
        if (id < s.xmin || id >= s.xmax) return std::nullopt;
        s.inProgress.push_back(id);
    }
    return s;
}

std::optional<std::uint64_t> readBeganNumber(const pg_result* answer) {
    if (!answer || PQntuples(answer) != 1 || PQnfields(answer) != 2 || PQgetisnull(answer, 0, 1)) return std::nullopt;
    const std::string_view text(PQgetvalue(answer, 0, 1), static_cast<std::size_t>(PQgetlength(answer, 0, 1)));
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::optional<FrameLanding> readLanding(const pg_result* answer, const ServerSnapshot& began) {
    if (PQntuples(answer) != 1 || PQnfields(answer) != 2 || PQgetisnull(answer, 0, 1)) return std::nullopt;
    FrameLanding landing;
    landing.began = began;
    // A null first column is a valid answer: the frame took no number, and `xid` stays empty.
    if (!PQgetisnull(answer, 0, 0)) {
        const std::string_view text(PQgetvalue(answer, 0, 0), static_cast<std::size_t>(PQgetlength(answer, 0, 0)));
        std::uint64_t xid = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), xid);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        landing.xid = xid;
    }
    auto before = ServerSnapshot::parse(
        std::string_view(PQgetvalue(answer, 0, 1), static_cast<std::size_t>(PQgetlength(answer, 0, 1))));
    if (!before) return std::nullopt;
    landing.before = *before;
    return landing;
}

bool nothingElseLanded(const FrameLanding& landing, const ServerSnapshot& next) {
    if (!landing.began.inProgress.empty() || !next.inProgress.empty()) return false;
    if (landing.before.xmax != landing.began.xmax) return false;   // something ended while the frame ran
    for (const std::uint64_t id : landing.before.inProgress)
        if (!landing.xid || id != *landing.xid) return false;
    if (!landing.xid) return next.xmax == landing.before.xmax;
    // Say the frame began at xmax 100 and wrote as 100: xmax is still 100 before its commit and
    // 101 at the next begin. Had 101 also ended by then, it would be 102, and the answer false.
    return landing.before.xmax == *landing.xid && next.xmax == *landing.xid + 1;
}

bool nothingElseWrites(const FrameLanding& landing, const ServerSnapshot& next, std::uint64_t number) {
    // With xmax 101, a number of 101 passes; 102 means another transaction took 101 and has not
    // ended in this snapshot.
    return nothingElseLanded(landing, next) && number == next.xmax;
}

}  // namespace tova::store
