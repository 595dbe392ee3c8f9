#pragma once

// The rows of names of a group page: a handle on shared data, copied before a change.

#include "document/images/imageface.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>
#include <QString>

#include <memory>

struct CGroupNameFace {
    QString FaceId; // empty: the position has no face
    CImageFace Face;
    CObjectID SubjectId;
};

// One place in a row of names.
struct CGroupNamePosition {
    enum Type : LONG { Blank = 0, Text = 1, Subject = 2 };

    LONG type = Blank;
    CStringW text;
    CObjectID subjectId;
    CStringW prefix;
    CStringW suffix;
    CGroupNameFace face;
};

struct CGroupNameRow {
    CStringW description;
    LONG type = 0;
    QList<CGroupNamePosition> names;
};

class CGroupNames {
public:
    struct DATA {
        CGroupNameRow pageNames; // names placed on the page outside the rows (row -1)
        QList<CGroupNameRow> rows;
    };

    // A null handle reads as empty names.
    std::shared_ptr<DATA> data;
};
