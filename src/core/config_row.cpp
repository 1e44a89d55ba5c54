#include "core/config_row.h"

#include "store/file.h"

namespace tova::core {

store::ReadStatus readConfig(store::Database& db, rec::CONFIG& out) {
    out = {};
    store::File<rec::CONFIG> config(db);
    if (auto st = config.setFileOrder(); !st) return st;
    store::ReadStatus st = config.next();
    if (st.found() == store::Found::Row) out = config.rec;
    return st;
}

}  // namespace tova::core
