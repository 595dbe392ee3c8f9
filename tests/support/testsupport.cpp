/*
 * Lets tests inspect and alter compound files from outside the code that writes them, and turns
 * bytes into readable hex and back. Reading goes either through the storage API or through a
 * separate Python process, so a file can be checked by an independent reader. Damaging a picture
 * combines the two storage helpers: the record is read to find its offsets, then bytes are patched
 * in place. Each storage helper opens the file by itself, so the caller must have closed it first.
 */
#include "testsupport.h"

#include "platform/storage/storageapi.h"

#include <QByteArray>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

namespace testsupport {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString sourceDir()
{
    // The environment variable wins over the path compiled in through the macro of the same name.
    const QByteArray dir = qgetenv("QUILLMAR_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(QUILLMAR_SOURCE_DIR) : QString::fromLocal8Bit(dir);
}

namespace {

// The raw string leaves \t and \n for Python to interpret. A stream B in storage A holding 41 42
// 43 gives "A/B", 3 and "414243", separated by tabs.
const char* kOlefileListing = R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
lines = []
def walk(entry, parents):
    for kid in entry.kids:
        names = parents + [kid.name]
        if kid.entry_type == olefile.STGTY_STORAGE:
            lines.append("/".join(names) + "/")
            walk(kid, names)
        else:
            data = ole.openstream(names).read()
            lines.append("%s\t%d\t%s" % ("/".join(names), len(data), data[:8].hex()))
walk(ole.root, [])
print("\n".join(sorted(lines)))
)";

} // namespace

QStringList olefileListing(const QString& file)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kOlefileListing), file});
    // A false wait covers both a failed start and a run over 60 seconds.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "olefile does not read " << file.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void patchStream(const QString& file, const QStringList& path, int offset, const QByteArray& bytes)
{
    StoragePtr root;
    ASSERT_EQ(StgOpenStorage(file, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
    StoragePtr at = root;
    // Stops before the last name, which is the stream: {"A", "B", "S"} opens A, then B. The path
    // must not be empty.
    for (int i = 0; i + 1 < path.size(); ++i) {
        StoragePtr child;
        ASSERT_EQ(at->OpenStorage(path[i], STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &child), S_OK);
        at = child;
    }
    StreamPtr stream;
    ASSERT_EQ(at->OpenStream(path.last(), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream), S_OK);
    ASSERT_EQ(stream->Seek(offset, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr), S_OK);
    // The stream and its storage are let go before the root commits.
    stream.reset();
    at.reset();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

QByteArray readStream(const QString& file, const QStringList& path)
{
    StoragePtr root;
    if (StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_WRITE, &root) != S_OK) {
        ADD_FAILURE() << "cannot open " << file.toStdString();
        return QByteArray();
    }
    // The root stays open while its storages are read.
    StoragePtr at = root;
    for (int i = 0; i + 1 < path.size(); ++i) {
        StoragePtr child;
        if (at->OpenStorage(path[i], STGM_READ | STGM_SHARE_EXCLUSIVE, &child) != S_OK) {
            ADD_FAILURE() << "no storage " << path[i].toStdString();
            return QByteArray();
        }
        at = child;
    }
    StreamPtr stream;
    if (at->OpenStream(path.last(), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream) != S_OK) {
        ADD_FAILURE() << "no stream " << path.last().toStdString();
        return QByteArray();
    }
    QByteArray bytes;
    char chunk[4096];
    ULONG got = 0;
    // A read of zero bytes ends the loop; a short last chunk adds just the bytes it got.
    while (stream->Read(chunk, sizeof chunk, &got) == S_OK && got > 0)
        bytes.append(chunk, int(got));
    return bytes;
}

void damageBitmapRecord(const QString& file, const QStringList& path, int recordAt, Damaged which)
{
    const QByteArray record = readStream(file, path);
    ASSERT_GE(record.size(), recordAt + 6);
    // Each picture's form starts "OVIM", version, kind, width.
    const int previewAt = recordAt + 2 + 4;
    // With recordAt 0 and a preview of 100 bytes, previewAt is 6 and pictureAt 110, so the widths
    // lie at 14 and 118.
    const int pictureAt = previewAt + int(qFromLittleEndian<quint32>(record.constData() + recordAt + 2)) + 4;
    // The explicit length keeps the two zero bytes; in little-endian order the value is 257.
    const QByteArray width("\x01\x01\0\0", 4);
    if (which != Damaged::Whole)
        patchStream(file, path, previewAt + 4 + 2 + 2, width);
    if (which != Damaged::Preview)
        patchStream(file, path, pictureAt + 4 + 2 + 2, width);
}

} // namespace testsupport
