/*
 * Turns a folder on disk into a list of files to import, each with a number taken from its name.
 * The tree walk numbers a file by the first digits in its name, the pattern search by what follows
 * the prefix. Both return files in the order the directory gives them, so a caller that needs a
 * fixed order runs the sort afterwards.
 */
#include "import/importfiles.h"

#include "foundation/collation.h"
#include "foundation/pathhelpers.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

int NumberAt(const QString& name, int position)
{
    int at = position;
    while (at < name.size() && name[at].isSpace())
        ++at;
    bool negative = false;
    if (at < name.size() && (name[at] == QLatin1Char('-') || name[at] == QLatin1Char('+'))) {
        negative = name[at] == QLatin1Char('-');
        ++at;
    }
    qint64 value = 0;
    while (at < name.size() && name[at] >= QLatin1Char('0') && name[at] <= QLatin1Char('9')) {
        // Capped after each digit, so the next multiplication fits 64 bits and the result, even
        // negated, fits an int: "99999999999" gives 2147483647.
        value = std::min<qint64>(value * 10 + (name[at].unicode() - '0'), std::numeric_limits<int>::max());
        ++at;
    }
    return int(negative ? -value : value);
}

// Reading starts on the digit itself, so a sign before it is not seen: "IMG-12" gives 12.
int FileNumberOfName(const QString& name)
{
    for (int i = 0; i < name.size(); ++i) {
        if (name[i] >= QLatin1Char('0') && name[i] <= QLatin1Char('9'))
            return NumberAt(name, i);
    }
    return 0;
}

void SortListedFiles(std::vector<ListedFile>& files, int order)
{
    const auto compare = [order](const ListedFile& a, const ListedFile& b) {
        if (const int byFolder = CollateNoCase(a.folder, b.folder))
            return byFolder;
        // With order 0, "a2" comes before "a10", as 2 < 10; equal numbers fall through to the
        // name.
        if (order == 0 && a.number != b.number)
            return a.number < b.number ? -1 : 1;
        return CollateNoCase(a.name, b.name);
    };
    // Shell sort, as the list always sorted its additions.
    const int count = int(files.size());
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < count; ++i) {
            // Stops at the first pair in order, because the entries a gap apart before it are
            // already sorted. The last pass, with gap 1, completes the order.
            for (int j = i - gap; j >= 0 && compare(files[j], files[j + gap]) > 0; j -= gap)
                std::swap(files[j], files[j + gap]);
        }
    }
}

namespace {

void Walk(const QString& folder, std::vector<ListedFile>& files)
{
    const QString withSeparator = AddTrailingBackslash(folder);
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // A link to a file passes this test and is listed.
        if (entry.isSymLink() && entry.isDir())
            continue;
        if (entry.isDir())
            Walk(entry.filePath(), files);
        else
            files.push_back({withSeparator, entry.fileName(), FileNumberOfName(entry.fileName())});
    }
}

} // namespace

std::vector<ListedFile> ListFolderTree(const QString& folder)
{
    std::vector<ListedFile> files;
    Walk(folder, files);
    return files;
}

std::vector<ListedFile> ListPatternFiles(const QString& folder, const QString& prefix, const QString& suffix,
                                         const QString& extension, bool numbered, int lowerBound, int upperBound)
{
    std::vector<ListedFile> files;
    const QString withSeparator = AddTrailingBackslash(folder);
    QDir dir(folder);
    const QString pattern = prefix + QLatin1Char('*') + suffix + QLatin1Char('.') + extension;
    const QFileInfoList entries = dir.entryInfoList({pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // With prefix "IMG2024_", "IMG2024_0012.jpg" gives 12, where the first digits would give
        // 2024.
        const int number = numbered ? NumberAt(entry.fileName(), prefix.size()) : 0;
        // Both bounds are inclusive. Unnumbered files count as 0 here, so a lower bound above 0
        // drops them.
        if ((lowerBound != 0 && number < lowerBound) || (upperBound != 0 && number > upperBound))
            continue;
        files.push_back({withSeparator, entry.fileName(), number});
    }
    return files;
}
