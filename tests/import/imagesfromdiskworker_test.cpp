/*
 * Checks how pictures are read from disk for an import, at two levels. The worker tests give
 * CImagesFromDiskWorker a run of path and number entries, answer its signals through Reply and
 * wait for RunEnded, which carries whether the run completed and how many pictures it took. The
 * other tests call LoadImportPicture directly with a size budget, where 0 means full size, and
 * optionally a progress callback and a place for the reason of a failure. Files are made afresh in
 * a temporary folder that each test owns, while the import options are global and are therefore
 * set before every test.
 */
#include "threepagetiff.h"

#include "import/imagesfromdiskworker.h"
#include "import/imagesimportoptions.h"
#include "imaging/bitmapsources.h"
#include "platform/prompt.h"
#include "platform/profile.h"
#include "support/hostilepictures.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

namespace {

// Milliseconds, an upper limit for a run that hangs; a wait returns as soon as the signal arrives.
constexpr int kTimeout = 30000;

class ImagesFromDiskWorkerTest : public ::testing::Test {
protected:
    // The options outlive a single test, so each test starts by setting the ones it depends on
    // instead of inheriting what an earlier one left.
    void SetUp() override
    {
        GetImagesImportOptions().UseBarcode = false;
        GetImagesImportOptions().UseExif = false;
        GetImagesImportOptions().MatchTessolux = true;
    }

    // Writes a plain JPEG whatever extension the name has. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value, so the path comes back even when
    // saving failed.
    QString Picture(const QString& name, QSize size = QSize(300, 200))
    {
        QImage pixels(size, QImage::Format_RGB32);
        pixels.fill(Qt::darkCyan);
        const QString path = QDir(m_dir.path()).filePath(name);
        EXPECT_TRUE(pixels.save(path, "JPEG"));
        return path;
    }

    QTemporaryDir m_dir;
};

// The run's last signal tells how it ended, whatever ended it.
TEST_F(ImagesFromDiskWorkerTest, EveryRunEndsWithItsLastSignal)
{
    {
        CImagesFromDiskWorker empty(ImportRun{});
        // The spy is attached before the start, so that even a run with nothing to do cannot end
        // unrecorded.
        QSignalSpy ended(&empty, &CImagesFromDiskWorker::RunEnded);
        empty.start();
        ASSERT_TRUE(ended.wait(kTimeout));
        // Having no entries counts as a completed run, not as a stopped one.
        EXPECT_EQ(ended.first().at(0).toBool(), true);
    }
    {
        ImportRun run;
        run.entries = {{Picture(QStringLiteral("1.jpg")), 1}};
        CImagesFromDiskWorker stopped(run);
        QSignalSpy ended(&stopped, &CImagesFromDiskWorker::RunEnded);
        // A stop asked for before the start must still hold once the run begins: the one valid
        // picture is not taken, and the run ends with false and a count of 0.
        stopped.Stop();
        stopped.start();
        ASSERT_TRUE(ended.wait(kTimeout));
        EXPECT_EQ(ended.first().at(0).toBool(), false);
        EXPECT_EQ(ended.first().at(1).toInt(), 0);
    }
    {
        // Abort for a missing file.
        ImportRun run;
        run.entries = {{QDir(m_dir.path()).filePath(QStringLiteral("gone.jpg")), 1}};
        CImagesFromDiskWorker aborted(run);
        // The run waits on an answer to its question, so the reply is given from the signal itself
        // while the test sits in `ended.wait`.
        QObject::connect(&aborted, &CImagesFromDiskWorker::Question, &aborted,
                         [&](const QString&, int problem) {
                             EXPECT_EQ(problem, FileMissing);
                             aborted.Reply(IDABORT);
                         });
        QSignalSpy ended(&aborted, &CImagesFromDiskWorker::RunEnded);
        aborted.start();
        ASSERT_TRUE(ended.wait(kTimeout));
        EXPECT_EQ(ended.first().at(0).toBool(), false);
    }
}

// A record handed over belongs to whoever holds it: it outlives the worker and its files.
TEST_F(ImagesFromDiskWorkerTest, AHandedRecordOutlivesTheWorker)
{
    ImportRun run;
    run.entries = {{Picture(QStringLiteral("Ann(42).jpg"), QSize(320, 240)), 5}};
    run.linked = true;
    run.processing.Rotate = 1;
    // Declared outside the worker's block, so the record is still held after the worker is
    // destroyed.
    ImportedImagePtr held;
    {
        CImagesFromDiskWorker worker(run);
        QObject::connect(&worker, &CImagesFromDiskWorker::ImageReady, &worker, [&](const ImportedImagePtr& record) {
            held = record;
            // Each record handed over needs its reply; IDOK accepts this one, which makes the
            // count at the end 1.
            worker.Reply(IDOK);
        });
        QSignalSpy ended(&worker, &CImagesFromDiskWorker::RunEnded);
        worker.start();
        ASSERT_TRUE(ended.wait(kTimeout));
        EXPECT_EQ(ended.first().at(1).toInt(), 1);
    }
    // With the worker destroyed and the file removed, the checks below depend on what the record
    // itself holds.
    QFile::remove(run.entries[0].path);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->number, 5);
    // The key is the part of the file name in parentheses, while the number 5 comes from the run's
    // entry.
    EXPECT_EQ(held->match.key, QStringLiteral("42"));
    EXPECT_TRUE(held->linked);
    LONG width = 0;
    LONG height = 0;
    ASSERT_TRUE(held->image);
    EXPECT_EQ(held->image->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 320);
    // The preview is turned by the import's rotation; the picture is kept as read.
    ASSERT_TRUE(held->preview);
    held->preview->GetWidth(&width);
    held->preview->GetHeight(&height);
    // The source is 320 by 240, so a quarter turn makes the preview taller than wide. Only the
    // proportion is checked, as the preview may be of another size.
    EXPECT_LT(width, height);
}

