#pragma once

// The rows of names of a group page: a handle on shared data that copies the data before
// its first change, so handles given out by a store never see the receiver's edits.

#include "document/images/imageface.h"
#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QList>
#include <QString>

#include <memory>

class Archive;

// The face linked with a place in a row. Of the image face only the template and the
// capture rectangle are stored; landmarks, angles and eye estimates are working values
// that start unknown on every new or read face.
struct CGroupNameFace {
    QString FaceId; // empty: the position has no face
    CImageFace Face;
    CObjectID SubjectId;
};

// One place in a row of names.
struct CGroupNamePosition {
    enum Type : LONG { Blank = 0, Text = 1, Subject = 2 };

    LONG type = Blank;
    CStringW text;       // type 1
    CObjectID subjectId; // type 2
    CStringW prefix;
    CStringW suffix;
    CGroupNameFace face;
};

struct CGroupNameRow {
    CStringW description; // the row's title
    LONG type = 0;        // stored and compared only
    QList<CGroupNamePosition> names;
};

// Row -1 is the page-level list (names placed outside the rows). The accessors raise
// CMyException E_INVALIDARG naming "groupnames" and a fixed line for a row or index out of
// range; a mutator detaches before it checks, so a failed change may still have detached.
class CGroupNames {
public:
    struct DATA {
        CGroupNameRow pageNames; // title and type carry nothing and are never stored
        QList<CGroupNameRow> rows;
    };

    int GetRowCount() const;
    // True without rows; the page-level list does not count.
    bool IsEmpty() const;
    const CGroupNameRow& GetRow(int row) const;
    int GetNameCount(int row) const;
    const CGroupNamePosition& GetName(int row, int index) const;

    // index 0 to the row count (the count appends); the new row has no positions.
    const CGroupNameRow& InsertRow(int index, const CStringW& title, LONG type);
    int AppendRow(const CStringW& title, LONG type);
    // Rows 0 up only: the page-level list has no header.
    void SetRow(int row, const CStringW& title, LONG type);
    void SetRowTitle(int row, const CStringW& title);
    // Row -1 or a row; the index of the copy appended.
    int AppendName(int row, const CGroupNamePosition& position);
    // New places are blank with a new face; surplus ones are dropped from the end. The
    // caller passes -1 or an existing row.
    void SetNameCount(int row, int count);
    // Rows 0 up only; every field is copied, the face too.
    void SetName(int row, int index, const CGroupNamePosition& position);

    // The data as it stands (the empty data is made in place for a null handle).
    const DATA& Data() const;
    bool SharesDataWith(const CGroupNames& other) const { return data && data == other.data; }

    // A null handle reads as empty names. Reading never detaches; every change does.
    mutable std::shared_ptr<DATA> data;

private:
    DATA& Detach();
    const CGroupNameRow& RowOrPage(int row) const;
};

// Equal stored content: titles, types, positions and the stored parts of their faces.
bool operator==(const CGroupNameFace& a, const CGroupNameFace& b);
bool operator==(const CGroupNamePosition& a, const CGroupNamePosition& b);
bool operator==(const CGroupNameRow& a, const CGroupNameRow& b);
bool operator==(const CGroupNames& a, const CGroupNames& b);
inline bool operator!=(const CGroupNames& a, const CGroupNames& b) { return !(a == b); }

// Face: 00 01 | face id | capture x, y, width, height (4 doubles) | template type (i32) |
// template bytes (u32 length, bytes) | subject id.
Archive& operator<<(Archive& ar, const CGroupNameFace& face);
// Major 1 only; the working values are set as for a new face.
Archive& operator>>(Archive& ar, CGroupNameFace& face);

// Position: schema 0x100, 0x200 with a prefix or suffix, 0x300 with a face | type (i32) |
// type 1: text; type 2: subject id | 0x200 up: prefix, suffix | 0x300: the face.
Archive& operator<<(Archive& ar, const CGroupNamePosition& position);
// Majors 1 to 3.
Archive& operator>>(Archive& ar, CGroupNamePosition& position);

// Names: schema 0x100, or 0x200 when the page-level list has places | u32 row count |
// per row: 00 01, title, type (i32), u32 count, the positions | 0x200: u32 count and the
// positions of the page-level list.
Archive& operator<<(Archive& ar, const CGroupNames& names);
// Majors 1 and 2 (rows major 1); the handle is made null before anything is read.
Archive& operator>>(Archive& ar, CGroupNames& names);
