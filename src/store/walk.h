#pragma once
// The one walk over the rows of a data file: it reads on until the end of the file or of the
// range and then answers success, and answers the failure when a read fails on the way, so
// that a walk cut short by a failed page read is never taken for the whole file.
//
//   // every branch, in code order
//   auto st = store::forEach(branches, rec::BRANCH::Key::BY_CODE, [&](const rec::BRANCH& b) { ... });
//   if (!st) return st;                              // a read failed: nothing of it is "all"
//
//   // a client's loans: the rows whose first key part equals the buffer's
//   loans.clear();
//   loans.rec.CLIENT_ID = id;
//   auto st = store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& l) { ... });
//
// The row is the handle's buffer, so the callback may change it and put() it. The callback
// answers nothing (read on), a store::Walk (Walk::Stop ends the walk here, with success: the
// row wanted was found), or a Status (a failure ends the walk with that status, for a walk that
// writes as it reads). Positioned some other way (set() at the buffer's values, setLast()), a
// handle is walked forward from there with store::walk.

#include <type_traits>
#include <utility>

#include "store/file.h"
#include "store/status.h"

namespace tova::store {

// What a walk's callback answers when it may end the walk before the last row.
enum class Walk { Next, Stop };

// `Handle` is a store::File<R> (or a FileBase with a record buffer `rec`), `Key` its key.

// Reads the handle's rows forward from its position (set(), setFirst(), setRange(),
// setFileOrder()) and calls `each(handle.rec)` for each. Success at the end of the file or the
// range, or when `each` stops the walk; the failed read's status (or the callback's) otherwise.
template <class Handle, class F>
Status walk(Handle& f, F&& each) {
    using Answer = std::invoke_result_t<F&, decltype((f.rec))>;
    static_assert(std::is_void_v<Answer> || std::is_same_v<Answer, Walk> || std::is_same_v<Answer, Status>,
                  "a walk's callback answers nothing, a store::Walk or a store::Status");
    for (;;) {
        ReadStatus st = f.next();
        if (st.isEndOfFile()) return Status::success();
        if (!st) return st;
        if constexpr (std::is_void_v<Answer>) {
            each(f.rec);
        } else if constexpr (std::is_same_v<Answer, Walk>) {
            if (each(f.rec) == Walk::Stop) return Status::success();
        } else {
            if (Status answer = each(f.rec); !answer) return answer;
        }
    }
}

// Every row of the file in the order of `key`.
template <class Handle, class Key, class F>
Status forEach(Handle& f, Key key, F&& each) {
    if (auto st = f.setFirst(key); !st) return st;
    return walk(f, std::forward<F>(each));
}

// Every row of the file in file order (the order the rows were added).
template <class Handle, class F>
Status forEachInFileOrder(Handle& f, F&& each) {
    if (auto st = f.setFileOrder(); !st) return st;
    return walk(f, std::forward<F>(each));
}

// The rows whose first `parts` components of `key` equal the buffer's (a client's loans, a
// loan's payments), in the key's order; the cursor reads no row past them.
template <class Handle, class Key, class F>
Status forEachInRange(Handle& f, Key key, int parts, F&& each) {
    if (auto st = f.setRange(key, parts); !st) return st;
    return walk(f, std::forward<F>(each));
}

}  // namespace tova::store
