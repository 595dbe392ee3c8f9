/*
 * Splits, joins, cleans and resolves path texts, and backs them with the few file system steps
 * that need such paths: making folders, reserving temporary names and listing files by mask. The
 * QString functions hold the logic, and the CStringW ones at the end convert, call their QString
 * namesake and convert back. Most of the text functions never look at the disk, so they work for
 * paths that do not exist. Since Linux knows only "/", backslashes are turned into "/" before a
 * path is made absolute, created or listed.
 */
#include "foundation/pathhelpers.h"

#include "platform/random.h"
#include "platform/shareddata.h"
#include "platform/widetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The colon counts here, so "C:file" yields the file name "file". IsSlash leaves it out for steps
// that must not stop at a drive's colon.
bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':');
}

bool IsSlash(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Last separator at or before index `from`; -1 when none.
int LastSeparator(const QString& path, int from)
{
    // The start is clamped to the last index, and a negative start, as an empty text gives, skips
    // the loop and returns -1.
    for (int i = qMin(from, path.size() - 1); i >= 0; --i)
        if (IsSeparator(path[i]))
            return i;
    return -1;
}

// Backslashes are separators here, so the file system sees them as "/".
QByteArray FileSystemName(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFile::encodeName(p);
}

} // namespace

QString GetPathFileName(const QString& path)
{
    // Starting at size - 2 keeps a final separator in the name. A text of one character starts at
    // -1, finds nothing and comes back whole.
    const int sep = LastSeparator(path, path.size() - 2);
    return sep < 0 ? path : path.mid(sep + 1);
}

QString GetPathFileTitle(const QString& path)
{
    int dot = path.lastIndexOf(QLatin1Char('.'));
    // A "." at index 0 starts a hidden file's name rather than an extension, so ".profile" stays
    // whole. In "/a/photo.tar.gz" only ".gz" goes, leaving "photo.tar".
    if (dot <= 0)
        dot = path.size();
    const int sep = LastSeparator(path, dot - 1);
    return path.mid(sep + 1, dot - sep - 1);
}

QString GetPathExtension(const QString& path)
{
    const int sep = LastSeparator(path, path.size() - 1);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A "." before the last separator belongs to a folder: in "a.b/c" the dot is at 1 and the
    // separator at 3, so there is no extension.
    if (dot < 0 || dot < sep)
        return QString();
    return path.mid(dot + 1);
}

QString GetPathFolder(const QString& path)
{
    const int sep = LastSeparator(path, path.size() - 1);
    if (sep > 0)
        return path.left(sep);
    if (sep == 0 && path[0] == QLatin1Char('/'))
        return QStringLiteral("/");
    return QString();
}

QString AddTrailingBackslash(const QString& path)
{
    if (path.isEmpty() || IsSlash(path.back()))
        return path;
    return path + QLatin1Char('/');
}

QString RemoveTrailingBackslash(const QString& path)
{
    if (!path.isEmpty() && IsSlash(path.back()))
        return path.left(path.size() - 1);
    return path;
}

QString CombinePath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    // A folder that ends in ":" counts as ended, so "C:" and "x" give "C:x" with no "/" put
    // between.
    const bool folderEnds = IsSeparator(folder.back());
    const bool nameStarts = IsSlash(name[0]);
    if (folderEnds && nameStarts)
        return folder + name.mid(1);
    if (folderEnds || nameStarts)
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString StripCurrentDirPrefix(const QString& path)
{
    // The second character must be a slash, which leaves "..\a" and ".hidden" as they are.
    if (path.isEmpty() || path[0] != QLatin1Char('.') || (path.size() > 1 && !IsSlash(path[1])))
        return path;
    int start = 1;
    while (start < path.size() && IsSlash(path[start]))
        ++start;
    return path.mid(start);
}

bool MakeFullPath(QString& path)
{
    if (path.isEmpty())
        return false;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Needs the "/" form made above, or a ".." written as "..\x" would not be resolved. The
    // caller's path is assigned only after this succeeds.
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(p));
    if (full.isEmpty())
        return false;
    path = full;
    return true;
}

QString GetModuleFolder()
{
    // The link leads to the running executable; if it cannot be read the text is empty, no slash
    // is found and the result is empty.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    int sep = -1;
    for (int i = exe.size() - 1; i >= 0; --i)
        if (IsSlash(exe[i])) {
            sep = i;
            break;
        }
    if (sep < 0)
        return QString();
    // The root keeps its separator, as "C:\" does.
    const bool root = sep == 0 || exe[sep - 1] == QLatin1Char(':');
    return exe.left(root ? sep + 1 : sep);
}