// A linked picture is read only as large as the job's drafts need.
TEST_F(ImagesFromDiskWorkerTest, LinkedPicturesAreReadAtTheDraftsSize)
{
    const QString path = Picture(QStringLiteral("big.jpg"), QSize(1600, 1200));
    const ovuImage::ImagePtr whole = LoadImportPicture(path, 0);
    // The budget is a lower bound in bytes at three bytes a pixel. The whole picture has 1600 *
    // 1200 * 3 = 5760000 bytes, so there is ample room to reduce it.
    const ovuImage::ImagePtr reduced = LoadImportPicture(path, 65536);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(reduced);
    LONG width = 0;
    whole->GetWidth(&width);
    EXPECT_EQ(width, 1600);
    reduced->GetWidth(&width);
    LONG height = 0;
    reduced->GetHeight(&height);
    EXPECT_LT(width, 1600);
    // Reducing must not go below the budget: 200 by 150 would give 90000 and pass, 100 by 75 would
    // give 22500 and fail.
    EXPECT_GE(width * height * 3, 65536);
    EXPECT_FALSE(LoadImportPicture(QDir(m_dir.path()).filePath(QStringLiteral("none.jpg")), 0));
}

// The largest page is read; of two pages of equal area the earlier one.
TEST_F(ImagesFromDiskWorkerTest, AFileOfSeveralPagesLoadsItsLargestPage)
{
    const QString tiff = QDir(m_dir.path()).filePath(QStringLiteral("pages.tif"));
    ASSERT_TRUE(importtest::WriteThreePageTiff(tiff, m_dir.path())) << "ImageMagick made no TIFF file";
    // Makes sure that the file really offers a choice of pages; with a single page the checks
    // below would prove nothing about it.
    ASSERT_EQ(QImageReader(tiff).imageCount(), 3);

    const ovuImage::ImagePtr whole = LoadImportPicture(tiff, 0);
    ASSERT_TRUE(whole);
    const QImage pixels = BitmapToQImage(whole);
    EXPECT_EQ(pixels.size(), QSize(300, 400));
    // The colour identifies the page, since size alone cannot tell two pages of equal area apart.
    EXPECT_EQ(QColor(pixels.pixel(150, 200)), QColor(Qt::green));

    // Reduced for a draft, it is still that page.
    const ovuImage::ImagePtr reduced = LoadImportPicture(tiff, 65536);
    ASSERT_TRUE(reduced);
    const QImage draft = BitmapToQImage(reduced);
    EXPECT_LT(draft.width(), 300);
    // The full page has 300 * 400 * 3 = 360000 bytes. Half of each side, 150 by 200, would still
    // give 90000 and satisfy the budget.
    EXPECT_GE(draft.width() * draft.height() * 3, 65536);
    EXPECT_GT(draft.height(), draft.width());
    EXPECT_EQ(QColor(draft.pixel(draft.width() / 2, draft.height() / 2)), QColor(Qt::green));
}

