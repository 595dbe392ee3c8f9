// A 24-megapixel JPEG file made into a picture within a 1 MiB budget through the document's
// path, read from the file on disk every time, beside `djpeg -scale 1/8` on the same file
// in the same run; then 200 such files on 8 threads beside `xargs -P8 djpeg -scale 1/8`.
//
// Cold: the first load in a new process, of a 6- and a 24-megapixel file, beside `djpeg` as a
// process on the same file at the scale the load decodes at (1/4 for 6 megapixels, whose
// eighth is smaller than the picture wanted; 1/8 for 24): this program starts itself again in a child
// mode that makes one load and ends at once. Both are spawned in one loop and each is timed
// from its spawn to its end: the time a user waits for the first picture. x_djpeg is the
// program's time over djpeg's, djpeg_ms djpeg's; call_ms is the time of the load call alone
// as the child measures it. A running program has started already: the call is its cost.
// start_ms is the same program started in a mode that ends as soon as its main is reached:
// what mapping its libraries and starting them costs before any picture is asked for.
// faults, djpeg_faults and start_faults count each run's page faults: on a virtual machine
// each costs tens of microseconds, and most of a new process's time goes to them.
//
// Counters: x_reference is the time over the reference's time in this run; peak_MiB is how
// far a load (eight at once on 8 threads) raises the process's peak resident memory, reset
// through clear_refs before it; the stream cases count the file's bytes they hold as the
// stream. For djpeg it is the peak of the djpeg process itself. cpu_ms is processor time
// per picture. The whole-picture cases show what a load costs without a budget.

#include "document/store/documentruntime.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"

#include "childprocess.h"
#include "photolike.h"
#include "ratioreporter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using benchchild::CpuSeconds;
using benchchild::ProcessCpuSeconds;
using benchchild::Run;
using benchchild::Spawn;

constexpr DWORD kBudget = 1048576;
using benchphoto::kHeight;
using benchphoto::kWidth;
using benchphoto::PhotoLike;
constexpr int kManyFiles = 200;
constexpr int kThreads = 8;
constexpr double kMiB = 1048576.0;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}


struct Files {
    QTemporaryDir dir;
    QString one;
    QStringList many;
    QString list; // the many paths, each ended by a NUL, for xargs -0
    bool ok = false;
};

bool MakeFiles(Files& f)
{
    f.one = f.dir.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(f.one, "jpg");
    writer.setQuality(92);
    if (!f.dir.isValid() || !writer.write(PhotoLike()))
        return false;
    for (int i = 0; i < kManyFiles; ++i) {
        const QString path = f.dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::copy(f.one, path))
            return false;
        f.many << path;
    }
    f.list = f.dir.filePath(QStringLiteral("list"));
    return benchchild::WriteFileList(f.many, f.list);
}

const Files& TheFiles()
{
    static Files files;
    static const bool made = files.ok = MakeFiles(files);
    (void)made;
    return files;
}

// Resident memory of this process (VmRSS) and its peak (VmHWM), in KiB.
long StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::stol(line.substr(length + 1));
    return -1;
}

// How far the work raises the peak resident memory of this process, in MiB.
template <class Work>
double PeakRise(Work&& work)
{
    malloc_trim(0); // memory freed earlier leaves the count before the work starts
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    const long before = StatusKiB("VmRSS");
    work();
    const long peak = StatusKiB("VmHWM");
    return before < 0 || peak < 0 ? -1 : (peak - before) / 1024.0;
}

const std::vector<std::string> kDjpeg = {"djpeg", "-scale", "1/8"};

// The peak resident memory of one run of the program, in MiB, as /usr/bin/time sees it. A
// program started from here directly would count this process's memory as its own: it
// runs in this process's memory until it replaces it.
double PeakOfRun(const std::vector<std::string>& args)
{
    const std::string report = QDir(TheFiles().dir.path()).filePath(QStringLiteral("time")).toStdString();
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), args.begin(), args.end());
    if (!Spawn(timed).ok)
        return -1;
    std::ifstream in(report);
    long kib = -1;
    in >> kib;
    return kib < 0 ? -1 : kib / 1024.0;
}

// Seconds per run of each reference, as measured earlier in this run.
double oneFileReference = 0;
double manyFilesReference = 0;

