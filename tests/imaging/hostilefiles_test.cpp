// Files that claim more than they hold (cut short with their end marker put back, headers of
// pictures far larger than their bytes, a chunk that runs past the end, a picture past the
// pixel limit) met by every way the engine reads a picture: refused in true words, at once,
// before the pixels they claim are made.

#include "picturehelpers.h"
#include "refusedfiles.h"

#include "support/hostilepictures.h"

#include "foundation/comerror.h"
#include "imaging/picture.h"
#include "platform/storage/bytestreams.h"

#include <QElapsedTimer>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace ovuImage;
using namespace picturetest;
using namespace hostiletest;

namespace {

// Refused by every read of the engine (whole, reduced, from a stream, keyed) in the sentence
// that names the picture and says `words` of it, at once.
void ExpectRefusedByTheEngine(const QString& path, QByteArray bytes, const QString& words)
{
    const HRESULT badData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    const qint64 peakBefore = PeakKilobytes();
    QElapsedTimer timer;
    timer.start();
    const QString sentence = QStringLiteral("The picture file \"%1\" %2.").arg(path, words);
    const auto refusal = [] {
        const ComErrorInfoPtr info = GetErrorInfo();
        return info ? info->description : QString();
    };
    ImagePtr picture = Make(Pattern(5, 4));
    EXPECT_EQ(picture->LoadFile(path, 0), badData);
    EXPECT_EQ(refusal(), sentence);
    const SizeChooser eighth = [](const QSize& full) { return full / 8; };
    EXPECT_EQ(As<IImageExtended>(picture)->LoadFileReduced(path, eighth), badData);
    EXPECT_EQ(refusal(), sentence);
    CBytes_IStream stream(&bytes);
    EXPECT_EQ(As<IImageExtended>(picture)->LoadFromStream(&stream, 0), badData);
    EXPECT_EQ(refusal(), QStringLiteral("The picture %1.").arg(words));
    EXPECT_EQ(As<IImageKeyedFile>(picture)->LoadFileKeyed(path, "bg=1EAA3C inner=0.08 outer=0.2"), badData);
    EXPECT_EQ(refusal(), sentence);
    EXPECT_EQ(SizeOf(picture), QSize(5, 4));
    EXPECT_LT(timer.elapsed(), 250);
    EXPECT_LT(PeakKilobytes() - peakBefore, 64 << 10) << "kilobytes more at the peak";
}

class HostileFileTest : public FilesOnDisk, public ::testing::WithParamInterface<HostileFile> {};

} // namespace

TEST_P(HostileFileTest, IsRefusedInTrueWordsBeforeItsPixelsAreMade)
{
    const HostileFile& hostile = GetParam();
    const QByteArray bytes = hostile.bytes();
    const QString path = Write(QString::fromStdString(hostile.name), bytes);
    if (!hostile.reason.empty()) {
        // The words after "it": the sentences name the picture.
        const QString words = QString::fromStdString(hostile.reason.substr(3));
        ExpectRefusedByTheEngine(path, bytes, words);
        if (hostile.byQtReadersToo)
            ExpectRefusedOnEveryWayIn(path, bytes, hostile.reason.c_str() + 3);
        return;
    }
    // Read without the chunk that runs past the end, as the bounded reader reads it, by any
    // reader of the program.
    const qint64 peakBefore = PeakKilobytes();
    QElapsedTimer timer;
    timer.start();
    ImagePtr picture = NewPicture();
    EXPECT_EQ(picture->LoadFile(path, 0), S_OK);
    EXPECT_EQ(SizeOf(picture), kPngPastTheEndSize);
    QImageReader plain(path);
    EXPECT_EQ(plain.read().size(), kPngPastTheEndSize);
    BoundedImageReader bounded(path);
    EXPECT_EQ(bounded->read().size(), kPngPastTheEndSize);
    EXPECT_EQ(ReadPictureBytes(bytes).size(), kPngPastTheEndSize);
    EXPECT_LT(timer.elapsed(), 250);
    EXPECT_LT(PeakKilobytes() - peakBefore, 64 << 10) << "kilobytes more at the peak";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, ::testing::ValuesIn(HostileFiles()),
                         [](const ::testing::TestParamInfo<HostileFile>& info) { return TestName(info.param); });

// A file of a few bytes whose header claims a picture its bytes could never code is refused
// by Qt's readers' kinds too, by the most pixels a byte of the kind can make; a file that can
// hold its picture is read.
TEST(FileCanHoldPicture, BoundsEachKindByWhatItsCodingCanMake)
{
    const QSize huge(16000, 16000);
    EXPECT_FALSE(FileCanHoldPicture("gif", huge, 35));
    EXPECT_TRUE(FileCanHoldPicture("gif", huge, 100000)); // 12-bit codes of 4,096 pixels
    EXPECT_FALSE(FileCanHoldPicture("tiff", huge, 1000));
    EXPECT_TRUE(FileCanHoldPicture("tiff", huge, 2000)); // a bit a fax-coded row
    EXPECT_FALSE(FileCanHoldPicture("ppm", QSize(100, 100), 1000));
    EXPECT_TRUE(FileCanHoldPicture("ppm", QSize(100, 100), 30015));
    EXPECT_FALSE(FileCanHoldPicture("webp", huge, 687));
    EXPECT_TRUE(FileCanHoldPicture("webp", QSize(4000, 3000), 687));
    EXPECT_TRUE(FileCanHoldPicture("gif", QSize(), 35)) << "no size known: left to the reader";
}
