// Writing and reading a compound file of 100 KB streams (2,000 of them, 200 MB in all, and
// 10,000, 1 GB) against writing and reading the same bytes as one plain file. Both
// writers sync the file to disk, as a commit does. Each write reports the peak resident
// memory of the process while it ran (PeakMiB); the run ends with every compound-file case
// against its plain-file reference.

#include "platform/storage/storageapi.h"

#include "ratioreporter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int StreamSize = 100 * 1024;
// Stream i and stream i + 64 carry the same bytes, so the data held in memory stays at 64 *
// 102,400 = 6,553,600 bytes whatever the number of streams.
constexpr int Distinct = 64;  // different stream contents, used in turn

// The bytes are made on the first call and kept for the run. The writers call this before their
// timed loop, so neither the generating nor the growth in memory falls into what they measure.
const std::vector<char>& payload()
{
    static const std::vector<char> bytes = [] {
        std::vector<char> b(size_t(Distinct) * StreamSize);
        quint32 state = 1;
        for (char& c : b) {
            // Unsigned arithmetic wraps at 2^32, which the generator relies on; the same seed
            // gives the same bytes in each run.
            state = state * 1103515245u + 12345u;
            // The low bits of such a generator repeat after a few steps. Bit 23, the lowest one
            // taken, repeats only after 2^24 steps, more than the payload has bytes.
            c = char(state >> 23);
        }
        return b;
    }();
    return bytes;
}

const char* streamBytes(int i)
{
    // Stream 65, for example, starts at 65 % 64 = 1 times 102,400.
    return payload().data() + qint64(i % Distinct) * StreamSize;
}

QTemporaryDir& folder()
{
    // Created on first use and removed with its files when the process ends, so the readers can
    // still find what the writers left.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-compoundfile-XXXXXX"));
    return dir;
}

// The stream count is part of the name: the 2,000 and 10,000 cases keep separate files, and a
// reader finds its file by its own argument.
QString compoundPath(int streams) { return folder().filePath(QStringLiteral("bench%1.cfb").arg(streams)); }
QByteArray plainPath(int streams)
{
    return QFile::encodeName(folder().filePath(QStringLiteral("bench%1.bin").arg(streams)));
}

QString streamName(int i) { return QStringLiteral("-Image%1").arg(i); }

// The peak resident memory counts from here on, without what earlier cases left in the heap.
void resetPeak()
{
    ::malloc_trim(0);
    // Writing 5 sets the kernel's peak back to the present resident size, which is why the free
    // heap is given back first.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            // The kernel reports this value in kB: 204,800 becomes 200 MiB. Without such a line
            // the result is 0.
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
    return 0;
}

void writeCompound(benchmark::State& state)
{
    const int streams = int(state.range(0));
    payload();
    resetPeak();
    for (auto _ : state) {
        // Declared inside the loop, so releasing the storage is part of each iteration.
        StoragePtr root;
        // STGM_CREATE replaces the file of the iteration before; STGM_TRANSACTED holds the changes
        // back until Commit.
        const DWORD mode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_TRANSACTED;
        if (FAILED(StgCreateDocfile(compoundPath(streams), mode, &root))) {
            state.SkipWithError("create failed");
            return;
        }
        for (int i = 0; i < streams; ++i) {
            StreamPtr stream;
            ULONG written = 0;
            if (FAILED(root->CreateStream(streamName(i), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream))
                || FAILED(stream->Write(streamBytes(i), StreamSize, &written)) || written != ULONG(StreamSize)) {
                state.SkipWithError("write failed");
                return;
            }
        }
        if (FAILED(root->Commit(STGC_DEFAULT)))
            state.SkipWithError("commit failed");
    }
    // The product is 64-bit: three rounds of 10,000 streams are 3,072,000,000 bytes, too many for
    // an int.
    state.SetBytesProcessed(state.iterations() * qint64(streams) * StreamSize);
    state.counters["PeakMiB"] = peakMiB();
}

void writePlain(benchmark::State& state)
{
    const int streams = int(state.range(0));
    payload();
    resetPeak();
    for (auto _ : state) {
        const int fd = ::open(plainPath(streams).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        for (int i = 0; i < streams; ++i)
            if (::write(fd, streamBytes(i), StreamSize) != StreamSize)
                state.SkipWithError("write failed");
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * qint64(streams) * StreamSize);
    state.counters["PeakMiB"] = peakMiB();
}

void readCompound(benchmark::State& state)
{
    const int streams = int(state.range(0));
    // One buffer serves all streams, so allocation is not timed.
    std::vector<char> buffer(StreamSize);
    for (auto _ : state) {
        StoragePtr root;
        // Fails if the writer with the same argument has not run before, for instance when a
        // filter selects the readers only.
        if (FAILED(StgOpenStorage(compoundPath(streams), STGM_READ | STGM_SHARE_DENY_WRITE, &root))) {
            state.SkipWithError("open failed");
            return;
        }
        for (int i = 0; i < streams; ++i) {
            StreamPtr stream;
            // Structured storage wants streams inside a storage opened exclusively, even for
            // reading.
            root->OpenStream(streamName(i), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream);
            // Starts at 0, so a read that delivers nothing is caught by the length check.
            ULONG got = 0;
            stream->Read(buffer.data(), StreamSize, &got);
            if (got != ULONG(StreamSize))
                state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * qint64(streams) * StreamSize);
}

void readPlain(benchmark::State& state)
{
    const int streams = int(state.range(0));
    std::vector<char> buffer(StreamSize);
    for (auto _ : state) {
        const int fd = ::open(plainPath(streams).constData(), O_RDONLY | O_CLOEXEC);
        for (int i = 0; i < streams; ++i)
            if (::read(fd, buffer.data(), StreamSize) != StreamSize)
                state.SkipWithError("short read");
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * qint64(streams) * StreamSize);
}

// Writers first: the readers read what they wrote.
BENCHMARK(writeCompound)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Real time is reported because waiting for the disk to sync takes hardly any processor time.
BENCHMARK(writePlain)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(writeCompound)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(writePlain)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(readCompound)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(readPlain)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return benchratio::RunAgainstReferences(argc, argv, {{"writeCompound", "writePlain"}, {"readCompound", "readPlain"}});
}