// Replaces one character by one, so the length stays the same. Unlike MakeFileNameSafe it neither
// trims, shortens nor touches control characters.
QString MakeValidFileName(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case '"': case '\\': case '/': case ':': case '|': case '>': case '<': case '?': case '*':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return out;
}

QString MakeFileNameSafe(const QString& name, int reserve)
{
    if (name.isEmpty())
        return name;
    static const QString reserved = QStringLiteral("\"\\/:|><?*");
    static const QString loose = QStringLiteral(" .,;");
    QString safe = name;
    for (QChar& c : safe) {
        if (reserved.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // "." and ".." would name the folder itself or its parent.
    if (safe.count(QLatin1Char('.')) == safe.size())
        return safe.fill(QLatin1Char('_'));
    // Must run after the dots-only test: trimming "..." first would leave nothing and give one "_"
    // instead of three.
    const auto trim = [&] {
        int first = 0;
        int end = safe.size();
        while (first < end && (loose.contains(safe[first]) || safe[first].isSpace()))
            ++first;
        while (end > first && (loose.contains(safe[end - 1]) || safe[end - 1].isSpace()))
            --end;
        safe = safe.mid(first, end - first);
    };
    trim();
    // The limit counts UTF-8 bytes, not characters: with a reserve of 4 it is 251, so 200 letters
    // of two bytes each are cut to 125. At least 1 remains however large the reserve is.
    const int budget = std::max(1, kMaxFileNameBytes - reserve);
    if (safe.toUtf8().size() > budget) {
        // Cut whole characters: a surrogate pair stays together.
        while (!safe.isEmpty() && safe.toUtf8().size() > budget)
            safe.chop(safe.size() >= 2 && safe.at(safe.size() - 1).isLowSurrogate() ? 2 : 1);
        // The cut may have exposed a blank or dot at the new end.
        trim();
    }
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QString FilePathKey(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool SameFilePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Comparing keys first lets two spellings of a file that does not exist yet match. After that
    // both must exist, and stat follows links, so device and inode decide.
    if (FilePathKey(a) == FilePathKey(b))
        return true;
    struct stat first = {}, second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool SameFilePath(const CStringW& a, const CStringW& b)
{
    return SameFilePath(QString::fromStdU16String(a), QString::fromStdU16String(b));
}

bool IsAbsolutePath(const QString& path)
{
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1]))
        return true;
    if (path.size() >= 3 && path[0].isLetter() && path[1] == QLatin1Char(':') && IsSlash(path[2]))
        return true;
    return path.startsWith(QLatin1Char('/'));
}

QString ResolvePathInFolder(const QString& folder, const QString& path)
{
    // A ":" is refused at any position, not just after a drive letter.
    if (path.isEmpty() || IsSlash(path[0]) || path.contains(QLatin1Char(':')))
        return QString();
    QStringList parts;
    QString part;
    // Finishes the part collected so far. For "a/../b" the parts go from "a" to none to "b"; a
    // second ".." in "a/../../b" finds none left and fails the whole path.
    const auto take = [&]() -> bool {
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            parts.append(part);
        }
        part.clear();
        return true;
    };
    for (const QChar c : path) {
        if (IsSlash(c)) {
            if (!take())
                return QString();
        } else {
            part += c;
        }
    }
    // The last part has no slash after it, so it is still waiting here.
    if (!take())
        return QString();
    if (parts.isEmpty())
        return folder;
    return CombinePath(folder, parts.join(QLatin1Char('/')));
}

bool CreateDirectoryPath(const QString& path)
{
    const int n = path.size();
    int pos = 0;
    if (n >= 3) {
        if (path[0].isLetter() && path[1] == QLatin1Char(':') && IsSlash(path[2])) {
            // Starts behind the drive, which is not a folder to create. For "\\server\share" the
            // start is the slash after the server name, and without that slash the call fails.
            pos = 2;
        } else if (path[0] == QLatin1Char('\\') && path[1] == QLatin1Char('\\')) {
            pos = -1;
            for (int i = 3; i < n; ++i)
                if (IsSlash(path[i])) {
                    pos = i;
                    break;
                }
            if (pos < 0)
                return false;
        }
    }
    // Each round handles one level, parents first, because mkdir makes only the last folder of its
    // path. "/a/b" checks or makes "/a/" and then "/a/b".
    while (pos < n) {
        if (IsSlash(path[pos])) {
            if (pos == n - 1)
                return true;
            ++pos;
        }
        int next = pos;
        while (next < n && !IsSlash(path[next]))
            ++next;
        const QByteArray name = FileSystemName(path.left(next < n ? next + 1 : n));
        if (::access(name.constData(), F_OK) != 0 && ::mkdir(name.constData(), 0777) != 0)
            return false;
        pos = next;
    }
    return true;
}

