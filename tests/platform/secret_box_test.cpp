// Sealed secrets: what seals opens again with its key only, and texts that are empty or cut
// short are refused as not valid instead of reaching the library with no buffer.

#include <gtest/gtest.h>

#include <string>

#include "platform/bureau/secret_box.h"

namespace tova::bureau {
namespace {

TEST(SecretBox, SealedTextsOpenWithTheirKeyOnly) {
    const Secret key = newSecretKey();
    const Secret other = newSecretKey();
    EXPECT_TRUE(validSecretKey(key.reveal()));
    for (const std::string clear : {"", "s3cret;password=with,odd{chars}"}) {
        const auto sealed = seal(key.reveal(), clear);
        ASSERT_TRUE(sealed.has_value());
        EXPECT_TRUE(isSealed(*sealed));
        EXPECT_EQ(sealed->size(), sealedLength(clear.size()));
        const auto opened = open(key.reveal(), *sealed);
        ASSERT_TRUE(opened.has_value()) << clear;
        EXPECT_EQ(opened->reveal(), clear);
        EXPECT_FALSE(open(other.reveal(), *sealed).has_value());
    }
}

TEST(SecretBox, EmptyOrShortTextsAreRefused) {
    const Secret key = newSecretKey();
    for (const std::string keyText : {"", "QUJD", "not base64!"}) EXPECT_FALSE(validSecretKey(keyText)) << keyText;
    EXPECT_FALSE(seal("", "clear").has_value());
    for (const std::string sealed : {"", "sb1:", "sb1:QUJD", "plain text"})
        EXPECT_FALSE(open(key.reveal(), sealed).has_value()) << sealed;
    EXPECT_FALSE(open("", *seal(key.reveal(), "clear")).has_value());
}

}  // namespace
}  // namespace tova::bureau
