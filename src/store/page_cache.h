#pragma once
// A connection's page cache held small for the length of one long frame. A frame that touches
// a page of every row of a large job would otherwise keep every one of them in memory until
// it ends (the cache is allowed to grow to the size of a whole book's data). With the limit,
// the changed pages beyond it go to the write-ahead log uncommitted, so the frame still lands
// whole or not at all; the cache is given back its own size when the limit goes.

#include <cstdint>

#include "store/backend.h"
#include "store/database.h"

namespace tova::store {

class PageCacheLimit {
public:
    PageCacheLimit(Database& db, std::int64_t kib) : backend_(db.backend()), previous_(backend_.setPageCacheKib(kib)) {}
    ~PageCacheLimit() {
        if (previous_ > 0) backend_.setPageCacheKib(previous_);
    }
    PageCacheLimit(const PageCacheLimit&) = delete;
    PageCacheLimit& operator=(const PageCacheLimit&) = delete;

private:
    Backend& backend_;
    std::int64_t previous_;
};

}  // namespace tova::store
