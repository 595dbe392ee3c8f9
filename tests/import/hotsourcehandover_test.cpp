// The hand-over of capture programs: the two messages as they arrive in pieces, and the
// packed bitmaps they carry, decoded at every depth and refused when their header does not
// hold or their rows are not all there.

#include "hotsourcebitmaps.h"

#include "import/hotsourcehandover.h"

#include <gtest/gtest.h>

namespace {

using namespace hotsourcetest;

// The pointer looks into the array's own buffer, so it holds only while the array lives and is not
// changed; take it again after each append, remove or Put.
const uchar* Bytes(const QByteArray& bytes)
{
    return reinterpret_cast<const uchar*>(bytes.constData());
}

// Overwrites one header field in place. As many bytes go in as come out, so everything behind the
// field keeps its offset, and the value is stored little-endian whatever the byte order of the
// host.
template <class T>
void Put(QByteArray& bytes, int at, T value)
{
    uchar little[sizeof(T)];
    qToLittleEndian<T>(value, little);
    bytes.replace(at, int(sizeof(T)), reinterpret_cast<const char*>(little), int(sizeof(T)));
}

struct RowCase {
    const char* name;
    int bits;
    int width;
    // Written over biClrUsed at byte 32; 0 leaves the length of the table to the depth.
    quint32 coloursUsed;
    qint64 rowBytes;
    // Entries expected in the table, four bytes each; 0 above eight bits, where pixels hold their
    // colour themselves.
    int colours;
};

void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << c.name;
}

class BitmapRows : public testing::TestWithParam<RowCase> {};

// Rows take whole 32-bit words; the colour table is as long as biClrUsed says, or the whole
// palette of the depth when it says 0.
TEST_P(BitmapRows, TakeWholeWordsAndTheirColourTable)
{
    const RowCase& c = GetParam();
    // MakeBitmap writes the whole palette even where fewer colours are then claimed. With 12 of
    // 256 colours the array has 1080 bytes but the layout must say 40 + 48 + 16 = 104, so the size
    // has to come from the header and not from the length passed in.
    QByteArray bitmap = MakeBitmap({c.bits, false, false}, c.width, 2);
    Put<quint32>(bitmap, 32, c.coloursUsed);
    hotsource::BitmapLayout layout;
    ASSERT_TRUE(hotsource::ReadBitmapLayout(Bytes(bitmap), bitmap.size(), &layout));
    EXPECT_EQ(layout.rowBytes, c.rowBytes);
    EXPECT_EQ(layout.colours, c.colours);
    EXPECT_EQ(layout.pixelOffset, 40 + 4 * c.colours);
    EXPECT_EQ(layout.size, 40 + 4 * c.colours + 2 * c.rowBytes);
}

