/*
 * Holds the rows of names of a group page behind a shared handle and moves them to and from the
 * archive. Reading goes through Data, and RowOrPage turns row -1 into the page-level list; the
 * changing methods first call Detach, so that other handles on the same data keep what they had.
 * The archive operators nest: names write their rows, a row its positions, a position its face,
 * and the readers follow the same path, choosing the fields by schema.
 */
#include "document/groups/groupnames.h"

#include "foundation/archive.h"
#include "foundation/myexception.h"

#include <cmath>

namespace {

// Failures name this record's source and fixed lines, which peers of the job file report.
constexpr const char* kSource = "groupnames";
// These numbers are part of the reported error and do not follow the lines of this code, so they
// stay as they are when code moves.
constexpr int kLineInsertRow = 51;
constexpr int kLineAppendName = 59;
constexpr int kLineSetRow = 78;
constexpr int kLineSetRowTitle = 86;
constexpr int kLineSetNameRow = 94;
constexpr int kLineSetNameIndex = 96;
constexpr int kLineRow = 125;
constexpr int kLineName = 133;
constexpr int kLineRowSchema = 148;
constexpr int kLinePositionSchema = 187;
constexpr int kLineFaceSchema = 230;
constexpr int kLineNamesSchema = 287;

// The high byte is the major number that the readers test: 0x0200 >> 8 is 2. The low byte is not
// looked at when reading.
constexpr WORD kNamesSchema = 0x0100;
constexpr WORD kNamesWithPageSchema = 0x0200;
constexpr WORD kRowSchema = 0x0100;
constexpr WORD kPositionSchema = 0x0100;
constexpr WORD kPositionAffixSchema = 0x0200;
constexpr WORD kPositionFaceSchema = 0x0300;
constexpr WORD kFaceSchema = 0x0100;

// Being noreturn, it lets a range check stand in front of an access without an else branch.
[[noreturn]] void Fail(int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", kSource, line);
}

// NaN never equals itself, so the rectangle compares by bits.
bool SameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

void WritePositions(Archive& ar, const QList<CGroupNamePosition>& positions)
{
    ar << DWORD(positions.size());
    for (const CGroupNamePosition& position : positions)
        ar << position;
}

// Appends to the list without emptying it, so callers pass the list of a row just made.
void ReadPositions(Archive& ar, QList<CGroupNamePosition>& positions)
{
    DWORD count = 0;
    ar >> count;
    for (DWORD i = 0; i < count; ++i) {
        // A new position each round: reading one sets only the fields its schema and type carry,
        // and the others would keep the values of the position before.
        CGroupNamePosition position;
        ar >> position;
        positions.append(position);
    }
}

} // namespace

// Reading

const CGroupNames::DATA& CGroupNames::Data() const
{
    // Makes the data inside a const call, hence the mutable member. Two null handles that are read
    // this way get separate data and do not share.
    if (!data)
        data = std::make_shared<DATA>();
    return *data;
}

int CGroupNames::GetRowCount() const
{
    return Data().rows.size();
}

bool CGroupNames::IsEmpty() const
{
    return Data().rows.isEmpty();
}

const CGroupNameRow& CGroupNames::RowOrPage(int row) const
{
    const DATA& d = Data();
    // Tested before the range check, which refuses all other negative rows.
    if (row == -1)
        return d.pageNames;
    if (row < 0 || row >= d.rows.size())
        Fail(kLineRow);
    return d.rows.at(row);
}

const CGroupNameRow& CGroupNames::GetRow(int row) const
{
    return RowOrPage(row);
}

int CGroupNames::GetNameCount(int row) const
{
    return RowOrPage(row).names.size();
}

const CGroupNamePosition& CGroupNames::GetName(int row, int index) const
{
    const CGroupNameRow& found = RowOrPage(row);
    if (index < 0 || index >= found.names.size())
        Fail(kLineName);
    return found.names.at(index);
}

// Changing

CGroupNames::DATA& CGroupNames::Detach()
{
    // A count of 1 means that no other handle sees the data, so it is changed in place. With a
    // store's handle and a copy the count is 2: the first edit of the copy clones the data, and
    // the store's handle keeps the old. References taken earlier from Data, GetRow or GetName may
    // then point into the old data, so fetch them again after a change.
    if (!data)
        data = std::make_shared<DATA>();
    else if (data.use_count() != 1)
        data = std::make_shared<DATA>(*data);
    return *data;
}

