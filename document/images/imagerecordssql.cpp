/*
 * Reads image records from the job's database and caches them by image id, next to lists that
 * order image ids per image type. The first cache miss reads the whole job in five queries: the
 * main rows, then extras, crop views, faces and marks. A later miss reads one image through the
 * same row readers. Mask and background ids have no place in a record, so the readers hand them
 * back separately and they are stored in maps of their own. An image's number comes from its
 * type's list, which is read again when marked stale. Reset drops all of this together with the
 * held statements.
 */
#include "document/images/imagerecordssql.h"

#include "document/details/details.h"
#include "document/details/sqldetails.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagesqltext.h"
#include "document/store/sqlstorecontext.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>

// Type lists

void ImageTypeList::InsertAt(int position, const CObjectID& id)
{
    // An id already in the list keeps its old position; the call does not move it.
    if (index.count(id))
        return;
    // Positions outside the list go to its nearest end: in a list of three, 10 becomes 3 and -1
    // becomes 0.
    position = std::clamp(position, 0, int(ids.size()));
    ids.insert(ids.begin() + position, id);
    // The shift runs before the new id enters the index, otherwise the new entry would be moved
    // too. Inserting X at 1 into A, B, C moves B from 1 to 2 and C from 2 to 3, then X gets 1.
    ShiftPositions(position, true);
    index[id] = position;
}

void ImageTypeList::Append(const CObjectID& id)
{
    if (index.count(id))
        return;
    ids.push_back(id);
    index[id] = int(ids.size()) - 1;
}

// Keeps the index in step with the id vector by moving entries at or after the position one up or
// one down. It walks the whole index, so its cost grows with the list, while Append needs no
// shift.
void ImageTypeList::ShiftPositions(int position, bool insert)
{
    for (auto& entry : index)
        if (entry.second >= position)
            entry.second += insert ? 1 : -1;
}

bool ImageTypeList::Remove(const CObjectID& id)
{
    const auto found = index.find(id);
    if (found == index.end())
        return false;
    // The position is copied out first because erasing the entry invalidates the iterator.
    const int position = found->second;
    index.erase(found);
    ids.erase(ids.begin() + position);
    // The ids behind the gap still carry their old positions, which start at position + 1.
    // Removing A from A, B, C takes B from 1 to 0 and C from 2 to 1.
    ShiftPositions(position + 1, false);
    return true;
}

// Zero-based; -1 for an id that is not in the list, which GetImageNumber turns into 0.
int ImageTypeList::PositionOf(const CObjectID& id) const
{
    const auto found = index.find(id);
    return found == index.end() ? -1 : found->second;
}

// The record cache

namespace {

// The included list is expanded inside the unnamed namespace, so the statement constants it yields
// are private to this source file.
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/images/imagerecordssql.statements.def"
#undef STATEMENT

// The own columns of the record select, after the column fields.
enum RecordColumn : unsigned {
    // These are offsets from the first column after the detail columns, so their order must match
    // the select lists of both record statements. With 5 detail columns, ColType (2) is read from
    // column 7. A column added here has to be added at the same place in both statements.
    ColCreatedAt,
    ColCreatedBy,
    ColType,
    ColGid,
    ColKey,
    ColPath,
    ColFilename,
    ColOrientation,
    ColFlipVertical,
    ColFlipHorizontal,
    ColRotate,
    ColTrimX,
    ColTrimY,
    ColScale,
    ColCropX,
    ColCropY,
    ColSharpenOn,
    ColSharpenKernel,
    ColSharpenStrength,
    ColRed,
    ColGreen,
    ColBlue,
    ColIntensity,
    ColContrast,
    ColSaturation,
    ColChromaOn,
    ColChromaProfile,
    ColChromaOpaque,
    ColChromaGarbage,
    ColOff,
    ColTagged,
    ColDuplicate,
    ColInLab,
    ColPreference,
    ColMaskOn,
    ColMaskId,
    ColBackgroundOn,
    ColBackgroundId,
    ColNoThumbnail,
    ColThumbnailHead,
    ColMaskFilename,
    ColNoOriginal,
    ColCount, // the job's select: the image id
};

// A draft with transparency: the PNG signature, then IHDR's colour type (byte 25) grey with
// alpha (4) or colour with alpha (6).
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// One more than the colour type's index. Before that byte come the signature (8), the chunk length
// and name (4 + 4), width and height (4 + 4) and the bit depth (1), 25 bytes in all.
constexpr int kPngHeadLength = 26;
constexpr int kPngColourTypeByte = 25;

bool IsPngWithAlpha(const QByteArray& head)
{
    // The length is tested first, so neither the comparison nor the access to byte 25 reads past a
    // short or empty head.
    if (head.size() < kPngHeadLength || std::memcmp(head.constData(), kPngSignature, sizeof kPngSignature) != 0)
        return false;
    const int colourType = static_cast<unsigned char>(head[kPngColourTypeByte]);
    return colourType == 4 || colourType == 6;
}

// Reads columns relative to a starting column and turns nulls into plain defaults: false and 0. It
// holds only a reference to the result, so it reads whichever row that result currently stands on.
class Cells {
public:
    Cells(sql::Result& row, unsigned first) : m_row(row), m_first(first) {}

