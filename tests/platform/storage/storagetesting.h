#pragma once

// Helpers shared by the compound-file tests.

#include "platform/storage/storageapi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace storagetesting {

constexpr DWORD CreateRW = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD OpenRW = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD OpenR = STGM_SHARE_EXCLUSIVE | STGM_READ;
constexpr DWORD JobRW = STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE;

// Reproducible bytes for a seed.
QByteArray pattern(int seed, int size);

HRESULT writeStream(IStorage* storage, const QString& name, const QByteArray& bytes);
// The stream's bytes; fails the calling test when it cannot be read.
QByteArray readStream(IStorage* storage, const QString& name, HRESULT* result = nullptr);

// Every stream below the storage by its path ("a/b/c"), storages as paths ending in "/".
using Contents = std::map<QString, QByteArray>;
HRESULT contentsOf(IStorage* storage, Contents* contents, const QString& prefix = QString());
// The contents of a compound file opened for reading; fails the calling test when it
// cannot be opened or walked.
Contents contentsOfFile(const QString& file);

QByteArray fileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

// Runs a program, answering its exit code (or -1) and its standard output.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

// Debian's Python, which has python3-olefile.
QString python();
// Scripts of the test data folder.
QString dataFile(const QString& name);

// Runs `body` in a forked child (as an unprivileged user when this is root) and answers
// its exit code, or -1 when it did not exit normally.
int runInChild(const std::function<int()>& body, bool unprivileged = false);

} // namespace storagetesting
