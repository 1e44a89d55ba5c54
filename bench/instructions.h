#pragma once
// The instructions of a timed part, counted by Valgrind's callgrind: run under
//   valgrind --tool=callgrind --collect-atstart=no ...
// (scripts/bench-table --instructions) a program collects nothing but the parts wrapped in a
// CountedPart, and each such part's count is dumped on its own under its label. Collection is
// switched on and off for the calling thread alone, which does the whole timed part (the
// parts counted here start no thread). Outside Valgrind the requests are a few instructions
// that do nothing, so the timed runs carry them unchanged.
//
// A label reads "<the row's name in the bench's output>: store" or ": plain", followed by
// " x<n>" when the part repeats the row's work n times (the figure is the count over n).

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TOVA_CALLGRIND 1
#endif

#include <string>

namespace tova::bench {

class CountedPart {
public:
    explicit CountedPart(std::string label) : label_(std::move(label)) {
#ifdef TOVA_CALLGRIND
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
#endif
    }
    ~CountedPart() {
#ifdef TOVA_CALLGRIND
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(label_.c_str());
#endif
    }
    CountedPart(const CountedPart&) = delete;
    CountedPart& operator=(const CountedPart&) = delete;

private:
    std::string label_;
};

// Whether the program runs under Valgrind (whose times mean nothing).
inline bool underValgrind() {
#ifdef TOVA_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

}  // namespace tova::bench
