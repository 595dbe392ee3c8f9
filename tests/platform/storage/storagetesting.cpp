/*
 * Holds the plumbing the compound-file tests stand on: seeded test data, stream and storage access
 * over IStorage, raw file access, and programs or functions run in another process. Contents are
 * compared as a map from path to bytes, filled by a recursive walk that reads each stream through
 * readStream. Failures travel in two ways, as a returned HRESULT or exit code for the caller to
 * judge, or as a recorded test failure after which the caller still runs on.
 */
#include "storagetesting.h"

#include "support/testsupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace storagetesting {

// A linear congruential generator in 32-bit unsigned arithmetic, where overflow wraps by
// definition. Size does not enter the state, so a shorter pattern is a prefix of a longer one with
// the same seed.
QByteArray pattern(int seed, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 12345u;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // Keeps bits 23 to 30, since the low bits of such a generator repeat quickly. For seed 0
        // the first state is 3554416254, shifted 423, stored as 0xA7.
        bytes[i] = char(state >> 23);
    }
    return bytes;
}

HRESULT writeStream(IStorage* storage, const QString& name, const QByteArray& bytes)
{
    StreamPtr stream;
    HRESULT hr = storage->CreateStream(name, CreateRW, &stream);
    if (FAILED(hr))
        return hr;
    ULONG written = 0;
    hr = stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
    // A short write counts as a failure even when the stream reported success.
    if (SUCCEEDED(hr) && written != ULONG(bytes.size()))
        hr = E_FAIL;
    return hr;
}

QByteArray readStream(IStorage* storage, const QString& name, HRESULT* result)
{
    StreamPtr stream;
    HRESULT hr = storage->OpenStream(name, OpenR, &stream);
    QByteArray bytes;
    if (SUCCEEDED(hr)) {
        STATSTG stat;
        hr = stream->Stat(&stat, STATFLAG_NONAME);
        if (SUCCEEDED(hr)) {
            bytes.resize(int(stat.size));
            ULONG got = 0;
            hr = stream->Read(bytes.data(), ULONG(bytes.size()), &got);
            if (SUCCEEDED(hr) && got != ULONG(bytes.size()))
                hr = E_FAIL;
        }
    }
    // A caller that passes result judges the failure itself, and must then ignore the bytes, which
    // may be sized but not filled.
    if (result)
        *result = hr;
    else
        EXPECT_EQ(hr, S_OK) << "reading " << name.toStdString();
    return bytes;
}

HRESULT contentsOf(IStorage* storage, Contents* contents, const QString& prefix)
{
    std::vector<STATSTG> elements;
    HRESULT hr = storage->EnumElements(&elements);
    if (FAILED(hr))
        return hr;
    for (const STATSTG& e : elements) {
        const QString path = prefix + e.name;
        if (e.type == STGTY_STREAM) {
            QByteArray bytes = readStream(storage, e.name, &hr);
            // Entries gathered before a failure stay in the map.
            if (FAILED(hr))
                return hr;
            (*contents)[path] = bytes;
        } else {
            (*contents)[path + QLatin1Char('/')] = QByteArray();
            StoragePtr sub;
            hr = storage->OpenStorage(e.name, OpenR, &sub);
            if (SUCCEEDED(hr))
                hr = contentsOf(sub.get(), contents, path + QLatin1Char('/'));
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

Contents contentsOfFile(const QString& file)
{
    StoragePtr root;
    Contents result;
    EXPECT_EQ(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_NONE, &root), S_OK);
    if (root) {
        EXPECT_EQ(contentsOf(root.get(), &result), S_OK);
    }
    return result;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// ASSERT leaves only this function, so a calling test continues after a failure here.
void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

int run(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.start(program, arguments);
    // Also taken when the program could not start. It records no failure, so callers have to check
    // for -1.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.exitCode();
}

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

QString dataFile(const QString& name)
{
    return testsupport::sourceDir() + QStringLiteral("/tests/platform/storage/data/") + name;
}

int runInChild(const std::function<int()>& body, bool unprivileged)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (unprivileged && ::geteuid() == 0) {
            // nobody / nogroup
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(125);
        }
        ::_exit(body());
    }
    int status = 0;
    // The pid test comes first because waitpid(-1) would wait for an unrelated child.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace storagetesting
