/*
 * Looks up the program's texts by number in a constant table and fills in their inserts.
 * LoadResString does the search, and FormatResString and CommandPrompt work on what it returns, so
 * an unknown number gives an empty text from all three.
 */
#include "resources/stringtable.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringEntry {
    int id;
    const char* text;
};

// Sorted by number.
constexpr StringEntry kStrings[] = {
    {912, "Cannot find bitmap image file %1!s!"},
    {913, "Cannot open bitmap image file %1!s!"},
    {1418, "[default]"},
    {32808, "Edit image guides to aid cropping and scaling\nImage Guides"},
    {32812, "Setup the fields for this job\nSetup Fields"},
    {33201, "Open template designer screen\nDesign Mode"},
    {33208, "Open names screen\nNames Mode"},
    {34401, "Setup the packages\nSetup packages"},
    {34703, "Open user manual"},
    {35400, "Lookup subject\nLookup Subject"},
    {35401, "Lookup image\nLookup Image"},
};

} // namespace

QString LoadResString(int id)
{
    // The binary search needs kStrings in ascending order of id; an entry out of place might not
    // be found.
    const auto found = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                        [](const StringEntry& entry, int wanted) { return entry.id < wanted; });
    if (found == std::end(kStrings) || found->id != id)
        return QString();
    return QString::fromUtf8(found->text);
}

QString FormatResString(int id, const QStringList& args)
{
    const QString text = LoadResString(id);
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (text[i] != QLatin1Char('%') || !(next == QLatin1Char('%') || (next >= QLatin1Char('1') && next <= QLatin1Char('9')))) {
            result += text[i];
            continue;
        }
        // For "%1!s!", i steps onto the digit, then to the closing mark, and the loop's own step
        // moves past it.
        ++i;
        if (next == QLatin1Char('%')) {
            result += next;
            continue;
        }
        // A printf-style format between exclamation marks: the arguments are texts.
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('!')) {
            const int close = text.indexOf(QLatin1Char('!'), i + 2);
            if (close > 0)
                i = close;
        }
        const int n = next.digitValue();
        // An insert without an argument is dropped: "%2" with one argument adds nothing.
        if (n <= args.size())
            result += args[n - 1];
    }
    return result;
}

QString CommandPrompt(int id)
{
    const QString text = LoadResString(id);
    // Without a line break indexOf gives -1, and left(-1) returns the whole text, as for 34703.
    return text.left(text.indexOf(QLatin1Char('\n')));
}
