#pragma once

// What the names check and names link sheets print for a folder, gathered from the document:
// the rows of the check sheet's names table, the lines of the link sheet's subject list, and
// the link sheet's code grid laid out on a page of whole millimetres.

#include "foundation/objectid.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <set>

class CTheDocument;
struct CGroupNamePosition;

namespace reports {

// The folders in print order: by name without regard to case, equal names by identifier.
QList<CObjectID> OrderFoldersByName(CTheDocument& document, const std::set<CObjectID>& folders);

// The text under the photo for one place of a row of names; empty for a blank place and for
// a subject that has left the job. With an empty name format the subject's name is used with
// its prefix and suffix around it; a name format places them itself through the fields
// "name-prefix" and "name-suffix".
QString GroupNamePositionText(CTheDocument& document, const CGroupNamePosition& position, const QString& nameFormat);

// One row of the check sheet's names table: a title and its cells.
struct NamesTableRow {
    QString title;
    QStringList cells;

    friend bool operator==(const NamesTableRow& a, const NamesTableRow& b)
    {
        return a.title == b.title && a.cells == b.cells;
    }
};

// The names of the folder's first group page row by row, then one row per line of the extra
// check items (tab-separated): a blank line gives a blank row, any other line the folder's
// value of the field it names (a leading "@" dropped) or a blank cell. Nothing for a folder
// without a group page.
QList<NamesTableRow> GatherNamesCheckRows(CTheDocument& document, const CObjectID& folder, const QString& extra);

// The link sheet's list: "last, first - code" for each subject of the folder in the default
// subject order.
QStringList GatherNamesLinkLines(CTheDocument& document, const CObjectID& folder);

// The code grid of the link sheet on a page of whole millimetres. drawn is false when the
// page leaves room for no row or no position; then neither grid nor extra lines print.
struct NamesLinkGrid {
    int headingWidth = 0; // G: page width - 95
    int rows = 0;
    int positions = 0;
    double cellWidth = 0; // c, mm
    int right = 0;        // X, mm
    bool drawn = false;
};
NamesLinkGrid LayoutNamesLinkGrid(int pageWidthMm, int pageHeightMm, int rows, int positions);

} // namespace reports
