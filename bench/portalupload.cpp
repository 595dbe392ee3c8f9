// The images step of the portal upload: a job file of 1,000 and of 4,000 pictures, opened from the disk,
// sent to the test portal on this machine picture by picture, beside curl uploading the same
// JPEG files to the same portal (one request each, a new connection each, as the upload
// makes them). The upload reports the growth of the process's peak memory over the run: at
// most a few pictures are encoded and waiting to be sent at any time, so it stays small
// however many there are.
//
// Where the upload's time goes, in the same run: Requests is the portal client alone sending
// the encoded files one after the other as the upload's sender does; Pictures is the making
// alone (each picture read from the job, decoded, reduced and encoded on every core, nothing
// sent). Every case reports the processor time of the whole run (the test portal's thread,
// and curl's process, included) as cpu_ms.

#include "childprocess.h"
#include "ratioreporter.h"

#include "document/core/document.h"
#include "document/core/documentwkz.h"
#include "document/store/documentruntime.h"
#include "foundation/options.h"
#include "foundation/progress.h"
#include "platform/httpclient.h"
#include "platform/profile.h"
#include "platform/storage/bytestreams.h"
#include "portal/portalwait.h"
#include "portal/testportal.h"
#include "portal/upload.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {


long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct UploadJob {
    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    QStringList files; // what curl sends: the pictures as the upload encodes them
    QByteArray body;
    std::unique_ptr<portaltest::TestPortal> portal;

    explicit UploadJob(int kPictures)
    {
        GetOptions().FilesPath = dir.path();
        InstallJobFileStore();
        document = std::make_unique<CTheDocument>(CTheDocument::StoreJobFile);
        CStringW path = dir.filePath(QStringLiteral("job.wkz")).toStdU16String();
        document->NewFile(&path, 0, nullptr, false);
        QByteArray list = "<images>";
        for (int i = 0; i < kPictures; ++i) {
            QImage picture(160, 120, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i % 360, 160, 200));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPEG", 90);
            CBytes_IStream stream(&bytes);
            const CObjectID image = document->ImportImage(
                0, ReadImageFromStream(&stream), QStringLiteral("/p/%1.jpg").arg(i).toStdU16String(), 0, nullptr);
            const QByteArray gid = QByteArray::fromStdString(document->GetImageGID(image));
            list += "<image id=\"" + gid + "\" key=\"k" + QByteArray::number(i) + "\"/>";
            // curl's copy: the bytes the upload itself sends for the picture.
            const ovuImage::ImagePtr reduced =
                ShrinkBitmapRgb24(document->GetDraftBitmap(image, 0), portal::kIndividualImageBudget, true);
            QByteArray encoded;
            CBytes_IStream out(&encoded);
            WriteImageToStream(reduced, &out, 1);
            const QString file = dir.filePath(QStringLiteral("%1.jpg").arg(i));
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(encoded);
            files << file;
        }
        list += "</images>";
        document->GetOrCreateJobKey();
        // The upload reads the pictures of the job as saved on disk.
        if (!document->SaveFile() || !document->CloseFile() || !document->OpenFile(path, 0))
            qFatal("the bench job could not be saved and opened again");
        portal = std::make_unique<portaltest::TestPortal>(nullptr, false);
        const QByteArray key = QString::fromStdU16String(document->GetJobKey()).toUtf8();
        portal->SetAnswer("GET", "/orvalline/jobs/" + key + "/images", {200, "OK", "text/xml", list});
        for (int i = 0; i < kPictures; ++i)
            portal->SetAnswer("PUT", "/orvalline/jobs/" + key + "/images/k" + QByteArray::number(i),
                              {200, "OK", "text/plain", ""});
    }
};

// The jobs by their number of pictures, each made once.
std::map<int, std::unique_ptr<UploadJob>>& Jobs()
{
    static std::map<int, std::unique_ptr<UploadJob>> jobs;
    return jobs;
}

UploadJob& Job(int pictures)
{
    std::unique_ptr<UploadJob>& job = Jobs()[pictures];
    if (!job)
        job = std::make_unique<UploadJob>(pictures);
    return *job;
}

// The processor time of the runs of a case, in milliseconds a run.
class CpuCounter {
public:
    explicit CpuCounter(benchmark::State& state) : m_state(state), m_start(benchchild::ProcessCpuSeconds()) {}
    ~CpuCounter()
    {
        const double seconds = benchchild::ProcessCpuSeconds() - m_start + m_children;
        m_state.counters["cpu_ms"] = 1000 * seconds / double(std::max<int64_t>(1, m_state.iterations()));
    }
    // A child process's time.
    double& Children() { return m_children; }

private:
    benchmark::State& m_state;
    double m_start;
    double m_children = 0;
};