const CGroupNameRow& CGroupNames::InsertRow(int index, const CStringW& title, LONG type)
{
    DATA& d = Detach();
    // An index equal to the count is allowed: with two rows, 2 appends and 3 fails. Rows from the
    // index on move up by one.
    if (index < 0 || index > d.rows.size())
        Fail(kLineInsertRow);
    CGroupNameRow row;
    row.description = title;
    row.type = type;
    d.rows.insert(index, row);
    return d.rows.at(index);
}

int CGroupNames::AppendRow(const CStringW& title, LONG type)
{
    DATA& d = Detach();
    CGroupNameRow row;
    row.description = title;
    row.type = type;
    d.rows.append(row);
    return d.rows.size() - 1;
}

void CGroupNames::SetRow(int row, const CStringW& title, LONG type)
{
    DATA& d = Detach();
    if (row < 0 || row >= d.rows.size())
        Fail(kLineSetRow);
    d.rows[row].description = title;
    d.rows[row].type = type;
}

void CGroupNames::SetRowTitle(int row, const CStringW& title)
{
    DATA& d = Detach();
    if (row < 0 || row >= d.rows.size())
        Fail(kLineSetRowTitle);
    d.rows[row].description = title;
}

int CGroupNames::AppendName(int row, const CGroupNamePosition& position)
{
    DATA& d = Detach();
    if (row < -1 || row >= d.rows.size())
        Fail(kLineAppendName);
    QList<CGroupNamePosition>& names = row == -1 ? d.pageNames.names : d.rows[row].names;
    names.append(position);
    return names.size() - 1;
}

// Three places and a count of 5 give two blank places at the end; a count of 1 keeps only the
// first. A negative count empties the list.
void CGroupNames::SetNameCount(int row, int count)
{
    DATA& d = Detach();
    // Callers pass -1 or an existing row; another is refused as reading it would be.
    if (row < -1 || row >= d.rows.size())
        Fail(kLineRow);
    QList<CGroupNamePosition>& names = row == -1 ? d.pageNames.names : d.rows[row].names;
    const int wanted = count < 0 ? 0 : count;
    while (names.size() > wanted)
        names.removeLast();
    while (names.size() < wanted)
        names.append(CGroupNamePosition());
}

// Row -1 is refused here, so places of the page-level list change only through AppendName and
// SetNameCount.
void CGroupNames::SetName(int row, int index, const CGroupNamePosition& position)
{
    DATA& d = Detach();
    if (row < 0 || row >= d.rows.size())
        Fail(kLineSetNameRow);
    QList<CGroupNamePosition>& names = d.rows[row].names;
    if (index < 0 || index >= names.size())
        Fail(kLineSetNameIndex);
    names[index] = position;
}

// Comparing

bool operator==(const CGroupNameFace& a, const CGroupNameFace& b)
{
    return a.FaceId == b.FaceId && a.SubjectId == b.SubjectId && a.Face.TemplateType == b.Face.TemplateType
        && a.Face.TemplateValue == b.Face.TemplateValue && SameDouble(a.Face.CaptureX, b.Face.CaptureX)
        && SameDouble(a.Face.CaptureY, b.Face.CaptureY) && SameDouble(a.Face.CaptureCX, b.Face.CaptureCX)
        && SameDouble(a.Face.CaptureCY, b.Face.CaptureCY);
}

// Text and subject id are both compared whatever the type, so a text left over in a subject
// position makes two positions differ.
bool operator==(const CGroupNamePosition& a, const CGroupNamePosition& b)
{
    return a.type == b.type && a.text == b.text && a.subjectId == b.subjectId && a.prefix == b.prefix
        && a.suffix == b.suffix && a.face == b.face;
}

bool operator==(const CGroupNameRow& a, const CGroupNameRow& b)
{
    return a.description == b.description && a.type == b.type && a.names == b.names;
}

bool operator==(const CGroupNames& a, const CGroupNames& b)
{
    // Handles on the same data need no walk through the rows. Two null handles do not count as
    // sharing and are compared as empty names below.
    if (a.SharesDataWith(b))
        return true;
    const CGroupNames::DATA& left = a.Data();
    const CGroupNames::DATA& right = b.Data();
    return left.rows == right.rows && left.pageNames.names == right.pageNames.names;
}