// Widths are chosen around the word boundary: 101 pixels of 24 bits are 2424 bits, which round up
// to 76 words or 304 bytes; 33 pixels of one bit spill into a second word; three pixels of 32 bits
// fill their 12 bytes without padding.
INSTANTIATE_TEST_SUITE_P(Cases, BitmapRows,
                         testing::Values(RowCase{"TwentyFourBitsWidth101", 24, 101, 0, 304, 0},
                                         RowCase{"OneBitWidth33", 1, 33, 0, 8, 2},
                                         RowCase{"FourBitsWidth9", 4, 9, 0, 8, 16},
                                         RowCase{"EightBitsTwelveColoursUsed", 8, 5, 12, 8, 12},
                                         RowCase{"SixteenBitsWidth3", 16, 3, 0, 8, 0},
                                         RowCase{"ThirtyTwoBitsWidth3", 32, 3, 0, 12, 0}),
                         [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

class BitmapDepths : public testing::TestWithParam<BitmapKind> {};

// QImage equality compares the format too, so each depth has to decode to RGB32. The cut at the
// end is refused even where the lost byte is mere padding: 13 pixels of 24 bits use 39 of the 40
// bytes in a row.
TEST_P(BitmapDepths, DecodeToTheirPixels)
{
    const BitmapKind& kind = GetParam();
    // An odd width leaves padding at the end of every row.
    const QByteArray bitmap = MakeBitmap(kind, 13, 5);
    const QImage decoded = hotsource::DecodeBitmap(Bytes(bitmap), bitmap.size());
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded, ExpectedPixels(kind, 13, 5));
    // Not one byte fewer.
    EXPECT_TRUE(hotsource::DecodeBitmap(Bytes(bitmap), bitmap.size() - 1).isNull());
}

// Sixteen bits come both ways because the channels differ: 5-5-5 without masks, 5-6-5 with them,
// so green has one bit more.
INSTANTIATE_TEST_SUITE_P(Kinds, BitmapDepths,
                         testing::Values(BitmapKind{1, false, false}, BitmapKind{1, true, false}, BitmapKind{4, false, false},
                                         BitmapKind{4, true, false}, BitmapKind{8, false, false}, BitmapKind{8, true, false},
                                         BitmapKind{16, false, false}, BitmapKind{16, true, true},
                                         BitmapKind{24, false, false}, BitmapKind{24, true, false},
                                         BitmapKind{32, false, false}, BitmapKind{32, true, true}));

struct RefusedCase {
    const char* name;
    int at;        // byte of the header changed
    int width;     // of the field: 2 or 4
    // Wide enough for signed and unsigned fields alike; the cast in the test keeps the low bits,
    // so a width of -4 is written as 0xFFFFFFFC.
    qint64 value;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedBitmaps : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedBitmaps, AreNotDecoded)
{
    const RefusedCase& c = GetParam();
    // The kind with bit fields puts the masks at bytes 40 to 51, which lets a case spoil the red
    // one at byte 40.
    QByteArray bitmap = MakeBitmap({32, false, true}, 4, 3);
    if (c.width == 2)
        Put<quint16>(bitmap, c.at, quint16(c.value));
    else
        Put<quint32>(bitmap, c.at, quint32(c.value));
    // Enough bytes behind, so that only the changed field can refuse it.
    bitmap.append(QByteArray(2048, '\0'));
    hotsource::BitmapLayout layout;
    EXPECT_FALSE(hotsource::ReadBitmapLayout(Bytes(bitmap), bitmap.size(), &layout));
    EXPECT_TRUE(hotsource::DecodeBitmap(Bytes(bitmap), bitmap.size()).isNull());
}

// Some values sit just past a limit. The lowest 32-bit height has no positive counterpart, so it
// cannot be negated as a top-down height. 0x00F0F000 splits the red mask into two runs of bits
// with a gap between them. A header of 4000 bytes is still longer than the 2148 bytes the test
// passes, while a table of 257 colours would fit in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBitmaps,
    testing::Values(RefusedCase{"CoreHeader", 0, 4, 12}, RefusedCase{"HeaderLongerThanTheBytes", 0, 4, 4000},
                    RefusedCase{"NoWidth", 4, 4, 0}, RefusedCase{"NegativeWidth", 4, 4, -4},
                    RefusedCase{"TooWide", 4, 4, 70000}, RefusedCase{"NoHeight", 8, 4, 0},
                    RefusedCase{"LowestHeight", 8, 4, qint64(INT32_MIN)},
                    RefusedCase{"TwoPlanes", 12, 2, 2},
                    RefusedCase{"TwoBits", 14, 2, 2}, RefusedCase{"RunLengths", 16, 4, 1},
                    RefusedCase{"Jpeg", 16, 4, 4}, RefusedCase{"MasksApart", 40, 4, 0x00F0F000},
                    RefusedCase{"TooManyColours", 32, 4, 257}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(BitmapHandOver, FewBitsMayNotNameMoreColoursThanTheyIndex)
{
    QByteArray bitmap = MakeBitmap({4, false, false}, 4, 2);
    // Room for a seventeenth entry: 40 + 68 + 8 bytes are needed and 176 are there, so the second
    // refusal comes from the count and not from a short buffer.
    bitmap.append(QByteArray(64, '\0'));
    Put<quint32>(bitmap, 32, 16);
    EXPECT_FALSE(hotsource::DecodeBitmap(Bytes(bitmap), bitmap.size()).isNull());
    Put<quint32>(bitmap, 32, 17);
    EXPECT_TRUE(hotsource::DecodeBitmap(Bytes(bitmap), bitmap.size()).isNull());
}

TEST(BitmapHandOver, IndicesPastTheColourTableShowBlack)
{
    QByteArray bitmap = MakeBitmap({8, true, false}, 4, 1);
    // Two colours: the table ends at byte 48, and the row's indices 0, 7, 14, 21 follow it.
    Put<quint32>(bitmap, 32, 2);
    // The smaller count moves the place where the row is looked for from byte 1064 to byte 48;
    // taking out the other 254 entries moves the row there as well.
    bitmap.remove(48, 4 * 254);
    const QImage decoded = hotsource::DecodeBitmap(Bytes(bitmap), bitmap.size());
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.pixel(0, 0), PaletteColour(0));
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(decoded.pixel(x, 0), qRgb(0, 0, 0)) << x;
}

// Only the round trip is fixed here, not the depth or the row order that PackBitmap picks.
TEST(BitmapHandOver, PackedPicturesDecodeToThemselves)
{
    const QImage picture = ExpectedPixels({24, false, false}, 7, 3);
    const QByteArray packed = hotsource::PackBitmap(picture);
    EXPECT_EQ(hotsource::DecodeBitmap(Bytes(packed), packed.size()), picture);
}

TEST(BitmapHandOver, ABmpFileGivesItsBitmapWithTheRowsBehindTheTable)
{
    const BitmapKind kind{8, false, false};
    const QByteArray packed = MakeBitmap(kind, 5, 3);
    const int pixelOffset = 40 + 4 * 256;
    // With a gap of 6 the table ends at byte 1078 of the file and the rows start at 1084. The
    // result must equal the bitmap without the gap, so the filler has to be dropped by following
    // the pixel offset in the file header.
    for (const int gap : {0, 6}) {
        SCOPED_TRACE(gap);
        EXPECT_EQ(hotsource::PackedBitmapOfBmpFile(BmpFile(packed, pixelOffset, gap)), packed);
    }
    QByteArray cut = BmpFile(packed, pixelOffset);
    cut.chop(1);
    EXPECT_TRUE(hotsource::PackedBitmapOfBmpFile(cut).isEmpty());
    EXPECT_TRUE(hotsource::PackedBitmapOfBmpFile(QByteArray("BM")).isEmpty());
    EXPECT_TRUE(hotsource::PackedBitmapOfBmpFile(packed).isEmpty()) << "no file header";
}

// Every prefix of a stream of messages waits for more; the whole gives each message once.
TEST(HandOverMessages, ArriveInAnyPieces)
{
    const QByteArray bitmap = MakeBitmap({24, false, false}, 3, 2);
    const QByteArray stream = hotsource::WriteBitmapNoMessage(-12) + hotsource::WriteBitmapMessage(bitmap);
    const qint64 first = hotsource::WriteBitmapNoMessage(-12).size();
    for (qint64 cut = 0; cut < first; ++cut) {
        hotsource::Message message;
        qint64 used = 0;
        EXPECT_EQ(hotsource::ReadMessage(stream.constData(), cut, &message, &used), hotsource::ReadResult::NeedMore) << cut;
    }
    hotsource::Message message;
    qint64 used = 0;
    // Both messages are in the buffer, yet one call gives only the first; `used` tells the caller
    // where the next one starts.
    ASSERT_EQ(hotsource::ReadMessage(stream.constData(), stream.size(), &message, &used), hotsource::ReadResult::Complete);
    EXPECT_EQ(message.kind, hotsource::Message::BitmapNo);
    EXPECT_EQ(message.number, -12);
    EXPECT_EQ(used, first);
    for (qint64 cut = first; cut < stream.size(); ++cut)
        EXPECT_EQ(hotsource::ReadMessage(stream.constData() + first, cut - first, &message, &used),
                  hotsource::ReadResult::NeedMore)
            << cut;
    ASSERT_EQ(hotsource::ReadMessage(stream.constData() + first, stream.size() - first, &message, &used),
              hotsource::ReadResult::Complete);
    EXPECT_EQ(message.kind, hotsource::Message::Bitmap);
    EXPECT_EQ(message.bitmap, bitmap);
    // Counted from the pointer passed in, not from the start of the stream.
    EXPECT_EQ(used, stream.size() - first);
}

TEST(HandOverMessages, OthersAreRefusedBeforeTheirPayloadArrives)
{
    const auto read = [](const QByteArray& bytes) {
        hotsource::Message message;
        qint64 used = 0;
        return hotsource::ReadMessage(bytes.constData(), bytes.size(), &message, &used);
    };
    QByteArray unknown = hotsource::WriteBitmapNoMessage(1);
    unknown[1] = 'X';
    EXPECT_EQ(read(unknown), hotsource::ReadResult::Refused);
    EXPECT_EQ(read(QByteArray(1, '\0')), hotsource::ReadResult::Refused) << "an empty name";
    QByteArray longNumber = hotsource::WriteBitmapNoMessage(1);
    // Byte 16 lies behind the name of the message. The answer must be a refusal and not NeedMore,
    // or the reader would go on waiting for a message it can never accept.
    longNumber[16] = 5;
    EXPECT_EQ(read(longNumber), hotsource::ReadResult::Refused);
    // The length of a bitmap beyond the bound is refused from the header alone.
    QByteArray huge = hotsource::WriteBitmapMessage(QByteArray()).left(18);
    // The length fills bytes 14 to 17, the last of the 18 kept, and no payload follows; a bound
    // checked only once the payload is there would give NeedMore.
    Put<quint32>(huge, 14, quint32(hotsource::kMaxBitmapBytes + 1));
    EXPECT_EQ(read(huge), hotsource::ReadResult::Refused);
}

} // namespace
