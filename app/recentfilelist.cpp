/*
 * Keeps a fixed number of slots, newest first, where an empty string marks an unused one. Adding
 * and removing shift entries but never change the number of slots, and reading and writing map
 * each slot to a numbered profile entry. Menu texts are worked out on demand, with long paths
 * shortened by a free function.
 */
#include "app/recentfilelist.h"

#include "document/core/sqljobpath.h"
#include "foundation/pathhelpers.h"
#include "platform/profile.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsSqlReference(const QString& path)
{
    return IsSqlJobPath(path.toStdU16String());
}

} // namespace

CMyRecentFileList::CMyRecentFileList(const QString& section, const QString& entryFormat, int size,
                                     int displayLength)
    : m_section(section), m_entryFormat(entryFormat), m_displayLength(displayLength)
{
    for (int i = 0; i < size; ++i)
        m_entries.append(QString());
}

void CMyRecentFileList::Add(const QString& path)
{
    if (path.isEmpty() || m_entries.isEmpty())
        return;
    const bool sql = IsSqlReference(path);
    const QString entry = sql ? path : QFileInfo(path).absoluteFilePath();
    // SQL references match exactly, job files as the file system matches them.
    const auto matches = [&](const QString& listed) {
        // One reference on either side is enough for the exact comparison, so a reference never
        // goes through the file path rules.
        if (sql || IsSqlReference(listed))
            return listed == entry;
        return SameFilePath(listed, entry);
    };
    // The search stops at the last slot even without a match, so that slot is the one overwritten.
    // With A, B, C, D, adding C stops at 2 and gives C, A, B, D; adding E stops at 3 and gives E,
    // A, B, C.
    int at = 0;
    while (at < m_entries.size() - 1 && !matches(m_entries.at(at)))
        ++at;
    for (; at > 0; --at)
        m_entries[at] = m_entries.at(at - 1);
    m_entries[0] = entry;
}

void CMyRecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries.removeAt(index);
    // Refills the end so that the slot count stays as constructed.
    m_entries.append(QString());
}

QString CMyRecentFileList::GetDisplayName(int index) const
{
    // Unlike in Remove, the index is not checked here and must be in range.
    const QString& entry = m_entries.at(index);
    if (entry.isEmpty() || IsSqlReference(entry))
        return entry;
    const QFileInfo file(entry);
    if (QDir(file.absolutePath()) == QDir::current())
        return file.fileName();
    return AbbreviatePath(entry, m_displayLength);
}

QString CMyRecentFileList::EntryName(int index) const
{
    // The replacement works on a copy because it changes the string in place. Index 0 with
    // "File%d" gives "File1".
    return QString(m_entryFormat).replace(QStringLiteral("%d"), QString::number(index + 1));
}

void CMyRecentFileList::ReadList()
{
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i] = GetProfileString(m_section, EntryName(i), QString());
}

void CMyRecentFileList::WriteList() const
{
    // The section is written whole, so that entries of a longer list of an earlier run go.
    DeleteProfileSection(m_section);
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!m_entries.at(i).isEmpty())
            WriteProfileString(m_section, EntryName(i), m_entries.at(i));
    }
}

QString AbbreviatePath(const QString& path, int length)
{
    if (path.size() <= length)
        return path;
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const QString name = path.mid(nameStart);
    // Searching from 1 passes over a leading slash, so the root of "/home/x/y" is "/home/".
    const int rootEnd = path.indexOf(QLatin1Char('/'), 1) + 1;
    if (rootEnd <= 0 || rootEnd >= nameStart)
        return name;
    const QString root = path.left(rootEnd) + QStringLiteral("...");
    // Drop whole folders after the root, the fewest that make it fit.
    for (int cut = path.indexOf(QLatin1Char('/'), rootEnd); cut >= 0 && cut < nameStart;
         cut = path.indexOf(QLatin1Char('/'), cut + 1)) {
        // For "C:/Jobs/North/Spring/a.job" and length 20, the cut at 7 gives 25 characters, too
        // many; the cut at 13 gives "C:/.../Spring/a.job", 19 characters.
        const QString shortened = root + path.mid(cut);
        if (shortened.size() <= length)
            return shortened;
    }
    return name;
}
