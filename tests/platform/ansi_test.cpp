#include "platform/ansi.h"

#include <gtest/gtest.h>

TEST(Ansi, DecodesWindows1252BytesThatLatin1WouldGetWrong)
{
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1.
    EXPECT_EQ(ansi::toUnicode(QByteArray("\x80\xE9", 2)), QString::fromUtf8("\u20AC\u00E9"));
    EXPECT_EQ(ansi::fromUnicode(QString::fromUtf8("\u20AC")), QByteArray("\x80"));
}
