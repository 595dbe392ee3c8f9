#include "document/store/documentruntime.h"

#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "imaging/picturehelpers.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <thread>
#include <tuple>
#include <vector>

using ovuImage::ImagePtr;
using picturetest::SizeOf;

namespace {

// A photograph's worth of content: shaded backgrounds, soft round shapes and some edges.
QImage Photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb(60 + x * 150 / width, 90 + y * 120 / height, 200 - (x + y) * 120 / (width + height)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 180, 150));
    painter.drawEllipse(QRectF(width * 0.3, height * 0.15, width * 0.4, height * 0.6));
    painter.setBrush(QColor(40, 40, 60));
    painter.drawRect(QRectF(width * 0.1, height * 0.7, width * 0.8, height * 0.08));
    return image;
}

QByteArray Jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "png"));
    return bytes;
}

// The path the stores took before: the whole picture, then ShrinkBitmap.
ImagePtr WholeThenShrunk(QByteArray bytes, DWORD budget, int bytesPerPixel, int depth)
{
    CBytes_IStream stream(&bytes);
    return ShrinkBitmap(LoadImageFromStream(&stream), budget, bytesPerPixel, depth, false);
}

ImagePtr FromBytes(QByteArray bytes, DWORD budget, int bytesPerPixel, int depth)
{
    CBytes_IStream stream(&bytes);
    return LoadImageFromStream(&stream, budget, bytesPerPixel, depth);
}

struct Difference {
    double mean = 0;
    int most = 0;
};

Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int delta : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += std::abs(delta);
                d.most = std::max(d.most, std::abs(delta));
            }
        }
    d.mean = sum / (3.0 * a.width() * a.height());
    return d;
}

class ScopedResizeDraftOnly {
public:
    explicit ScopedResizeDraftOnly(bool on) { SetResizeDraftOnly(on); }
    ~ScopedResizeDraftOnly() { SetResizeDraftOnly(false); }
};

struct BudgetCase {
    const char* name;
    DWORD budget;
    int bytesPerPixel;
    int depth;
    bool draft;
    bool wholeDecode; // no reduced scale covers the reduced size (or nothing is reduced)
};

