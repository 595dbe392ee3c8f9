#pragma once

// The parts of a group page that the stores hand out: its description, images, versions
// and copies setting.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>

#include <map>

struct CGroupDescription {
    CStringW Description;
    CStringW SubType;
};

struct CGroupImage {
    CObjectID ImageId;
    CStringW Description;
    CObjectID Layout;
};

struct CGroupVersion {
    CStringW Code;
    CStringW Description;
    CObjectID PageLayout;
    CStringW NameFormat;
    bool ExcludeOnline = false;
};

struct CGroupVersions {
    CGroupVersion BaseVersion;
    QList<LONG> Order;                   // keys of the further versions in their order
    std::map<LONG, CGroupVersion> Versions; // further versions by key
    LONG NextKey = 0;
};

// Where the number of copies of a group page comes from.
struct CGroupCopies {
    LONG CopiesFrom = 0;
    SHORT ExplicitCopies = 0;
    SHORT ExtraCopies = 0;
    LONG Reserved = 0;
};
