#include "import/imagesfromdiskworker.h"
#include "import/imagesimportoptions.h"
#include "platform/prompt.h"
#include "platform/profile.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kTimeout = 30000;

class ImagesFromDiskWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetImagesImportOptions().UseBarcode = false;
        GetImagesImportOptions().UseExif = false;
        GetImagesImportOptions().MatchTessolux = true;
    }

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
        QSignalSpy ended(&empty, &CImagesFromDiskWorker::RunEnded);
        empty.start();
        ASSERT_TRUE(ended.wait(kTimeout));
        EXPECT_EQ(ended.first().at(0).toBool(), true);
    }
    {
        ImportRun run;
        run.entries = {{Picture(QStringLiteral("1.jpg")), 1}};
        CImagesFromDiskWorker stopped(run);
        QSignalSpy ended(&stopped, &CImagesFromDiskWorker::RunEnded);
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
    ImportedImagePtr held;
    {
        CImagesFromDiskWorker worker(run);
        QObject::connect(&worker, &CImagesFromDiskWorker::ImageReady, &worker, [&](const ImportedImagePtr& record) {
            held = record;
            worker.Reply(IDOK);
        });
        QSignalSpy ended(&worker, &CImagesFromDiskWorker::RunEnded);
        worker.start();
        ASSERT_TRUE(ended.wait(kTimeout));
        EXPECT_EQ(ended.first().at(1).toInt(), 1);
    }
    QFile::remove(run.entries[0].path);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->number, 5);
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
    EXPECT_LT(width, height);
}

// A linked picture is read only as large as the job's drafts need.
TEST_F(ImagesFromDiskWorkerTest, LinkedPicturesAreReadAtTheDraftsSize)
{
    const QString path = Picture(QStringLiteral("big.jpg"), QSize(1600, 1200));
    const ovuImage::ImagePtr whole = LoadImportPicture(path, 0);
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
    EXPECT_GE(width * height * 3, 65536);
    EXPECT_FALSE(LoadImportPicture(QDir(m_dir.path()).filePath(QStringLiteral("none.jpg")), 0));
}

} // namespace
