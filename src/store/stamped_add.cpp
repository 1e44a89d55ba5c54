#include "store/stamped_add.h"

#include <algorithm>

namespace tova::store {

Status addStamped(FileBase& file, std::string_view field, ZuniqueGenerator& stamps) {
    const auto& def = file.def();
    const int index = def.fieldIndex(field);
    if (index < 0) return Status::error(Err::System, "no field " + std::string(field) + " in " + def.label);
    Status st;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::vector<char> record = file.saveBuffer();
        dict::setFieldText(def, record.data(), index, stamps.next());
        file.restoreBuffer(record);
        st = file.add();
        if (st.code != Err::DupKey) return st;
        // Only a clash on a key that holds the stamp is worth another stamp.
        bool stampKey = false;
        for (const auto& k : def.keys)
            if (k.unique && k.description == st.key)
                stampKey = std::any_of(k.parts.begin(), k.parts.end(), [&](const dict::KeyPart& p) { return p.field == index; });
        if (!stampKey) return st;
    }
    return st;
}

}  // namespace tova::store