void Report(benchmark::State& state, double seconds, double reference)
{
    if (reference > 0)
        state.counters["x_reference"] = seconds / reference;
}

// The document's budget path from the file, or from the file's bytes as a stream.
ovuImage::ImagePtr FromFile(const QString& path)
{
    return LoadImageFromFile(path, kBudget, 3, 24);
}

ovuImage::ImagePtr FromStream(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray bytes = file.readAll();
    CBytes_IStream stream(&bytes);
    return LoadImageFromStream(&stream, kBudget, 3, 24);
}

// The stores' path until now: the whole picture, then ShrinkBitmap.
ovuImage::ImagePtr WholeThenShrink(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray bytes = file.readAll();
    CBytes_IStream stream(&bytes);
    return ShrinkBitmapRgb24(LoadImageFromStream(&stream), kBudget, false);
}

ovuImage::ImagePtr EngineScaled(const QString& path)
{
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> ext;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(ovuImage::QueryInterface(picture, &ext)) ||
        FAILED(ext->LoadFileScaled(path, 724, 724)))
        return nullptr;
    return picture;
}

QSize SizeOf(const ovuImage::ImagePtr& picture)
{
    LONG w = 0, h = 0;
    if (picture) {
        picture->GetWidth(&w);
        picture->GetHeight(&h);
    }
    return QSize(w, h);
}

void BM_Reference_Djpeg_Scale8(benchmark::State& state)
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    std::vector<std::string> args = kDjpeg;
    args.push_back(TheFiles().one.toStdString());
    const double peak = PeakOfRun(args);
    double cpu = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!Run(args, QString(), cpu)) {
            state.SkipWithError("djpeg failed");
            return;
        }
    }
    oneFileReference = Seconds(Clock::now() - start) / double(state.iterations());
    state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations());
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = QFile(TheFiles().one).size() / kMiB;
}

void OneFile(benchmark::State& state, ovuImage::ImagePtr (*load)(const QString&))
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    const QString path = TheFiles().one;
    QSize size;
    const double peak = PeakRise([&] { size = SizeOf(load(path)); });
    if (size.isEmpty()) {
        state.SkipWithError("the picture did not load");
        return;
    }
    // Untimed rounds first, so that no timed one pays for starting up (Qt's worker threads,
    // the allocator's pools).
    for (int i = 0; i < 3; ++i)
        load(path);
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        ovuImage::ImagePtr picture = load(path);
        benchmark::DoNotOptimize(picture);
    }
    const double seconds = Seconds(Clock::now() - start) / double(state.iterations());
    Report(state, seconds, oneFileReference);
    state.counters["cpu_ms"] = 1000 * (ProcessCpuSeconds() - cpuBefore) / double(state.iterations());
    state.counters["peak_MiB"] = peak;
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}

void BM_LoadImageFromFile_1MiB(benchmark::State& state)
{
    OneFile(state, FromFile);
}

void BM_LoadImageFromStream_1MiB(benchmark::State& state)
{
    OneFile(state, FromStream);
}

void BM_WholePictureThenShrinkBitmap(benchmark::State& state)
{
    OneFile(state, WholeThenShrink);
}

void BM_Engine_LoadFileScaled(benchmark::State& state)
{
    OneFile(state, EngineScaled);
}

// The whole picture from a stream: its peak against the decoded picture's bytes.
void BM_LoadImageFromStream_Whole(benchmark::State& state)
{
    OneFile(state, [](const QString& path) -> ovuImage::ImagePtr {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        QByteArray bytes = file.readAll();
        CBytes_IStream stream(&bytes);
        return LoadImageFromStream(&stream);
    });
    const double decoded = double(kWidth) * kHeight * 4 / kMiB;
    state.counters["decoded_MiB"] = decoded;
    state.counters["peak_over_decoded"] = state.counters["peak_MiB"] / decoded;
}

void BM_LoadImageFromFile_Whole(benchmark::State& state)
{
    OneFile(state, [](const QString& path) { return LoadImageFromFile(path, 0, 3, 24); });
    const double decoded = double(kWidth) * kHeight * 4 / kMiB;
    state.counters["decoded_MiB"] = decoded;
    state.counters["peak_over_decoded"] = state.counters["peak_MiB"] / decoded;
}

