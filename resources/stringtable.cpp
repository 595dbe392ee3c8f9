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
    const auto found = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                        [](const StringEntry& entry, int wanted) { return entry.id < wanted; });
    if (found == std::end(kStrings) || found->id != id)
        return QString();
    return QString::fromUtf8(found->text);
}

QString CommandPrompt(int id)
{
    const QString text = LoadResString(id);
    return text.left(text.indexOf(QLatin1Char('\n')));
}