QString GetSharedFolder()
{
    const QString folder = SharedDataFolder();
    if (folder.isEmpty())
        errno = ENOENT;
    return folder;
}

bool GetTempFileName(const QString& folder, const QString& prefix, UINT unique, QString& path)
{
    QString dir = folder;
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
        if (dir.isEmpty())
            return false;
    }
    const QString head = prefix.left(3);
    const auto nameFor = [&](UINT number) {
        // Only the low 16 bits of the number enter the name: prefix "ABCD" with 0x12AB gives
        // "ABC12AB.TMP".
        return CombinePath(dir, head + QString::number(number & 0xFFFF, 16).toUpper() + QStringLiteral(".TMP"));
    };
    if (unique != 0) {
        path = nameFor(unique);
        return true;
    }
    quint16 start = 0;
    CurrentRandomSource().Fill(&start, sizeof start);
    for (UINT step = 0; step < 0xFFFF; ++step) {
        // Runs through 1 to 65535 once from a random start, skipping 0, which means "choose one":
        // a start of 65534 gives 65535, then 1.
        const UINT number = UINT(start + step) % 0xFFFF + 1;
        const QString candidate = nameFor(number);
        // O_EXCL makes the test and the creation one step, so two programs cannot both get the
        // same name.
        const int fd = ::open(FileSystemName(candidate).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
            return true;
        }
        // Only a taken name is worth another number; an error such as a missing folder would
        // repeat for each.
        if (errno != EEXIST)
            break;
    }
    // Kept aside because clearing the path may change errno, which the caller reads.
    const int error = errno;
    path.clear();
    errno = error;
    return true;
}

CFindFiles::CFindFiles(const QString& mask) : m_mask(mask) {}

// Reads the folder once into m_names, and Next hands out that snapshot, so files added later
// appear only after another First. The names come without their folder.
QString CFindFiles::First()
{
    int sep = -1;
    for (int i = m_mask.size() - 1; i >= 0; --i)
        if (IsSlash(m_mask[i])) {
            sep = i;
            break;
        }
    QString folder = sep < 0 ? QStringLiteral(".") : m_mask.left(sep + 1);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString pattern = m_mask.mid(sep + 1);
    // In Windows masks "*.*" means every file, but QDir would match only names that contain a dot.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    m_names.clear();
    m_next = 0;
    if (!pattern.isEmpty()) {
        const QDir dir(folder, pattern, QDir::Name | QDir::IgnoreCase, QDir::Files | QDir::NoDotAndDotDot);
        m_names = dir.entryList();
    }
    return Next();
}

QString CFindFiles::Next()
{
    if (m_next >= m_names.size())
        return QString();
    return m_names[m_next++];
}

CStringW GetPathFileName(const CStringW& path)
{
    return GetPathFileName(AsQString(path)).toStdU16String();
}

CStringW GetPathFileTitle(const CStringW& path)
{
    return GetPathFileTitle(AsQString(path)).toStdU16String();
}

CStringW GetPathExtension(const CStringW& path)
{
    return GetPathExtension(AsQString(path)).toStdU16String();
}

CStringW GetPathFolder(const CStringW& path)
{
    return GetPathFolder(AsQString(path)).toStdU16String();
}

CStringW AddTrailingBackslash(const CStringW& path)
{
    return AddTrailingBackslash(AsQString(path)).toStdU16String();
}

CStringW RemoveTrailingBackslash(const CStringW& path)
{
    return RemoveTrailingBackslash(AsQString(path)).toStdU16String();
}

CStringW CombinePath(const CStringW& folder, const CStringW& name)
{
    return CombinePath(AsQString(folder), AsQString(name)).toStdU16String();
}

CStringW StripCurrentDirPrefix(const CStringW& path)
{
    return StripCurrentDirPrefix(AsQString(path)).toStdU16String();
}

// The caller's text is replaced only on success, as in the QString form.
bool MakeFullPath(CStringW& path)
{
    QString p = AsQString(path);
    if (!MakeFullPath(p))
        return false;
    path = p.toStdU16String();
    return true;
}

CStringW MakeValidFileName(const CStringW& text)
{
    return MakeValidFileName(AsQString(text)).toStdU16String();
}
