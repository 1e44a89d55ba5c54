#pragma once
// The queue files a batch of Send Batch File or Re-send Batch carries, one section each, in the
// order each writes them, and the page cache a batch is built, stamped and settled with.

#include <cstdint>

#include "dictionary/records.h"

namespace tova::bureau {

// Both walks of a batch's rows (its build, and its stamps or its settling) go through the
// queue rows in row order, touching each page once, so a large cache would only fill with
// pages of this run: the cache they keep, in KiB.
inline constexpr std::int64_t kBatchCacheKib = 2048;

// One section's queue file, handed to the caller of forEachSection as a value.
template <class R>
struct SectionFile {
    using type = R;
};

// The twelve queue files: the enquiries, the three NLR files in the order given, then the
// registrations.
template <class... Nlr, class F>
void forEachSectionWith(F& f) {
    f(SectionFile<rec::C5ENQ_CL>{});
    f(SectionFile<rec::C5ENQ_GL>{});
    (f(SectionFile<Nlr>{}), ...);
    f(SectionFile<rec::C5REG_AD>{});
    f(SectionFile<rec::C5REG_CL>{});
    f(SectionFile<rec::C5REG_EM>{});
    f(SectionFile<rec::C5REG_LO>{});
    f(SectionFile<rec::C5REG_PA>{});
    f(SectionFile<rec::C5REG_TE>{});
    f(SectionFile<rec::C5UPD_CL>{});
}

// The twelve queue files in the order Send Batch File writes their sections:
//   forEachSection([&](auto t) { using R = typename decltype(t)::type; ... });
template <class F>
void forEachSection(F&& f) {
    forEachSectionWith<rec::C5NLR_LC, rec::C5NLR_LR, rec::C5NLR_BB>(f);
}

// The same files in the order Re-send Batch writes them: the NLR account records first.
template <class F>
void forEachResendSection(F&& f) {
    forEachSectionWith<rec::C5NLR_BB, rec::C5NLR_LC, rec::C5NLR_LR>(f);
}

}  // namespace tova::bureau
