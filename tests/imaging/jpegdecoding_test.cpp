#include "jpegfiles.h"
#include "picturehelpers.h"

#include "foundation/comerror.h"
#include "imaging/jpegdecoder.h"
#include "imaging/jpegentropy.h"
#include "imaging/poolthreads.h"
#include "imaging/picture.h"
#include "imaging/picturerefusal.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <thread>
#include <vector>

#include <jpeglib.h>

using namespace ovuImage;
using namespace picturetest;

namespace {

// Smooth shades with a few sharp edges, as photographs have.
QImage Scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = (x / 37 + y / 29) % 5 == 0;
            image.setPixel(x, y, qRgb(x * 255 / width, edge ? 230 : y * 200 / height, (x + y) % 256));
        }
    return image;
}

// A CMYK or YCCK JPEG file as print workflows write them (Adobe's inverted CMYK), made
// with libjpeg itself: Qt writes no such files.
QByteArray FourChannelJpeg(const QImage& image, J_COLOR_SPACE stored)
{
    std::vector<JSAMPLE> samples(std::size_t(image.width()) * 4);
    return jpegtest::LibjpegFile(
        image.width(), image.height(), 4, JCS_CMYK,
        [&](jpeg_compress_struct& info) {
            jpeg_set_colorspace(&info, stored);
            jpeg_set_quality(&info, 90, TRUE);
        },
        [&](int y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Inverted: 255 is no ink. K takes the darkest part.
                const int k = std::max({qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 1});
                samples[std::size_t(x) * 4 + 0] = JSAMPLE(qRed(line[x]) * 255 / k);
                samples[std::size_t(x) * 4 + 1] = JSAMPLE(qGreen(line[x]) * 255 / k);
                samples[std::size_t(x) * 4 + 2] = JSAMPLE(qBlue(line[x]) * 255 / k);
                samples[std::size_t(x) * 4 + 3] = JSAMPLE(k);
            }
            return samples.data();
        });
}

QByteArray QtJpeg(const QImage& image, int quality, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

using JpegFiles = FilesOnDisk;

struct WholeCase {
    const char* name;
    QByteArray (*make)();
};

void PrintTo(const WholeCase& c, std::ostream* os)
{
    *os << c.name;
}

class WholeJpegTest : public JpegFiles, public ::testing::WithParamInterface<WholeCase> {};

} // namespace

TEST_P(WholeJpegTest, DecodesAsQtsReaderDecodes)
{
    // Equal pixels make equal picture forms: what the engine keeps of a JPEG file is what
    // it kept when Qt's reader decoded it.
    const QByteArray jpeg = GetParam().make();
    const QByteArray expected = Form(ReadByQt(jpeg, "jpeg"));

    ImagePtr fromFile = NewPicture();
    ASSERT_EQ(fromFile->LoadFile(Write("in.jpg", jpeg), 0), S_OK);
    EXPECT_EQ(Form(fromFile), expected);

    QByteArray bytes = jpeg;
    CBytes_IStream stream(&bytes);
    ImagePtr fromStream = NewPicture();
    ASSERT_EQ(As<IImageExtended>(fromStream)->LoadFromStream(&stream, 0), S_OK);
    EXPECT_EQ(Form(fromStream), expected);
    ULONGLONG position = 0;
    stream.Seek(0, STREAM_SEEK_CUR, &position);
    EXPECT_EQ(position, ULONGLONG(jpeg.size())) << "the picture file is the rest of the stream";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WholeJpegTest,
    ::testing::Values(WholeCase{"Colour", [] { return QtJpeg(Scene(160, 120), 90, false); }},
                      WholeCase{"ColourOddSize", [] { return QtJpeg(Scene(203, 101), 75, false); }},
                      WholeCase{"Progressive", [] { return QtJpeg(Scene(160, 120), 60, true); }},
                      WholeCase{"Grey",
                                [] {
                                    return QtJpeg(Scene(150, 90).convertToFormat(QImage::Format_Grayscale8), 90,
                                                  false);
                                }},
                      WholeCase{"Cmyk", [] { return FourChannelJpeg(Scene(90, 70), JCS_CMYK); }},
                      WholeCase{"Ycck", [] { return FourChannelJpeg(Scene(90, 70), JCS_YCCK); }}),
    [](const ::testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.name); });

namespace {

struct ScaleCase {
    QSize wanted;
    QSize decoded;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << "wanted " << c.wanted.width() << "x" << c.wanted.height() << ", decoded " << c.decoded.width() << "x"
        << c.decoded.height();
}

class ReducedScaleTest : public JpegFiles, public ::testing::WithParamInterface<ScaleCase> {};

} // namespace

