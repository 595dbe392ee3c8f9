/*
 * Builds the list of existing profile folders, the user's data folder first, then searches such a
 * list for profile files and reads the texts of each distinct one. What ReadProfileFileDescription
 * finds Usable is kept and sorted by file name; the other files are dropped without a report.
 */
#include "imaging/icm/profilefolders.h"

#include "foundation/collation.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

QStringList DataFolders()
{
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    folders << dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders;
}

} // namespace

QStringList ColorProfileFolders()
{
    QStringList candidates;
    for (const QString& data : DataFolders())
        candidates << data + QStringLiteral("/icc") << data + QStringLiteral("/color/icc");
    candidates << QDir::homePath() + QStringLiteral("/.color/icc") << QStringLiteral("/var/lib/colord/icc");
    QStringList folders;
    for (const QString& folder : candidates) {
        const QFileInfo info(folder);
        // Compares absolute paths, which keep symbolic links: a folder named twice is dropped
        // here, but one reached through a link stays, and its files are recognised by canonical
        // path in FindInstalledProfiles.
        if (info.isDir() && !folders.contains(info.absoluteFilePath()))
            folders << info.absoluteFilePath();
    }
    return folders;
}

std::vector<InstalledProfile> FindInstalledProfiles(const ProfileFilter& filter, const QStringList& folders)
{
    std::vector<InstalledProfile> profiles;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator files(folder, {QStringLiteral("*.icc"), QStringLiteral("*.icm")}, QDir::Files | QDir::Readable,
                           QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (seen.contains(canonical))
                continue;
            // Noted before the file is read, so a rejected file is not read again through another
            // link. The path kept is the one met first.
            seen.insert(canonical);
            InstalledProfile profile{path, {}};
            if (ReadProfileFileDescription(path, filter, profile.texts) == ProfileFileCheck::Usable)
                profiles.push_back(std::move(profile));
        }
    }
    // Stable, so files of the same name in different folders keep the order of the folders
    // searched.
    std::stable_sort(profiles.begin(), profiles.end(), [](const InstalledProfile& a, const InstalledProfile& b) {
        return CollatesBefore(QFileInfo(a.path).fileName(), QFileInfo(b.path).fileName());
    });
    return profiles;
}
