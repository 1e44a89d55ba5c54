#pragma once
// The typed record in a handle's buffer, for saves that are given the caller's handle (a
// list's or a form's, whatever kind of handle it is) and must add or put through it.

#include <cstring>
#include <type_traits>
#include <vector>

#include "store/file.h"

namespace tova::stock {

template <class R>
R recordOf(const store::FileBase& file) {
    static_assert(std::is_trivially_copyable_v<R>);
    R r;
    const auto bytes = file.saveBuffer();
    std::memcpy(static_cast<void*>(&r), bytes.data(), sizeof r);
    return r;
}

template <class R>
void setRecord(store::FileBase& file, const R& r) {
    std::vector<char> bytes(sizeof r);
    std::memcpy(bytes.data(), static_cast<const void*>(&r), sizeof r);
    file.restoreBuffer(bytes);
}

}  // namespace tova::stock