TEST_P(ReducedScaleTest, DecodesAtTheSmallestScaleThatCoversTheAnswer)
{
    // 803 x 601: each scale rounds its sides up (1/8 gives 101 x 76).
    const QByteArray jpeg = QtJpeg(Scene(803, 601), 85, false);
    const QString path = Write("odd.jpg", jpeg);
    QList<QSize> asked;
    const SizeChooser chooser = [&](const QSize& full) {
        asked << full;
        return GetParam().wanted;
    };

    ImagePtr fromFile = NewPicture();
    ASSERT_EQ(As<IImageExtended>(fromFile)->LoadFileReduced(path, chooser), S_OK);
    EXPECT_EQ(SizeOf(fromFile), GetParam().decoded);

    QByteArray bytes = jpeg;
    CBytes_IStream stream(&bytes);
    ImagePtr fromStream = NewPicture();
    ASSERT_EQ(As<IImageExtended>(fromStream)->LoadFromStreamReduced(&stream, chooser), S_OK);
    EXPECT_EQ(SizeOf(fromStream), GetParam().decoded);
    EXPECT_EQ(Form(fromStream), Form(fromFile));

    EXPECT_EQ(asked, (QList<QSize>{QSize(803, 601), QSize(803, 601)}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ReducedScaleTest,
                         ::testing::Values(ScaleCase{QSize(0, 0), QSize(101, 76)},
                                           ScaleCase{QSize(100, 75), QSize(101, 76)},
                                           ScaleCase{QSize(101, 76), QSize(101, 76)},
                                           ScaleCase{QSize(102, 76), QSize(201, 151)},
                                           ScaleCase{QSize(101, 77), QSize(201, 151)},
                                           ScaleCase{QSize(201, 151), QSize(201, 151)},
                                           ScaleCase{QSize(300, 10), QSize(402, 301)},
                                           ScaleCase{QSize(402, 301), QSize(402, 301)},
                                           ScaleCase{QSize(403, 301), QSize(803, 601)},
                                           ScaleCase{QSize(803, 601), QSize(803, 601)},
                                           ScaleCase{QSize(5000, 5000), QSize(803, 601)}));

TEST_F(JpegFiles, ReducedPixelsAreThoseQtsReaderDecodesAtTheSameScale)
{
    // At sides that are multiples of 8, Qt's reader decodes a scaled size of 1/8, 1/4 or 1/2
    // at that very DCT scale, so the pixels must be equal.
    for (const bool grey : {false, true}) {
        QImage scene = Scene(800, 600);
        if (grey)
            scene = scene.convertToFormat(QImage::Format_Grayscale8);
        const QByteArray jpeg = QtJpeg(scene, 90, false);
        for (const QSize& size : {QSize(100, 75), QSize(200, 150), QSize(400, 300)}) {
            QByteArray bytes = jpeg;
            CBytes_IStream stream(&bytes);
            ImagePtr picture = NewPicture();
            ASSERT_EQ(As<IImageExtended>(picture)->LoadFromStreamReduced(&stream, [&](const QSize&) { return size; }),
                      S_OK);
            EXPECT_EQ(Form(picture), Form(ReadByQt(jpeg, "jpeg", size))) << (grey ? "grey " : "colour ") << size.width();
        }
    }
}

TEST_F(JpegFiles, OtherPicturesLoadWholeAndTellTheirFullSize)
{
    const QImage image = Pattern(300, 200);
    const QByteArray png = Encode(image);
    ImagePtr whole = Make(image);
    QByteArray form = Form(whole);
    int asked = 0;
    const SizeChooser chooser = [&](const QSize& full) {
        ++asked;
        EXPECT_EQ(full, QSize(300, 200));
        return QSize(10, 10);
    };

    for (QByteArray bytes : {png, form}) {
        CBytes_IStream stream(&bytes);
        ImagePtr picture = NewPicture();
        ASSERT_EQ(As<IImageExtended>(picture)->LoadFromStreamReduced(&stream, chooser), S_OK);
        EXPECT_EQ(Form(picture), form);
    }
    ImagePtr fromFile = NewPicture();
    ASSERT_EQ(As<IImageExtended>(fromFile)->LoadFileReduced(Write("in.png", png), chooser), S_OK);
    EXPECT_EQ(Form(fromFile), form);
    EXPECT_EQ(asked, 3);
}

namespace {

// A stream that fails every read after the first `good` bytes.
class FailingStream final : public CBytes_IStream {
public:
    FailingStream(QByteArray* bytes, ULONG good) : CBytes_IStream(bytes), m_good(good) {}
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (m_read >= m_good) {
            if (pcbRead)
                *pcbRead = 0;
            return STG_E_READFAULT;
        }
        ULONG got = 0;
        const HRESULT hr = CBytes_IStream::Read(pv, std::min(cb, m_good - m_read), &got);
        m_read += got;
        if (pcbRead)
            *pcbRead = got;
        return hr;
    }

private:
    ULONG m_good;
    ULONG m_read = 0;
};

} // namespace

namespace {

// A JPEG file and how much of it is kept.
struct CutCase {
    const char* name;
    QByteArray (*file)(const QImage& scene); // the whole file
    // The bytes kept of the whole file.
    QByteArray (*keep)(const QByteArray& whole);
    bool whole; // what is kept still holds every pixel
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutJpegTest : public JpegFiles, public ::testing::WithParamInterface<CutCase> {};

// The file up to the start of its last scan: every scan before it is whole.
QByteArray BeforeLastScan(const QByteArray& whole)
{
    return whole.left(whole.lastIndexOf(QByteArray("\xFF\xDA", 2)));
}

QByteArray Middle(const QByteArray& whole)
{
    return whole.left(whole.size() * 3 / 5);
}

// Half of the last scan is kept: every scan before it is whole.
QByteArray MiddleOfTheLastScan(const QByteArray& whole)
{
    const int last = whole.lastIndexOf(QByteArray("\xFF\xDA", 2));
    return whole.left(last + (whole.size() - last) / 2);
}

QByteArray ShortOfTheLastBlocks(const QByteArray& whole)
{
    return whole.left(whole.size() - 40);
}

QByteArray WithoutEndMarker(const QByteArray& whole)
{
    return whole.left(whole.size() - 2);
}

// A cut file with its end marker put back after what is kept, as some copying tools and
// cameras leave it: the marker does not make the missing pixels whole.
template <QByteArray (*Cut)(const QByteArray&)>
QByteArray ThenItsEndMarker(const QByteArray& whole)
{
    return Cut(whole) + QByteArray("\xFF\xD9", 2);
}

QByteArray Baseline(const QImage& scene)
{
    return QtJpeg(scene, 90, false);
}

QByteArray Progressive(const QImage& scene)
{
    return QtJpeg(scene, 90, true);
}

// Files written by libjpeg in kinds Qt does not write, of the colour scene at quality 90.
template <class SetUp>
QByteArray LibjpegKind(const QImage& scene, SetUp setUp)
{
    return jpegtest::LibjpegFile(
        scene.width(), scene.height(), 4, JCS_EXT_BGRX,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 90, TRUE);
            setUp(info);
        },
        [&](int y) { return const_cast<JSAMPROW>(scene.constScanLine(y)); });
}

// Arithmetic coding reads zeros past the end of its data without a warning.
QByteArray ArithmeticBaseline(const QImage& scene)
{
    return LibjpegKind(scene, [](jpeg_compress_struct& info) { info.arith_code = TRUE; });
}

QByteArray ArithmeticProgressive(const QImage& scene)
{
    return LibjpegKind(scene, [](jpeg_compress_struct& info) {
        info.arith_code = TRUE;
        jpeg_simple_progression(&info);
    });
}

// Sequential, one scan for each component: Y, then Cb, then Cr.
QByteArray ScanForEachComponent(const QImage& scene, bool arithmetic)
{
    static jpeg_scan_info scans[3];
    for (int c = 0; c < 3; ++c) {
        scans[c] = jpeg_scan_info{};
        scans[c].comps_in_scan = 1;
        scans[c].component_index[0] = c;
        scans[c].Se = DCTSIZE2 - 1;
    }
    return LibjpegKind(scene, [&](jpeg_compress_struct& info) {
        info.arith_code = arithmetic;
        info.scan_info = scans;
        info.num_scans = 3;
    });
}

QByteArray NonInterleaved(const QImage& scene)
{
    return ScanForEachComponent(scene, false);
}

QByteArray ArithmeticNonInterleaved(const QImage& scene)
{
    return ScanForEachComponent(scene, true);
}

} // namespace

