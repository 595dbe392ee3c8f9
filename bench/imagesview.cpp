// The images view on a job of 1,000 and of 10,000 individual images, as a job file and as an
// SQL job on the private server (when the tests' server variables are set): the time from
// opening the job to the first screen of thumbnails drawn, the time to page on by one screen
// and draw it, and the memory after paging through every image. The thumbnails are bounded
// by their cache, so the memory and the time per page do not follow the job's size.
//
// Counters: first_screen_ms from open to the first page drawn; page_ms per page (median of
// the pages); rss_MB the resident memory after the last page; cache_MB what the thumbnails
// hold.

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

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Paints until every cell of the page has its picture.
void DrawPage(CImagesView& view)
{
    COwnerCellCtl& list = view.GetList();
    for (;;) {
        list.RedrawNow();
        QCoreApplication::processEvents();
        view.GetThumbnails().WaitForIdle();
        QCoreApplication::processEvents();
        bool all = true;
        for (int i = list.GetFirstVisible(); i < list.GetCellCount() && i < list.GetFirstVisible() + list.GetPageSize();
             ++i) {
            if (view.GetThumbnails().Find(view.GetCellImage(i)).isNull())
                all = false;
        }
        if (all)
            return;
    }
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
    double pageMs = 0;
    double cacheMB = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        CTheDocument document(kind);
        document.OpenFile(path, 0);
        CImagesFrame frame(document);
        frame.resize(1100, 800);
        frame.show();
        frame.SetActive(true);
        frame.GetView().OpenList();
        DrawPage(frame.GetView());
        firstScreen = double(timer.nsecsElapsed()) / 1e6;

        COwnerCellCtl& list = frame.GetView().GetList();
        std::vector<double> pages;
        while (list.HasNextPage()) {
            QElapsedTimer page;
            page.start();
            list.ScrollPageDown();
            DrawPage(frame.GetView());
            pages.push_back(double(page.nsecsElapsed()) / 1e6);
        }
        std::sort(pages.begin(), pages.end());
        pageMs = pages.empty() ? 0 : pages[pages.size() / 2];
        cacheMB = double(frame.GetView().GetThumbnails().GetMemoryUsed()) / (1 << 20);
        state.counters["rss_MB"] = ResidentMegabytes();
        document.CloseFile();
    }
    state.counters["first_screen_ms"] = firstScreen;
    state.counters["page_ms"] = pageMs;
    state.counters["cache_MB"] = cacheMB;
}

BENCHMARK(openAndPage)
    ->Args({CTheDocument::StoreJobFile, 1000})
    ->Args({CTheDocument::StoreJobFile, 10000})
    ->Args({CTheDocument::StoreSql, 1000})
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