void BM_Reference_Xargs_P8_Djpeg_Scale8_200Files(benchmark::State& state)
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    std::vector<std::string> args = {"xargs", "-0", "-n1", "-P" + std::to_string(kThreads)};
    args.insert(args.end(), kDjpeg.begin(), kDjpeg.end());
    double cpu = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (!Run(args, TheFiles().list, cpu)) {
            state.SkipWithError("xargs djpeg failed");
            return;
        }
    }
    manyFilesReference = Seconds(Clock::now() - start) / double(state.iterations());
    state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations()) / kManyFiles;
}

void ManyFiles(benchmark::State& state, ovuImage::ImagePtr (*load)(const QString&))
{
    if (!TheFiles().ok) {
        state.SkipWithError("no files");
        return;
    }
    const QStringList& paths = TheFiles().many;
    std::atomic<int> failures{0};
    auto runAll = [&] {
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < paths.size(); i = next++)
                    if (SizeOf(load(paths[i])) != QSize(724, 482))
                        ++failures;
            });
        for (std::thread& w : workers)
            w.join();
    };
    double peak = 0, cpu = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        // The first round also gives the peak of eight loads at once.
        if (peak == 0)
            peak = PeakRise(runAll);
        else
            runAll();
        cpu += ProcessCpuSeconds() - cpuBefore;
    }
    if (failures) {
        state.SkipWithError("pictures did not load");
        return;
    }
    const double seconds = Seconds(Clock::now() - start) / double(state.iterations());
    Report(state, seconds, manyFilesReference);
    state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations()) / kManyFiles;
    state.counters["peak_MiB"] = peak;
}

void BM_LoadImageFromFile_1MiB_200Files_8Threads(benchmark::State& state)
{
    ManyFiles(state, FromFile);
}

void BM_LoadImageFromStream_1MiB_200Files_8Threads(benchmark::State& state)
{
    ManyFiles(state, FromStream);
}

const char kFirstLoadMode[] = "--child-first-load";
const char kStartOnlyMode[] = "--child-start-only";

// One 6- or 24-megapixel file for the cold cases, made once.
const QString& ColdFile(const benchmark::State& state)
{
    static std::map<int, QString> files;
    const int megapixels = int(state.range(0));
    QString& path = files[megapixels];
    if (path.isEmpty()) {
        if (megapixels == 24) {
            path = TheFiles().ok ? TheFiles().one : QString();
        } else {
            const QString small = QDir(TheFiles().dir.path()).filePath(QStringLiteral("photo6.jpg"));
            QImageWriter writer(small, "jpg");
            writer.setQuality(92);
            if (TheFiles().ok && writer.write(PhotoLike(0, QSize(3000, 2000)))) {
                sync();
                path = small;
            }
        }
    }
    return path;
}

// What the spawned runs of one program used: processor time and page faults.
struct Usage {
    double cpu = 0;
    double faults = 0;
};

// The time from the spawn until the process has ended, and its usage.
double TimedSpawn(const std::vector<std::string>& args, Usage& usage, bool& ok)
{
    const Clock::time_point start = Clock::now();
    const benchchild::Outcome outcome = Spawn(args);
    const double seconds = Seconds(Clock::now() - start);
    usage.cpu += CpuSeconds(outcome.usage);
    usage.faults += double(outcome.usage.ru_minflt + outcome.usage.ru_majflt);
    ok = ok && outcome.ok;
    return seconds;
}