// A file cut short (a copy broken off, a card pulled out too soon) would decode with grey or
// smeared rows where its pixels are missing: it is refused as damaged on every way a picture
// comes in, in words. A file that lacks no more than its end marker holds every pixel.
TEST_P(CutJpegTest, IsRefusedAsDamagedUnlessItHoldsEveryPixel)
{
    const CutCase& c = GetParam();
    const QByteArray whole = c.file(Scene(320, 240));
    const QByteArray kept = c.keep(whole);
    ASSERT_LT(kept.size(), whole.size());
    const QString path = Write("cut.jpg", kept);
    const SizeChooser eighth = [](const QSize& full) { return full / 8; };
    const HRESULT badData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

    if (c.whole) {
        ImagePtr picture = NewPicture();
        ASSERT_EQ(picture->LoadFile(path, 0), S_OK);
        EXPECT_EQ(Form(picture), Form(ReadByQt(whole, "jpeg")));
        ImagePtr reduced = NewPicture();
        EXPECT_EQ(As<IImageExtended>(reduced)->LoadFileReduced(path, eighth), S_OK);
        return;
    }

    // The picture that was to take the file keeps what it had.
    ImagePtr picture = Make(Pattern(5, 4));
    EXPECT_EQ(picture->LoadFile(path, 0), badData);
    ComErrorInfoPtr info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description,
              QStringLiteral("The picture file \"%1\" is damaged: it ends before its last row of pixels.").arg(path));
    EXPECT_EQ(SizeOf(picture), QSize(5, 4));

    EXPECT_EQ(As<IImageExtended>(picture)->LoadFileReduced(path, eighth), badData);
    info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->description.endsWith(QLatin1String("is damaged: it ends before its last row of pixels.")));

    QByteArray bytes = kept;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<IImageExtended>(picture)->LoadFromStream(&stream, 0), badData);
    const PictureRefusal refusal = TakePictureRefusal(badData, QString());
    EXPECT_EQ(refusal.sentence, QStringLiteral("The picture is damaged: it ends before its last row of pixels."));

    EXPECT_EQ(As<IImageKeyedFile>(picture)->LoadFileKeyed(path, "bg=1EAA3C inner=0.08 outer=0.2"), badData);
    GetErrorInfo();
    EXPECT_EQ(SizeOf(picture), QSize(5, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutJpegTest,
    ::testing::Values(
        CutCase{"BaselineInTheMiddleOfItsScan", Baseline, Middle, false},
        CutCase{"BaselineShortOfItsLastBlocks", Baseline, ShortOfTheLastBlocks, false},
        CutCase{"ProgressiveInTheMiddleOfAScan", Progressive, Middle, false},
        CutCase{"ProgressiveBeforeItsLastScan", Progressive, BeforeLastScan, false},
        CutCase{"ArithmeticInTheMiddleOfItsScan", ArithmeticBaseline, Middle, false},
        CutCase{"ArithmeticProgressiveInTheMiddleOfAScan", ArithmeticProgressive, Middle, false},
        CutCase{"ArithmeticProgressiveInTheMiddleOfItsLastScan", ArithmeticProgressive, MiddleOfTheLastScan, false},
        CutCase{"ArithmeticProgressiveBeforeItsLastScan", ArithmeticProgressive, BeforeLastScan, false},
        CutCase{"NonInterleavedInTheMiddleOfAScan", NonInterleaved, Middle, false},
        CutCase{"NonInterleavedBeforeItsLastScan", NonInterleaved, BeforeLastScan, false},
        CutCase{"ArithmeticNonInterleavedBeforeItsLastScan", ArithmeticNonInterleaved, BeforeLastScan, false},
        CutCase{"BaselineInTheMiddleOfItsScanThenItsEndMarker", Baseline, ThenItsEndMarker<Middle>, false},
        CutCase{"BaselineShortOfItsLastBlocksThenItsEndMarker", Baseline, ThenItsEndMarker<ShortOfTheLastBlocks>, false},
        CutCase{"ProgressiveInTheMiddleOfAScanThenItsEndMarker", Progressive, ThenItsEndMarker<Middle>, false},
        CutCase{"ProgressiveBeforeItsLastScanThenItsEndMarker", Progressive, ThenItsEndMarker<BeforeLastScan>, false},
        CutCase{"ArithmeticInTheMiddleOfItsScanThenItsEndMarker", ArithmeticBaseline, ThenItsEndMarker<Middle>, false},
        CutCase{"ArithmeticProgressiveInTheMiddleOfAScanThenItsEndMarker", ArithmeticProgressive,
                ThenItsEndMarker<Middle>, false},
        CutCase{"ArithmeticProgressiveInTheMiddleOfItsLastScanThenItsEndMarker", ArithmeticProgressive,
                ThenItsEndMarker<MiddleOfTheLastScan>, false},
        CutCase{"ArithmeticProgressiveBeforeItsLastScanThenItsEndMarker", ArithmeticProgressive,
                ThenItsEndMarker<BeforeLastScan>, false},
        CutCase{"NonInterleavedInTheMiddleOfAScanThenItsEndMarker", NonInterleaved, ThenItsEndMarker<Middle>, false},
        CutCase{"NonInterleavedBeforeItsLastScanThenItsEndMarker", NonInterleaved, ThenItsEndMarker<BeforeLastScan>,
                false},
        CutCase{"ArithmeticNonInterleavedBeforeItsLastScanThenItsEndMarker", ArithmeticNonInterleaved,
                ThenItsEndMarker<BeforeLastScan>, false},
        CutCase{"BaselineWithoutItsEndMarker", Baseline, WithoutEndMarker, true},
        CutCase{"ProgressiveWithoutItsEndMarker", Progressive, WithoutEndMarker, true},
        CutCase{"ArithmeticWithoutItsEndMarker", ArithmeticBaseline, WithoutEndMarker, true},
        CutCase{"ArithmeticProgressiveWithoutItsEndMarker", ArithmeticProgressive, WithoutEndMarker, true},
        CutCase{"NonInterleavedWithoutItsEndMarker", NonInterleaved, WithoutEndMarker, true},
        CutCase{"ArithmeticNonInterleavedWithoutItsEndMarker", ArithmeticNonInterleaved, WithoutEndMarker, true}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(JpegFiles, DamagedFilesAndFailingStreamsFail)
{
    const QByteArray jpeg = QtJpeg(Scene(320, 240), 90, false);
    const QByteArray damaged = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(500, 'x');
    ImagePtr kept = Make(Pattern(5, 4));
    EXPECT_EQ(kept->LoadFile(Write("damaged.jpg", damaged), 0), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    QByteArray bytes = damaged;
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<IImageExtended>(kept)->LoadFromStream(&stream, 0), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(SizeOf(kept), QSize(5, 4));

    // A stream that fails while the pixels are read gives its failure.
    bytes = jpeg;
    FailingStream failing(&bytes, ULONG(jpeg.size() / 2));
    EXPECT_EQ(As<IImageExtended>(kept)->LoadFromStream(&failing, 0), STG_E_READFAULT);
    EXPECT_EQ(SizeOf(kept), QSize(5, 4));
}

namespace {

using MemoryBytes = JpegMemoryBytes;

struct BandsCase {
    const char* name;
    QSize size;
    int lumaWide, lumaHigh; // the luma's sampling against the colour's
    int restartRows = 0;
    bool arithmetic = false;
};

void PrintTo(const BandsCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandedJpegTest : public ::testing::TestWithParam<BandsCase> {};

} // namespace

// From a megapixel on, a colour file of one scan is decoded by a decoder on every core, each
// making a band of rows: the very pixels one decoder makes, whether the decoders write them
// or hand each row on to be written.
TEST_P(BandedJpegTest, DecodesThePixelsOneDecoderMakes)
{
    const BandsCase& c = GetParam();
    const QByteArray bytes = jpegtest::SampledJpeg(Scene(c.size.width(), c.size.height()), c.lumaWide, c.lumaHigh,
                                                   c.restartRows, c.arithmetic);
    MemoryBytes memory(bytes);
    QImage whole;
    ASSERT_EQ(DecodeJpeg(memory, nullptr, &whole), JpegOutcome::Decoded);

    QImage banded;
    ASSERT_EQ(DecodeJpegInBands(bytes, &banded), JpegOutcome::Decoded);
    EXPECT_EQ(banded.format(), QImage::Format_RGB32);
    EXPECT_TRUE(banded == whole);

    // Bytes that belong to no marker before the end, as some writers leave: the decoder warns
    // of them, and every decoder still makes the same pixels.
    QByteArray padded = bytes;
    padded.insert(padded.size() - 2, QByteArray(5, '\0'));
    MemoryBytes paddedMemory(padded);
    QImage paddedWhole, paddedBanded;
    ASSERT_EQ(DecodeJpeg(paddedMemory, nullptr, &paddedWhole), JpegOutcome::Decoded);
    ASSERT_EQ(DecodeJpegInBands(padded, &paddedBanded), JpegOutcome::Decoded);
    EXPECT_TRUE(paddedBanded == whole);
    EXPECT_TRUE(paddedWhole == whole);

    std::vector<std::atomic<int>> handed(std::size_t(c.size.height()));
    JpegBandRows copied;
    QSize told;
    copied.sized = [&](QSize size) {
        told = size;
        return true;
    };
    copied.taken = [&](const QRgb* const* made, QRgb* const* into, int first, int count) {
        for (int i = 0; i < count; ++i) {
            std::copy_n(made[i], c.size.width(), into[i]);
            ++handed[std::size_t(first + i)];
        }
    };
    QImage taken;
    ASSERT_EQ(DecodeJpegInBands(bytes, &taken, copied), JpegOutcome::Decoded);
    EXPECT_EQ(told, c.size);
    EXPECT_TRUE(taken == whole);
    EXPECT_TRUE(std::all_of(handed.begin(), handed.end(), [](const std::atomic<int>& n) { return n == 1; }))
        << "each row handed on once";
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, BandedJpegTest,
    ::testing::Values(BandsCase{"ColourOnEveryPixel", QSize(1203, 877), 1, 1},
                      BandsCase{"ColourOnEverySecondColumn", QSize(1203, 877), 2, 1},
                      BandsCase{"ColourOnEverySecondRow", QSize(1203, 877), 1, 2},
                      BandsCase{"ColourOnEveryFourth", QSize(1203, 877), 2, 2},
                      BandsCase{"RestartMarkers", QSize(1203, 877), 2, 2, 3},
                      BandsCase{"ArithmeticCoded", QSize(1203, 877), 2, 2, 0, true},
                      BandsCase{"ArithmeticCodedRestartMarkers", QSize(1203, 877), 2, 2, 3, true},
                      // Fewer rows of blocks than most machines have cores.
                      BandsCase{"FewRowsOfBlocks", QSize(8011, 131), 2, 2},
                      BandsCase{"Tall", QSize(353, 2999), 2, 2}),
    [](const ::testing::TestParamInfo<BandsCase>& info) { return std::string(info.param.name); });

namespace {

// What the work answers while every thread of the pictures' pool is busy.
template <class Work>
auto WhileThePoolIsBusy(Work work)
{
    PictureThreads& pool = PicturePool();
    QSemaphore release, started;
    int busy = 0;
    while (pool.TryStart([&] {
        started.release();
        release.acquire();
    }))
        ++busy;
    started.acquire(busy);
    const auto answer = work();
    release.release(busy);
    pool.WaitUntilIdle();
    return answer;
}

} // namespace

// With every thread of the pool busy, this thread decodes the bands alone: the same pixels.
TEST(BandedJpeg, DecodesAloneWhenThePoolIsBusy)
{
    const QByteArray bytes = jpegtest::SampledJpeg(Scene(1203, 877), 2, 2);
    MemoryBytes memory(bytes);
    QImage whole;
    ASSERT_EQ(DecodeJpeg(memory, nullptr, &whole), JpegOutcome::Decoded);

    QImage banded;
    const JpegOutcome outcome = WhileThePoolIsBusy([&] { return DecodeJpegInBands(bytes, &banded); });
    ASSERT_EQ(outcome, JpegOutcome::Decoded);
    EXPECT_TRUE(banded == whole);
}

// Files the bands do not take are left to the one decoder, which says what is wrong with a
// damaged one; what was to take the pixels is left as it was.
TEST(BandedJpeg, LeavesOtherFilesAndFaultsToTheOneDecoder)
{
    const QImage scene = Scene(1203, 877);
    const QByteArray whole = QtJpeg(scene, 90, false);
    const QByteArray arithmetic = ArithmeticBaseline(scene);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"progressive", QtJpeg(scene, 90, true)},
                 {"grey", QtJpeg(scene.convertToFormat(QImage::Format_Grayscale8), 90, false)},
                 {"small", QtJpeg(Scene(640, 480), 90, false)},
                 {"one scan for each component", NonInterleaved(scene)},
                 {"cut in its scan", whole.left(whole.size() * 3 / 5)},
                 {"without its end marker", whole.left(whole.size() - 2)},
                 {"arithmetic, cut in its scan", arithmetic.left(arithmetic.size() * 3 / 5)},
                 {"arithmetic, without its end marker", arithmetic.left(arithmetic.size() - 2)},
                 {"no JPEG file", QByteArray(4096, 'x')}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        QImage pixels = Pattern(5, 4);
        EXPECT_EQ(DecodeJpegInBands(file.bytes, &pixels), JpegOutcome::Unsupported);
        EXPECT_EQ(pixels.size(), QSize(5, 4));
    }
}

namespace {

// Pixels that change from one to the next, as a noisy photograph's do: many long codes.
QImage Grain(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 24) - 128;
            image.setPixel(x, y, qRgb(std::clamp(x % 256 + noise / 2, 0, 255), std::clamp(y % 200 + noise, 0, 255),
                                      std::clamp(128 + noise, 0, 255)));
        }
    return image;
}

QByteArray LibjpegColour(const QImage& image, int lumaWide, int lumaHigh, void (*more)(jpeg_compress_struct&))
{
    return jpegtest::LibjpegFile(
        image.width(), image.height(), 4, JCS_EXT_BGRX,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 90, TRUE);
            info.comp_info[0].h_samp_factor = lumaWide;
            info.comp_info[0].v_samp_factor = lumaHigh;
            more(info);
        },
        [&](int y) { return const_cast<JSAMPROW>(image.constScanLine(y)); });
}

