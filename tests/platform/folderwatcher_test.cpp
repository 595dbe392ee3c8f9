#include "platform/folderwatcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// How long a report may take to come.
constexpr int kReportTimeout = 5000;

// The inotify instances this process holds.
int OpenInotifyHandles()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(name)).symLinkTarget().contains(QLatin1String("inotify")))
            ++count;
    }
    return count;
}

bool WriteFile(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("a/b/c")));
        ASSERT_TRUE(WriteFile(Path(QStringLiteral("a/b/c/old.jpg"))));
    }

    QString Path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }

    // Starts watching the folders and waits until the worker is quiet.
    void Watch(CFolderWatcher& watcher, const QStringList& folders)
    {
        for (const QString& folder : folders)
            watcher.AddFolder(folder);
        watcher.Start();
        ASSERT_TRUE(watcher.IsRunning());
        // The watches are set up on the worker; a marker file shows when they are in place.
        const QString marker = folders.constLast() + QStringLiteral("/.ready");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                WriteFile(marker);
                return m_reports.load() > 0;
            },
            kReportTimeout));
        QFile::remove(marker);
        QTest::qWait(50);
        m_reports = 0;
    }

    bool ReportComes() { return QTest::qWaitFor([this] { return m_reports.load() > 0; }, kReportTimeout); }

    QTemporaryDir m_dir;
    std::atomic<int> m_reports{0};
    std::atomic<int> m_lastValue{0};
    CFolderWatcher::Callback m_count = [this](int value) {
        m_lastValue = value;
        ++m_reports;
    };
};

struct FileChange {
    const char* name;
    std::function<bool(const QString& nested)> act; // given the nested folder a/b/c
};

void PrintTo(const FileChange& change, std::ostream* out)
{
    *out << change.name;
}

class FolderWatcherChangeTest : public FolderWatcherTest, public ::testing::WithParamInterface<FileChange> {};