    // Lets callers tell a null from a stored 0 or empty text, which Int, Double and Bool cannot.
    bool Has(unsigned column) { return m_row.GetColumn(m_first + column, nullptr); }
    sql::Value Get(unsigned column)
    {
        sql::Value value;
        m_row.GetColumn(m_first + column, value);
        return value;
    }
    bool Bool(unsigned column)
    {
        const sql::Value value = Get(column);
        return !value.IsNull() && value.ToInt() != 0;
    }
    int Int(unsigned column)
    {
        const sql::Value value = Get(column);
        return value.IsNull() ? 0 : value.ToInt();
    }
    double Double(unsigned column)
    {
        const sql::Value value = Get(column);
        return value.IsNull() ? 0 : value.ToDouble();
    }
    CStringW Text(unsigned column) { return sql::ReadText(m_row, m_first + column); }

private:
    sql::Result& m_row;
    unsigned m_first;
};

// A folder joined to a file name with one separator, unless it is empty or ends in one: a
// backslash for a folder written with backslashes only, else "/", so that the folders of
// Windows installations read as they always did and a Linux folder stays a path that opens.
CStringW JoinFolder(const CStringW& folder, const CStringW& file)
{
    if (folder.empty() || folder.back() == u'\\' || folder.back() == u'/')
        return folder + file;
    // A folder without separators counts as not Windows: "Jobs" gives "Jobs/a.jpg", "C:\Jobs"
    // gives "C:\Jobs\a.jpg", and a folder mixing both kinds gets "/".
    const bool windows = folder.find(u'\\') != CStringW::npos && folder.find(u'/') == CStringW::npos;
    return folder + (windows ? u'\\' : u'/') + file;
}

// A colour value truncated towards zero and kept within a LONG.
LONG ColourValue(double value)
{
    // NaN passes through clamp unchanged and has no defined conversion to an integer, so it is
    // caught first.
    if (std::isnan(value))
        return 0;
    // Clamping comes before the conversion because a double outside the range of LONG cannot be
    // converted safely. 12.9 becomes 12 and -12.9 becomes -12.
    return LONG(std::trunc(std::clamp(value, double(INT_MIN), double(INT_MAX))));
}

// What a main row says beyond the fields of CImageRecord; the callers store it in maskIds and
// backgroundIds.
struct ReadIds {
    CObjectID mask;
    CObjectID background;
};

// The record's fields from a row of the record select; the column fields come first.
ReadIds ReadImageRow(sql::Result& row, const CFieldStorageSplit& split, CImageRecord& record)
{
    // The caller must have set record.Id already: the global id fallback and the chroma key report
    // below use it. The split must be the one the statement text was built from, as it decides
    // where the own columns begin.
    ReadDetailColumns(row, 0, split, record.Extras);
    Cells cells(row, unsigned(split.GetColumnCount()));

    const sql::Value at = cells.Get(ColCreatedAt);
    // A value of another type, null included, gives a null QDateTime; the record is stamped all
    // the same.
    const QDateTime createdAt =
        at.GetType() == sql::Value::DateTime || at.GetType() == sql::Value::Date ? at.ToDateTime() : QDateTime();
    record.Created.Stamp(createdAt, cells.Get(ColCreatedBy).ToQString());
    // A row without a global id takes the one made from its image id: made from the empty
    // text, every such image would share one.
    const CStringA gid = cells.Get(ColGid).ToAnsiText();
    record.Gid = GidFromIdText(gid.empty() ? record.Id.toQString().toStdString() : gid);
    record.Type = cells.Int(ColType);
    record.Key = cells.Text(ColKey);

    // A linked image is one whose picture stays in its file: a file name without a final
    // picture in the job. An image added with its file's name keeps its picture in the job
    // and is read from there.
    const bool linked = cells.Has(ColFilename) && cells.Bool(ColNoOriginal);
    const CStringW folder = cells.Text(ColPath);
    const CStringW file = cells.Text(ColFilename);
    // The path is filled in for images that are not linked as well; ImageFlagLinked tells whether
    // the picture is to be read from it. The mask file shares the image's folder.
    record.File = cells.Has(ColFilename) ? JoinFolder(folder, file) : CStringW();
    record.MaskFile = cells.Has(ColMaskFilename) ? JoinFolder(folder, cells.Text(ColMaskFilename)) : CStringW();

    CImageProcessing processing;
    const int orientation = cells.Int(ColOrientation);
    // Orientation is limited to 0 to 3; other stored numbers count as 0.
    processing.Rotate = orientation >= 0 && orientation <= 3 ? orientation : 0;
    processing.FlipVertical = cells.Bool(ColFlipVertical);
    processing.FlipHorizontal = cells.Bool(ColFlipHorizontal);
    processing.Sharpen.On = cells.Bool(ColSharpenOn);
    processing.Sharpen.Kernel = WORD(cells.Int(ColSharpenKernel));
    processing.Sharpen.Strength = WORD(cells.Int(ColSharpenStrength));
    processing.CopyToImageRecord(record);

    record.Crop = CCropScale(cells.Double(ColCropX), cells.Double(ColCropY), cells.Double(ColScale));
    // Trim counts only when both values are present; with one of them null, HasTrim keeps its
    // default.
    if (cells.Has(ColTrimX) && cells.Has(ColTrimY)) {
        record.Crop.HasTrim = true;
        record.Crop.TrimX = LONG(cells.Get(ColTrimX).ToInt64());
        record.Crop.TrimY = LONG(cells.Get(ColTrimY).ToInt64());
    }

    // Out of bounds anywhere, every value is clamped into its own bounds.
    record.ColorCorrection = CColorCorrect(ColourValue(cells.Double(ColRed)), ColourValue(cells.Double(ColGreen)),
                                           ColourValue(cells.Double(ColBlue)), ColourValue(cells.Double(ColIntensity)),
                                           ColourValue(cells.Double(ColContrast)),
                                           ColourValue(cells.Double(ColSaturation)));
    record.Chroma = ChromaKeyFromImageColumns(cells.Get(ColChromaOn), cells.Get(ColChromaProfile),
                                              cells.Get(ColChromaOpaque), cells.Get(ColChromaGarbage));
    // Comes after File is set, because the report names the image by file and id.
    if (record.Chroma.RegionsCut)
        ReportChromaKeyCut(record.File, record.Id);
    record.Rotation = cells.Int(ColRotate);

    // Starts from the flags as they stand after CopyToImageRecord, so bits not named below are
    // carried on.
    DWORD flags = record.Flags;
    // A file name is enough to make an image not blank, even without a thumbnail.
    const bool blank = cells.Bool(ColNoThumbnail) && file.empty();
    // Clears the bit when the condition is false, so a bit set earlier does not survive by
    // accident.
    const auto set = [&flags](DWORD bit, bool on) { flags = on ? flags | bit : flags & ~bit; };
    set(ImageFlagBlank, blank);
    set(ImageFlagOff, cells.Bool(ColOff));
    set(ImageFlagTagged, cells.Bool(ColTagged));
    set(ImageFlagDuplicate, cells.Bool(ColDuplicate));
    // The old preference is cleared before the new one is merged, and the mask keeps the shifted
    // value inside its two bits: preference 2 becomes 0x20.
    flags = (flags & ~DWORD(ImageFlagPreference)) | ((DWORD(cells.Int(ColPreference)) << ImagePreferenceShift) & ImageFlagPreference);
    set(ImageFlagInLab, cells.Bool(ColInLab));
    set(ImageFlagMaskOn, cells.Bool(ColMaskOn));
    set(ImageFlagBackgroundOn, cells.Bool(ColBackgroundOn));
    set(ImageFlagAlpha, !blank && IsPngWithAlpha(cells.Get(ColThumbnailHead).BlobMember()));
    set(ImageFlagHasProcessing, true);
    set(ImageFlagLinked, linked);
    record.Flags = flags;

    return {CObjectID(cells.Text(ColMaskId)), CObjectID(cells.Text(ColBackgroundId))};
}

// An extras row from its FieldID column on: a detail value of one of the job's image
// fields, or a named extra.
void ReadExtraRow(sql::Result& row, unsigned first, const CDetailsFields& fields, CImageRecord& record)
{
    // A row with a field id is a detail value and goes to Extras; a row without one is told by its
    // name and goes to Details. The value starts two columns after the field id in both cases.
    const CObjectID field = sql::ReadId(row, first);
    if (!field.IsEmpty()) {
        // Values of fields that the job's image fields no longer contain are skipped.
        if (!fields.HasId(field))
            return;
        const VARIANT value = ReadDetailExtraValue(row, first + 2);
        if (value.vt != VT_EMPTY)
            record.Extras.SetValue(field, value);
        return;
    }
    const QString name = sql::ReadQString(row, first + 1);
    if (name.isEmpty())
        return;
    const CObjectID id(name);
    // The name serves as the field's id. The definition is added once per name, and even when the
    // value turns out empty.
    if (!record.Details.Fields.HasName(name))
        record.Details.Fields.Add(CDetailsField(id, name, DetailTypeText, DetailSpecialNone, DetailScopeJob));
    const VARIANT value = ReadDetailExtraValue(row, first + 2);
    if (value.vt != VT_EMPTY)
        record.Details.Values.SetValue(id, value);
}

// A crop-view row from its ImageViewID column on.
void ReadViewRow(sql::Result& row, unsigned first, CImageRecord& record)
{
    Cells cells(row, first);
    // The columns are view id, scale, x, y, while the constructor takes x, y, scale. A repeated
    // view id overwrites the earlier crop.
    record.CropViews[CObjectID(cells.Text(0))] = CCropScale(cells.Double(2), cells.Double(3), cells.Double(1));
}

// The sign carries the state: 0.8 gives state 1 with score 0.8, and -0.3 gives state 0 with score
// 0.3. Null, 0 and NaN give state -1 with score 0.
CEyeEstimate EyeEstimate(const sql::Value& value)
{
    const double v = value.IsNull() ? 0 : value.ToDouble();
    if (v > 0)
        return {1, v};
    if (v < 0)
        return {0, -v};
    return {-1, 0};
}

// A face row from its ImageFaces.ImageID column on; the image's faces have been examined.
void ReadFaceRow(sql::Result& row, unsigned first, CImageRecord& record)
{
    // Any row clears this, even one without a face; an image with no row at all stays unexamined.
    // Several faces arrive as several rows, one appended per call.
    record.FacesNotExamined = false;
    Cells cells(row, first);
    if (!cells.Has(0))
        return; // examined, and no face found
    CImageFace face;
    face.CaptureX = cells.Double(1);
    face.CaptureY = cells.Double(2);
    face.CaptureCX = cells.Double(3);
    face.CaptureCY = cells.Double(4);
    ReadFaceLandmarks(cells.Get(5).BlobMember(), face);
    face.PitchAngle = cells.Double(6);
    face.YawAngle = cells.Double(7);
    face.RollAngle = cells.Double(8);
    face.LeftEyeEstimate = EyeEstimate(cells.Get(9));
    face.RightEyeEstimate = EyeEstimate(cells.Get(10));
    face.TemplateType = LONG(cells.Get(11).ToInt64());
    face.TemplateValue = cells.Get(12).BlobMember();
    record.Faces.append(face);
}

CImageMark Mark(const sql::Value& value)
{
    // Null stays an unset mark, whereas a stored 0 is a mark that is set.
    if (value.IsNull())
        return CImageMark();
    CImageMark mark;
    mark.Value = value.ToDouble();
    mark.Unset = false;
    return mark;
}

// A marks row from its Head column on.
void ReadMarksRow(sql::Result& row, unsigned first, CImageRecord& record)
{
    Cells cells(row, first);
    record.Marks.Head = Mark(cells.Get(0));
    record.Marks.Feet = Mark(cells.Get(1));
    record.Marks.Navel = Mark(cells.Get(2));
}

// The statement's text with the split's detail columns before the image's own.
CStringA WithDetailColumns(const sql::Statement& statement, sql::Server& connection, const CFieldStorageSplit& split)
{
    const CStringA details = DetailColumnNames(connection, "details.", split);
    // The comma belongs to the filled-in text, so a job without detail columns leaves no stray
    // comma in the select.
    return sql::FillHoles(statement.Text(), {{"detailColumns", details.empty() ? details : details + ","}});
}

} // namespace

