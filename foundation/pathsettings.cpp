/*
 * Holds the search lists and last-used folders in memory and moves them to and from the profile.
 * Callers get references and change the data in place, so nothing reaches the profile until
 * SavePathSettings runs, and LoadPathSettings replaces whatever is in memory. The lists lie in
 * subsections such as "Paths\Images", the folders directly in "Paths".
 */
#include "foundation/pathsettings.h"

#include "platform/profile.h"

#include <array>

namespace {

const QString kSection = QStringLiteral("Paths");
const QString kCount = QStringLiteral("Count");

// In load and save order.
const std::array<QString, 4> kListNames = {QStringLiteral("Images"), QStringLiteral("Graphics"),
                                           QStringLiteral("Backgrounds"), QStringLiteral("Designs")};
// The position is the LastUsedFolder value, as kListNames follows SearchPathList, so the enums and
// these arrays must change together.
const std::array<QString, 4> kFolderValues = {QStringLiteral("Design Files"), QStringLiteral("Design Graphics"),
                                              QStringLiteral("Image Masks"), QStringLiteral("CD")};

// Built on first use and kept until the process ends, so references to its lists stay valid.
std::array<QStringList, 4>& Lists()
{
    static std::array<QStringList, 4> lists;
    return lists;
}

std::array<QString, 4>& Folders()
{
    static std::array<QString, 4> folders;
    return folders;
}

QString PathValue(int number)
{
    return QStringLiteral("Path%1").arg(number);
}

} // namespace

QStringList& SearchPaths(SearchPathList list)
{
    return Lists()[std::size_t(list)];
}

QString& LastFolder(LastUsedFolder folder)
{
    return Folders()[std::size_t(folder)];
}

QString SubSection(const QString& section, const QString& name)
{
    return section + QLatin1Char('\\') + name;
}

// A missing value is read as an empty text and keeps its place in the list.
void LoadPathList(QStringList& list, const QString& section)
{
    list.clear();
    const int count = GetProfileInt(section, kCount, 0);
    for (int i = 1; i <= count; ++i)
        list << GetProfileString(section, PathValue(i), QString());
}

void SavePathList(const QStringList& list, const QString& section)
{
    // Read before Count is overwritten, as it tells which values are left over: going from 5 paths
    // to 3 deletes Path4 and Path5.
    const int old = GetProfileInt(section, kCount, 0);
    for (int i = 1; i <= list.size(); ++i)
        WriteProfileString(section, PathValue(i), list[i - 1]);
    WriteProfileInt(section, kCount, list.size());
    for (int i = list.size() + 1; i <= old; ++i)
        DeleteProfileEntry(section, PathValue(i));
}

void LoadPathSettings()
{
    for (std::size_t i = 0; i < kListNames.size(); ++i)
        LoadPathList(Lists()[i], SubSection(kSection, kListNames[i]));
    for (std::size_t i = 0; i < kFolderValues.size(); ++i)
        Folders()[i] = GetProfileString(kSection, kFolderValues[i], QString());
}

void SavePathSettings()
{
    for (std::size_t i = 0; i < kListNames.size(); ++i)
        SavePathList(Lists()[i], SubSection(kSection, kListNames[i]));
    for (std::size_t i = 0; i < kFolderValues.size(); ++i)
        WriteProfileString(kSection, kFolderValues[i], Folders()[i]);
}

bool PathListsEqual(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}
