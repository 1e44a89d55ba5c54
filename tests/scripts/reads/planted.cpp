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
    // A look whose failure counts as no row, on purpose, outside a loop.
    if (f.get(rec::CONFIG::Key::BY_BRANCH).found() == store::Found::Row) ++n;
    // Lines of a text file, and a result thrown away that is no read.
    while (lines.next(line)) ++n;
    (void)std::fflush(nullptr);
    return store::Status::success();
}

int declared(void) { return 0; }

}  // namespace tova::planted
