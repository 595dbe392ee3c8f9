// The texts the SQL job's image tables keep: packed texts in the form with the unpacked
// length and in the older form without it, global ids, chroma-key columns and face
// landmarks.

#include "document/images/imagesqltext.h"

#include "foundation/base64.h"
#include "imaging/keying.h"
#include "foundation/md5.h"
#include "sql/value.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the conversions between values in memory and the texts and bytes kept in the columns,
// mostly by writing with one function and reading back with its partner. Where other writers may
// have left a different form, the stored bytes are built by hand. Packed text is base64 around a
// four-byte length and a zlib stream, and the chroma-key region columns can be read both packed
// and plain. Input that can't be read is expected to give a defined result, such as an empty text
// or unknown points. The tests share no state.
QByteArray Decoded(const CStringA& packed)
{
    QByteArray bytes;
    EXPECT_TRUE(Base64Decode(packed, bytes));
    return bytes;
}

TEST(PackedText, KeepsTheUnpackedLengthBeforeTheZlibStream)
{
    const CStringA text = "profile 1 2 3 4 5 profile 1 2 3 4 5 profile";
    const CStringA packed = PackText(text);
    EXPECT_EQ(packed.find_first_of("+/"), CStringA::npos) << packed; // URL-safe alphabet
    const QByteArray bytes = Decoded(packed);
    // The bytes are indexed up to position 4 below, so a shorter result has to stop the test here.
    ASSERT_GT(bytes.size(), 6);
    // The length is big-endian: the 43 characters of this text are stored as 0, 0, 0, 43. The cast
    // to quint8 keeps a byte of 0x80 or more from being sign-extended into the higher bits.
    const quint32 length = (quint32(quint8(bytes[0])) << 24) | (quint32(quint8(bytes[1])) << 16) |
                           (quint32(quint8(bytes[2])) << 8) | quint32(quint8(bytes[3]));
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(quint8(bytes[4]), 0x78); // zlib's deflate header follows
    EXPECT_EQ(UnpackText(packed), text);
}

TEST(PackedText, ReadsEveryFormItMeets)
{
    const CStringA text(5000, 'x'); // well over 16 bytes per packed byte
    const QByteArray withLength = qCompress(QByteArray(text.data(), int(text.size())));
    // qCompress puts its four length bytes before the zlib stream, so cutting them off gives the
    // older form.
    const QByteArray rawZlib = withLength.mid(4);
    const struct {
        const char* name;
        CStringA stored;
        CStringA read;
    } cases[] = {
        {"empty", "", ""},
        {"with its length", Base64Encode(withLength.constData(), std::size_t(withLength.size()), true), text},
        {"raw zlib, URL-safe", Base64Encode(rawZlib.constData(), std::size_t(rawZlib.size()), true), text},
        {"raw zlib, standard alphabet", Base64Encode(rawZlib.constData(), std::size_t(rawZlib.size()), false), text},
        {"not base64", "chroma profile: green!", "chroma profile: green!"},
        {"base64 but no zlib stream", "AAECAwQFBgc=", ""},
    };
    // Text that is not base64 comes back unchanged, as plain text. Valid base64 without a zlib
    // stream inside gives an empty text instead.
    for (const auto& c : cases)
        EXPECT_EQ(UnpackText(c.stored), c.read) << c.name;
    EXPECT_EQ(PackText(""), "");
}

// A global id is 16 bytes in URL-safe base64 without padding: 128 bits at 6 bits a character need
// 22 characters.
TEST(GlobalIds, ComeFromGuidsAndIdTexts)
{
    const QUuid guid(QStringLiteral("{01020304-0506-0708-090a-0b0c0d0e0f10}"));
    // Data1 to Data3 in Windows memory order, little-endian.
    const unsigned char bytes[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(GidFromGuid(guid), ToBase64UrlId(bytes));
    EXPECT_EQ(GidFromGuid(guid).size(), 22u);

    const CStringA long22 = "ABCDEFGHIJKLMNOPQRSTUV";
    // A text of 22 characters already has the form of a global id and is kept. The other texts
    // here, the empty one included, are replaced by their MD5 digest.
    EXPECT_EQ(GidFromIdText(long22), long22);
    unsigned char digest[16];
    MD5Digest(digest, "1234", 4);
    EXPECT_EQ(GidFromIdText("1234"), ToBase64UrlId(digest));
    MD5Digest(digest, "", 0);
    EXPECT_EQ(GidFromIdText(""), ToBase64UrlId(digest));
}

TEST(ChromaKeyColumns, GoThroughTheColumnsAndBack)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = true;
    key.Profile = "profile text";
    key.Opaque = {{1, 2, 3, 4, 5}, {0, 6, 7, 8, 9}};
    key.Garbage = {{1, 1, 1, 1, 1}};
    const ChromaKeyColumns columns = ChromaKeyToImageColumns(key);
    EXPECT_FALSE(columns.IsEmpty());
    const ChromaKey read = ChromaKeyFromImageColumns(sql::Value(std::int16_t(1)), sql::Value(columns.profile),
                                                     sql::Value(columns.opaque), sql::Value(columns.garbage));
    EXPECT_EQ(read, key);

    // Four NULL columns still give a key of kind 1, but switched off and without a profile.
    const ChromaKey off = ChromaKeyFromImageColumns(sql::Value(), sql::Value(), sql::Value(), sql::Value());
    EXPECT_EQ(off.Kind, 1u);
    EXPECT_FALSE(off.IsOn);
    EXPECT_TRUE(off.Profile.empty());
    ChromaKey nothing;
    nothing.Kind = 1;
    // The kind alone does not count as content, so a key with nothing else set gives empty
    // columns.
    EXPECT_TRUE(ChromaKeyToImageColumns(nothing).IsEmpty());
}