// Held behind a pointer so that Reset can drop the prepared statements and the jobRead flag by
// replacing one object.
struct CImageRecordsSql::Statements {
    // Built from the image fields of their use, prepared again when those change.
    sql::HeldStatement record;
    sql::HeldStatement jobRecords;
    bool jobRead = false;
};

// The callback is kept rather than its result, so the image fields are asked for anew at every
// read. The context is held by reference and must outlive this object.
CImageRecordsSql::CImageRecordsSql(CSqlStoreContext& context, ImageFields imageFields)
    : m_context(context), m_imageFields(std::move(imageFields)), m_statements(std::make_unique<Statements>())
{
}

// Defined here because destroying the owned Statements needs its complete type.
CImageRecordsSql::~CImageRecordsSql() = default;

// References handed out by LoadImageRecord and GetImageTypeList are invalid afterwards. The new
// Statements starts with jobRead false, so the next miss reads the whole job again.
void CImageRecordsSql::Reset()
{
    m_records.clear();
    m_typeLists.clear();
    m_statements = std::make_unique<Statements>();
    maskIds.clear();
    backgroundIds.clear();
}

// The reference leads into the cache, so changes made through it change the cached record. It must
// not be used after DropRecord, EraseImage or Reset has removed that record.
CImageRecord& CImageRecordsSql::LoadImageRecord(const CObjectID& image)
{
    auto found = m_records.find(image);
    if (found != m_records.end())
        return found->second;
    if (!m_statements->jobRead) {
        LoadJobRecords();
        found = m_records.find(image);
        if (found != m_records.end())
            return found->second;
    }
    // Reached when the job pass did not bring the image, or when its record was dropped since. An
    // image without a row is cached too, as a default record holding only its id and whatever the
    // side tables gave.
    CImageRecord record = ReadRecord(image);
    return m_records.emplace(image, std::move(record)).first->second;
}

