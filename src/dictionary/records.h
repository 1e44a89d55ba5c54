#pragma once
// The record buffers of every data file, made from the one declaration of each file in
// files/*.def. A record is a plain struct whose members are the fields without their
// prefix (`rec::CLIENT::CLIENT_ID` is CLI:CLIENT_ID); `Key` lists the file's keys in order
// and `def()` gives the file's full description.

#include <cstdint>

#include "dictionary/file_def.h"
#include "dictionary/loan_type.h"   // the value of every LOAN_TYPE field the program writes
#include "dictionary/text.h"

namespace tova::rec {

#define TOVA_FILE(L, P, KIND) \
    struct L {                \
        static const ::tova::dict::FileDef& def();
#define TOVA_BYTE(F) std::uint8_t F = 0;
#define TOVA_SHORT(F) std::int16_t F = 0;
#define TOVA_LONG(F) std::int32_t F = 0;
#define TOVA_REAL(F) double F = 0;
#define TOVA_DATE(F) std::int32_t F = 0;
#define TOVA_TEXT(F, N) ::tova::Text<N> F;
#define TOVA_KEYS enum class Key : int {
#define TOVA_KEY(K, DESC, RULE, PARTS) K,
#define TOVA_END(L) \
    }               \
    ;               \
    }               \
    ;
#include "dictionary/files/all.def"

}  // namespace tova::rec