// Archive

// 00 01 | face id | x | y | width | height | template type | template bytes | subject id
Archive& operator<<(Archive& ar, const CGroupNameFace& face)
{
    ar.WriteSchema(kFaceSchema);
    ar << face.FaceId << face.Face.CaptureX << face.Face.CaptureY << face.Face.CaptureCX << face.Face.CaptureCY;
    ar << face.Face.TemplateType << face.Face.TemplateValue << face.SubjectId;
    return ar;
}

Archive& operator>>(Archive& ar, CGroupNameFace& face)
{
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(kSource, kLineFaceSchema);
    face = CGroupNameFace();
    ar >> face.FaceId >> face.Face.CaptureX >> face.Face.CaptureY >> face.Face.CaptureCX >> face.Face.CaptureCY;
    ar >> face.Face.TemplateType >> face.Face.TemplateValue >> face.SubjectId;
    return ar;
}

// schema | type | type 1: text, type 2: subject id | 0x200 up: prefix, suffix | 0x300: face
Archive& operator<<(Archive& ar, const CGroupNamePosition& position)
{
    // The lowest schema that holds the content is chosen. A face decides first: a position with a
    // face but no prefix or suffix gets 0x300 and still writes both empty texts, because the
    // reader expects them from major 2 up.
    WORD schema = kPositionAffixSchema;
    if (!position.face.FaceId.isEmpty())
        schema = kPositionFaceSchema;
    else if (position.prefix.empty() && position.suffix.empty())
        schema = kPositionSchema;
    ar.WriteSchema(schema);
    ar << position.type;
    // A blank position, or one of an unknown type, writes neither text nor subject id; the reader
    // branches in the same way.
    if (position.type == CGroupNamePosition::Text)
        ar << position.text;
    else if (position.type == CGroupNamePosition::Subject)
        ar << position.subjectId;
    if (schema >= kPositionAffixSchema)
        ar << position.prefix << position.suffix;
    if (schema == kPositionFaceSchema)
        ar << position.face;
    return ar;
}

Archive& operator>>(Archive& ar, CGroupNamePosition& position)
{
    const int major = ar.ReadSchema() >> 8;
    if (major < 1 || major > 3)
        throw Archive::BadSchema(kSource, kLinePositionSchema);
    ar >> position.type;
    if (position.type == CGroupNamePosition::Text)
        ar >> position.text;
    else if (position.type == CGroupNamePosition::Subject)
        ar >> position.subjectId;
    if (major >= 2)
        ar >> position.prefix >> position.suffix;
    if (major == 3)
        ar >> position.face;
    return ar;
}

// schema | u32 rows | rows (00 01, title, type, positions) | 0x200: the page-level positions
Archive& operator<<(Archive& ar, const CGroupNames& names)
{
    const CGroupNames::DATA& d = names.Data();
    const bool pageNames = !d.pageNames.names.isEmpty();
    ar.WriteSchema(pageNames ? kNamesWithPageSchema : kNamesSchema);
    ar << DWORD(d.rows.size());
    for (const CGroupNameRow& row : d.rows) {
        ar.WriteSchema(kRowSchema);
        ar << row.description << row.type;
        WritePositions(ar, row.names);
    }
    if (pageNames)
        WritePositions(ar, d.pageNames.names);
    return ar;
}

Archive& operator>>(Archive& ar, CGroupNames& names)
{
    const int major = ar.ReadSchema() >> 8;
    if (major < 1 || major > 2)
        throw Archive::BadSchema(kSource, kLineNamesSchema);
    // Only this handle lets go; others on the old data keep it.
    names.data.reset();
    LONG rows = 0;
    ar >> rows;
    for (LONG i = 0; i < rows; ++i) {
        if ((ar.ReadSchema() >> 8) != 1)
            throw Archive::BadSchema(kSource, kLineRowSchema);
        CStringW title;
        LONG type = 0;
        ar >> title >> type;
        const int row = names.AppendRow(title, type);
        // Writing straight into the data without Detach works because the handle was reset above
        // and AppendRow made data that no other handle holds.
        ReadPositions(ar, names.data->rows[row].names);
    }
    if (major == 2) {
        // With no rows nothing has made the data yet, and the next line reads through the pointer.
        names.Data();
        ReadPositions(ar, names.data->pageNames.names);
    }
    return ar;
}
