// A phone's picture (4032 x 3024, Display P3, quality 92) imported into each store: read from
// its file as the import reads it (sRGB and marked once loaded) and kept in a job file (saved
// to disk) and in an SQL job on the private server (when the tests' server variables are
// set), beside the same picture saved without a profile, in the same run. The phone's picture
// pays the conversion of its colours as it is read and sRGB's profile in what the store
// writes; the reference pays neither, so the ratio is what a picture's own profile costs an
// import into the store.
//
// Counters: per_picture_ms, wall time per picture imported.

#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "foundation/options.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/ovuimage.h"
#include "platform/profile.h"
#include "sql/connection.h"
#include "sqltest/testdatabase.h"

#include "photolike.h"

#include <QApplication>
#include <QColorSpace>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPicturesPerJob = 4;

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

struct Phone {
    QString p3, plain;
    bool ok = false;
};

const Phone& ThePhone()
{
    static Phone phone;
    static const bool made = [] {
        QImage photo = benchphoto::PhotoLike(1, QSize(4032, 3024));
        phone.plain = Folder().filePath(QStringLiteral("plain.jpg"));
        phone.p3 = Folder().filePath(QStringLiteral("phone.jpg"));
        QImageWriter plain(phone.plain, "jpg");
        plain.setQuality(92);
        bool ok = plain.write(photo);
        photo.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        QImageWriter p3(phone.p3, "jpg");
        p3.setQuality(92);
        phone.ok = ok && p3.write(photo);
        return phone.ok;
    }();
    (void)made;
    return phone;
}

std::unique_ptr<sqltest::TestDatabase>& Database()
{
    static std::unique_ptr<sqltest::TestDatabase> database;
    return database;
}

void Import(benchmark::State& state, int kind, const QString& file, bool marked)
{
    if (kind == CTheDocument::StoreSql && !Database()) {
        state.SkipWithError("no private server");
        return;
    }
    if (!ThePhone().ok) {
        state.SkipWithError("the pictures were not made");
        return;
    }
    static int jobs = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<CTheDocument>(kind);
        ++jobs;
        CStringW path = kind == CTheDocument::StoreSql
                            ? CStringW(u"SQL:Own") + QString::number(jobs).toStdU16String()
                            : Folder().filePath(QStringLiteral("own%1.wkz").arg(jobs)).toStdU16String();
        if (!document->NewFile(&path, 0, nullptr, false)) {
            state.SkipWithError("no job");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < kPicturesPerJob; ++n) {
            CNewImageInfo info;
            ovuImage::CreateImage(&info.Bitmap);
            if (info.Bitmap->LoadFile(file, 24) != S_OK || IsSrgbFromOwnProfile(info.Bitmap) != marked) {
                state.SkipWithError("the picture did not load as it should");
                return;
            }
            info.Path = QStringLiteral("IMG_%1.jpg").arg(n).toStdU16String();
            document->AddImage(ImageTypeIndividual, -1, info, 0, nullptr);
        }
        if (kind == CTheDocument::StoreJobFile && !document->SaveFile()) {
            state.SkipWithError("the job file was not saved");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        document->CloseFile();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["per_picture_ms"] = 1000 * seconds / double(state.iterations()) / kPicturesPerJob;
}

void BM_Reference_NoProfile_JobFile(benchmark::State& state)
{
    Import(state, CTheDocument::StoreJobFile, ThePhone().plain, false);
}
void BM_DisplayP3_JobFile(benchmark::State& state) { Import(state, CTheDocument::StoreJobFile, ThePhone().p3, true); }
void BM_Reference_NoProfile_SqlJob(benchmark::State& state)
{
    Import(state, CTheDocument::StoreSql, ThePhone().plain, false);
}
void BM_DisplayP3_SqlJob(benchmark::State& state) { Import(state, CTheDocument::StoreSql, ThePhone().p3, true); }

} // namespace

BENCHMARK(BM_Reference_NoProfile_JobFile)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_DisplayP3_JobFile)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Reference_NoProfile_SqlJob)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_DisplayP3_SqlJob)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ProfileFileOverride profile(Folder().filePath(QStringLiteral("profile.ini")));
    GetOptions().FilesPath = Folder().path();
    InstallJobFileStore();
    std::shared_ptr<sql::MySql> previous;
    if (sqltest::FindPrivateServer()) {
        InstallSqlStore();
        Database() = std::make_unique<sqltest::TestDatabase>(QStringLiteral("benchownprofile"));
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