void PrintTo(const BudgetCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReducedLoadTest : public ::testing::TestWithParam<BudgetCase> {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_jpeg = new QByteArray(Jpeg(Photo(1600, 1200)));
        QFile file(s_dir->filePath(QStringLiteral("photo.jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*s_jpeg);
    }
    static void TearDownTestSuite()
    {
        delete s_jpeg;
        delete s_dir;
    }
    static QString Path() { return s_dir->filePath(QStringLiteral("photo.jpg")); }

    static QTemporaryDir* s_dir;
    static QByteArray* s_jpeg;
};

QTemporaryDir* ReducedLoadTest::s_dir = nullptr;
QByteArray* ReducedLoadTest::s_jpeg = nullptr;

} // namespace

TEST_P(ReducedLoadTest, GivesTheSizeOfTheWholePathAndItsPixelsUpToResampling)
{
    const BudgetCase& c = GetParam();
    const ScopedResizeDraftOnly draft(c.draft);
    ImagePtr expected = WholeThenShrunk(*s_jpeg, c.budget, c.bytesPerPixel, c.depth);
    ASSERT_NE(expected, nullptr);
    const QImage want = BitmapToQImage(expected);

    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from the file" : "from a stream");
        ImagePtr reduced = fromFile ? LoadImageFromFile(Path(), c.budget, c.bytesPerPixel, c.depth)
                                    : FromBytes(*s_jpeg, c.budget, c.bytesPerPixel, c.depth);
        ASSERT_NE(reduced, nullptr);
        EXPECT_EQ(SizeOf(reduced), SizeOf(expected));
        const QImage got = BitmapToQImage(reduced);
        ASSERT_EQ(got.size(), want.size());
        if (c.wholeDecode) {
            EXPECT_EQ(got, want);
            continue;
        }
        // DCT scaling averages blocks where resampling averages pixels: the pictures agree
        // but for rounding and the edges, which the two filters draw a little differently.
        // The faster resampling picks one pixel of a block or of its average, so at an edge
        // it may land on either side.
        const Difference d = Compare(got, want);
        EXPECT_LT(d.mean, c.draft ? 1.0 : 0.5);
        if (!c.draft) {
            EXPECT_LE(d.most, 32);
        }
        EXPECT_NE(got, want) << "the pixels came from the whole picture";
    }
}

// 1600 x 1200 at 3 bytes a pixel is 5,760,000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Budgets, ReducedLoadTest,
    ::testing::Values(BudgetCase{"HalfScale", 1048576, 3, 24, false, false},      // 682 x 512 from 800 x 600
                      BudgetCase{"QuarterScale", 300000, 3, 24, false, false},    // 365 x 273 from 400 x 300
                      BudgetCase{"EighthScale", 80000, 3, 24, false, false},      // 188 x 141 from 200 x 150
                      BudgetCase{"EighthScaleDraft", 80000, 3, 24, true, false},  // picked, not averaged
                      BudgetCase{"EighthScaleExactGrey", 30000, 1, 8, false, false}, // 200 x 150 itself
                      BudgetCase{"WholeThenResampled", 4000000, 3, 24, false, true},
                      BudgetCase{"FitsTheBudget", 6000000, 3, 24, false, true},
                      BudgetCase{"NoBudget", 0, 3, 24, false, true}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

TEST_F(ReducedLoadTest, ReadsAtTheStreamsPosition)
{
    QByteArray bytes = QByteArray("leading record bytes") + *s_jpeg;
    CBytes_IStream stream(&bytes);
    ASSERT_EQ(stream.Seek(20, STREAM_SEEK_SET, nullptr), S_OK);
    ImagePtr picture = LoadImageFromStream(&stream, 80000, 3, 24);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(BitmapToQImage(picture), BitmapToQImage(FromBytes(*s_jpeg, 80000, 3, 24)));
}

TEST_F(ReducedLoadTest, WorkerThreadsGetWhatOneThreadGets)
{
    const QImage expected = BitmapToQImage(LoadImageFromFile(Path(), 80000, 3, 24));
    ASSERT_EQ(expected.size(), QSize(188, 141));
    std::vector<QImage> results(8);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < results.size(); ++i)
        workers.emplace_back([&, i] {
            ImagePtr picture = i % 2 ? LoadImageFromFile(Path(), 80000, 3, 24) : FromBytes(*s_jpeg, 80000, 3, 24);
            if (picture)
                results[i] = BitmapToQImage(picture);
        });
    for (std::thread& t : workers)
        t.join();
    for (const QImage& result : results)
        EXPECT_EQ(result, expected);
}

TEST(ReducedLoad, OtherPicturesGiveExactlyWhatShrinkBitmapGives)
{
    const QImage photo = Photo(300, 200);
    ImagePtr whole = WholeThenShrunk(Png(photo), 0, 3, 24);
    QByteArray form;
    CBytes_IStream out(&form);
    std::shared_ptr<ovuImage::IImageExtended> ext;
    ASSERT_EQ(ovuImage::QueryInterface(whole, &ext), S_OK);
    ASSERT_EQ(ext->SaveToStream(&out, 0), S_OK);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(path, "png"));
    for (const auto& [budget, bytesPerPixel, depth] :
         {std::tuple{DWORD(20000), 3, 24}, std::tuple{DWORD(9000), 1, 8}}) {
        const QImage expected = BitmapToQImage(WholeThenShrunk(Png(photo), budget, bytesPerPixel, depth));
        EXPECT_EQ(BitmapToQImage(FromBytes(Png(photo), budget, bytesPerPixel, depth)), expected);
        EXPECT_EQ(BitmapToQImage(FromBytes(form, budget, bytesPerPixel, depth)), expected);
        EXPECT_EQ(BitmapToQImage(LoadImageFromFile(path, budget, bytesPerPixel, depth)), expected);
    }
}

TEST(ReducedLoad, FailuresGiveNull)
{
    QByteArray empty;
    CBytes_IStream none(&empty);
    EXPECT_EQ(LoadImageFromStream(&none, 1048576, 3, 24), nullptr);
    EXPECT_EQ(LoadImageFromStream(nullptr, 1048576, 3, 24), nullptr);
    EXPECT_EQ(FromBytes("this is no picture", 1048576, 3, 24), nullptr);
    EXPECT_EQ(FromBytes(QByteArray("\xFF\xD8\xFF", 3) + QByteArray(100, '\0'), 1048576, 3, 24), nullptr);
    QTemporaryDir dir;
    EXPECT_EQ(LoadImageFromFile(dir.filePath(QStringLiteral("missing.jpg")), 1048576, 3, 24), nullptr);
    EXPECT_EQ(LoadImageFromFile(QString(), 1048576, 3, 24), nullptr);
    // A budget of one byte makes both sides 0, which no picture can have.
    EXPECT_EQ(FromBytes(Jpeg(Photo(100, 100)), 1, 3, 24), nullptr);
}
