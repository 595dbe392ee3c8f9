#include "foundation/scrambler.h"

#include "platform/random.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>

namespace {

using testsupport::hex;

const std::uint64_t kKey = 0x0807060504030201ull; // key bytes 01 02 ... 08

// Every random byte drawn is the same value.
class FixedRandomSource final : public RandomSource {
public:
    explicit FixedRandomSource(unsigned char byte) : m_byte(byte) {}
    void Fill(void* buffer, std::size_t length) override { std::memset(buffer, m_byte, length); }

private:
    unsigned char m_byte;
};

QByteArray sampleInputs(int which)
{
    switch (which) {
    case 0:
        return QByteArray();
    case 1:
        return QByteArray("x");
    case 2:
        return QByteArray("C:\\Pictures\\Class 4b\\IMG_0042.JPG");
    case 3:
        return QByteArray(5000, 'a'); // compresses well
    default: {
        QByteArray binary;
        for (int i = 0; i < 777; ++i)
            binary.append(char(i * 131 + (i >> 3)));
        return binary;
    }
    }
}

TEST(TextScrambler, RoundTripsEveryModeCombination)
{
    for (int compression : {0, 1, 2, 7}) {
        for (int protection : {0, 1, 2}) {
            for (int which = 0; which < 5; ++which) {
                CTextScrambler scrambler(kKey);
                scrambler.SetCompressionMode(compression);
                scrambler.SetProtectionMode(protection);
                const QByteArray input = sampleInputs(which);
                const QByteArray scrambled = scrambler.Scramble(input);
                ASSERT_EQ(scrambler.GetLastError(), CTextScrambler::ErrorNone);
                const QByteArray back = scrambler.Unscramble(scrambled);
                EXPECT_EQ(scrambler.GetLastError(), CTextScrambler::ErrorNone)
                    << "compression " << compression << " protection " << protection << " input " << which;
                EXPECT_EQ(back, input)
                    << "compression " << compression << " protection " << protection << " input " << which;
            }
        }
    }
}

TEST(TextScrambler, WritesTheChainedLayout)
{
    // Random byte 00, big-endian checksum 90 6E of "123456789" (CRC-16/X.25), then the text,
    // each byte XOR key byte XOR the previous scrambled byte.
    CTextScrambler scrambler(kKey);
    scrambler.SetCompressionMode(CTextScrambler::CompressionNever);
    {
        FixedRandomSource random(0x00);
        ScopedRandomSource scope(random);
        EXPECT_EQ(scrambler.Scramble("123456789"), hex("03 02 01 93 FE CB FC C9 FA C7 F0 C5 FE C3"));
    }
    scrambler.SetProtectionMode(CTextScrambler::ProtectionNone);
    FixedRandomSource random(0x5A);
    ScopedRandomSource scope(random);
    EXPECT_EQ(scrambler.Scramble("AB"), hex("03 00 5B 18 59"));
}

TEST(TextScrambler, EmptyInputScramblesToHeaderRandomByteAndIntegrityBytes)
{
    const struct {
        int protection;
        int size;
        char flags;
    } cases[] = {{0, 3, 0x00}, {1, 5, 0x02}, {2, 23, 0x04}};
    for (const auto& c : cases) {
        CTextScrambler scrambler(kKey);
        scrambler.SetProtectionMode(c.protection);
        const QByteArray scrambled = scrambler.Scramble(QByteArray());
        EXPECT_EQ(scrambled.size(), c.size) << c.protection;
        EXPECT_EQ(scrambled[1], c.flags) << c.protection;
    }
}

TEST(TextScrambler, CompressionFlagFollowsTheMode)
{
    const struct {
        int mode;
        QByteArray input;
        bool compressed;
    } cases[] = {
        {CTextScrambler::CompressionAuto, QByteArray(5000, 'a'), true},
        {CTextScrambler::CompressionAuto, "short", false},
        {CTextScrambler::CompressionAlways, "short", true},
        {CTextScrambler::CompressionNever, QByteArray(5000, 'a'), false},
    };
    for (const auto& c : cases) {
        CTextScrambler scrambler(kKey);
        scrambler.SetCompressionMode(c.mode);
        const QByteArray scrambled = scrambler.Scramble(c.input);
        EXPECT_EQ((scrambled[1] & 0x01) != 0, c.compressed) << c.mode;
        if (c.compressed && c.input.size() > 100) {
            EXPECT_LT(scrambled.size(), c.input.size() / 10);
        }
    }
}

TEST(TextScrambler, RandomByteChangesTheWholeOutput)
{
    const QByteArray input("the same input");
    CTextScrambler first(kKey);
    CTextScrambler second(kKey);
    FixedRandomSource one(1), two(2);
    QByteArray a, b;
    {
        ScopedRandomSource scope(one);
        a = first.Scramble(input);
    }
    {
        ScopedRandomSource scope(two);
        b = second.Scramble(input);
    }
    ASSERT_EQ(a.size(), b.size());
    for (int i = 2; i < a.size(); ++i)
        EXPECT_NE(a[i], b[i]) << "byte " << i;
    EXPECT_EQ(first.Unscramble(b), input);
}

TEST(TextScrambler, AnotherKeyIsCaughtByTheIntegrityCheck)
{
    const QByteArray input("C:\\Pictures\\Class 4b\\IMG_0042.JPG");
    for (int protection : {1, 2}) {
        CTextScrambler writer(kKey);
        writer.SetProtectionMode(protection);
        const QByteArray scrambled = writer.Scramble(input);

        CTextScrambler reader(kKey + 1);
        EXPECT_TRUE(reader.Unscramble(scrambled).isEmpty());
        EXPECT_EQ(reader.GetLastError(), CTextScrambler::ErrorIntegrityFailed) << protection;
    }
}

TEST(TextScrambler, AnotherKeyWithoutProtectionGivesOtherBytes)
{
    const QByteArray input("C:\\Pictures\\Class 4b\\IMG_0042.JPG");
    CTextScrambler writer(kKey);
    writer.SetProtectionMode(CTextScrambler::ProtectionNone);
    writer.SetCompressionMode(CTextScrambler::CompressionNever);
    const QByteArray scrambled = writer.Scramble(input);

    CTextScrambler reader(kKey ^ 0xFF00);
    const QByteArray back = reader.Unscramble(scrambled);
    EXPECT_EQ(reader.GetLastError(), CTextScrambler::ErrorNone);
    EXPECT_EQ(back.size(), input.size());
    EXPECT_NE(back, input);
}

TEST(TextScrambler, DamagedBytesAreRefused)
{
    for (int protection : {1, 2}) {
        CTextScrambler scrambler(kKey);
        scrambler.SetProtectionMode(protection);
        QByteArray scrambled = scrambler.Scramble("some stored value");
        scrambled[scrambled.size() - 1] = char(scrambled[scrambled.size() - 1] ^ 0x40);
        EXPECT_TRUE(scrambler.Unscramble(scrambled).isEmpty());
        EXPECT_EQ(scrambler.GetLastError(), CTextScrambler::ErrorIntegrityFailed) << protection;
    }
}

TEST(TextScrambler, TooShortForTheIntegrityBytesIsRefused)
{
    // Flags announce a checksum (or a hash) that the few bytes cannot hold.
    for (const char* text : {"03 02 11 22", "03 04 11 22 33 44 55"}) {
        CTextScrambler scrambler(kKey);
        EXPECT_TRUE(scrambler.Unscramble(hex(text)).isEmpty());
        EXPECT_EQ(scrambler.GetLastError(), CTextScrambler::ErrorIntegrityFailed) << text;
    }
}

TEST(TextScrambler, DamagedCompressedPayloadIsNotReportedAsSuccess)
{
    CTextScrambler scrambler(kKey);
    scrambler.SetCompressionMode(CTextScrambler::CompressionAlways);
    scrambler.SetProtectionMode(CTextScrambler::ProtectionNone);
    QByteArray scrambled = scrambler.Scramble(QByteArray(300, 'z'));
    // Flip a bit in the last scrambled byte: only the end of the zlib stream changes.
    scrambled[scrambled.size() - 1] = char(scrambled[scrambled.size() - 1] ^ 0x10);
    EXPECT_TRUE(scrambler.Unscramble(scrambled).isEmpty());
    EXPECT_EQ(scrambler.GetLastError(), CTextScrambler::ErrorIntegrityFailed);
}

TEST(TextScrambler, VersionOtherThanThreeIsRefused)
{
    CTextScrambler scrambler(kKey);
    QByteArray scrambled = scrambler.Scramble("value");
    scrambled[0] = 2;
    EXPECT_TRUE(scrambler.Unscramble(scrambled).isEmpty());
    EXPECT_EQ(scrambler.GetLastError(), CTextScrambler::ErrorUnknownVersion);
}

TEST(TextScrambler, FewerThanThreeBytesGiveNothing)
{
    CTextScrambler scrambler(kKey);
    EXPECT_TRUE(scrambler.Unscramble(hex("03 00")).isEmpty());
    EXPECT_TRUE(scrambler.Unscramble(QByteArray()).isEmpty());
}

TEST(TextScrambler, WithoutKeyNothingIsDone)
{
    CTextScrambler scrambler;
    EXPECT_TRUE(scrambler.Scramble("value").isEmpty());
    EXPECT_EQ(scrambler.GetLastError(), CTextScrambler::ErrorNoKeySet);

    CTextScrambler keyed(kKey);
    const QByteArray scrambled = keyed.Scramble("value");
    CTextScrambler other;
    EXPECT_TRUE(other.Unscramble(scrambled).isEmpty());
    EXPECT_EQ(other.GetLastError(), CTextScrambler::ErrorNoKeySet);
}

TEST(TextScrambler, KeyZeroIsAKey)
{
    CTextScrambler scrambler(0);
    const QByteArray scrambled = scrambler.Scramble("value");
    EXPECT_EQ(scrambler.GetLastError(), CTextScrambler::ErrorNone);
    EXPECT_EQ(scrambler.Unscramble(scrambled), QByteArray("value"));
}

} // namespace