void Plain(jpeg_compress_struct&) {}

struct EntropyCase {
    const char* name;
    QByteArray (*make)();
    // The scales the decoder takes the file at, of 1/8, 1/4, 1/2 (others it leaves to libjpeg).
    bool takes[3];
};

void PrintTo(const EntropyCase& c, std::ostream* os)
{
    *os << c.name;
}

class EntropyJpegTest : public ::testing::TestWithParam<EntropyCase> {};

// The picture at 1/denominator of its size as the one decoder gives it.
SizeChooser ScaleOf(int denominator)
{
    return [denominator](const QSize& full) {
        return QSize((full.width() + denominator - 1) / denominator, (full.height() + denominator - 1) / denominator);
    };
}

} // namespace

// A file decoded at a reduced scale with its entropy data cut into chunks on several threads
// gives the very pixels the one decoder gives, however many chunks; files and scales it does
// not take are left to the one decoder.
TEST_P(EntropyJpegTest, GivesThePixelsTheOneDecoderGives)
{
    const EntropyCase& c = GetParam();
    const QByteArray bytes = c.make();
    const int denominators[] = {8, 4, 2};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(denominators[s]);
        const SizeChooser chooser = ScaleOf(denominators[s]);
        MemoryBytes memory(bytes);
        QImage one;
        ASSERT_EQ(DecodeJpeg(memory, &chooser, &one), JpegOutcome::Decoded);
        for (int chunks : {1, 2, 5, 16}) {
            SCOPED_TRACE(chunks);
            QImage chunked = Pattern(5, 4);
            const JpegOutcome outcome = DecodeJpegScaled(bytes, chooser, &chunked, chunks);
            if (!c.takes[s]) {
                EXPECT_EQ(outcome, JpegOutcome::Unsupported);
                EXPECT_EQ(chunked.size(), QSize(5, 4));
                continue;
            }
            ASSERT_EQ(outcome, JpegOutcome::Decoded);
            ASSERT_EQ(chunked.format(), one.format());
            ASSERT_EQ(chunked.size(), one.size());
            EXPECT_TRUE(chunked == one);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EntropyJpegTest,
    ::testing::Values(
        EntropyCase{"QtsOwnOddSize", [] { return QtJpeg(Scene(803, 601), 85, false); }, {true, true, false}},
        EntropyCase{"Noisy", [] { return QtJpeg(Grain(640, 480), 95, false); }, {true, true, false}},
        EntropyCase{"ColourOnEveryPixel", [] { return LibjpegColour(Grain(333, 251), 1, 1, Plain); }, {true, true, true}},
        EntropyCase{"ColourOnEveryFourth", [] { return LibjpegColour(Grain(333, 251), 2, 2, Plain); }, {true, true, false}},
        // libjpeg enlarges this colour with its upsampler: left to it.
        EntropyCase{"ColourOnEverySecondColumn", [] { return LibjpegColour(Grain(333, 251), 2, 1, Plain); }, {false, false, false}},
        EntropyCase{"ColourOnEverySecondRow", [] { return LibjpegColour(Grain(333, 251), 1, 2, Plain); }, {false, false, false}},
        EntropyCase{"Grey",
                    [] { return QtJpeg(Grain(301, 203).convertToFormat(QImage::Format_Grayscale8), 90, false); },
                    {true, true, true}},
        EntropyCase{"Tiny", [] { return LibjpegColour(Scene(5, 3), 2, 2, Plain); }, {true, true, false}},
        EntropyCase{"OptimisedTables",
                    [] {
                        return LibjpegColour(Grain(333, 251), 2, 2,
                                             [](jpeg_compress_struct& info) { info.optimize_coding = TRUE; });
                    },
                    {true, true, false}},
        EntropyCase{"RestartEveryRowOfMcus", [] { return jpegtest::SampledJpeg(Grain(333, 251), 2, 2, 1); }, {true, true, false}},
        EntropyCase{"RestartEverySevenMcus",
                    [] {
                        return LibjpegColour(Grain(333, 251), 2, 2,
                                             [](jpeg_compress_struct& info) { info.restart_interval = 7; });
                    },
                    {true, true, false}},
        EntropyCase{"RestartEveryMcu",
                    [] {
                        return LibjpegColour(Grain(133, 51), 1, 1,
                                             [](jpeg_compress_struct& info) { info.restart_interval = 1; });
                    },
                    {true, true, true}},
        EntropyCase{"RestartIntervalLongerThanThePicture",
                    [] {
                        return LibjpegColour(Grain(133, 51), 2, 2,
                                             [](jpeg_compress_struct& info) { info.restart_interval = 5000; });
                    },
                    {true, true, false}},
        EntropyCase{"Progressive", [] { return QtJpeg(Scene(333, 251), 90, true); }, {false, false, false}},
        EntropyCase{"Arithmetic", [] { return ArithmeticBaseline(Scene(333, 251)); }, {false, false, false}},
        EntropyCase{"OneScanForEachComponent", [] { return NonInterleaved(Scene(333, 251)); }, {false, false, false}},
        EntropyCase{"Cmyk", [] { return FourChannelJpeg(Scene(333, 251), JCS_CMYK); }, {false, false, false}}),
    [](const ::testing::TestParamInfo<EntropyCase>& info) { return std::string(info.param.name); });

// Data that repeats block by block (a checkerboard of single pixels) defeats guessed starts:
// unasked, the chunked decoder leaves it to libjpeg before it guesses, which gives the
// pixels; asked for chunks, it still gives libjpeg's pixels.
TEST(EntropyJpeg, LeavesDataThatRepeatsToLibjpeg)
{
    QImage board(2000, 1500, QImage::Format_RGB32);
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(20, 20, 20) : qRgb(235, 235, 235));
    const QByteArray bytes = QtJpeg(board, 90, false);
    ASSERT_GT(bytes.size(), 3 * 32 * 1024);
    const SizeChooser chooser = ScaleOf(8);
    QImage unasked = Pattern(5, 4);
    EXPECT_EQ(DecodeJpegScaled(bytes, chooser, &unasked), JpegOutcome::Unsupported);
    EXPECT_EQ(unasked.size(), QSize(5, 4));
    MemoryBytes memory(bytes);
    QImage one, chunked;
    ASSERT_EQ(DecodeJpeg(memory, &chooser, &one), JpegOutcome::Decoded);
    ASSERT_EQ(DecodeJpegScaled(bytes, chooser, &chunked, 6), JpegOutcome::Decoded);
    EXPECT_TRUE(chunked == one);
}