// A file of 32768 bytes or more tells how far it has been read, up to 100; a smaller one
// tells nothing.
TEST_F(ImagesFromDiskWorkerTest, LargeFilesTellTheirProgressAsTheyAreRead)
{
    // Random pixels compress badly, which keeps the JPEG file large enough to be read in several
    // steps. The fixed seed gives the same pixels on each run.
    QImage noise(900, 700, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    const QString large = QDir(m_dir.path()).filePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(noise.save(large, "JPEG", 95));
    ASSERT_GT(QFileInfo(large).size(), 4 * 65536);
    const QString small = Picture(QStringLiteral("small.jpg"), QSize(40, 30));
    ASSERT_LT(QFileInfo(small).size(), 32768);

    // Progress has to be told in the same way whether the picture is read at full size or reduced.
    for (const DWORD budget : {DWORD(0), DWORD(65536)}) {
        std::vector<int> told;
        const ovuImage::ImagePtr picture = LoadImportPicture(large, budget, [&](int percent) { told.push_back(percent); });
        ASSERT_TRUE(picture);
        ASSERT_GE(told.size(), 3u) << "budget " << budget;
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        // Sorted and without equal neighbours together mean strictly rising, so a percentage that
        // has not changed since the last call must not be told again.
        EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << "each share is told once";
        EXPECT_EQ(told.back(), 100);
        LONG width = 0;
        picture->GetWidth(&width);
        // Full width is expected exactly when the budget is 0; 65536 is far below the whole
        // picture's 900 * 700 * 3 = 1890000 bytes.
        EXPECT_EQ(width == 900, budget == 0);
    }

    std::vector<int> told;
    EXPECT_TRUE(LoadImportPicture(small, 0, [&](int percent) { told.push_back(percent); }));
    EXPECT_TRUE(told.empty());
}

// A file that is no picture, or one that cannot fill its picture, does not load and says why
// in words about it, at once and without making the picture it only claims; whether it is
// read whole or as a stream that tells its progress.
TEST_F(ImagesFromDiskWorkerTest, AFileThatDoesNotLoadSaysWhyAtOnce)
{
    // Reads a sample from the source tree. A missing one fails the test by name and yields empty
    // bytes, so the case built from it then fails as well.
    const auto seed = [](const char* name) {
        QFile file(testsupport::sourceDir() + QStringLiteral("/fuzz/corpus/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    // Qt's writer makes plain BMP files: 60 KB of rows, cut short by a few.
    QByteArray plain;
    {
        QBuffer buffer(&plain);
        buffer.open(QIODevice::WriteOnly);
        // A row takes 200 * 3 = 600 bytes, so chopping 500 off the end leaves just the last row
        // incomplete, the narrowest case of missing rows.
        QImage pixels(200, 100, QImage::Format_RGB32);
        pixels.fill(Qt::darkCyan);
        ASSERT_TRUE(pixels.save(&buffer, "BMP"));
    }
    // A photograph broken off in the middle of its pixels, as a card pulled out too soon
    // leaves it.
    QByteArray photo;
    {
        QBuffer buffer(&photo);
        buffer.open(QIODevice::WriteOnly);
        QImage pixels(320, 240, QImage::Format_RGB32);
        // Varied colours spread the compressed data over the whole height, so that keeping three
        // fifths of the bytes ends the file among its pixels and not in its header.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgb(x * 255 / 320, y, (x * y) % 256));
        ASSERT_TRUE(pixels.save(&buffer, "JPEG", 90));
    }
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"v4.bmp", seed("bmpfiles/crash-v4-header-claiming-16384-square-and-no-rows"),
         "it is damaged: it ends before its last row of pixels"},
        {"runs.bmp", seed("bmpfiles/slow-run-lengths-of-48-megapixels-in-254-bytes"),
         "it is damaged: it is larger than its compressed pixels could fill"},
        {"text.png", seed("pngfiles/slow-text-chunk-of-44-bytes-claiming-gigabytes"),
         "it is damaged: it ends before its last row of pixels"},
        {"cut.bmp", plain.chopped(500), "it is damaged: it ends before its last row of pixels"},
        {"cut.jpg", photo.left(photo.size() * 3 / 5), "it is damaged: it ends before its last row of pixels"},
        {"notes.jpg", "not a picture", "it cannot be read: it is no picture file of a kind the program reads"},
        {"empty.jpg", QByteArray(), "it is empty"},
    };
    for (const auto& c : cases) {
        const QString path = QDir(m_dir.path()).filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing writes out what is still buffered, so the loader sees the complete bytes.
        file.close();
        QElapsedTimer timer;
        timer.start();
        QString reason;
        // The callback does nothing, but passing one asks for the read that tells its progress.
        // The reason is filled in through the last pointer.
        EXPECT_FALSE(LoadImportPicture(path, 0, [](int) {}, &reason)) << c.name;
        EXPECT_EQ(reason, QLatin1String(c.reason)) << c.name;
        // A second is far more than a refusal needs, yet short enough to show up a loader that
        // works through the claimed pixels first.
        EXPECT_LT(timer.elapsed(), 1000) << c.name;
    }
}

// Adds a parameter to the worker fixture, so these tests share its options and temporary folder
// while running once for each listed file.
class HostileImportFile : public ImagesFromDiskWorkerTest,
                          public ::testing::WithParamInterface<hostiletest::HostileFile> {};

// A file that claims more than it holds is refused in true words by the import's read, whole,
// reduced or as a stream that tells its progress, before the pixels it claims are made.
TEST_P(HostileImportFile, IsRefusedInTrueWordsAtOnce)
{
    const hostiletest::HostileFile& hostile = GetParam();
    const QString path = QDir(m_dir.path()).filePath(QString::fromStdString(hostile.name));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hostile.bytes());
    }
    // The highest resident memory of the process so far, which Linux gives in kilobytes. It never
    // falls, so a difference shows only growth beyond every earlier peak.
    const auto peak = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_maxrss);
    };
    const qint64 peakBefore = peak();
    const ImportProgress progress = [](int) {};
    const ImportProgress none;
    for (const DWORD budget : {DWORD(0), DWORD(2000000)}) {
        // With the two budgets this makes four reads of the same file. An empty callback tests as
        // false, which stands for a read without progress and also picks the trace text.
        for (const ImportProgress* told : {&none, &progress}) {
            SCOPED_TRACE(testing::Message() << "budget " << budget << (*told ? ", progress told" : ""));
            QElapsedTimer timer;
            timer.start();
            QString reason;
            const ovuImage::ImagePtr picture = LoadImportPicture(path, budget, *told, &reason);
            // An empty reason marks a file that is expected to load after all. Its size must be
            // the same under both budgets, so the budget of 2000000 must not reduce it.
            if (hostile.reason.empty()) {
                ASSERT_TRUE(picture) << reason.toStdString();
                EXPECT_EQ(BitmapToQImage(picture).size(), hostiletest::kPngPastTheEndSize);
            } else {
                EXPECT_FALSE(picture);
                EXPECT_EQ(reason, QString::fromStdString(hostile.reason));
            }
            EXPECT_LT(timer.elapsed(), 1000);
        }
    }
    // Measured once after all four reads: 64 << 10 is 65536 kilobytes, or 64 MB, so making the
    // claimed pixels in any one of them would show here if they need more than that.
    EXPECT_LT(peak() - peakBefore, 64 << 10) << "kilobytes more at the peak";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileImportFile, ::testing::ValuesIn(hostiletest::HostileFiles()),
                         [](const ::testing::TestParamInfo<hostiletest::HostileFile>& info) {
                             // Names each test after its file, so a failure can be traced to the
                             // file without counting through the list.
                             return hostiletest::TestName(info.param);
                         });

} // namespace
