#include "store/key_stream.h"

#include <cstring>

#include "store/key_order.h"

namespace tova::store {
namespace {

constexpr int kPageRows = 64;   // rows a stream reads ahead at most

}  // namespace

void KeyStreamBase::takeGroupKey(const dict::FileDef& probeDef, const void* probe) {
    const auto& def = file_.def();
    const auto& k = def.keys[static_cast<std::size_t>(key_)];
    if (&probeDef != probeDef_) {
        // The probe's field of each part's name, looked up once per probe file.
        probeDef_ = &probeDef;
        probeFields_.clear();
        for (int i = 0; i < parts_ && i < static_cast<int>(k.parts.size()); ++i) {
            const auto& part = k.parts[static_cast<std::size_t>(i)];
            probeFields_.push_back(probeDef.fieldIndex(def.fields[static_cast<std::size_t>(part.field)].name));
        }
        def.clear(want_);
    }
    for (std::size_t i = 0; i < probeFields_.size(); ++i) {
        if (probeFields_[i] < 0) continue;
        const int to = k.parts[i].field;
        const int from = probeFields_[i];
        const auto& tf = def.fields[static_cast<std::size_t>(to)];
        const auto& ff = probeDef.fields[static_cast<std::size_t>(from)];
        if (tf.type == ff.type && tf.width == ff.width)
            std::memcpy(static_cast<char*>(want_) + tf.offset, static_cast<const char*>(probe) + ff.offset,
                        static_cast<std::size_t>(tf.type == dict::FieldType::Text ? tf.width : ff.width));
        else if (tf.type == dict::FieldType::Text)
            dict::setFieldText(def, want_, to, dict::fieldText(probeDef, probe, from));
        else if (tf.type == dict::FieldType::Real)
            dict::setFieldReal(def, want_, to, dict::fieldReal(probeDef, probe, from));
        else if (ff.type == dict::FieldType::Real)
            dict::setFieldInt(def, want_, to, static_cast<std::int64_t>(dict::fieldReal(probeDef, probe, from)));
        else
            dict::setFieldInt(def, want_, to, dict::fieldInt(probeDef, probe, from));
    }
}

Status KeyStreamBase::seekGroup(const dict::FileDef& probeDef, const void* probe) {
    const auto& def = file_.def();
    takeGroupKey(probeDef, probe);
    // A later group is read on from the cursor only when nothing lies between: the file has
    // ended, or the row in hand (the first past the last group) is of this group or past it.
    // Otherwise the rows between belong to groups nobody asked for (a walk in another order
    // jumps ahead), and stepping through them would read far more than a seek.
    if (positioned_ && compareKeyParts(def, key_, parts_, want_, last_) > 0 &&
        (atEnd_ || (haveRow_ && compareKeyParts(def, key_, parts_, buffer_, want_) >= 0))) {
        std::memcpy(last_, want_, def.recordSize);
        return Status::success();
    }
    // First group, a new frame, the same group again, one before it or one further ahead:
    // seek from its start.
    std::memcpy(last_, want_, def.recordSize);
    std::memcpy(buffer_, want_, def.recordSize);
    keyPartsAtEnd(def, key_, parts_, buffer_);
    positioned_ = false;
    if (auto st = file_.set(key_); !st) return st;
    positioned_ = true;
    haveRow_ = false;
    atEnd_ = false;
    return Status::success();
}

Status KeyStreamBase::nextOfGroup(bool& got) {
    got = false;
    const auto& def = file_.def();
    for (;;) {
        if (atEnd_) return Status::success();
        if (!haveRow_) {
            // Pages stay small: what a frame's restart drops of the last page read ahead is
            // read for nothing, and a page of this size already costs little per row.
            file_.limitNextPage(kPageRows);
            const Status st = file_.next();
            if (st.code == Err::EndOfFile) {
                atEnd_ = true;
                return Status::success();
            }
            if (!st) return st;
            haveRow_ = true;
        }
        const int c = compareKeyParts(def, key_, parts_, buffer_, want_);
        if (c > 0) return Status::success();   // a later group's row: kept for it
        haveRow_ = false;
        if (c == 0) {
            got = true;
            return Status::success();
        }
        // c < 0: a row of no group asked for; stepped past.
    }
}

}  // namespace tova::store
