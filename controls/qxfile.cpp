#include "controls/qxfile.h"

#include <sys/types.h>
#include <unistd.h>

QxFile::QxFile(const QString& name)
    : QFile(name)
{
}

QxFile::~QxFile() = default;

bool QxFile::open(OpenMode mode)
{
    m_openMode = mode;
    return QFile::open(mode);
}

qint64 QxFile::readData(char* data, qint64 maxSize)
{
    const qint64 count = QFile::readData(data, maxSize);
    if (!(m_openMode & QIODevice::Text) || count <= 0)
        return count;
    for (qint64 i = 0; i < count; ++i) {
        if (data[i] != '\r')
            continue;
        const char next = i + 1 < count ? data[i + 1] : PeekNextByte();
        if (next != '\n')
            data[i] = '\n';
    }
    return count;
}

// Peeking through getChar/ungetChar would be wrong here: while Qt fills its read buffer,
// the bytes being read already sit in that buffer, so getChar answers the first of them.
// The file's own offset is where the read stopped, and pread leaves it there.
char QxFile::PeekNextByte()
{
    const int fd = handle();
    if (fd < 0)
        return 0;
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    char next = 0;
    if (offset < 0 || ::pread(fd, &next, 1, offset) != 1)
        return 0;
    return next;
}
