// Reads planted for scripts/check-reads: each form that takes a failed read for the end of a
// file or a row (expected.txt names them), among look-alikes it must pass over.

#include <cstdio>

#include "store/file.h"

namespace tova::planted {

// Mentioned in a comment, the forms are no code: (void)f.next(); while (f.next().code == x)
const char* kText = "(void)f.next(); while (f.next().found() == store::Found::Row)";

store::Status forms(store::File<rec::CONFIG>& f, int& n) {
    (void)f.next();
    static_cast<void>(f.get(rec::CONFIG::Key::BY_BRANCH));
    while (f.next().found() == store::Found::Row) ++n;
    while (f.next().code == store::Err::None) ++n;
    while (!f.next().isEndOfFile()) ++n;
    for (auto st = f.next(); st; st = f.next()) ++n;
    while (auto st = f.previous()) ++n;
    while (f.next() && n < 10) ++n;
    for (store::ReadStatus st = f.previous(); st.ok() && n < 10; st = f.previous()) ++n;
    do {
        ++n;
    } while (f->next()
                 .found() == store::Found::Row);
    if (f.get(rec::CONFIG::Key::BY_BRANCH).found() != store::Found::Row) return store::Status::success();
    if (f->reget(n).code == store::Err::None) ++n;
    return store::Status::success();
}

// A read's status sliced into a plain Status, or kept, and only ever tested for success.
int onlyTested(store::File<rec::CONFIG>& f) {
    store::Status st = f.get(rec::CONFIG::Key::BY_BRANCH);
    return st ? 1 : 0;
}

int setLaterOnlyTested(store::File<rec::CONFIG>& f, int n) {
    store::Status st;
    if (n > 0) st = f.reget(n);
    if (!st) return 0;
    const auto again = f.next();
    return again.ok() && n > 1;
}

// Loops that a failed read ends like the end of the file, their status never examined after.
store::Status stepsUnexamined(store::File<rec::CONFIG>& f, int& n) {
    auto st = f.next();
    for (; st; st = f.next()) ++n;
    store::Status kept = f.setFileOrder();
    while (kept && (kept = f.previous())) ++n;
    if (!kept) ++n;
    return store::Status::success();
}

store::Status lookAlikes(store::File<rec::CONFIG>& f, LineReader& lines, std::string& line, int& n) {
    // The kept status examined after its loop.
    auto st = f.next();
    while (st && (st = f.next())) ++n;
    if (!st.isEndOfFile()) return st;
    // A status kept inside its for loop, a failure met in the body.
    for (auto step = f.next(); !step.isEndOfFile(); step = f.next()) {
        if (!step) return step;
        ++n;
    }
    // A read's status asked what it found, then told apart.
    if (auto look = f.get(rec::CONFIG::Key::BY_BRANCH); look.found() == store::Found::Failed) return look;
    if (f.get(rec::CONFIG::Key::BY_BRANCH).failed()) return store::Status::error(store::Err::System);
    // Lines of a text file, and a result thrown away that is no read.
    while (lines.next(line)) ++n;
    (void)std::fflush(nullptr);
    return store::Status::success();
}

// Statuses kept from reads and looked at beyond a test for success: handed on, or asked for
// the end or for no row.
store::Status keptAndExamined(store::File<rec::CONFIG>& f, int& n) {
    store::Status sliced = f.get(rec::CONFIG::Key::BY_BRANCH);
    if (sliced.isNotFound()) return store::Status::success();
    if (sliced) sliced = f.del();
    if (!sliced) return sliced;
    store::Status kept = f.setFileOrder();
    while (kept && (kept = f.next())) ++n;
    if (kept.code != store::Err::EndOfFile) return kept;
    auto st = f.next();
    for (; st; st = f.next()) ++n;
    if (!st.isEndOfFile()) return st;
    auto handed = f.get(rec::CONFIG::Key::BY_BRANCH);
    if (!handed) return handed;
    auto each = [&] { return f.next(); };
    return !each() ? store::Status::success() : store::Status::success();
}

// A status its caller examines.
void stepOn(store::File<rec::CONFIG>& f, store::Status& st, int& n) {
    while (st && (st = f.next())) ++n;
}

int declared(void) { return 0; }

// The read's own found() or code asked in an expression, where a failure passes for a row or
// for none: returned, in a ternary, an initialiser or an assignment, or handed to a call.
bool askedInPlace(store::File<rec::CONFIG>& f, int& n) {
    const bool there = f.get(rec::CONFIG::Key::BY_BRANCH).found() == store::Found::Row;
    bool read{f.reget(n).code == store::Err::None};
    n += f.next().found() == store::Found::Row ? 1 : 0;
    check(f->previous().code == store::Err::None, "the row before");
    if (n > 2) return (f.get(rec::CONFIG::Key::BY_BRANCH).found() != store::Found::NoRow);
    read = there && f.next().code == store::Err::None;
    const auto more = [&] { return f.next().found() == store::Found::Row; };
    return more() && f.previous().code != store::Err::EndOfFile;
}

// The same asked of a status kept in a variable, which stays there to be examined; a read's
// own status returned or handed on whole; a read asked whether it failed; a switch over what
// it found.
store::Status keptThenAsked(store::File<rec::CONFIG>& f, int& n) {
    const auto look = f.get(rec::CONFIG::Key::BY_BRANCH);
    check(look.found() == store::Found::Row, "the branch");
    const bool there = look.code == store::Err::None;
    n += there ? 1 : 0;
    if (look.failed()) return look;
    report(f.next());
    const bool failed = f.get(rec::CONFIG::Key::BY_BRANCH).failed();
    n += f->previous().failed() ? 1 : 0;
    switch (f.next().found()) {
        case store::Found::Row: ++n; break;
        case store::Found::NoRow: break;
        case store::Found::Failed: return store::Status::error(store::Err::System);
    }
    return failed ? store::Status::error(store::Err::System) : f.reget(n);
}

// A read's status thrown away by name: given to std::ignore, or kept in a variable that says it
// may go unused; beside them, the same done with what is no read.
int ignoredByName(store::File<rec::CONFIG>& f, [[maybe_unused]] int n, LineReader& lines, std::string& line) {
    std::ignore = f.next();
    std::ignore =
        f.get(rec::CONFIG::Key::BY_BRANCH);
    [[maybe_unused]] auto st = f.next();
    [[maybe_unused]] const store::Status again = f->reget(n);
    std::ignore = std::fflush(nullptr);
    std::ignore = lines.next(line);
    [[maybe_unused]] const bool more = lines.next(line);
    return 0;
}

}  // namespace tova::planted