// Bands of one colour between bands of faint shading, as a backdrop shows between subjects:
// a chunk whose guessed start lies in such a stretch can decode out of step with the true
// decoding for its first few hundred MCUs and step in only further on. Unasked, the chunks
// still meet there: the pixels the one decoder gives, not the file left to libjpeg.
TEST(EntropyJpeg, ChunksWhoseGuessesStepInLateStillMeet)
{
    if (std::thread::hardware_concurrency() < 3)
        GTEST_SKIP() << "the chunks are cut unasked only where three threads can take them";
    QImage bands(4032, 1536, QImage::Format_RGB32);
    uint32_t seed = 7;
    for (int y = 0; y < bands.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bands.scanLine(y));
        for (int x = 0; x < bands.width(); ++x) {
            if (y / 128 % 2 == 0) {
                line[x] = qRgb(250, 250, 250);
                continue;
            }
            seed = seed * 1103515245u + 12345u;
            const int grain = int(seed >> 29) - 3;
            line[x] = qRgb(std::clamp(x * 255 / bands.width() + grain, 0, 255),
                           std::clamp(y * 200 / bands.height() + grain, 0, 255),
                           std::clamp((x + y) / 8 % 256 + grain, 0, 255));
        }
    }
    const QByteArray bytes = QtJpeg(bands, 90, false);
    ASSERT_GT(bytes.size(), 3 * 32 * 1024);
    const SizeChooser chooser = ScaleOf(8);
    MemoryBytes memory(bytes);
    QImage one, chunked;
    ASSERT_EQ(DecodeJpeg(memory, &chooser, &one), JpegOutcome::Decoded);
    ASSERT_EQ(DecodeJpegScaled(bytes, chooser, &chunked), JpegOutcome::Decoded);
    EXPECT_TRUE(chunked == one);
}

