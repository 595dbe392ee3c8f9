#include "platform/shareddata.h"

#include "platform/profile.h"

#include <QStandardPaths>

const char kSharedDataFolderSection[] = "Settings";
const char kSharedDataFolderEntry[] = "SharedDataFolder";

QString SharedDataFolder()
{
    QString folder = GetProfileString(QLatin1String(kSharedDataFolderSection),
                                      QLatin1String(kSharedDataFolderEntry))
                         .trimmed();
    if (folder.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            return QString();
        folder = base + QStringLiteral("/Orvalline Shared");
    }
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}