void Upload(benchmark::State& state)
{
    UploadJob& job = Job(int(state.range(0)));
    CPortalClient client(2, job.portal->BaseUrl(), QStringLiteral("a"), QStringLiteral("p"));
    const long before = PeakKiB();
    {
        CpuCounter cpu(state);
        for (auto _ : state) {
            portal::CPortalUpload upload(*job.document, client);
            CProgress progress;
            if (!upload.SendImages(&progress))
                state.SkipWithError("the upload failed");
        }
    }
    state.counters["peak_growth_KiB"] = double(PeakKiB() - before);
}

void Requests(benchmark::State& state)
{
    const int kPictures = int(state.range(0));
    UploadJob& job = Job(kPictures);
    CPortalClient client(2, job.portal->BaseUrl(), QStringLiteral("a"), QStringLiteral("p"));
    std::vector<CPortalContent> pictures;
    for (const QString& path : job.files) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        pictures.push_back({"image/jpeg", file.readAll()});
    }
    const QString images = QStringLiteral("orvalline/jobs/%1/images/k").arg(QString::fromStdU16String(job.document->GetJobKey()));
    CpuCounter cpu(state);
    for (auto _ : state) {
        // Off the window's thread, as the upload's sender.
        std::thread sender([&] {
            client.SetConnectAhead(true);
            for (int i = 0; i < kPictures; ++i)
                if (!client.Put(images + QString::number(i), pictures[size_t(i)]).IsSuccess())
                    state.SkipWithError("a request failed");
            client.SetConnectAhead(false);
        });
        sender.join();
    }
}

void Pictures(benchmark::State& state)
{
    UploadJob& job = Job(int(state.range(0)));
    const QList<CObjectID> images = job.document->GetAllImages();
    CpuCounter cpu(state);
    for (auto _ : state) {
        std::vector<CDraftPictureReader> readers;
        for (const CObjectID& image : images)
            readers.push_back(job.document->GetDraftPictureReader(image));
        std::atomic<int> failed{0};
        benchchild::OnAllCores(int(readers.size()), [&](int i) {
            QByteArray bytes;
            CBytes_IStream out(&bytes);
            if (!WriteImageToStream(ShrinkBitmapRgb24(readers[size_t(i)](), portal::kIndividualImageBudget, true), &out, 1))
                ++failed;
        });
        if (failed)
            state.SkipWithError("a picture was not made");
    }
}

void Curl(benchmark::State& state)
{
    const int kPictures = int(state.range(0));
    UploadJob& job = Job(kPictures);
    // One curl for all files, each its own request: as many connections as the upload's.
    QString config;
    const QString key = QString::fromStdU16String(job.document->GetJobKey());
    for (int i = 0; i < kPictures; ++i)
        config += QStringLiteral("upload-file = \"%1\"\nurl = \"%2/orvalline/jobs/%3/images/k%4\"\n")
                      .arg(job.files[i], job.portal->BaseUrl(), key)
                      .arg(i);
    const QString configPath = job.dir.filePath(QStringLiteral("curl.cfg"));
    QFile file(configPath);
    file.open(QIODevice::WriteOnly);
    file.write(config.toUtf8());
    file.close();
    CpuCounter cpu(state);
    for (auto _ : state) {
        if (!benchchild::Run({"curl", "-s", "-o", "/dev/null", "-H", "Content-Type: image/jpeg", "-H", "Expect:",
                              "--no-keepalive", "-K", configPath.toStdString()},
                             QString(), cpu.Children()))
            state.SkipWithError("curl failed");
    }
}

BENCHMARK(Upload)->Arg(1000)->Arg(4000)->Apply(benchratio::WholeRuns<5>);
BENCHMARK(Requests)->Arg(1000)->Arg(4000)->Apply(benchratio::WholeRuns<5>);
BENCHMARK(Pictures)->Arg(1000)->Arg(4000)->Apply(benchratio::WholeRuns<5>);
BENCHMARK(Curl)->Arg(1000)->Arg(4000)->Apply(benchratio::WholeRuns<5>);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    ProfileFileOverride profile(settings.filePath(QStringLiteral("profile.ini")));
    // The program's runner of portal transfers, as the portal commands install it.
    portal::InstallPortalTransferRunner();
    // The jobs are made by the first case that needs them, after the arguments are read:
    // --help ends the process there, before any job would be left to static destruction.
    const int result = benchratio::RunAgainstReferences(argc, argv, {{"Upload", "Curl"}, {"Requests", "Curl"}, {"Pictures", "Curl"}}, true);
    // Closed while the profile is still this bench's own.
    Jobs().clear();
    return result;
}
