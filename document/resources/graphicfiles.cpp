/*
 * Finds the file behind a graphic's name and loads it as a bitmap or vector picture.
 * ReadGraphicFile gets the path through LookupGraphicFile, which leaves the resolving to the
 * store, and then serves the picture from the store's cache while the file's write time is
 * unchanged. The other functions are steps for resolving a name: taking it as it stands, listing
 * the forms to try, and walking a folder without regard to case.
 */
#include "document/resources/graphicfiles.h"

#include "document/resources/graphicrecord.h"
#include "document/store/documentimpl.h"
#include "foundation/pathhelpers.h"
#include "platform/widetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString FileSystemPath(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The one entry of the folder whose name equals the part without regard to case; empty
// when there is none or more than one.
QString SingleCaselessEntry(const QString& folder, const QString& part)
{
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QString found;
    for (const QString& entry : entries) {
        if (entry.compare(part, Qt::CaseInsensitive) != 0)
            continue;
        // A second match makes the choice ambiguous: with "Sea.jpg" and "SEA.JPG" present,
        // "sea.jpg" finds neither.
        if (!found.isEmpty())
            return QString();
        found = entry;
    }
    return found;
}

// The last-write time of the file in 100-nanosecond steps since 1601, as FILETIME counts;
// 0 when it cannot be read.
ULONGLONG LastWriteTime(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // The 11644473600 seconds from 1601 to 1970 in steps of 100 nanoseconds. A file written 1
    // second and 500 nanoseconds after 1970 began gives this number plus 10000005.
    constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;
    return kUnixEpoch + ULONGLONG(info.st_mtim.tv_sec) * 10000000ULL + ULONGLONG(info.st_mtim.tv_nsec) / 100;
}

} // namespace

bool IsExistingFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(FileSystemPath(path)).isFile();
}

std::optional<CStringW> GraphicPathAsGiven(const CStringW& name)
{
    if (name.empty())
        return CStringW();
    const QString text = AsQString(name);
    if (IsAbsolutePath(text) && IsExistingFile(text))
        return name;
    // No value means the name still has to be searched for, unlike the empty text above, which
    // settles that there is no file.
    return std::nullopt;
}

QStringList GraphicFileCandidates(const CStringW& name)
{
    const QString text = AsQString(name);
    // The bare file name comes first, then the name as given if it differs: "pics\sea.jpg" gives
    // "sea.jpg" and "pics\sea.jpg".
    QStringList candidates{GetPathFileName(text)};
    if (candidates[0] != text)
        candidates.append(text);
    return candidates;
}

QString FindFileInFolder(const QString& folder, const QString& path)
{
    if (folder.isEmpty())
        return QString();
    // Resolved against a stand-in root, the parts that stay inside the folder.
    const QString inside = ResolvePathInFolder(QStringLiteral("/"), path);
    // Nothing is left but the root itself, so the path names no file inside the folder.
    if (inside.size() < 2)
        return QString();
    const QStringList parts = inside.mid(1).split(QLatin1Char('/'));
    QString current = RemoveTrailingBackslash(FileSystemPath(folder));
    if (current.isEmpty())
        current = QStringLiteral("/");
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        QString next = CombinePath(current, parts[i]);
        const QFileInfo info(next);
        // The exact spelling wins; the folder is listed only when that fails. Every part but the
        // last must be a folder, and the last a file.
        if (!(last ? info.isFile() : info.isDir())) {
            const QString entry = SingleCaselessEntry(current, parts[i]);
            if (entry.isEmpty())
                return QString();
            next = CombinePath(current, entry);
            const QFileInfo other(next);
            if (!(last ? other.isFile() : other.isDir()))
                return QString();
        }
        current = next;
    }
    return current;
}

CStringW LookupGraphicFile(CTheDocumentImpl& store, const CStringW& name)
{
    if (name.empty())
        return CStringW();
    // Extensions are added, not exchanged, and the name as it stands goes first: "sea" is tried as
    // "sea", "sea.JPG" and so on until one resolves.
    for (const char16_t* extension : {u"", u".JPG", u".JPEG", u".PNG", u".TIF"}) {
        const CStringW path = store.ResolveGraphicPath(name + extension);
        if (!path.empty())
            return path;
    }
    return CStringW();
}

CGraphicNamedValue ReadGraphicFile(CTheDocumentImpl& store, const CStringW& name, bool full)
{
    const CStringW path = LookupGraphicFile(store, name);
    if (path.empty())
        return CGraphicNamedValue();
    const QString file = FileSystemPath(AsQString(path));
    QFile probe(file);
    // Tried before the cache is asked, so a file that can no longer be opened gives no picture
    // even if one is cached.
    if (!probe.open(QIODevice::ReadOnly))
        return CGraphicNamedValue();
    probe.close();
    const ULONGLONG time = LastWriteTime(file);
    if (time == 0)
        return CGraphicNamedValue();

    CGraphicValueCache& cache = store.GetGraphicCache(full);
    // Any other time, even an earlier one, loads the file again.
    if (cache.Contains(name) && cache.GetFileTime(name) == time)
        return cache.Get(name);

    const GraphicKey key = MakePlaceKey("graphic/", path);
    CGraphicValue value;
    ovuImage::ImagePtr bitmap;
    ovuImage::VectorImagePtr vector;
    // The vector loader gets its turn only when the bitmap loader did not return exactly S_OK.
    if (SUCCEEDED(ovuImage::CreateImage(&bitmap)) && bitmap && bitmap->LoadFile(file, 24) == S_OK)
        value = CGraphicValue(bitmap, key);
    else if (SUCCEEDED(ovuImage::CreateVectorImage(&vector)) && vector && vector->LoadFile(file) == S_OK)
        value = CGraphicValue(vector, key);
    else
        return CGraphicNamedValue();

    const CGraphicNamedValue named(value, name, path);
    // Failed loads have returned before this, so they are not cached and the next call tries the
    // file again.
    cache.Put(name, named, time);
    return named;
}