// The search for markers takes sixteen bytes a step: wherever a marker (or a fill byte before
// one) lies against the steps, among 0xFF bytes with their stuffed zeros, it is found; a 0xFF
// with its stuffed zero, or one that ends the bytes, is none.
TEST(EntropyJpeg, FindsAMarkerWhereverItLiesAmongStuffedBytes)
{
    for (int length = 0; length <= 50; ++length) {
        SCOPED_TRACE(length);
        QByteArray data;
        for (int i = 0; i < length; ++i)
            data += "\x5A\xFF"[i % 3]; // 5A FF 00 5A FF 00 ...: the last may be a lone 0xFF
        const auto* begin = reinterpret_cast<const uchar*>(data.constData());
        const uchar* const end = begin + length;
        EXPECT_EQ(NextJpegMarker(begin, end), end);
        for (int at = 0; at + 1 < length; at += 3) {
            SCOPED_TRACE(at);
            for (const char second : {'\xD9', '\xD3', '\xFF'}) {
                QByteArray marked = data;
                marked[at] = '\xFF';
                marked[at + 1] = second;
                const auto* from = reinterpret_cast<const uchar*>(marked.constData());
                EXPECT_EQ(NextJpegMarker(from, from + length), from + at);
                // Past it, a 0xFF followed by its stuffed zero is no marker.
                EXPECT_EQ(NextJpegMarker(from + at + 1, from + length), from + length);
            }
        }
    }
}

