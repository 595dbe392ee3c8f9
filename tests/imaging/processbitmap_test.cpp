#include "picturehelpers.h"

#include "platform/variant.h"
#include "support/printers.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace picturetest;

namespace {

// Keeps every record it is handed (count included) and, when told, changes one row.
class RowRecorder final : public IBitmapProcess, public IBitmapProcessRaster {
public:
    RowRecorder(SHORT alignment, bool writes) : m_alignment(alignment), m_writes(writes) {}

    HRESULT QueryRaster(IBitmapProcessRaster** raster) override { return *raster = this, S_OK; }
    HRESULT GetName(QString* name) override { return *name = QString(), S_OK; }
    HRESULT GetProperty(SHORT property, VARIANT* value) override
    {
        value->vt = VT_I2;
        value->iVal = property == PROP_ACCESS ? (m_writes ? 1 : 0) : m_alignment;
        return S_OK;
    }
    HRESULT Begin() override { return ++begun, S_OK; }
    HRESULT End() override { return ++ended, S_OK; }
    HRESULT GetPixelFormat(LONG* format) override { return *format = 0, S_OK; }
    HRESULT GetChannelOffsets(LONG* r, LONG* g, LONG* b) override { return *r = 2, *g = 1, *b = 0, S_OK; }
    HRESULT GetRowOrder(LONG* order) override { return *order = 0, S_OK; }
    HRESULT ProcessRow(LONG row, BYTE* record) override
    {
        const quint16 count = qFromLittleEndian<quint16>(record);
        counts.push_back(count);
        rows.push_back(QByteArray(reinterpret_cast<const char*>(record) + 2, count));
        if (row == changeRow)
            record[2] = BYTE(record[2] ^ 0xFF); // blue of the first pixel
        return S_OK;
    }

    int changeRow = -1;
    int begun = 0, ended = 0;
    std::vector<quint16> counts;
    std::vector<QByteArray> rows;

private:
    SHORT m_alignment;
    bool m_writes;
};

QByteArray OwnForm(const ImagePtr& picture)
{
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<IImageExtended>(picture)->SaveToStream(&stream, 0), S_OK);
    return bytes;
}

} // namespace

// Every alignment, the unpadded counted form 5 among them, leads with the row's byte count.
class CountedRows : public ::testing::TestWithParam<SHORT> {};

