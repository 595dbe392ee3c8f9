/*
 * Builds the phrase naming a stored picture; a positive number in the record wins over the
 * argument, and an empty file name is dropped.
 */
#include "document/images/storedpicture.h"

#include "foundation/pathhelpers.h"

QString StoredPictureName(const CImageRecord& record, LONG number)
{
    if (record.Number > 0)
        number = record.Number;
    const QString file = GetPathFileName(QString::fromStdU16String(record.File));
    if (file.isEmpty())
        return QStringLiteral("The stored picture of image %1").arg(number);
    return QStringLiteral("The stored picture of image %1 (\"%2\")").arg(number).arg(file);
}