// Stores 10000 regions of five numbers each and expects the reader to keep the first
// kMaxKeyRegions at most and to set RegionsCut. The opaque regions, read in the same call, must
// come through whole.
TEST(ChromaKeyColumns, KeepTheRegionsTheEngineTakesAndTellWhenMoreWereStored)
{
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += " 0 1 2 3 4";
    ChromaKey few;
    few.Opaque = {{1, 2, 3, 4, 5}};
    const ChromaKeyColumns columns = ChromaKeyToImageColumns(few);
    // Packed as the store writes it and as another program may have left it.
    for (const sql::Value& garbage : {sql::Value(PackText(many)), sql::Value(many)}) {
        const ChromaKey read =
            ChromaKeyFromImageColumns(sql::Value(std::int16_t(1)), sql::Value(), sql::Value(columns.opaque), garbage);
        EXPECT_EQ(read.Garbage.size(), ovuImage::kMaxKeyRegions);
        EXPECT_EQ(read.Opaque, few.Opaque);
        EXPECT_TRUE(read.RegionsCut);
    }
    // The same opaque column without the long garbage column must leave the flag unset.
    EXPECT_FALSE(ChromaKeyFromImageColumns(sql::Value(std::int16_t(1)), sql::Value(), sql::Value(columns.opaque),
                                           sql::Value())
                     .RegionsCut);
}

TEST(FaceLandmarks, TwentyOnePointsInTheirOrder)
{
    CImageFace face;
    // Every coordinate gets a value of its own, point 3 being 3 and 3.5, so swapped points or
    // swapped x and y would show.
    for (std::size_t i = 0; i < face.Landmarks.size(); ++i)
        face.Landmarks[i] = {double(i), double(i) + 0.5};
    // NaN is not equal to itself, so this point is left out of the comparing loop and checked with
    // isnan.
    face.Landmarks[20].y = std::nan("");
    CImageFace read;
    ReadFaceLandmarks(WriteFaceLandmarks(face), read);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(read.Landmarks[i].x, double(i)) << i;
        EXPECT_EQ(read.Landmarks[i].y, double(i) + 0.5) << i;
    }
    EXPECT_EQ(read.Landmarks[20].x, 20.0);
    EXPECT_TRUE(std::isnan(read.Landmarks[20].y));

    // The members by name: the nose's middle point is the fifteenth, the left ear the thirteenth.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QJsonObject landmarks =
        QJsonDocument::fromBinaryData(WriteFaceLandmarks(face)).object().value(QStringLiteral("Landmarks")).toObject();
    QT_WARNING_POP
    EXPECT_EQ(landmarks.value(QStringLiteral("n")).toObject().value(QStringLiteral("p")).toObject().value(QStringLiteral("x")).toDouble(), 14.0);
    // The thirteenth point has index 12, hence y is 12.5.
    EXPECT_EQ(landmarks.value(QStringLiteral("lel")).toObject().value(QStringLiteral("y")).toDouble(), 12.5);
}

TEST(FaceLandmarks, UnreadableBytesGiveUnknownPoints)
{
    // No bytes, plain text, and the start of Qt's binary JSON with nothing behind it. The last
    // needs its length of 8 given, because its zero bytes would end a C string early.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not json at all"), QByteArray("qbjs\x01\0\0\0", 8)}) {
        CImageFace face;
        // A known point is set first, to show that a failed read overwrites old values instead of
        // leaving them.
        face.Landmarks[3] = {1, 2};
        ReadFaceLandmarks(bytes, face);
        for (const CFacePoint& point : face.Landmarks)
            EXPECT_TRUE(std::isnan(point.x) && std::isnan(point.y));
    }
}

// A point that is there but lacks a coordinate reads that coordinate as 0, whereas a point that is
// missing altogether reads as NaN.
TEST(FaceLandmarks, APointWrittenWithoutACoordinateReadsItAsZero)
{
    // Landmark columns written before every coordinate was kept lack the unknown ones.
    QJsonObject landmarks{{"lel", QJsonObject{{"y", 0.25}}}, {"c", QJsonObject{{"x", 0.5}, {"y", 0.75}}}};
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QByteArray bytes = QJsonDocument(QJsonObject{{"Landmarks", landmarks}}).toBinaryData();
    QT_WARNING_POP
    CImageFace face;
    ReadFaceLandmarks(bytes, face);
    EXPECT_EQ(face.Landmarks[12].x, 0.0);
    EXPECT_EQ(face.Landmarks[12].y, 0.25);
    EXPECT_EQ(face.Landmarks[20].x, 0.5);
    EXPECT_TRUE(std::isnan(face.Landmarks[0].x)); // no "le" group at all
}

} // namespace