void CImageRecordsSql::LoadJobRecords()
{
    const CDetailsFields fields = GetImageFields();
    const CDetailsValues none;
    const CFieldStorageSplit split(fields, none, true);
    sql::Server& connection = m_context.Connection();
    const CStringA text = WithDetailColumns(kSelectJobRecords, connection, split);
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    // The image id follows the last own column, which is where ColCount points.
    const unsigned idColumn = unsigned(split.GetColumnCount()) + ColCount;

    // Records the cache holds stay: a new image's record may carry what only the cache knows.
    std::map<CObjectID, CImageRecord> fresh;
    // Both maps are filled aside and moved into the cache at the end, so an exception in one of
    // the queries leaves no half-read records there.
    std::map<CObjectID, ReadIds> ids;
    {
        sql::PreparedStmt& statement = m_statements->jobRecords.Get(connection, text, 1);
        statement.Bind(0, job);
        const std::unique_ptr<sql::Result> rows = statement.Execute();
        while (rows && rows->Next()) {
            const CObjectID id = sql::ReadId(*rows, idColumn);
            // For a repeated id the first row wins.
            if (id.IsEmpty() || m_records.count(id) || fresh.count(id))
                continue;
            CImageRecord& record = fresh[id];
            record.Id = id;
            ids[id] = ReadImageRow(*rows, split, record);
        }
    }
    // Runs a side query whose column 0 is the image id, hence the readers start at column 1. Rows
    // of images outside the fresh set are ignored; without that, images already cached would get
    // their faces appended a second time.
    const auto each = [&](const sql::Statement& statement, const auto& read) {
        const std::unique_ptr<sql::Result> rows = sql::Run(m_context.Statements(), statement, {job});
        while (rows && rows->Next()) {
            const auto record = fresh.find(sql::ReadId(*rows, 0));
            if (record != fresh.end())
                read(*rows, record->second);
        }
    };
    each(kSelectJobExtras, [&](sql::Result& row, CImageRecord& record) { ReadExtraRow(row, 1, fields, record); });
    each(kSelectJobViews, [](sql::Result& row, CImageRecord& record) { ReadViewRow(row, 1, record); });
    each(kSelectJobFaces, [](sql::Result& row, CImageRecord& record) { ReadFaceRow(row, 1, record); });
    each(kSelectJobMarks, [](sql::Result& row, CImageRecord& record) { ReadMarksRow(row, 1, record); });

    for (auto& entry : fresh) {
        const ReadIds& read = ids[entry.first];
        // emplace leaves an entry that already exists as it is, so ids known before the read win
        // over those from the database.
        maskIds.emplace(entry.first, read.mask);
        backgroundIds.emplace(entry.first, read.background);
        m_records.emplace(entry.first, std::move(entry.second));
    }
    // Set last: if a query throws, the next miss tries the whole job again.
    m_statements->jobRead = true;
}

