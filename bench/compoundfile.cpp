// Writing and reading a compound file of 2,000 streams (200 MB in all) against writing
// and reading the same bytes as one plain file. Both writers sync the file to disk, as a
// commit does.

#include "platform/storage/storageapi.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int StreamCount = 2000;
constexpr int StreamSize = 100 * 1024;  // 2,000 x 100 KB = 200 MB

const std::vector<char>& payload()
{
    static const std::vector<char> bytes = [] {
        std::vector<char> b(size_t(StreamCount) * StreamSize);
        quint32 state = 1;
        for (char& c : b) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 23);
        }
        return b;
    }();
    return bytes;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString compoundPath() { return folder().filePath(QStringLiteral("bench.cfb")); }
QByteArray plainPath() { return QFile::encodeName(folder().filePath(QStringLiteral("bench.bin"))); }

QString streamName(int i) { return QStringLiteral("-Image%1").arg(i); }

void writeCompound(benchmark::State& state)
{
    const std::vector<char>& bytes = payload();
    for (auto _ : state) {
        StoragePtr root;
        const DWORD mode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_TRANSACTED;
        if (FAILED(StgCreateDocfile(compoundPath(), mode, &root))) {
            state.SkipWithError("create failed");
            return;
        }
        for (int i = 0; i < StreamCount; ++i) {
            StreamPtr stream;
            root->CreateStream(streamName(i), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream);
            stream->Write(bytes.data() + qint64(i) * StreamSize, StreamSize, nullptr);
        }
        if (FAILED(root->Commit(STGC_DEFAULT)))
            state.SkipWithError("commit failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes.size()));
}

void writePlain(benchmark::State& state)
{
    const std::vector<char>& bytes = payload();
    for (auto _ : state) {
        const int fd = ::open(plainPath().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        for (int i = 0; i < StreamCount; ++i)
            if (::write(fd, bytes.data() + qint64(i) * StreamSize, StreamSize) != StreamSize)
                state.SkipWithError("write failed");
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes.size()));
}

void readCompound(benchmark::State& state)
{
    std::vector<char> buffer(StreamSize);
    for (auto _ : state) {
        StoragePtr root;
        if (FAILED(StgOpenStorage(compoundPath(), STGM_READ | STGM_SHARE_DENY_WRITE, &root))) {
            state.SkipWithError("open failed");
            return;
        }
        for (int i = 0; i < StreamCount; ++i) {
            StreamPtr stream;
            root->OpenStream(streamName(i), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream);
            ULONG got = 0;
            stream->Read(buffer.data(), StreamSize, &got);
            if (got != ULONG(StreamSize))
                state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * qint64(StreamCount) * StreamSize);
}

void readPlain(benchmark::State& state)
{
    std::vector<char> buffer(StreamSize);
    for (auto _ : state) {
        const int fd = ::open(plainPath().constData(), O_RDONLY | O_CLOEXEC);
        for (int i = 0; i < StreamCount; ++i)
            if (::read(fd, buffer.data(), StreamSize) != StreamSize)
                state.SkipWithError("short read");
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * qint64(StreamCount) * StreamSize);
}

} // namespace

// Writers first: the readers read what they wrote.
BENCHMARK(writeCompound)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(writePlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(readCompound)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(readPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
