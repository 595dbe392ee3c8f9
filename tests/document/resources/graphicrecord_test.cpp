// The job file's graphic record: its bytes, reading it back as preview and in full, the
// schemas it accepts, and records cut short.

#include "document/resources/graphicrecord.h"

#include "foundation/archive.h"
#include "foundation/md5.h"
#include "imaging/picturehelpers.h"
#include "platform/storage/bytestreams.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

constexpr GraphicKey kNoKey = {};
const QString kName = QStringLiteral("The stored picture of graphic \"crest.png\"");
// 9216 bytes, which is 64 by 48 pixels at three bytes each. The 200 by 150 drawing needs 90000
// bytes, so its preview is reduced to exactly 64 by 48.
constexpr DWORD kBudget = 64 * 48 * 3;

// The channels wrap at 256 and change from pixel to pixel, so the picture is no flat area.
QImage Drawing(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 3 & 0xFF, y * 5 & 0xFF, (x + y) & 0xFF));
    return image;
}

// Black in the left half and white in the right. Format_Grayscale8 has one byte per pixel, so x
// indexes the scan line directly; scanLine takes care of the padding between rows.
ovuImage::ImagePtr GreyMask(int width, int height)
{
    QImage mask(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.scanLine(y)[x] = uchar(x < width / 2 ? 0 : 255);
    return picturetest::Make(mask);
}

// Writes the record into a memory stream and reads it back in pieces of up to 4096 bytes. The seek
// is needed because writing leaves the position at the end. A read at the end of a stream may
// still count as success, so the loop also stops on zero bytes got.
QByteArray Written(const CGraphicValue& value, bool previewOnly)
{
    auto stream = std::make_shared<CBytes_IStream>();
    WriteGraphicRecord(stream, previewOnly, value, kBudget);
    QByteArray bytes;
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got)
        bytes.append(buffer, int(got));
    return bytes;
}

// Rewound after the write, so the reader starts at the record's first byte. Reading moves the
// position, which is why the tests build a new stream for each read.
std::shared_ptr<IStream> StreamOf(const QByteArray& bytes)
{
    auto stream = std::make_shared<CBytes_IStream>();
    stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    return stream;
}

// A value without a bitmap gives the invalid size (-1, -1), so a comparison fails with a message
// instead of following a null pointer.
QSize SizeOf(const CGraphicValue& value)
{
    return value.bitmap ? picturetest::SizeOf(value.bitmap) : QSize();
}

} // namespace

TEST(GraphicRecord, AnEmptyValueIsItsHeadAlone)
{
    // Two bytes of version, 0x0100 with the low byte first, four bytes of kind, zero for Empty,
    // and four bytes of colour, all FF for NO_COLOR.
    EXPECT_EQ(testsupport::hexText(Written(CGraphicValue(), false)), QStringLiteral("00 01 00 00 00 00 FF FF FF FF"));
}

TEST(GraphicRecord, ABitmapRecordKeepsThePreviewAndTheFullPictureBehindItsHead)
{
    const CGraphicValue value(picturetest::Make(Drawing(200, 150)), 0x00332211, kNoKey);
    const QByteArray full = Written(value, false);
    const QByteArray preview = Written(value, true);
    // The head again, with kind 1 for Bitmap and the colour 0x00332211 stored low byte first as 11
    // 22 33 00.
    EXPECT_EQ(testsupport::hexText(full.left(12)), QStringLiteral("00 01 01 00 00 00 11 22 33 00 00 01"));
    // The two records agree up to the last four bytes of the preview record. There the full record
    // goes on with its full picture, while the preview record ends in four zeros.
    EXPECT_TRUE(full.startsWith(preview.left(preview.size() - 4)));
    EXPECT_TRUE(preview.endsWith(QByteArray(4, '\0'))); // no full picture

    for (const bool wholly : {false, true}) {
        const CGraphicValue back = ReadGraphicRecord(StreamOf(full), wholly, kNoKey, kName);
        EXPECT_EQ(back.kind, CGraphicValue::Bitmap);
        EXPECT_EQ(back.transparencyColor, 0x00332211u);
        ovuImage::COLORREF applied = 0;
        ASSERT_TRUE(back.bitmap);
        // The colour must be set on the decoded bitmap itself as well as in the value's own field.
        EXPECT_EQ(back.bitmap->GetMaskColor(&applied), S_OK);
        EXPECT_EQ(applied, 0x00332211u);
        if (wholly)
            EXPECT_EQ(SizeOf(back), QSize(200, 150));
        else
            EXPECT_EQ(SizeOf(back), QSize(64, 48));
    }
    EXPECT_EQ(ReadStoredGraphicKind(StreamOf(full)), CGraphicValue::Bitmap);
}