// The single-image counterpart of LoadJobRecords. It returns the record without caching it, which
// is left to the caller, but stores the mask and background ids itself.
CImageRecord CImageRecordsSql::ReadRecord(const CObjectID& image)
{
    const CDetailsFields fields = GetImageFields();
    const CDetailsValues none;
    const CFieldStorageSplit split(fields, none, true);
    sql::Server& connection = m_context.Connection();
    const CStringA text = WithDetailColumns(kSelectRecord, connection, split);
    const sql::Value id = sql::IdValue(image);

    CImageRecord record;
    record.Id = image;
    // Stays empty when the image has no row, so that no blank mask or background id is stored for
    // it.
    std::optional<ReadIds> ids;
    {
        sql::PreparedStmt& statement = m_statements->record.Get(connection, text, 1);
        statement.Bind(0, id);
        const std::unique_ptr<sql::Result> rows = statement.Execute();
        if (rows && rows->Next())
            ids = ReadImageRow(*rows, split, record);
        sql::Drain(rows.get());
    }
    // These statements select by image and return no id column, so the readers start at column 0.
    const auto each = [&](const sql::Statement& statement, const auto& read) {
        const std::unique_ptr<sql::Result> rows = sql::Run(m_context.Statements(), statement, {id});
        while (rows && rows->Next())
            read(*rows);
    };
    each(kSelectExtras, [&](sql::Result& row) { ReadExtraRow(row, 0, fields, record); });
    each(kSelectViews, [&](sql::Result& row) { ReadViewRow(row, 0, record); });
    each(kSelectFaces, [&](sql::Result& row) { ReadFaceRow(row, 0, record); });
    each(kSelectMarks, [&](sql::Result& row) { ReadMarksRow(row, 0, record); });
    if (ids) {
        maskIds.emplace(image, ids->mask);
        backgroundIds.emplace(image, ids->background);
    }
    return record;
}