// With every thread of the pool busy, this thread decodes every chunk alone, in the order
// the chunks need: the same pixels.
TEST(EntropyJpeg, DecodesAloneWhenThePoolIsBusy)
{
    const QByteArray bytes = QtJpeg(Grain(640, 480), 92, false);
    const SizeChooser chooser = ScaleOf(4);
    MemoryBytes memory(bytes);
    QImage one;
    ASSERT_EQ(DecodeJpeg(memory, &chooser, &one), JpegOutcome::Decoded);

    QImage chunked, unasked = Pattern(5, 4);
    JpegOutcome unaskedOutcome = JpegOutcome::Decoded;
    const JpegOutcome outcome = WhileThePoolIsBusy([&] {
        unaskedOutcome = DecodeJpegScaled(bytes, chooser, &unasked);
        return DecodeJpegScaled(bytes, chooser, &chunked, 6);
    });
    ASSERT_EQ(outcome, JpegOutcome::Decoded);
    EXPECT_TRUE(chunked == one);
    // Unasked, a busy pool leaves the file to libjpeg.
    EXPECT_EQ(unaskedOutcome, JpegOutcome::Unsupported);
    EXPECT_EQ(unasked.size(), QSize(5, 4));
}

// A file of a few hundred kilobytes read through the picture at a reduced size: the pixels
// the one decoder gives, however the pool's threads share the work (or leave it to libjpeg).
TEST_F(JpegFiles, ReducedLoadGivesThePixelsTheOneDecoderGives)
{
    const QByteArray bytes = QtJpeg(Grain(1600, 1200), 92, false);
    for (int denominator : {8, 4}) {
        SCOPED_TRACE(denominator);
        const SizeChooser chooser = ScaleOf(denominator);
        MemoryBytes memory(bytes);
        QImage one;
        ASSERT_EQ(DecodeJpeg(memory, &chooser, &one), JpegOutcome::Decoded);
        QImage unasked;
        const JpegOutcome outcome = DecodeJpegScaled(bytes, chooser, &unasked);
        if (outcome == JpegOutcome::Decoded) {
            EXPECT_TRUE(unasked == one);
        } else {
            EXPECT_EQ(outcome, JpegOutcome::Unsupported);
        }
        ImagePtr picture = NewPicture();
        ASSERT_EQ(As<IImageExtended>(picture)->LoadFileReduced(Write("grain.jpg", bytes), chooser), S_OK);
        EXPECT_EQ(Form(picture), Form(Make(one)));
    }
}

