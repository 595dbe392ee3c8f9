// The images view on a job of 2,500 and of 10,000 individual images (the second four times
// the first), as a job file and as an SQL job on the private server (when the tests' server
// variables are set), beside one frame at 60 Hz (16.7 ms). A page down must be drawn within
// two frames from what is at hand; the pictures fill in afterwards.
//
// Counters: first_screen_ms from open to the first page drawn; first_filled_ms until its
// pictures are in; page_ms to page down and draw the page (median of the pages); filled_ms
// until that page's pictures are in (median); frame_ms one frame at 60 Hz; rss_MB the
// resident memory after the last page; cache_MB what the thumbnails hold.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "foundation/options.h"
#include "imaging/ovuimage.h"
#include "modes/images/imagesframe.h"
#include "modes/images/thumbnailcache.h"
#include "platform/profile.h"
#include "platform/storage/bytestreams.h"
#include "sql/connection.h"
#include "sqltest/testdatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

ovuImage::ImagePtr Picture(int n)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 47) % 360, 160, 220));
    QPainter(&image).drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg");
    ovuImage::ImagePtr picture;
    ovuImage::CreateImage(&picture);
    CBytes_IStream stream(&bytes);
    std::dynamic_pointer_cast<ovuImage::IImageExtended>(picture)->LoadFromStream(&stream, 0);
    return picture;
}

double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

std::unique_ptr<sqltest::TestDatabase>& Database()
{
    static std::unique_ptr<sqltest::TestDatabase> database;
    return database;
}

bool HasServer()
{
    return sqltest::FindPrivateServer().has_value();
}

// The job of the size and kind (2 job file, 1 SQL), made once outside the timing.
CStringW Job(int kind, int images)
{
    static std::map<std::pair<int, int>, CStringW> jobs;
    CStringW& path = jobs[{kind, images}];
    if (!path.empty())
        return path;
    CTheDocument document(kind);
    CStringW wanted = kind == CTheDocument::StoreSql
                          ? CStringW(u"SQL:Bench") + QString::number(images).toStdU16String()
                          : Folder().filePath(QStringLiteral("images%1.wkz").arg(images)).toStdU16String();
    document.NewFile(&wanted, 0, nullptr, false);
    for (int n = 1; n <= images; ++n) {
        CNewImageInfo info;
        info.Bitmap = Picture(n);
        info.Path = QStringLiteral("IMG_%1.jpg").arg(n).toStdU16String();
        document.AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
    }
    document.SaveFile();
    path = document.GetPathName();
    document.CloseFile();
    return path;
}

// Whether every cell of the page has its picture.
bool PageFilled(CImagesView& view)
{
    COwnerCellCtl& list = view.GetList();
    const int end = std::min(list.GetCellCount(), list.GetFirstVisible() + list.GetPageSize());
    for (int i = list.GetFirstVisible(); i < end; ++i) {
        if (view.GetThumbnails().Find(view.GetCellImage(i)).isNull())
            return false;
    }
    return true;
}

// Runs the event loop as the program does, waiting for events between them, until the
// page's pictures are in and drawn. A tick wakes the loop should no event come.
void FillPage(CImagesView& view)
{
    QTimer tick;
    tick.start(20);
    QElapsedTimer waited;
    waited.start();
    while (!PageFilled(view)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "the page's pictures did not come\n");
            std::exit(1);
        }
    }
    QCoreApplication::processEvents();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void openAndPage(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const int images = int(state.range(1));
    if (kind == CTheDocument::StoreSql && !HasServer()) {
        state.SkipWithError("no private server");
        return;
    }
    const CStringW path = Job(kind, images);
    double firstScreen = 0;
    double firstFilled = 0;
    std::vector<double> pages;
    std::vector<double> filled;
    double cacheMB = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CTheDocument document(kind);
        document.OpenFile(path, 0);
        CImagesFrame frame{ModeContext(document)};
        frame.resize(1100, 800);
        frame.show();
        frame.Activate();
        CImagesView& view = frame.GetView();
        view.OpenList();
        COwnerCellCtl& list = view.GetList();
        list.RedrawNow();
        firstScreen = double(timer.nsecsElapsed()) / 1e6;
        FillPage(view);
        firstFilled = double(timer.nsecsElapsed()) / 1e6;

        while (list.HasNextPage()) {
            QElapsedTimer page;
            page.start();
            list.ScrollPageDown();
            list.RedrawNow();
            pages.push_back(double(page.nsecsElapsed()) / 1e6);
            FillPage(view);
            filled.push_back(double(page.nsecsElapsed()) / 1e6);
        }
        cacheMB = double(view.GetThumbnails().GetMemoryUsed()) / (1 << 20);
        state.counters["rss_MB"] = ResidentMegabytes();
        document.CloseFile();
    }
    state.counters["first_screen_ms"] = firstScreen;
    state.counters["first_filled_ms"] = firstFilled;
    state.counters["page_ms"] = Median(pages);
    state.counters["filled_ms"] = Median(filled);
    state.counters["frame_ms"] = 1000.0 / 60;
    state.counters["cache_MB"] = cacheMB;
}

BENCHMARK(openAndPage)
    ->Args({CTheDocument::StoreJobFile, 2500})
    ->Args({CTheDocument::StoreJobFile, 10000})
    ->Args({CTheDocument::StoreSql, 2500})
    ->Args({CTheDocument::StoreSql, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ProfileFileOverride profile(Folder().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Folder().path();
    WriteProfileInt(QStringLiteral("Settings\\ImageList"), QStringLiteral("CellNoAcross"), 6);
    WriteProfileInt(QStringLiteral("Settings\\ImageList"), QStringLiteral("CellNoDown"), 4);
    InstallJobFileStore();
    std::shared_ptr<sql::MySql> previous;
    if (HasServer()) {
        InstallSqlStore();
        Database() = std::make_unique<sqltest::TestDatabase>(QStringLiteral("benchimages"));
        previous = sql::GetMySqlServer();
        sql::GetMySqlServer() = Database()->Connect();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Database()) {
        sql::GetMySqlServer() = previous;
        Database().reset();
    }
    return 0;
}
