#pragma once

// Where a design's bytes lie, and the design header: the facts about a design that the
// library of designs reads without opening the design.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QString>

struct CDesignSource {
    enum Kind : int {
        None = 0,
        File = 1,
        DatabaseRow = 2,
        Resource = 3,
        Bytes = 4,
    };

    int kind = None;
    QString path; // File: the full path of the compound file
    // DatabaseRow: nothing in the job database holds designs, so no row source is ever
    // made; opening one fails as a missing file and builds no statement.
    QString table;
    QString condition;
    QString column;
    QString resourceName; // Resource: a Qt resource path (":/...")
    QByteArray bytes;     // Bytes: the whole compound file

    static CDesignSource FromFile(const QString& path);
    static CDesignSource FromBytes(const QByteArray& bytes);
    static CDesignSource FromResource(const QString& name);

    // The same place: the same kind and, for files, the same canonical path (letter case
    // counts: two names that differ in case are two files here).
    bool SamePlace(const CDesignSource& other) const;
};

struct CDesignHeader {
    enum Flags : DWORD {
        Oriented = 0x1,    // version 0 keeps orientation versions
        NotADesign = 0x2,  // not a design to open or list
        Component = 0x10,
    };

    int type = -1;
    DWORD flags = 0;
    GUID identity;
    DWORD revision = 0;
    CStringW description;
    CStringW key;
    CStringW priceCode;
    CStringW sizeCode;
    CStringW itemTags;
    CStringW defaultItem;
    BYTE flagA = 0; // not stored
    BYTE flagB = 0;

    bool IsEmpty() const { return type == -1; }
};

// Element names of a design file.
namespace designfile {
inline const QString kHeader = QStringLiteral("@Header");
inline const QString kAttributes = QStringLiteral("@Attributes");
inline const QString kCutMarks = QStringLiteral("@CutMarks");
inline const QString kImages = QStringLiteral("@Images");
} // namespace designfile
