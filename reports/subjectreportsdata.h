#pragma once

// What the comments & unpaid, group count and unphotographed subjects reports print,
// gathered from the document up front. The folder texts come from a function the caller
// gives, so that the folder field chosen for the report decides them.

#include "foundation/objectid.h"
#include "platform/olecurrency.h"

#include <QList>
#include <QString>

#include <functional>

class CTheDocument;

namespace reports {

using FolderTextOf = std::function<QString(const CObjectID& folder)>;

// A listed subject of the comments & unpaid report.
struct CommentsRow {
    QString name;
    QString id;
    QString folder;
    QString ordered;
    COleCurrency value;
    bool paid = false;
    QString comment;
};
// Every subject with a payment comment, and every subject with a pre-order that has not paid,
// ordered by sort name without regard to case (equal names in the job's order).
QList<CommentsRow> GatherCommentsUnpaid(CTheDocument& document, const FolderTextOf& folderText);

struct GroupCountRow {
    QString folder;
    int ordered = 0;
    int paid = 0;
};
// The two groups of the group count report: composite and traditional group photos ordered
// and paid per folder, ordered by folder text without regard to case (equal texts in folder
// identifier order). A group with no entry at all is absent (hasComposite, hasTraditional).
struct GroupCounts {
    bool hasComposite = false;
    bool hasTraditional = false;
    QList<GroupCountRow> composite;
    QList<GroupCountRow> traditional;
};
// An SQL job counts the group products of its orders; a job file the ordered group options of
// its subjects' pre-orders, once for every subject that has any.
GroupCounts GatherGroupCounts(CTheDocument& document, const FolderTextOf& folderText);

// One folder's subjects without an image; the heading is the folder's name (empty for the
// subjects without folder), the names "last, first".
struct UnphotographedGroup {
    QString heading;
    QStringList names;
};
// Subjects without folder first, then the folders ordered by their text, case-sensitively.
QList<UnphotographedGroup> GatherUnphotographed(CTheDocument& document, const FolderTextOf& folderText);

} // namespace reports