TEST_P(FolderWatcherChangeTest, ReportsAChangeDeepInsideAWatchedFolder)
{
    CFolderWatcher watcher(m_count, 42);
    Watch(watcher, {m_dir.path()});

    ASSERT_TRUE(GetParam().act(Path(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(ReportComes());
    EXPECT_EQ(m_lastValue.load(), 42);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderWatcherChangeTest,
    ::testing::Values(
        FileChange{"created", [](const QString& c) { return WriteFile(c + QStringLiteral("/new.jpg")); }},
        FileChange{"written", [](const QString& c) { return WriteFile(c + QStringLiteral("/old.jpg"), "more"); }},
        FileChange{"renamed",
                   [](const QString& c) {
                       return QFile::rename(c + QStringLiteral("/old.jpg"), c + QStringLiteral("/renamed.jpg"));
                   }},
        FileChange{"removed", [](const QString& c) { return QFile::remove(c + QStringLiteral("/old.jpg")); }},
        FileChange{"touched",
                   [](const QString& c) {
                       QFile file(c + QStringLiteral("/old.jpg"));
                       return file.open(QIODevice::ReadWrite) &&
                              file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                               QFileDevice::FileModificationTime);
                   }},
        FileChange{"folder made", [](const QString& c) { return QDir(c).mkdir(QStringLiteral("d")); }}),
    [](const ::testing::TestParamInfo<FileChange>& info) {
        return QString::fromLatin1(info.param.name).remove(QLatin1Char(' ')).toStdString();
    });

TEST_F(FolderWatcherTest, WatchesFoldersMadeAfterTheStart)
{
    CFolderWatcher watcher(m_count, 1);
    Watch(watcher, {m_dir.path()});

    ASSERT_TRUE(QDir(Path(QStringLiteral("a/b/c"))).mkpath(QStringLiteral("new/deeper")));
    ASSERT_TRUE(ReportComes());
    QTest::qWait(100);
    m_reports = 0;

    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a/b/c/new/deeper/late.jpg"))));
    EXPECT_TRUE(ReportComes());
}

TEST_F(FolderWatcherTest, ReportsNothingWithoutAChange)
{
    CFolderWatcher watcher(m_count, 1);
    Watch(watcher, {m_dir.path()});

    // Reading a file changes no name and no write time.
    QFile file(Path(QStringLiteral("a/b/c/old.jpg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.readAll();
    QTest::qWait(200);
    EXPECT_EQ(m_reports.load(), 0);
}

TEST_F(FolderWatcherTest, AMissingFolderLeavesTheOthersWatched)
{
    const QString other = Path(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    CFolderWatcher watcher(m_count, 1);
    Watch(watcher, {Path(QStringLiteral("a")), Path(QStringLiteral("missing")), other});

    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a/b/first.jpg"))));
    EXPECT_TRUE(ReportComes());
    m_reports = 0;
    ASSERT_TRUE(WriteFile(other + QStringLiteral("/second.jpg")));
    EXPECT_TRUE(ReportComes());
}

TEST_F(FolderWatcherTest, DoesNotFollowALinkBackUpTheTree)
{
    // a/b/c/up -> a: followed, the walk would never end.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("a")), Path(QStringLiteral("a/b/c/up"))));
    const QString outside = Path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, Path(QStringLiteral("a/b/link-out"))));

    CFolderWatcher watcher(m_count, 1);
    Watch(watcher, {Path(QStringLiteral("a"))});

    // A change in a folder reached only through a link is not the watched tree's.
    ASSERT_TRUE(WriteFile(outside + QStringLiteral("/elsewhere.jpg")));
    QTest::qWait(200);
    EXPECT_EQ(m_reports.load(), 0);

    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a/b/c/still.jpg"))));
    EXPECT_TRUE(ReportComes());
    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
}

TEST_F(FolderWatcherTest, StartsNothingWithoutFolders)
{
    CFolderWatcher watcher(m_count, 1);
    watcher.Start();
    EXPECT_FALSE(watcher.IsRunning());
    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
}

TEST_F(FolderWatcherTest, StopLetsGoOfEveryWatchAndReportsNoMore)
{
    const int before = OpenInotifyHandles();
    CFolderWatcher watcher(m_count, 1);
    Watch(watcher, {m_dir.path()});
    EXPECT_EQ(OpenInotifyHandles(), before + 1);

    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
    EXPECT_EQ(OpenInotifyHandles(), before);

    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a/b/c/after.jpg"))));
    QTest::qWait(200);
    EXPECT_EQ(m_reports.load(), 0);
}

TEST_F(FolderWatcherTest, ANewFolderListTakesEffectAtTheNextStart)
{
    const QString other = Path(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    CFolderWatcher watcher(m_count, 1);
    Watch(watcher, {Path(QStringLiteral("a"))});

    watcher.Stop();
    watcher.ClearFolders();
    Watch(watcher, {other});

    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a/no-longer.jpg"))));
    QTest::qWait(200);
    EXPECT_EQ(m_reports.load(), 0);
    ASSERT_TRUE(WriteFile(other + QStringLiteral("/watched.jpg")));
    EXPECT_TRUE(ReportComes());
}

TEST_F(FolderWatcherTest, TheDestructorStopsTheWorker)
{
    const int before = OpenInotifyHandles();
    {
        CFolderWatcher watcher(m_count, 1);
        Watch(watcher, {m_dir.path()});
    }
    EXPECT_EQ(OpenInotifyHandles(), before);
}



TEST_F(FolderWatcherTest, StopWithoutWaitingReturnsAtOnceAndTheWorkerLetsGoByItself)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("tree/f%1/g").arg(i))));
    const int before = OpenInotifyHandles();

    // Letting go of a handle waits for the kernel (from a fraction of a millisecond to tens);
    // a stop without waiting leaves that to the worker, after the watcher itself is gone.
    double waited = 0;
    double notWaited = 0;
    for (int round = 0; round < 7; ++round) {
        for (const bool wait : {true, false}) {
            auto watcher = std::make_unique<CFolderWatcher>(m_count, 1);
            Watch(*watcher, {Path(QStringLiteral("tree"))});
            QElapsedTimer timer;
            timer.start();
            if (wait)
                watcher->Stop();
            else
                watcher->StopWithoutWaiting();
            watcher.reset();
            (wait ? waited : notWaited) += double(timer.nsecsElapsed()) / 1e6;
        }
    }
    // Sums: the kernel's wait comes at some stops only.
    EXPECT_LT(notWaited * 4, waited) << "ms without waiting " << notWaited << ", waiting " << waited;


    ASSERT_TRUE(WriteFile(Path(QStringLiteral("tree/f3/g/after.jpg"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenInotifyHandles() == before; }, kReportTimeout));
    QTest::qWait(100);
    EXPECT_EQ(m_reports.load(), 0);
}

TEST_F(FolderWatcherTest, StopWithoutWaitingWaitsForAReportUnderWayAndNoneFollows)
{
    std::atomic<bool> inReport{false};
    std::atomic<bool> release{false};
    std::atomic<int> reports{0};
    auto watcher = std::make_unique<CFolderWatcher>(
        [&](int) {
            ++reports;
            inReport = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inReport = false;
        },
        1);
    watcher->AddFolder(m_dir.path());
    watcher->Start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            WriteFile(Path(QStringLiteral("a/poke.jpg")));
            return inReport.load();
        },
        kReportTimeout));

    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        watcher->StopWithoutWaiting();
        returned = true;
    });
    QTest::qWait(100);
    EXPECT_FALSE(returned.load());
    release = true;
    stopper.join();
    EXPECT_FALSE(inReport.load());
    watcher.reset();

    const int seen = reports.load();
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a/b/late.jpg"))));
    QTest::qWait(200);
    EXPECT_EQ(reports.load(), seen);
}

} // namespace
