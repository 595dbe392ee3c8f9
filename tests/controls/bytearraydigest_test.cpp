#include "controls/bytearraydigest.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteArrayDigest, IsTheMd5OfEveryByteOfTheArray)
{
    // RFC 1321's test values
    EXPECT_EQ(ByteArrayDigest(QByteArray()).toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(ByteArrayDigest(QByteArray("abc")).toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(ByteArrayDigest(QByteArray("message digest")).toHex(), QByteArray("f96b697d7cb7938d525a2f31aaf161d0"));

    // the digest covers the whole size, not the text up to the first NUL
    const QByteArray withNul("a\0b", 3);
    EXPECT_EQ(ByteArrayDigest(withNul).size(), 16);
    EXPECT_NE(ByteArrayDigest(withNul), ByteArrayDigest(QByteArray("a")));
    EXPECT_EQ(ByteArrayDigest(withNul).toHex(), QByteArray("70350f6027bce3713f6b76473084309b"));
}

} // namespace