// What a user waits for: from the start of a new process until its first picture is
// decoded. The program's child and `djpeg` at the same scale are spawned in the same loop,
// one after the other (their order turning each time, so neither always finds the caches
// warmed by the other), and each is timed from its spawn until it has ended; the child
// ends the moment its picture is decoded, as djpeg does, so no tear-down that nobody waits
// for is counted. The time reported is the program's; x_djpeg is its total over djpeg's.
void BM_Cold_FirstLoadInNewProcess(benchmark::State& state)
{
    const QString& file = ColdFile(state);
    if (file.isEmpty()) {
        state.SkipWithError("no files");
        return;
    }
    // The child's report goes to memory where it can: a file system's truncate and write-back
    // are the bench's cost, not the program's.
    const QString reportFolder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : TheFiles().dir.path();
    const std::string report =
        QDir(reportFolder).filePath(QStringLiteral("quillmar-first-%1").arg(getpid())).toStdString();
    const std::vector<std::string> program = {"/proc/self/exe", kFirstLoadMode, file.toStdString(), report};
    const std::vector<std::string> startOnly = {"/proc/self/exe", kStartOnlyMode};
    std::vector<std::string> djpeg = {"djpeg", "-scale", state.range(0) == 24 ? "1/8" : "1/4"};
    djpeg.push_back(file.toStdString());
    // Untimed: the files and both programs are in the page cache for the first timed round.
    Spawn(program);
    Spawn(djpeg);
    Usage programUsage, djpegUsage, startUsage;
    double programTime = 0, djpegTime = 0, startTime = 0, firstCall = 0;
    bool ok = true;
    bool programFirst = true;
    for (auto _ : state) {
        double mine = 0;
        if (programFirst) {
            mine = TimedSpawn(program, programUsage, ok);
            djpegTime += TimedSpawn(djpeg, djpegUsage, ok);
        } else {
            djpegTime += TimedSpawn(djpeg, djpegUsage, ok);
            mine = TimedSpawn(program, programUsage, ok);
        }
        startTime += TimedSpawn(startOnly, startUsage, ok);
        programFirst = !programFirst;
        programTime += mine;
        state.SetIterationTime(mine);
        std::ifstream in(report);
        double ms = -1;
        in >> ms;
        if (!ok || ms < 0) {
            state.SkipWithError("a child did not load the picture");
            return;
        }
        firstCall += ms;
    }
    std::remove(report.c_str());
    const double runs = double(state.iterations());
    state.counters["cpu_ms"] = 1000 * programUsage.cpu / runs;
    state.counters["faults"] = programUsage.faults / runs;
    state.counters["call_ms"] = firstCall / runs;
    state.counters["djpeg_ms"] = 1000 * djpegTime / runs;
    state.counters["djpeg_cpu_ms"] = 1000 * djpegUsage.cpu / runs;
    state.counters["djpeg_faults"] = djpegUsage.faults / runs;
    state.counters["x_djpeg"] = djpegTime > 0 ? programTime / djpegTime : 0;
    state.counters["start_ms"] = 1000 * startTime / runs;
    state.counters["start_cpu_ms"] = 1000 * startUsage.cpu / runs;
    state.counters["start_faults"] = startUsage.faults / runs;
}

// The child: one load through the document's budget path, its time written to the report.
// It ends at once after, as a user's wait ends when the picture shows: the tear-down of
// the libraries it loaded is nobody's wait.
int FirstLoadChild(const char* path, const char* report)
{
    const Clock::time_point start = Clock::now();
    const QSize size = SizeOf(FromFile(QString::fromLocal8Bit(path)));
    const double ms = 1000 * Seconds(Clock::now() - start);
    {
        std::ofstream out(report);
        out << ms << '\n';
    }
    _exit(size.isEmpty() ? 1 : 0);
}

// The system's mode of transparent huge pages, on which a picture's first allocation faults
// once or page by page: "always", "madvise" (the program asks for them) or "never".
std::string HugePagesMode()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    const std::size_t open = modes.find('['), close = modes.find(']');
    return open == std::string::npos || close == std::string::npos ? "unknown" : modes.substr(open + 1, close - open - 1);
}

} // namespace

BENCHMARK(BM_Reference_Djpeg_Scale8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LoadImageFromStream_1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LoadImageFromFile_1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Engine_LoadFileScaled)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_WholePictureThenShrinkBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LoadImageFromStream_Whole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_LoadImageFromFile_Whole)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Reference_Xargs_P8_Djpeg_Scale8_200Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadImageFromFile_1MiB_200Files_8Threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadImageFromStream_1MiB_200Files_8Threads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cold_FirstLoadInNewProcess)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kFirstLoadMode) == 0)
        return FirstLoadChild(argv[2], argv[3]);
    if (argc == 2 && std::strcmp(argv[1], kStartOnlyMode) == 0)
        _exit(0);
    // The cold case's reference runs in its own loop: its ratio is its x_djpeg counter.
    return benchratio::RunAgainstReferences(argc, argv, {}, false, [] {
        return std::vector<std::pair<std::string, std::string>>{{"Transparent huge pages", HugePagesMode()}};
    });
}