TEST(GraphicRecord, AMaskMakesSchemaTwoAndComesBackAppliedToTheBitmap)
{
    // The value has a mask and no colour, so the colour bytes below stay FF while the version word
    // rises to 0x0200.
    const CGraphicValue value(picturetest::Make(Drawing(40, 30)), GreyMask(40, 30), kNoKey);
    const QByteArray bytes = Written(value, false);
    EXPECT_EQ(testsupport::hexText(bytes.left(10)), QStringLiteral("00 02 01 00 00 00 FF FF FF FF"));

    const CGraphicValue back = ReadGraphicRecord(StreamOf(bytes), true, kNoKey, kName);
    ASSERT_TRUE(back.mask);
    EXPECT_EQ(picturetest::SizeOf(back.mask), QSize(40, 30));
    ovuImage::ImagePtr applied;
    EXPECT_EQ(back.bitmap->GetMaskImage(&applied), S_OK);
    ASSERT_TRUE(applied);
    EXPECT_EQ(picturetest::SizeOf(applied), QSize(40, 30));

    const CGraphicValue::Transparency transparency = ReadGraphicTransparency(StreamOf(bytes));
    EXPECT_EQ(transparency.color, ovuImage::NO_COLOR);
    EXPECT_TRUE(transparency.mask);
}

TEST(GraphicRecord, OnlyVersionsOneAndTwoAreRead)
{
    QByteArray bytes = Written(CGraphicValue(picturetest::Make(Drawing(20, 10)), 0x00FF00, kNoKey), false);
    // The low byte of the version does not count; only the high byte decides whether the record is
    // read.
    bytes[0] = char(0x05); // 0x0105 reads as 0x0100
    EXPECT_EQ(SizeOf(ReadGraphicRecord(StreamOf(bytes), true, kNoKey, kName)), QSize(20, 10));

    bytes[0] = 0;
    // Version 0x0300. None of the three readers throws on it; each gives its empty answer.
    bytes[1] = char(0x03);
    EXPECT_EQ(ReadGraphicRecord(StreamOf(bytes), true, kNoKey, kName).kind, CGraphicValue::Empty);
    EXPECT_EQ(ReadStoredGraphicKind(StreamOf(bytes)), CGraphicValue::Empty);
    const CGraphicValue::Transparency none = ReadGraphicTransparency(StreamOf(bytes));
    EXPECT_EQ(none.color, ovuImage::NO_COLOR);
    EXPECT_FALSE(none.mask);
}

TEST(GraphicRecord, EveryCutOfARecordFailsAsEndOfFile)
{
    const CGraphicValue value(picturetest::Make(Drawing(30, 20)), GreyMask(30, 20), kNoKey);
    const QByteArray bytes = Written(value, false);
    // Runs from the empty stream to the record short of its last byte. A full read has to throw at
    // every one of these lengths. An exception of another type is not caught here and fails the
    // test.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        for (const bool full : {false, true}) {
            const auto stream = StreamOf(bytes.left(cut));
            try {
                ReadGraphicRecord(stream, full, kNoKey, kName);
                // The preview needs only the part of the record before the full picture.
                EXPECT_FALSE(full) << "cut at " << cut;
            } catch (const Archive::EndOfFile&) {
            }
        }
    }
}

TEST(GraphicRecord, APlaceKeyDigestsTheTagItsZeroTheTextAndTheNumber)
{
    // The length 8 takes the seven letters and the terminating zero. The text follows as UTF-16
    // with the low byte first and without a terminator, then the number as four bytes, low byte
    // first: 8 + 4 + 4 = 16 bytes digested.
    const QByteArray input = QByteArray("graphic", 8) + QByteArray("a\0b\0", 4) + QByteArray("\1\0\0\0", 4);
    unsigned char digest[16];
    MD5Digest(digest, input.constData(), std::size_t(input.size()));
    const GraphicKey key = MakePlaceKey("graphic", u"ab", 1);
    EXPECT_TRUE(std::equal(key.begin(), key.end(), digest));
    EXPECT_NE(MakePlaceKey("graphic", u"ab", 0), key);
    // Leaving the number out gives another key than passing 1.
    EXPECT_NE(MakePlaceKey("graphic", u"ab"), key);
}
