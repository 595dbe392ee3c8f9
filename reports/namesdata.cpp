/*
 * Turns a document's folders, group names and subjects into ordered lists and plain text rows, and
 * works out the measures of a names grid from the page size. The functions keep no state between
 * calls, and each reads what it needs from the document passed in. The rows for checking names are
 * built position by position through the same text function, followed by rows for extra fields.
 * The grid layout is pure arithmetic and doesn't touch the document.
 */
#include "reports/namesdata.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/groups/group.h"
#include "document/people/objectinfosource.h"
#include "document/people/objectssort.h"
#include "foundation/collation.h"
#include "foundation/texthelpers.h"
#include "platform/variant.h"
#include "platform/widetext.h"

#include <algorithm>
#include <vector>

namespace reports {

QList<CObjectID> OrderFoldersByName(CTheDocument& document, const std::set<CObjectID>& folders)
{
    // Names are fetched once for each folder before sorting, so the comparison works on ready
    // strings.
    std::vector<std::pair<QString, CObjectID>> named;
    for (const CObjectID& folder : folders)
        named.emplace_back(AsQString(document.GetFolderName(folder)), folder);
    // The set hands them over in identifier order, which the stable sort keeps for equal names.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return CollatesBefore(a.first, b.first); });
    QList<CObjectID> ordered;
    for (const auto& entry : named)
        ordered.append(entry.second);
    return ordered;
}

// A free text position is returned as it stands, without prefix, suffix or name format. A position
// of another type, or one whose subject no longer exists, gives an empty string, so its cell stays
// in the row and later names keep their places.
QString GroupNamePositionText(CTheDocument& document, const CGroupNamePosition& position, const QString& nameFormat)
{
    if (position.type == CGroupNamePosition::Text)
        return AsQString(position.text);
    if (position.type != CGroupNamePosition::Subject || !document.ItemExists(position.subjectId))
        return QString();
    CDetailsValues values = document.GetItemDetailValues(position.subjectId);
    CDetailsFields fields = document.GetItemDetailFields();
    const QString prefix = AsQString(position.prefix);
    const QString suffix = AsQString(position.suffix);
    if (nameFormat.isEmpty()) {
        // Without a name format the full name field is preferred, and first and last name are used
        // only when it comes out empty. Prefix "Dr." and name "Ann Bell" give "Dr. Ann Bell"; an
        // empty prefix or suffix is left out so that it adds no space.
        QString name = ExpandFieldTemplate(QStringLiteral("@name"), fields, values);
        if (name.isEmpty())
            name = ExpandFieldTemplate(QStringLiteral("@firstname @lastname"), fields, values);
        QStringList parts;
        if (!prefix.isEmpty())
            parts << prefix;
        parts << name;
        if (!suffix.isEmpty())
            parts << suffix;
        return parts.join(QLatin1Char(' '));
    }
    // The pseudo fields let a format put prefix and suffix where it wants them.
    values.SetValue(CObjectID(u"{prefix}"), VariantFromQString(prefix));
    values.SetValue(CObjectID(u"{suffix}"), VariantFromQString(suffix));
    // A field already using this name is kept, so the format then reads that field and not the
    // position's own suffix. The prefix below is handled alike.
    if (!fields.HasName(QStringLiteral("name-suffix")))
        fields.Add(CDetailsField(CObjectID(u"{suffix}"), QStringLiteral("name-suffix")));
    if (!fields.HasName(QStringLiteral("name-prefix")))
        fields.Add(CDetailsField(CObjectID(u"{prefix}"), QStringLiteral("name-prefix")));
    return ExpandFieldTemplate(nameFormat, fields, values);
}

QList<NamesTableRow> GatherNamesCheckRows(CTheDocument& document, const CObjectID& folder, const QString& extra)
{
    QList<NamesTableRow> rows;
    // A folder without a group gives no rows at all, even when extra fields are asked for.
    if (!document.FolderHasGroup(folder))
        return rows;
    const CObjectID page = document.GetFolderGroup(folder);
    const QString nameFormat = AsQString(document.GetGroupVersions(page).BaseVersion.NameFormat);
    const CGroupNames names = document.GetGroupNames(page);
    for (int r = 0; r < names.GetRowCount(); ++r) {
        const CGroupNameRow& row = names.GetRow(r);
        NamesTableRow printed{AsQString(row.description), {}};
        for (const CGroupNamePosition& position : row.names)
            printed.cells << GroupNamePositionText(document, position, nameFormat);
        rows.append(printed);
    }
    if (extra.isEmpty())
        return rows;
    CFolderInfoSource source(&document, folder);
    QString remaining = extra;
    while (!remaining.isEmpty()) {
        // Each pass takes one label off the tab-separated list. "@school", an empty entry and
        // "grade" give a "school" row, a blank row and a "grade" row; a lone "@" also ends up as a
        // blank row.
        QString label = ExtractToken(remaining, QLatin1Char('\t'));
        if (label.startsWith(QLatin1Char('@')))
            label.remove(0, 1);
        if (label.isEmpty()) {
            rows.append({QStringLiteral(" "), {QStringLiteral(" ")}});
            continue;
        }
        VARIANT value;
        const bool answered = source.GetValue(nullptr, label.toStdU16String(), 0, value, CInfoSource::ModeValue);
        // The value is read only if the source answered, since it is otherwise unset; a space
        // fills the cell instead.
        rows.append({label, {answered ? VariantToQString(value) : QStringLiteral(" ")}});
    }
    return rows;
}

QStringList GatherNamesLinkLines(CTheDocument& document, const CObjectID& folder)
{
    const CObjectIDSet members(document.GetFolderItems(folder));
    const QList<CObjectID> subjects = document.SortItems(members, CItemsSort(), nullptr);
    const auto codes = document.GetItemInitialsCodes(members);
    QStringList lines;
    for (const CObjectID& subject : subjects) {
        const auto code = codes->find(subject);
        // A subject without an initials code still gets its line, which then ends after the dash.
        lines << AsQString(document.GetItemLastName(subject)) + QStringLiteral(", ") + AsQString(document.GetItemFirstName(subject))
                     + QStringLiteral(" - ") + (code != codes->end() ? AsQString(code->second) : QString());
    }
    return lines;
}

NamesLinkGrid LayoutNamesLinkGrid(int pageWidthMm, int pageHeightMm, int rows, int positions)
{
    NamesLinkGrid grid;
    grid.headingWidth = pageWidthMm - 95;
    // Both counts are capped by the space and by what is asked for. A 210 by 297 page has a
    // heading width of 115 and room for 12 rows and 21 positions. On a small page the counts can
    // be zero or negative, so callers must look at the drawn flag first.
    grid.rows = std::min((pageHeightMm - 170) / 10, rows);
    grid.positions = std::min((grid.headingWidth - 9) / 5, positions);
    grid.drawn = grid.rows >= 1 && grid.positions >= 1;
    if (!grid.drawn)
        return grid;
    // Reached only with at least one position, so the division is sound. Cells are at most 10
    // wide, and the cap on positions keeps them at 5 or more. With a heading width of 115 and 10
    // positions, 10.6 is cut to 10 and the right edge is 109.
    grid.cellWidth = std::min(10.0, double(grid.headingWidth - 9) / grid.positions);
    grid.right = int(grid.cellWidth * grid.positions + 9);
    return grid;
}

} // namespace reports
