#include "testsupport.h"

#include <QByteArray>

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
    const QByteArray dir = qgetenv("QUILLMAR_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(QUILLMAR_SOURCE_DIR) : QString::fromLocal8Bit(dir);
}

} // namespace testsupport
