#include "foundation/base64.h"
#include "foundation/md5.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <string>

namespace {

QByteArray digestBytes(const unsigned char digest[16])
{
    return QByteArray(reinterpret_cast<const char*>(digest), 16);
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

struct Md5Case {
    const char* message;
    const char* digestHex;
};

// The test suite of RFC 1321.
const Md5Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, OneCallDigestMatchesTheRfcSuite)
{
    for (const Md5Case& c : kRfc1321) {
        unsigned char digest[16];
        MD5Digest(digest, c.message, std::strlen(c.message));
        EXPECT_EQ(digestBytes(digest).toHex(), QByteArray(c.digestHex)) << c.message;
    }
}

TEST(Md5, PiecewiseUpdatesGiveTheSameDigestForEveryChunkSize)
{
    // Chunk sizes around the 64-byte block and the 56-byte padding boundary.
    for (const Md5Case& c : kRfc1321) {
        const std::size_t length = std::strlen(c.message);
        for (std::size_t chunk : {1, 3, 55, 56, 63, 64, 65}) {
            CMD5 md5;
            md5.Init();
            for (std::size_t at = 0; at < length; at += chunk)
                md5.Update(c.message + at, std::min(chunk, length - at));
            unsigned char digest[16];
            md5.Final(digest);
            EXPECT_EQ(digestBytes(digest).toHex(), QByteArray(c.digestHex)) << c.message << " chunk " << chunk;
        }
    }
}

TEST(Md5, InitDiscardsEarlierDataAndFinalStartsAfresh)
{
    CMD5 md5;
    md5.Update("garbage", 7);
    md5.Init();
    md5.Update("abc", 3);
    unsigned char first[16];
    md5.Final(first);
    md5.Update("abc", 3);
    unsigned char second[16];
    md5.Final(second);
    EXPECT_EQ(digestBytes(first).toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(digestBytes(second), digestBytes(first));
}

struct EncodeCase {
    QByteArray bytes;
    const char* standard;
    const char* urlSafe;
};

TEST(Base64, EncodesWithPaddingInBothAlphabets)
{
    const EncodeCase cases[] = {
        // RFC 4648 test vectors
        {"", "", ""},
        {"f", "Zg==", "Zg=="},
        {"fo", "Zm8=", "Zm8="},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg=="},
        {"fooba", "Zm9vYmE=", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        // values 62 and 63 differ between the alphabets
        {bytesOf({0xFB, 0xFF, 0xBF}), "+/+/", "-_-_"},
        {bytesOf({0xFB, 0xFF}), "+/8=", "-_8="},
        {bytesOf({0xFF}), "/w==", "_w=="},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes.constData(), std::size_t(c.bytes.size()), false), c.standard);
        EXPECT_EQ(Base64Encode(c.bytes.constData(), std::size_t(c.bytes.size()), true), c.urlSafe);
    }
}

struct DecodeCase {
    const char* text;
    bool valid;
    QByteArray bytes;
};

TEST(Base64, DecodesBothAlphabetsAndRefusesMalformedTexts)
{
    const DecodeCase cases[] = {
        {"", true, ""},
        {"Zg==", true, "f"},
        {"Zg", true, "f"},
        {"Zm8", true, "fo"},
        {"Zm9vYmFy", true, "foobar"},
        {"Zm9vYg", true, "foob"},
        {"Zg=====", true, "f"},
        {"+/+/", true, bytesOf({0xFB, 0xFF, 0xBF})},
        {"-_-_", true, bytesOf({0xFB, 0xFF, 0xBF})},
        {"+_-/", true, bytesOf({0xFB, 0xFF, 0xBF})},
        {"-_8", true, bytesOf({0xFB, 0xFF})},
        // an "=" inside the text counts as the value 0
        {"A=AA", true, bytesOf({0x00, 0x00, 0x00})},
        {"Z", false, ""},
        {"Z===", false, ""},
        {"Zm9vY", false, ""},
        {"Zm9vYmFyZ", false, ""},
        {"=", false, ""},
        {"====", false, ""},
        {"Zm 9v", false, ""},
        {"Zm9v\n", false, ""},
        {"Zm9*", false, ""},
        {"Zm9v.", false, ""},
    };
    for (const DecodeCase& c : cases) {
        QByteArray out("left over");
        EXPECT_EQ(Base64Decode(CStringA(c.text), out), c.valid) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(Base64, DecodesEveryEncodingBackWithAndWithoutPadding)
{
    QByteArray bytes;
    for (int length = 0; length <= 70; ++length) {
        for (bool urlSafe : {false, true}) {
            CStringA text = Base64Encode(bytes.constData(), std::size_t(bytes.size()), urlSafe);
            QByteArray out;
            ASSERT_TRUE(Base64Decode(text, out)) << text;
            EXPECT_EQ(out, bytes);
            text.erase(text.find_last_not_of('=') + 1);
            ASSERT_TRUE(Base64Decode(text, out)) << text;
            EXPECT_EQ(out, bytes);
        }
        bytes.append(char(length * 37 + 250));
    }
}

TEST(Base64, DecodeHonoursTheGivenLength)
{
    const char text[] = "Zm9vYmFy";
    QByteArray out;
    ASSERT_TRUE(Base64Decode(text, 4, out));
    EXPECT_EQ(out, QByteArray("foo"));
}

bool isUrlSafeText(const CStringA& text)
{
    return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")
        == CStringA::npos;
}

TEST(Base64UrlId, IsTwentyTwoUrlSafeCharactersWithoutPadding)
{
    unsigned char bytes[16];
    std::memset(bytes, 0xFF, sizeof bytes);
    EXPECT_EQ(ToBase64UrlId(bytes), "_____________________w");
    std::memset(bytes, 0xFB, sizeof bytes);
    EXPECT_EQ(ToBase64UrlId(bytes), "-_v7-_v7-_v7-_v7-_v7-w");

    for (int seed = 0; seed < 64; ++seed) {
        for (int i = 0; i < 16; ++i)
            bytes[i] = static_cast<unsigned char>(seed * 31 + i * 97);
        const CStringA id = ToBase64UrlId(bytes);
        EXPECT_EQ(id.size(), 22u) << id;
        EXPECT_TRUE(isUrlSafeText(id)) << id;
    }
}

TEST(Gid, GuidGidUsesTheGuidsMemoryOrder)
{
    GUID guid;
    guid.Data1 = 0x00112233;
    guid.Data2 = 0x4455;
    guid.Data3 = 0x6677;
    const unsigned char tail[8] = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    std::memcpy(guid.Data4, tail, 8);
    // The bytes 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF.
    EXPECT_EQ(GidFromGuid(guid), "MyIRAFVEd2aImaq7zN3u_w");
}

struct GidCase {
    QString source;
    const char* gid;
};

TEST(Gid, TextOfTwentyTwoCharactersIsItsOwnGidOthersAreDigested)
{
    const GidCase cases[] = {
        {QString(22, 'a'), "aaaaaaaaaaaaaaaaaaaaaa"},
        {"MyIRAFVEd2aImaq7zN3u_w", "MyIRAFVEd2aImaq7zN3u_w"},
        {QString(21, 'a'), "vQSfIhr4KATFooJoCTN8mw"},
        {QString(23, 'a'), "2V2_7iMeNMzLjARERBLtfQ"},
        {"1234", "gdyb21LQTcIANtvYMT7QVQ"},
        {"", "1B2M2Y8AsgTpgAmY7PhCfg"},
        // digested in the ANSI code page: FC for the u with diaeresis
        {QString::fromUtf8("M\xC3\xBCller"), "Uild8H30OWEoPy9tvwjWLA"},
    };
    for (const GidCase& c : cases) {
        EXPECT_EQ(GidFromText(c.source), c.gid) << c.source.toStdString();
        const CStringW wide(reinterpret_cast<const char16_t*>(c.source.utf16()), std::size_t(c.source.size()));
        EXPECT_EQ(GidFromText(wide), c.gid) << c.source.toStdString();
    }
}

} // namespace
