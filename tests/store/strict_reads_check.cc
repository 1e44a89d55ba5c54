// Compiled with TOVA_STRICT_READS on (tests/store/CMakeLists.txt), and linked into nothing: the
// build fails when the lever of store/status.h stops refusing a read's status tested as a bool
// where it is made, or starts refusing the sound shapes.

#include <type_traits>
#include <utility>

#include "store/status.h"

#ifndef TOVA_STRICT_READS
#error "compiled without TOVA_STRICT_READS: it checks nothing"
#endif

namespace tova::store {
namespace {

// `T` is how the status is used: ReadStatus for the call's own result (`while (f.next())`),
// ReadStatus& for a status kept in a variable.
template <class T>
concept TestedAsBool = requires(T st) { static_cast<bool>(static_cast<T&&>(st)); };
template <class T>
concept TestedByOk = requires(T st) { static_cast<T&&>(st).ok(); };
template <class T>
concept AskedForTheEnd = requires(T st) { static_cast<T&&>(st).isEndOfFile(); };
template <class T>
concept AskedForNoRow = requires(T st) { static_cast<T&&>(st).isNotFound(); };
template <class T>
concept ToldApart = requires(T st) {
    static_cast<T&&>(st).found();
    static_cast<T&&>(st).failed();
    static_cast<T&&>(st).code;
};

static_assert(!TestedAsBool<ReadStatus>, "while (f.next()) / if (!f.get(k)) must not compile");
static_assert(!TestedByOk<ReadStatus>, "f.get(k).ok() must not compile");
static_assert(!AskedForTheEnd<ReadStatus>, "while (!f.next().isEndOfFile()) must not compile");
static_assert(!AskedForNoRow<ReadStatus>, "if (!f.get(k).isNotFound()) must not compile");
static_assert(TestedAsBool<ReadStatus&> && TestedAsBool<const ReadStatus&>, "a kept status tests as a bool");
static_assert(TestedByOk<ReadStatus&>, "a kept status answers ok()");
static_assert(AskedForTheEnd<ReadStatus&> && AskedForNoRow<const ReadStatus&>, "a kept status is asked for the end");
static_assert(ToldApart<ReadStatus>, "the call's result is asked what it found");
static_assert(AskedForTheEnd<Status> && AskedForNoRow<Status>, "every other status is as it was");
// What the type cannot refuse, scripts/check-reads finds in the program's sources (a read cast
// to void, a loop or an if that compares the read's own found() or code, a kept status only
// ever tested for success, ...; the list is in docs/design.md, under Reading).
static_assert(TestedAsBool<Status> && TestedByOk<Status>, "every other status is as it was");
static_assert(std::is_convertible_v<ReadStatus, Status> && std::is_convertible_v<Status, ReadStatus>,
              "a read's status is returned and assigned as a Status");

}  // namespace
}  // namespace tova::store