// Damaged data (a code no table has, a marker in the middle, bytes missing, bytes changed)
// never gives other pixels than the one decoder's: the chunks either make the same picture
// or leave the file to the one decoder, which then says what the file is.
TEST_F(JpegFiles, DamagedEntropyDataGivesWhatTheOneDecoderGives)
{
    const QByteArray whole = QtJpeg(Grain(640, 480), 92, false);
    const int data = whole.indexOf(QByteArray("\xFF\xDA", 2)) + 14; // past the scan's header
    const auto changed = [&](int at, QByteArray with) {
        QByteArray bytes = whole;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        bool leftToTheOneDecoder;
    } files[] = {
        {"restart marker without an interval", changed(whole.size() / 2, QByteArray("\xFF\xD3", 2)), true},
        {"end marker in the middle", changed(whole.size() / 3, QByteArray("\xFF\xD9", 2)), true},
        {"cut in its data", whole.left(whole.size() * 3 / 5), true},
        {"short of its last blocks", whole.left(whole.size() - 40) + QByteArray("\xFF\xD9", 2), true},
        {"without its end marker", whole.left(whole.size() - 2), true},
        // Stuffed 0xFF bytes: a run of ones longer than any code.
        {"a code no table has", changed(whole.size() / 2, QByteArray("\xFF\x00", 2).repeated(20)), true},
        {"bytes changed", changed(data + 5000, QByteArray("\x12\x34\x56\x78\x9A", 5)), false},
        {"bytes changed early", changed(data + 3, QByteArray("\x00\x00\x00", 3)), false},
    };
    const SizeChooser eighth = ScaleOf(8);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        MemoryBytes memory(file.bytes);
        QImage one;
        const JpegOutcome oneOutcome = DecodeJpeg(memory, &eighth, &one);
        for (int chunks : {1, 3, 8}) {
            SCOPED_TRACE(chunks);
            QImage chunked = Pattern(5, 4);
            const JpegOutcome outcome = DecodeJpegScaled(file.bytes, eighth, &chunked, chunks);
            if (file.leftToTheOneDecoder) {
                EXPECT_EQ(outcome, JpegOutcome::Unsupported);
            }
            if (outcome == JpegOutcome::Decoded) {
                EXPECT_EQ(oneOutcome, JpegOutcome::Decoded);
                EXPECT_TRUE(chunked == one);
            } else {
                EXPECT_EQ(outcome, JpegOutcome::Unsupported);
                EXPECT_EQ(chunked.size(), QSize(5, 4));
            }
        }
        // Through the picture: what the one decoder says.
        ImagePtr picture = NewPicture();
        const HRESULT loaded = As<IImageExtended>(picture)->LoadFileReduced(Write("damaged.jpg", file.bytes), eighth);
        if (oneOutcome == JpegOutcome::Decoded) {
            ASSERT_EQ(loaded, S_OK);
            EXPECT_EQ(Form(picture), Form(Make(one)));
        } else {
            EXPECT_EQ(loaded, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
            GetErrorInfo();
        }
    }
}

TEST(CanonicalPixels, TakesOverAnImageWithoutCopyingItsPixels)
{
    QImage image = Pattern(64, 48);
    image.setText(QStringLiteral("Software"), QStringLiteral("camera"));
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.setColorSpace(QColorSpace::SRgb);
    const QImage kept = image;
    image.detach(); // the caller's copy stays apart from the one handed over
    const uchar* bits = image.constBits();

    const QImage canonical = CanonicalPixels(std::move(image));
    EXPECT_EQ(canonical.constBits(), bits);
    EXPECT_TRUE(canonical.textKeys().isEmpty());
    EXPECT_EQ(canonical.dotsPerMeterX(), 3780);
    EXPECT_EQ(canonical.dotsPerMeterY(), 3780);
    EXPECT_FALSE(canonical.colorSpace().isValid());
    EXPECT_EQ(canonical, kept);

    // An image the caller still holds is left as it was.
    EXPECT_EQ(CanonicalPixels(kept), canonical);
    EXPECT_EQ(kept.text(QStringLiteral("Software")), QStringLiteral("camera"));
    EXPECT_EQ(kept.dotsPerMeterX(), 2835);
}