// Looks only at the cache and never triggers a read.
bool CImageRecordsSql::IsCached(const CObjectID& image) const
{
    return m_records.count(image) != 0;
}

// Replaces the cached copy whole, filed under the record's own id. Nothing is written to the
// database, and the mask and background ids are left alone.
void CImageRecordsSql::PutRecord(const CImageRecord& record)
{
    m_records[record.Id] = record;
}

// Makes the next LoadImageRecord read the image afresh. The mask and background ids stay, unlike
// in EraseImage.
void CImageRecordsSql::DropRecord(const CObjectID& image)
{
    m_records.erase(image);
}

// Forgets the record and both ids; the type lists are not touched here.
void CImageRecordsSql::EraseImage(const CObjectID& image)
{
    m_records.erase(image);
    maskIds.erase(image);
    backgroundIds.erase(image);
}

ImageTypeList& CImageRecordsSql::GetImageTypeList(int imageType)
{
    // Type 0 is answered with the list of individual images.
    if (imageType == 0)
        imageType = ImageTypeIndividual;
    ImageTypeList& list = m_typeLists[imageType];
    if (!list.stale)
        return list;
    const std::unique_ptr<sql::Result> rows = sql::Run(
        m_context.Statements(), kSelectTypeIds, {sql::JobValue(m_context.GetJobId()), sql::Value(std::int16_t(imageType))});
    // Filled aside, so a failing read leaves the old list in place and still stale. Row order
    // becomes position order, and Append drops repeated ids.
    ImageTypeList read;
    while (rows && rows->Next()) {
        const CObjectID id = sql::ReadId(*rows, 0);
        if (!id.IsEmpty())
            read.Append(id);
    }
    read.stale = false;
    list = std::move(read);
    return list;
}

// Loads the record if needed, so the first call may read the whole job.
int CImageRecordsSql::GetImageType(const CObjectID& image)
{
    return int(LoadImageRecord(image).Type);
}

int CImageRecordsSql::GetImageNumber(const CObjectID& image)
{
    const int type = GetImageType(image);
    if (type == 0)
        return 0;
    // Numbers start at 1: position 0 gives 1, and an image missing from its type's list gives -1 +
    // 1 = 0, the same answer as for type 0.
    return GetImageTypeList(type).PositionOf(image) + 1;
}

CDetailsFields CImageRecordsSql::GetImageFields()
{
    // Without a callback there are no image fields: the record select gets no detail columns, and
    // extras rows with a field id are skipped.
    return m_imageFields ? m_imageFields() : CDetailsFields();
}