TEST_P(CountedRows, EachRecordStartsWithTheCountOfItsPixelBytes)
{
    const QImage image = Pattern(7, 3);
    ImagePtr picture = Make(image);
    RowRecorder recorder(GetParam(), false);
    ASSERT_EQ(picture->ProcessBitmap(&recorder, PROCESS_RASTER), S_OK);
    ASSERT_EQ(recorder.rows.size(), 3u);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(recorder.counts[y], 21);
        QByteArray expected;
        for (int x = 0; x < 7; ++x) {
            const QRgb c = image.pixel(x, y);
            expected.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        EXPECT_EQ(recorder.rows[y], expected) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Alignments, CountedRows, ::testing::Values<SHORT>(1, 2, 4, 5, 8));

TEST(ProcessBitmap, RefusesRowsLongerThanTheCountHoldsBeforeTheFirstRow)
{
    // 21845 pixels make 65535 bytes, the longest row a 16-bit count holds.
    ImagePtr widest = Make(Pattern(21845, 1));
    RowRecorder fits(4, false);
    ASSERT_EQ(widest->ProcessBitmap(&fits, PROCESS_RASTER), S_OK);
    EXPECT_EQ(fits.counts, (std::vector<quint16>{65535}));

    ImagePtr tooWide = Make(Pattern(21846, 2));
    RowRecorder refused(4, false);
    EXPECT_EQ(tooWide->ProcessBitmap(&refused, PROCESS_RASTER), E_INVALIDARG);
    EXPECT_EQ(refused.begun, 0);
    EXPECT_TRUE(refused.rows.empty());
}

TEST(ProcessBitmap, RefusesAlignmentsItDoesNotKnow)
{
    ImagePtr picture = Make(Pattern(2, 2));
    RowRecorder recorder(3, false);
    EXPECT_EQ(picture->ProcessBitmap(&recorder, PROCESS_RASTER), E_INVALIDARG);
    EXPECT_TRUE(recorder.rows.empty());
}

// Pictures whose pixels the three-byte record cannot carry whole: grey and alpha.
TEST(ProcessBitmap, AWritingProcessorThatChangesNothingLeavesThePictureBitIdentical)
{
    QImage alpha = Pattern(6, 4, QImage::Format_ARGB32);
    alpha.setPixel(1, 1, qRgba(40, 50, 60, 0));
    alpha.setPixel(2, 2, qRgba(200, 10, 90, 128));
    QImage grey(6, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            grey.scanLine(y)[x] = uchar(x * 40 + y);
    for (const QImage& image : {alpha, grey, Pattern(6, 4)}) {
        ImagePtr picture = Make(image);
        const QByteArray before = OwnForm(picture);
        RowRecorder reader(4, true);
        ASSERT_EQ(picture->ProcessBitmap(&reader, PROCESS_RASTER), S_OK);
        EXPECT_EQ(OwnForm(picture), before) << image.format();
    }
}

TEST(ProcessBitmap, OnlyTheRowsAProcessorChangedAreWrittenBack)
{
    QImage image = Pattern(5, 3, QImage::Format_ARGB32);
    image.setPixel(0, 1, qRgba(1, 2, 3, 77));
    ImagePtr picture = Make(image);
    ImagePtr copy;
    ASSERT_EQ(CreateImage(&copy), S_OK);
    ASSERT_EQ(copy->CopyFrom(picture.get()), S_OK);
    const QByteArray copyBefore = OwnForm(copy);

    RowRecorder writer(4, true);
    writer.changeRow = 1;
    ASSERT_EQ(picture->ProcessBitmap(&writer, PROCESS_RASTER), S_OK);
    QImage expected = image;
    expected.setPixel(0, 1, qRgba(1, 2, 3 ^ 0xFF, 77)); // alpha kept
    EXPECT_EQ(OwnForm(picture), OwnForm(Make(expected)));
    EXPECT_EQ(OwnForm(copy), copyBefore); // the copy is independent
}

namespace {

// A picture of every kind of pixel the raster key meets, its width no multiple of four.
QImage KeyedPhoto(QImage::Format format)
{
    QImage image(1001, 67, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7 + y) & 255, (x * y) & 255, (x ^ (y * 3)) & 255, (x + y * 5) & 255));
    return image;
}

std::string RowDigest(const RowRecorder& recorder)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (const QByteArray& row : recorder.rows)
        md5.addData(row);
    return md5.result().toHex().toStdString();
}

struct KeyCase {
    const char* name;
    QImage::Format format;
    const char* digest;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class RasterKeyRows : public ::testing::TestWithParam<KeyCase> {};

} // namespace

// The rows the raster key digests, as the content keys stored in jobs were made of them: blue,
// green and red of each pixel, in counted rows of access 1 and alignment 5.
TEST_P(RasterKeyRows, DigestAsTheKeysStoredInJobsWereMade)
{
    const QImage image = KeyedPhoto(GetParam().format);
    ImagePtr picture = Make(image);
    RowRecorder recorder(5, true);
    ASSERT_EQ(picture->ProcessBitmap(&recorder, PROCESS_RASTER), S_OK);
    ASSERT_EQ(recorder.rows.size(), std::size_t(image.height()));
    QCryptographicHash expected(QCryptographicHash::Md5);
    const QImage pixels = BitmapToQImage(picture);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb c = pixels.pixel(x, y);
            const char bgr[3] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c))};
            expected.addData(bgr, 3);
        }
    EXPECT_EQ(RowDigest(recorder), expected.result().toHex().toStdString());
    EXPECT_EQ(RowDigest(recorder), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RasterKeyRows,
                         ::testing::Values(KeyCase{"colour", QImage::Format_RGB32, "de6c9b0089a231a65617ba60bf4c4cbc"},
                                           KeyCase{"alpha", QImage::Format_ARGB32, "de6c9b0089a231a65617ba60bf4c4cbc"},
                                           KeyCase{"grey", QImage::Format_Grayscale8, "16bd702a7a0d4d47607badeeb2eea978"}),
                         testsupport::PrintedName());
