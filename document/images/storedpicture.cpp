#include "document/images/storedpicture.h"

#include "foundation/pathhelpers.h"

QString StoredPictureName(const CImageRecord& record)
{
    const QString file = GetPathFileName(QString::fromStdU16String(record.File));
    if (file.isEmpty())
        return QStringLiteral("The stored picture of image %1").arg(record.Number);
    return QStringLiteral("The stored picture of image %1 (\"%2\")").arg(record.Number).arg(file);
}
