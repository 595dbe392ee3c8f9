/*
 * Stores a job's images in the SQL database: it adds, replaces, duplicates and removes image rows
 * with their pictures, and answers questions about type, number, key and file. Reads go through
 * the record store, which keeps an ordered id list for a type and the loaded records. A write
 * first prepares and encodes its pictures, then changes rows, in a transaction where several
 * belong together, and only afterwards brings the lists, records and picture cache into line and
 * fires events. Reduced renditions go to an auxiliary database through statements of its own. The
 * inserting steps pass numbers and new ids along on the connection, so their order matters.
 */
#include "document/images/imagessql.h"

#include "document/images/imagepicturessql.h"
#include "document/images/imagesqltext.h"
#include "document/store/documentruntime.h"
#include "document/store/imageevents.h"
#include "document/store/matchevents.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "imaging/bitmapsources.h"
#include "platform/storage/bytestreams.h"
#include "sql/rows.h"
#include "sql/statement.h"
#include "sql/statementcache.h"
#include "sql/transaction.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

namespace {

// The name has to be defined before the include below it, which takes it as its parameter.
#define QUILLMAR_STATEMENT_TABLE "document/images/imagessql.statements.def"
#include "sql/statementtable.h"

// The renditions' statements for the auxiliary database at hand.
struct RenditionStatements {
    // Bound in this order by WriteRenditions: image id, file name, size, quality, picture bytes.
    const char* replace;
    // Takes the image id alone and is run when an image is left without a picture.
    const char* remove;
    // Takes the new image's id first and the source image's id second; DuplicateImage relies on
    // that order.
    const char* copy;
};
constexpr RenditionStatements kFileRenditions = {
    kReplaceRenditionsPerJob.Text(),
    kDeleteRenditionsPerJob.Text(),
    kCopyRenditionsPerJob.Text(),
};
constexpr RenditionStatements kCompanionRenditions = {
    kReplaceRenditionsShared.Text(),
    kDeleteRenditionsShared.Text(),
    kCopyRenditionsShared.Text(),
};

// The set has to match the auxiliary object that prepares it, so callers pass the very object they
// are about to call Prepare on.
const RenditionStatements& RenditionsOf(const CImageAuxiliary& auxiliary)
{
    return auxiliary.IsPerJob() ? kFileRenditions : kCompanionRenditions;
}

// The add flags.
constexpr int kAddLinked = 1;
// Makes PrepareDraftBitmap ask for a draft with budget 0 instead of the job's draft budget.
constexpr int kAddFullSizeDraft = 2;
// Leaves the draft unprocessed. The settings are still written to the row, so only the draft's
// pixels differ.
constexpr int kAddNoProcessing = 4;

// The JPEG quality of stored pictures; renditions and pictures with transparency are PNG.
constexpr int kJpegQuality = 90;
constexpr int kPngQuality = 0;

// Type 0 stands for the individual images. List lookups and inserts both have to use the mapped
// type, or an image would be written under one type and looked for under another.
int NormalType(int imageType)
{
    return imageType == 0 ? ImageTypeIndividual : imageType;
}

// Narrows to 16 bits without a check, so a value must lie between -32768 and 32767. On/off
// settings come out as 1 or 0.
sql::Value Int16(int value)
{
    return sql::Value(std::int16_t(value));
}

sql::Value TextOrNull(const CStringW& text)
{
    return sql::Value::TextOrNull(text);
}

// The caller says whether there is a picture, because empty bytes alone do not tell "no picture"
// from "encoding failed". NULL in the column therefore means that there is none.
sql::Value BlobOrNull(const QByteArray& bytes, bool present)
{
    return present ? sql::Value::FromBlob(bytes) : sql::Value();
}

// The stamp the caller gave, or now when it gave none.
CreatedStamp StampOf(const CNewImageInfo& info)
{
    CreatedStamp stamp = info.Created;
    stamp.StampIfAbsent();
    return stamp;
}

// A stamp without a time writes NULL rather than an invalid date; StampCreator does the same for
// an empty name.
sql::Value StampTime(const CreatedStamp& stamp)
{
    return stamp.CreatedAt.isNull() ? sql::Value() : sql::Value(stamp.CreatedAt);
}

sql::Value StampCreator(const CreatedStamp& stamp)
{
    return stamp.CreatedBy.isEmpty() ? sql::Value() : sql::Value(stamp.CreatedBy);
}

// Raised by AddImage and ReplaceImage for a position outside the type's list, before anything has
// been encoded or written.
[[noreturn]] void ThrowOutOfRange()
{
    throw std::out_of_range("invalid vector<T> subscript");
}

// A picture that could not be encoded is not stored as nothing.
[[noreturn]] void ThrowEncodeFailed()
{
    throw CMyException(E_FAIL, "EncodeImageToStream", __FILE__, __LINE__);
}



// The parts of a picture path as the Images row keeps them.
struct PathParts {
    CStringW folder;
    CStringW file;
    CStringW title;
};

// A path holding "/" is split at its last "/" only: a backslash is a legal character of a
// Linux file name, and the record read joins folder and file with "/" again. A path
// without "/" is a Windows one, split as the path helpers split it.
PathParts SplitPath(const CStringW& path)
{
    // With "/scans/a\b.tar.gz" the folder is "/scans", the file "a\b.tar.gz" and the title
    // "a\b.tar": the backslash stays in the name and only the last extension goes.
    const std::size_t slash = path.rfind(u'/');
    if (slash == CStringW::npos)
        return {GetPathFolder(path), GetPathFileName(path), GetPathFileTitle(path)};
    const CStringW file = path.substr(slash + 1);
    const std::size_t dot = file.rfind(u'.');
    // A file directly under the root keeps "/" as its folder, since the text before the slash
    // would be empty. A name whose only dot comes first, such as ".scan", is its own title.
    return {slash == 0 ? CStringW(u"/") : path.substr(0, slash), file,
            dot == CStringW::npos || dot == 0 ? file : file.substr(0, dot)};
}

// A file added by the import: its folder made absolute with "/" between names and no
// trailing one, its file name, and its name up to the first ".". A drive letter counts as
// absolute, so that paths from Windows installations keep their folder; backslashes are
// separators only in a path without "/", as in SplitPath.
PathParts SplitImportedPath(const QString& path)
{
    // "C:\scans\a.b.jpg" becomes "C:/scans/a.b.jpg" and gives the folder "C:/scans", the file
    // "a.b.jpg" and the title "a". SplitPath would give the title "a.b", so the two functions
    // cannot stand in for each other.
    QString normal = path;
    if (!normal.contains(QLatin1Char('/')))
        normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool drive = normal.size() >= 2 && normal[1] == QLatin1Char(':') && normal[0].isLetter();
    QString folder;
    QString file;
    if (drive || QDir::isAbsolutePath(normal)) {
        // A drive path without any separator, such as "C:pic.jpg", has no slash to split at: its
        // first two characters are the folder and the rest is the file. For "/pic.jpg" the part
        // before the slash is empty, which the next step turns into "/".
        const int slash = normal.lastIndexOf(QLatin1Char('/'));
        folder = slash < 0 ? normal.left(2) : normal.left(slash);
        if (folder.isEmpty())
            folder = QStringLiteral("/");
        file = slash < 0 ? normal.mid(2) : normal.mid(slash + 1);
    } else {
        // A relative path is resolved against the process's current directory, so the folder
        // stored depends on where the program runs at this moment.
        const QFileInfo info(normal);
        folder = info.absolutePath();
        file = info.fileName();
    }
    return {sql::AsCString(folder), sql::AsCString(file), sql::AsCString(file.section(QLatin1Char('.'), 0, 0))};
}

// A thumbnail of the import in Qt's own encoding: PNG when it has transparency, else JPEG.
QByteArray EncodeThumbnail(const QImage& thumbnail)
{
    QByteArray bytes;
    // No thumbnail is not a failure: the empty bytes come back to AddImageFile, which writes them
    // as NULL.
    if (thumbnail.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, thumbnail.hasAlphaChannel() ? "PNG" : "JPG"))
        ThrowEncodeFailed();
    return bytes;
}

// The record of an image row just inserted, as far as the insert knows it: the server's id
// and key, read back in the inserting transaction.
CImageRecord InsertedRecord(sql::StatementCache& statements, const char* operation, int imageType,
                            const CStringA& gid, const CreatedStamp& stamp)
{
    // Has to run in the inserting transaction and on its connection, because the statement gets no
    // id and goes by the insert just made. If no row comes back the exception leaves the
    // transaction.
    const std::unique_ptr<sql::Result> inserted = sql::Run(statements, kSelectInserted);
    if (!inserted || !inserted->Next())
        throw CMyException(E_FAIL, operation, __FILE__, __LINE__);
    // Id and key are read before the result is drained. The file, the flags and the processing are
    // left for the caller to fill in before it hands the record to PutRecord.
    CImageRecord record;
    record.Id = sql::ReadId(*inserted, 0);
    record.Key = sql::ReadText(*inserted, 1);
    sql::Drain(inserted.get());
    record.Type = imageType;
    record.Gid = gid;
    record.Created = stamp;
    return record;
}

} // namespace

// The callbacks in the job are optional and are tested before each use. Without auxiliary or
// renditionSizes no renditions are written, without draftBudget drafts get budget 0, and without
// followImportedImages new images are not followed.
CImagesSql::CImagesSql(CSqlStoreContext& context, CImageRecordsSql& records, DocumentImageCache& cache,
                       CImagesSqlJob job)
    : m_context(context), m_records(records), m_cache(cache), m_job(std::move(job))
{
}

CImagesSql::~CImagesSql() = default;

// Nothing to drop here: the lists and records are held by m_records and the pictures by m_cache.
void CImagesSql::Reset() {}

// Counts, numbers and records

int CImagesSql::GetImageCount(int imageType)
{
    // Counts the entries of the list, not the highest number in the rows; the two differ once a
    // removed image has left a gap.
    return int(m_records.GetImageTypeList(NormalType(imageType)).ids.size());
}

QList<CObjectID> CImagesSql::GetImagesOfType(int imageType)
{
    // The ids are copied out, so the caller's list stays as it is when images are added or removed
    // later.
    const std::vector<CObjectID>& ids = m_records.GetImageTypeList(NormalType(imageType)).ids;
    return QList<CObjectID>(ids.begin(), ids.end());
}

int CImagesSql::GetImageType(const CObjectID& image)
{
    return m_records.GetImageType(image);
}

int CImagesSql::GetImageNumber(const CObjectID& image)
{
    return m_records.GetImageNumber(image);
}

// The number is the place in the type's list counted from 1, so number 3 reads index 2. A number
// outside the list gives an empty id instead of an exception.
CObjectID CImagesSql::GetImageByNumber(int number, int imageType)
{
    if (!IsValidImageNumber(number, imageType))
        return CObjectID();
    return m_records.GetImageTypeList(NormalType(imageType)).ids[std::size_t(number - 1)];
}

bool CImagesSql::IsValidImageNumber(int number, int imageType)
{
    // One unsigned comparison covers both ends: number 0 becomes 4294967295 and fails, and with an
    // empty list number 1 fails too, as 0 is not below 0.
    return unsigned(number - 1) < unsigned(GetImageCount(imageType));
}

bool CImagesSql::ImageExists(const CObjectID& image)
{
    // Having a type is not enough: the image must also stand in that type's list, which
    // RemoveImageRow takes it out of.
    const int type = GetImageType(image);
    return type != 0 && m_records.GetImageTypeList(type).PositionOf(image) >= 0;
}

CImageRecord CImagesSql::GetImageRecord(const CObjectID& image)
{
    return m_records.LoadImageRecord(image);
}

bool CImagesSql::IsImageDuplicate(const CObjectID& image)
{
    return (m_records.LoadImageRecord(image).Flags & ImageFlagDuplicate) != 0;
}

bool CImagesSql::IsBlankImage(const CObjectID& image)
{
    return (m_records.LoadImageRecord(image).Flags & ImageFlagBlank) != 0;
}

bool CImagesSql::HasAlphaChannel(const CObjectID& image)
{
    return (m_records.LoadImageRecord(image).Flags & ImageFlagAlpha) != 0;
}

bool CImagesSql::IsLinkedImage(const CObjectID& image)
{
    return (m_records.LoadImageRecord(image).Flags & ImageFlagLinked) != 0;
}

CStringW CImagesSql::GetImagePath(const CObjectID& image)
{
    return m_records.LoadImageRecord(image).File;
}

// Keys and global ids

CStringA CImagesSql::GetImageGID(const CObjectID& image)
{
    // Taken by reference so that an id worked out here stays in the loaded record. The row is not
    // written. An id text of 22 characters is used as it is and any other is hashed, so the same
    // image gives the same result each time.
    CImageRecord& record = m_records.LoadImageRecord(image);
    if (record.Gid.empty() && !record.Id.IsEmpty())
        record.Gid = GidFromIdText(record.Id.toQString().toStdString());
    return record.Gid;
}

CObjectID CImagesSql::FindImageByGID(const CStringA& gid)
{
    return sql::ReadSingleId(sql::Run(m_context.Statements(), kFindByGid,
                                      {sql::JobValue(m_context.GetJobId()), sql::Value::TextOrNull(gid)})
                                 .get());
}

// Nothing is created at this point: AddImage and InsertImage already give a row a random key when
// the caller brings none.
CStringW CImagesSql::GetOrCreateImageKey(const CObjectID& image)
{
    return GetImageKey(image);
}

CStringW CImagesSql::GetImageKey(const CObjectID& image)
{
    return m_records.LoadImageRecord(image).Key;
}

CStringW CImagesSql::RenewImageKey(const CObjectID& image)
{
    const CStringW key = MakeRandomKey();
    sql::Run(m_context.Statements(), kSetKey, {sql::Value(key), sql::IdValue(image)});
    // Only a record already loaded needs the new key. Any other is read from the row later and
    // finds it there, so loading one here would be a wasted query.
    if (m_records.IsCached(image))
        m_records.LoadImageRecord(image).Key = key;
    // The key is shown with the image, as the job file's store tells.
    m_context.FireEvent(ImageChangedEvent(image, GetImageNumber(image)));
    return key;
}

CObjectID CImagesSql::FindImageByKey(const CStringW& key)
{
    return sql::ReadSingleId(
        sql::Run(m_context.Statements(), kFindByKey, {sql::JobValue(m_context.GetJobId()), sql::Value(key)}).get());
}

QList<CObjectID> CImagesSql::FindImageByFileName(const CStringW& text, int imageType)
{
    // The text is passed twice because the statement has two places for it; the order of the
    // values must follow the statement's.
    return sql::ReadIdColumn(sql::Run(m_context.Statements(), kFindByFileName,
                                      {sql::JobValue(m_context.GetJobId()), sql::Value(text), sql::Value(text),
                                       sql::Value(std::int32_t(NormalType(imageType)))})
                                 .get());
}

bool CImagesSql::SetImageFileNames(const CObjectID& image, const CStringW& path, const CStringW* maskPath)
{
    // The row gets the three parts, while the record keeps the path in one piece. The record is
    // set after the row, so it ends up with the new path whether it was already loaded or is read
    // just now.
    const PathParts parts = SplitPath(path);
    sql::Run(m_context.Statements(), kSetFileNames,
             {sql::Value(parts.folder), sql::Value(parts.file), sql::Value(parts.title), sql::IdValue(image)});
    CImageRecord& record = m_records.LoadImageRecord(image);
    record.File = path;
    // A null pointer means "leave the mask alone", which is different from a pointer to an empty
    // path. The row gets only the mask's file name, the record its whole path.
    if (maskPath) {
        sql::Run(m_context.Statements(), kUpsertMask,
                 {sql::IdValue(image), TextOrNull(SplitPath(*maskPath).file)});
        record.MaskFile = *maskPath;
    }
    return true;
}

void CImagesSql::ClearImagePathColumn()
{
    sql::Run(m_context.Statements(), kClearPaths, {sql::JobValue(m_context.GetJobId())});
}

// Adding

void CImagesSql::TakeNumberingLock(int imageType)
{
    // Call this first inside the transaction that inserts. With the job's row locked, two clients
    // adding images at once cannot both work from the same highest number. The lock has to come
    // before the number is read, or that number could already be out of date.
    sql::StatementCache& statements = m_context.Statements();
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    sql::Drain(sql::Run(statements, kLockJob, {job}).get());
    // The value is not used here; InsertImage reads it again for itself. AddImage's next statement
    // takes no arguments and builds on what this one leaves on the connection, so the query must
    // stay although its result is thrown away.
    sql::Drain(sql::Run(statements, kSelectMaxNumber, {job, Int16(imageType)}).get());
}

// Callers enter the image in its type's list first, so the list already holds it when the handlers
// run. The number counts from 1. An empty "before" names no following image. DuplicateImage fires
// the same events itself because it copies the match between them.
void CImagesSql::AnnounceAdded(const CObjectID& image, const CObjectID& before, int number, bool follow)
{
    m_context.ImageAdded(image);
    m_context.FireEvent(MatchAddedEvent(image, before));
    m_context.FireEvent(MatchImageAddedEvent(number));
    m_context.FireEvent(ImageAddedEvent(image, number, follow));
}

bool CImagesSql::Follow() const
{
    // Without a callback the answer is no.
    return m_job.followImportedImages && m_job.followImportedImages();
}

// All that AddImage and ReplaceImage need from the picture, worked out before their transaction
// starts. Scaling and encoding are slow and can fail, and this way neither happens while the job's
// row is locked.
struct CImagesSql::NewPicture {
    CImageProcessing settings;
    // May be null: then the draft is null too, and both byte arrays stay empty.
    ovuImage::ImagePtr source;
    bool linked = false;
    ovuImage::ImagePtr draft;
    CreatedStamp stamp;
    PathParts parts;
    QByteArray draftBytes;
    QByteArray finalBytes; // empty for a linked picture
};

CImagesSql::NewPicture CImagesSql::PrepareNewPicture(int imageType, const CNewImageInfo& info, int addFlags,
                                                     const CImageProcessing* processing)
{
    NewPicture picture;
    // A null pointer gives default settings. They are kept as a copy because AddImage writes them
    // to the row and to the record as well.
    picture.settings = processing ? *processing : CImageProcessing();
    picture.source = info.Bitmap;
    picture.linked = (addFlags & kAddLinked) != 0;
    picture.draft = PrepareDraftBitmap(imageType, picture.source, addFlags, picture.settings);
    picture.stamp = StampOf(info);
    picture.parts = SplitPath(info.Path);
    picture.draftBytes = EncodeOrThrow(picture.draft);
    // A linked picture stays in its own file, so only its draft is encoded and the column for the
    // full picture gets NULL.
    if (!picture.linked)
        picture.finalBytes = EncodeOrThrow(picture.source);
    return picture;
}

CObjectID CImagesSql::AddImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                               const CImageProcessing* processing)
{
    imageType = NormalType(imageType);
    ImageTypeList& list = m_records.GetImageTypeList(imageType);
    const int count = int(list.ids.size());
    // Position -1 appends, and so does any position while the list is empty. With three images, -1
    // becomes position 3 and number 4, position 1 puts the new image second, and position 3
    // throws.
    const bool append = position == -1 || count == 0;
    if (!append && (position < 0 || position >= count))
        ThrowOutOfRange();
    // The id of the image now at that place is kept because the new row takes over that image's
    // number. The number cannot be worked out from the position, since removed images leave gaps
    // in the rows' numbers.
    const CObjectID atPosition = append ? CObjectID() : list.ids[std::size_t(position)];
    if (append)
        position = count;
    const NewPicture picture = PrepareNewPicture(imageType, info, addFlags, processing);
    const CStringW key = info.Key.empty() ? MakeRandomKey() : info.Key;
    const CStringA gid = GidFromGuid(QUuid::createUuid());

    sql::StatementCache& statements = m_context.Statements();
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    CImageRecord record;
    sql::InTransaction(m_context.Connection(), [&] {
        TakeNumberingLock(imageType);
        if (append) {
            // Neither this nor the insert below is handed a number: it is carried on the
            // connection. The steps have to run in this order, with nothing in between that would
            // change it.
            sql::Drain(sql::Run(statements, kUseNextNumber).get());
        } else {
            sql::Drain(sql::Run(statements, kUseNumberOf, {sql::IdValue(atPosition)}).get());
            // Moves the later images of the type up before the insert, so that the new row does
            // not share a number with the one whose place it takes.
            sql::Run(statements, kMakeRoomAtUseNumber, {job, Int16(imageType)});
        }
        sql::Run(statements, kInsertImage,
                 {job, sql::Value(gid), sql::Value(key), Int16(imageType), StampTime(picture.stamp),
                  StampCreator(picture.stamp), TextOrNull(picture.parts.folder), TextOrNull(picture.parts.file),
                  TextOrNull(picture.parts.title), Int16(picture.settings.Rotate), Int16(picture.settings.FlipVertical),
                  Int16(picture.settings.FlipHorizontal), Int16(picture.settings.Sharpen.On),
                  Int16(picture.settings.Sharpen.Kernel), Int16(picture.settings.Sharpen.Strength)});
        // No image id is passed: the pictures belong to the row just inserted. No other image may
        // be inserted between the two statements.
        sql::Run(statements, kInsertBitmaps,
                 {BlobOrNull(picture.draftBytes, picture.draft != nullptr),
                  BlobOrNull(picture.finalBytes, picture.source && !picture.linked)});
        if (!info.MaskPath.empty())
            sql::Run(statements, kInsertMask, {TextOrNull(SplitPath(info.MaskPath).file)});
        // Comes last, but still inside the transaction, as it reads back the row the connection
        // inserted.
        record = InsertedRecord(statements, "AddImage", imageType, gid, picture.stamp);
    });
    const CObjectID id = record.Id;

    // Runs once the transaction is over, as the renditions are written through the auxiliary
    // database's own statements.
    if (picture.source)
        WriteRenditions(id, imageType, picture.parts.file, picture.source);

    record.File = info.Path;
    record.MaskFile = info.MaskPath;
    // Blank as the record read finds it: no draft and no file name.
    const bool blank = !picture.draft && picture.parts.file.empty();
    record.Flags = (blank ? DWORD(ImageFlagBlank) : 0) | ImageFlagInLab | (picture.linked ? DWORD(ImageFlagLinked) : 0);
    // The row holds the processing of a kept picture too, and the record read back has it.
    picture.settings.CopyToImageRecord(record);
    // The list and the record are updated only now that the rows are written; had the transaction
    // thrown, neither would know of the image.
    m_records.GetImageTypeList(imageType).InsertAt(position, id);
    m_records.PutRecord(record);
    AnnounceAdded(id, CObjectID(), position + 1, Follow());
    return id;
}

// Adds a file that stays where it is: only its path and a thumbnail are stored, and the image goes
// after the other individual ones. The fourth argument is not used.
CObjectID CImagesSql::AddImageFile(const QString& path, const QString& name, const QImage& thumbnail, const QString&,
                                   const CObjectID& folder)
{
    const int imageType = ImageTypeIndividual;
    ImageTypeList& list = m_records.GetImageTypeList(imageType);
    const int count = int(list.ids.size());
    const CStringA gid = GidFromGuid(QUuid::createUuid());
    CreatedStamp stamp;
    stamp.StampIfAbsent();
    const PathParts parts = SplitImportedPath(path);
    // The file's orientation tag turns the picture upright; the stored thumbnail shows it so.
    const CImageProcessing settings = WithFileOrientation(CImageProcessing(), path);
    const QByteArray bytes =
        EncodeThumbnail(settings.HasProcessing() ? ApplyOrientationToQImage(thumbnail, settings, 1) : thumbnail);

    sql::StatementCache& statements = m_context.Statements();
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    CImageRecord record;
    sql::InTransaction(m_context.Connection(), [&] {
        TakeNumberingLock(imageType);
        // The row gets the name passed by the caller, not the base name from SplitImportedPath,
        // which goes only into the record below.
        sql::Run(statements, kInsertImageFile,
                 {job, sql::Value(gid), sql::Value(std::int32_t(imageType)), StampTime(stamp), StampCreator(stamp),
                  sql::IdValue(folder), sql::Value(parts.folder), sql::Value(parts.file), sql::Value(name),
                  Int16(settings.Rotate), Int16(settings.FlipVertical), Int16(settings.FlipHorizontal)});
        sql::Run(statements, kInsertThumbnail, {BlobOrNull(bytes, !bytes.isEmpty())});
        record = InsertedRecord(statements, "AddImageFile", imageType, gid, stamp);
    });
    const CObjectID id = record.Id;

    // Until the record is read again its picture is looked for by its base name.
    record.File = parts.title;
    record.Flags = ImageFlagInLab | ImageFlagLinked;
    if (settings.HasProcessing())
        settings.CopyToImageRecord(record);
    // The count was taken before the insert, so it is the index behind the last image, and one
    // more is the number announced.
    m_records.GetImageTypeList(imageType).InsertAt(count, id);
    m_records.PutRecord(record);
    AnnounceAdded(id, CObjectID(), count + 1, Follow());
    return id;
}

CObjectID CImagesSql::AddIndexedImage(int, int, const CNewImageInfo&, int, const CImageProcessing*)
{
    return CObjectID(); // numbers of an SQL job are never fixed
}

CObjectID CImagesSql::AddImageFromBitmap(int, CTheDocumentImpl&, const CObjectID&, bool)
{
    return CObjectID(); // another job's images come in through InsertImage
}

// The image keeps its id, key and place; its file, pictures, mask and stamp are exchanged.
// Position -1 is out of range here, as there is nothing to append to.
CObjectID CImagesSql::ReplaceImage(int imageType, int position, const CNewImageInfo& info, int addFlags,
                                   const CImageProcessing* processing)
{
    imageType = NormalType(imageType);
    const ImageTypeList& list = m_records.GetImageTypeList(imageType);
    if (position < 0 || position >= int(list.ids.size()))
        ThrowOutOfRange();
    const CObjectID id = list.ids[std::size_t(position)];
    const NewPicture picture = PrepareNewPicture(imageType, info, addFlags, processing);

    sql::StatementCache& statements = m_context.Statements();
    const sql::Value image = sql::IdValue(id);
    // The row, its pictures and its mask change together or not at all.
    sql::InTransaction(m_context.Connection(), [&] {
        sql::Run(statements, kReplaceImageRow,
                 {TextOrNull(picture.parts.folder), TextOrNull(picture.parts.file), TextOrNull(picture.parts.title),
                  StampTime(picture.stamp), StampCreator(picture.stamp), Int16(picture.settings.Rotate),
                  Int16(picture.settings.FlipVertical), Int16(picture.settings.FlipHorizontal),
                  Int16(picture.settings.Sharpen.On), Int16(picture.settings.Sharpen.Kernel),
                  Int16(picture.settings.Sharpen.Strength), image});
        // For a linked picture NULL is passed for the full picture.
        sql::Run(statements, kUpsertBitmaps,
                 {BlobOrNull(picture.draftBytes, picture.draft != nullptr),
                  BlobOrNull(picture.finalBytes, picture.source && !picture.linked), image});
        // An empty mask path deletes the mask row; otherwise the new picture would still be shown
        // with the old one's mask.
        if (info.MaskPath.empty())
            sql::Run(statements, kDeleteMask, {image});
        else
            sql::Run(statements, kUpsertMask, {image, TextOrNull(SplitPath(info.MaskPath).file)});
    });

    // The cached picture and the loaded record describe the old picture. Both go before the
    // events, so that a handler asking for the image reads the new state from the database.
    m_cache.Remove(id);
    m_records.DropRecord(id);
    // Called without a source as well, unlike in AddImage: a null picture makes WriteRenditions
    // delete the renditions of the previous one.
    WriteRenditions(id, imageType, picture.parts.file, picture.source);
    m_context.FireEvent(ImageReplacedEvent(id, position + 1));
    m_context.FireEvent(MatchChangedEvent(id));
    return id;
}

// Copies an image from another job's document. The pictures and the processing are fetched from
// the source and encoded before the transaction, and the remaining columns come from the record.
CObjectID CImagesSql::InsertImage(CTheDocumentImpl& source, const CImageRecord& record)
{
    int imageType = int(record.Type);
    if (imageType == 0)
        imageType = NormalType(source.GetImageType(record.Id));
    const ovuImage::ImagePtr picture = source.GetImageData(record.Id);
    const CImageProcessing settings = source.GetImageAdjustments(record.Id);
    const ovuImage::ImagePtr draft = PrepareDraftBitmap(imageType, picture, 0, settings);
    const PathParts parts = SplitPath(record.File);
    const QByteArray draftBytes = EncodeOrThrow(draft);
    const QByteArray finalBytes = EncodeOrThrow(picture);

    // The record's own global id comes first, then one worked out from its id just as GetImageGID
    // does it, and a random one only when there is no id either. The image can so be recognised by
    // the same global id in both jobs.
    CStringA gid = record.Gid;
    if (gid.empty() && !record.Id.IsEmpty())
        gid = GidFromIdText(record.Id.toQString().toStdString());
    if (gid.empty())
        gid = GidFromGuid(QUuid::createUuid());
    const CStringW key = record.Key.empty() ? MakeRandomKey() : record.Key;
    CreatedStamp stamp;
    stamp.StampIfAbsent();
    const CCropScale& crop = record.Crop;
    const CColorCorrect& colour = record.ColorCorrection;
    // NULL when the record has no trim, so that a trim of 0 remains a value of its own.
    const sql::Value trimX = crop.HasTrim ? sql::Value(std::uint32_t(crop.TrimX)) : sql::Value();
    const sql::Value trimY = crop.HasTrim ? sql::Value(std::uint32_t(crop.TrimY)) : sql::Value();

    sql::StatementCache& statements = m_context.Statements();
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    CObjectID id;
    int position = 0;
    sql::InTransaction(m_context.Connection(), [&] {
        TakeNumberingLock(imageType);
        // A record without a number of its own goes after the others.
        int number = int(record.Number);
        // A missing number becomes the highest one plus 1, and 1 in an empty type if the query
        // gives 0. With a number given, room is made for it first.
        if (number < 1) {
            number = int(sql::RunForValue(statements, kSelectMaxNumber, {job, Int16(imageType)}).ToInt()) + 1;
        } else {
            sql::Run(statements, kMakeRoomAtNumber, {job, Int16(imageType), sql::Value(std::int32_t(number))});
        }
        // The number may lie beyond a gap, so the list index is counted instead. With images
        // numbered 1, 2 and 5 and a record numbered 4, two stand before it: it goes in at index 2
        // and is announced as number 3. Counted before the new row exists.
        position = sql::RunForValue(statements, kCountBefore, {job, Int16(imageType), sql::Value(std::int32_t(number))})
                       .ToInt();
        sql::Run(statements, kInsertRecord,
                 {job, sql::Value(gid), sql::Value(key), Int16(imageType), sql::Value(std::int32_t(number)),
                  StampTime(stamp), StampCreator(stamp), TextOrNull(parts.folder), TextOrNull(parts.file),
                  TextOrNull(parts.title), Int16(settings.Rotate), Int16(settings.FlipVertical),
                  Int16(settings.FlipHorizontal), sql::Value(std::int32_t(record.Rotation)), trimX, trimY,
                  sql::Value(crop.Scale), sql::Value(crop.CropX), sql::Value(crop.CropY), Int16(settings.Sharpen.On),
                  Int16(settings.Sharpen.Kernel), Int16(settings.Sharpen.Strength),
                  sql::Value(std::int32_t(colour.Red)), sql::Value(std::int32_t(colour.Green)),
                  sql::Value(std::int32_t(colour.Blue)), sql::Value(std::int32_t(colour.Intensity)),
                  sql::Value(std::int32_t(colour.Contrast)), sql::Value(std::int32_t(colour.Saturation))});
        // Read directly after the insert, before another insert on this connection can change what
        // counts as the last id.
        id = CObjectID(sql::RunForValue(statements, kSelectLastId).ToCString());
        sql::Run(statements, kInsertBitmaps,
                 {BlobOrNull(draftBytes, draft != nullptr), BlobOrNull(finalBytes, picture != nullptr)});
    });

    if (picture)
        WriteRenditions(id, imageType, parts.file, picture);
    // The new image stands where its number puts it among the type's images.
    m_records.GetImageTypeList(imageType).InsertAt(position, id);
    // No record is handed to m_records, unlike in AddImage; it is loaded from the row when first
    // asked for. The view is not told to follow these images.
    AnnounceAdded(id, CObjectID(), position + 1, false);
    // A key switched off keeps its profile and regions, as the job file does.
    if (!IsDefaultChromaKey(record.Chroma))
        m_context.Store().SetImageChromaKey(id, record.Chroma);
    return id;
}

CObjectID CImagesSql::DuplicateImage(const CObjectID& image, bool copyAll)
{
    // Kept by value, so that records loaded or changed further down cannot alter the source's type
    // and flags.
    const CImageRecord source = m_records.LoadImageRecord(image);
    // A blank image has nothing to copy, as in the job file.
    if (source.Type == 0 || (source.Flags & ImageFlagBlank))
        return CObjectID();
    const int imageType = int(source.Type);
    // The copy goes right after its image: the image behind it is taken from the list as it
    // stands before the copy's row exists, which a list read afterwards would already hold.
    ImageTypeList& list = m_records.GetImageTypeList(imageType);
    // With the image at index 2 of five, the copy goes to index 3 and "before" is the image there
    // now. For the last image nothing follows and "before" stays empty. If the image is not in the
    // list the position is -1, so this is 0 and the copy is appended.
    const int at = list.PositionOf(image) + 1;
    const CObjectID before = at > 0 && at < int(list.ids.size()) ? list.ids[std::size_t(at)] : CObjectID();
    m_context.FireEvent(ImageImportStartEvent());

    const CStringA gid = GidFromGuid(QUuid::createUuid());
    CreatedStamp stamp;
    stamp.StampIfAbsent();
    sql::StatementCache& statements = m_context.Statements();
    const sql::Value job = sql::JobValue(m_context.GetJobId());
    const sql::Value from = sql::IdValue(image);
    CObjectID copy;
    try {
        sql::InTransaction(m_context.Connection(), [&] {
            TakeNumberingLock(imageType);
            // kMakeRoomAfterSource gets no number, so the source's number has to be selected on
            // this connection just before it.
            sql::Drain(sql::Run(statements, kSelectSourceNumber, {from}).get());
            sql::Run(statements, kMakeRoomAfterSource, {job, Int16(imageType)});
            sql::Run(statements, kInsertDuplicate, {sql::Value(gid), StampTime(stamp), StampCreator(stamp), from});
            // The id is read before the copying statements run, as they insert rows themselves.
            // Those statements are given the source's id only.
            copy = CObjectID(sql::RunForValue(statements, kSelectLastId).ToCString());
            for (const sql::Statement* rows : {&kCopyBitmaps, &kCopyMask, &kCopyChromaKey, &kCopyFaceControl, &kCopyFaces})
                sql::Run(statements, *rows, {from});
        });
    } catch (...) {
        // The import bracket is closed before the failure goes on.
        m_context.FireEvent(ImageImportStopEvent(true));
        throw;
    }

    list.InsertAt(at > 0 ? at : int(list.ids.size()), copy);

    CTheDocumentImpl& store = m_context.Store();
    if (copyAll) {
        store.SetImageDetailValues(copy, store.GetImageDetailValues(image));
        store.SetImageNamedExtras(copy, store.GetImageExtras(image));
    }
    // The mask and the background are carried over whether or not copyAll is set; only details and
    // extras depend on it.
    if (store.IsImageMaskOn(image))
        store.SetImageMask(copy, store.GetImageMaskId(image));
    if (store.IsImageBackgroundOn(image))
        store.SetImageBackground(copy, store.GetImageBackgroundId(image));
    if (m_job.auxiliary) {
        if (const std::unique_ptr<CImageAuxiliary> auxiliary = m_job.auxiliary(true)) {
            // The stored renditions are copied row by row in the database, so no picture has to be
            // loaded or encoded again.
            const std::unique_ptr<sql::PreparedStmt> statement = auxiliary->Prepare(RenditionsOf(*auxiliary).copy);
            statement->Bind(0, sql::IdValue(copy));
            statement->Bind(1, from);
            statement->Execute();
        }
    }

    const int number = GetImageNumber(copy);
    m_context.ImageAdded(copy);
    m_context.FireEvent(MatchAddedEvent(copy, before));
    m_context.FireEvent(MatchImageAddedEvent(number));
    // Comes before the last added event, so that its handlers already find the copied match.
    m_context.CopyMatchWithoutPrimary(copy, image);
    m_context.FireEvent(ImageAddedEvent(copy, number, false));
    m_context.FireEvent(ImageImportStopEvent(true));
    return copy;
}

// Removing

void CImagesSql::RemoveImages(const QList<CObjectID>& images)
{
    // Each image goes on its own with its own events; no transaction spans the loop, so a failure
    // part of the way leaves the earlier ones removed.
    for (const CObjectID& image : images)
        RemoveImageRow(image);
}

void CImagesSql::RemoveImage(const CObjectID& image)
{
    RemoveImageRow(image);
}

// The row goes; its pictures, views, mask, chroma key, faces, marks, poses, retouches,
// details and match go with it through their keys. The numbers after it keep their gap.
void CImagesSql::RemoveImageRow(const CObjectID& image)
{
    // Number and type are read while the image is still known: the events and the list update need
    // them after the row is gone.
    const int number = GetImageNumber(image);
    const int imageType = GetImageType(image);
    m_context.FireEvent(ImageRemovingEvent(image, number));
    sql::Run(m_context.Statements(), kDeleteImage, {sql::IdValue(image)});
    m_cache.Remove(image);
    m_context.ImageRemoved(image);
    if (imageType != 0)
        m_records.GetImageTypeList(imageType).Remove(image);
    // After the list lost the image, so that a sink reading the entries no longer finds it.
    m_context.FireEvent(MatchRemovedEvent(image));
    // The record goes only after the match event, so its handlers can still ask for the image's
    // record.
    m_records.EraseImage(image);
    m_context.FireEvent(ImageRemovedEvent(image, number));
}

// Writing pictures

ovuImage::ImagePtr CImagesSql::PrepareDraftBitmap(int imageType, const ovuImage::ImagePtr& source, int flags,
                                                  const CImageProcessing& processing)
{
    // No picture gives no draft and is not an error; one that cannot be reduced throws.
    if (!source)
        return nullptr;
    const DWORD budget = (flags & kAddFullSizeDraft) || !m_job.draftBudget ? 0 : m_job.draftBudget(imageType);
    ovuImage::ImagePtr draft = ShrinkBitmapRgb24(source, budget, true);
    if (!draft)
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    if (!(flags & kAddNoProcessing)) {
        // Sharpening is switched off in a copy, because the caller still writes the full settings
        // to the row. The draft is turned and flipped but not sharpened.
        CImageProcessing unsharpened = processing;
        unsharpened.Sharpen.On = false;
        ApplyImageProcessing(draft, unsharpened);
    }
    return draft;
}

// Returns empty bytes both for no picture and for a failed encoding. Callers have to look at the
// picture itself to tell the two apart, as EncodeOrThrow does.
QByteArray CImagesSql::EncodeImage(const ovuImage::ImagePtr& bitmap)
{
    QByteArray bytes;
    if (!bitmap)
        return bytes;
    CBytes_IStream stream(&bytes);
    // A failed write may already have put some bytes in the buffer; clearing them keeps half a
    // picture from being stored.
    if (!WriteImageToSink(bitmap, &stream, kJpegQuality))
        bytes.clear();
    return bytes;
}

QByteArray CImagesSql::EncodeOrThrow(const ovuImage::ImagePtr& bitmap)
{
    if (!bitmap)
        return QByteArray();
    QByteArray bytes = EncodeImage(bitmap);
    if (bytes.isEmpty())
        ThrowEncodeFailed();
    return bytes;
}

bool CImagesSql::WriteImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& draft,
                                   const ovuImage::ImagePtr& final)
{
    // Both pictures are encoded before anything is written, so false means that the row is
    // unchanged. A null picture is no failure and writes NULL to its column.
    const QByteArray draftBytes = EncodeImage(draft);
    const QByteArray finalBytes = EncodeImage(final);
    if ((draft && draftBytes.isEmpty()) || (final && finalBytes.isEmpty()))
        return false;
    sql::Run(m_context.Statements(), kUpsertBitmaps,
             {BlobOrNull(draftBytes, draft != nullptr), BlobOrNull(finalBytes, final != nullptr), sql::IdValue(image)});
    // With a null final picture this deletes the renditions.
    WriteAuxiliaryRenditions(image, final);
    return true;
}

// Writes the draft only and leaves the full picture and the renditions alone, which is what a
// linked image needs.
bool CImagesSql::WriteImageThumbnail(const CObjectID& image, const ovuImage::ImagePtr& draft)
{
    const QByteArray draftBytes = EncodeImage(draft);
    if (draft && draftBytes.isEmpty())
        return false;
    sql::Run(m_context.Statements(), kUpsertThumbnail, {BlobOrNull(draftBytes, draft != nullptr), sql::IdValue(image)});
    return true;
}

bool CImagesSql::WriteAuxiliaryRenditions(const CObjectID& image, const ovuImage::ImagePtr& bitmap)
{
    // Tested here as well, to spare loading the record when there is nowhere to write.
    if (!m_job.auxiliary)
        return true;
    const CImageRecord& record = m_records.LoadImageRecord(image);
    WriteRenditions(image, int(record.Type), SplitPath(record.File).file, bitmap);
    return true;
}

void CImagesSql::WriteRenditions(const CObjectID& image, int imageType, const CStringW& fileName,
                                 const ovuImage::ImagePtr& bitmap)
{
    if (!m_job.auxiliary)
        return;
    const std::unique_ptr<CImageAuxiliary> auxiliary = m_job.auxiliary(true);
    if (!auxiliary)
        return;
    // Renditions of a picture that is gone must not be found any more, so they are deleted
    // whatever sizes are configured.
    if (!bitmap) {
        const std::unique_ptr<sql::PreparedStmt> remove = auxiliary->Prepare(RenditionsOf(*auxiliary).remove);
        remove->Bind(0, sql::IdValue(image));
        remove->Execute();
        return;
    }
    const std::vector<std::pair<int, int>> sizes =
        m_job.renditionSizes ? m_job.renditionSizes(imageType) : std::vector<std::pair<int, int>>();
    // With no sizes configured, the renditions already there stay as they are.
    if (sizes.empty())
        return;
    const std::unique_ptr<sql::PreparedStmt> replace = auxiliary->Prepare(RenditionsOf(*auxiliary).replace);
    for (const auto& [size, quality] : sizes) {
        // Sizes are counted in units of 1024, so a size of 64 asks for a budget of 65536. Each one
        // is reduced from the full picture, not from the previous reduction, so losses do not add
        // up.
        const ovuImage::ImagePtr reduced = ShrinkBitmapRgb24(bitmap, DWORD(size) * 1024, true);
        QByteArray bytes;
        CBytes_IStream stream(&bytes);
        if (!reduced || !WriteImageToSink(reduced, &stream, kPngQuality) || bytes.isEmpty())
            continue; // a size that does not encode is skipped
        // One prepared statement serves all sizes, and all five values are bound again before each
        // run.
        replace->Bind(0, sql::IdValue(image));
        replace->Bind(1, sql::Value(fileName));
        replace->Bind(2, sql::Value(std::uint32_t(size)));
        // The configured quality is only stored with the row; the encoding above uses kPngQuality
        // for every size.
        replace->Bind(3, sql::Value(std::uint32_t(quality)));
        replace->Bind(4, sql::Value::FromBlob(bytes));
        replace->Execute();
    }
}

// Exchanges the pixels of an image but not its row: path, processing, mask and stamp stay. A null
// picture changes nothing and fires no event.
void CImagesSql::ReplaceImageBitmaps(const CObjectID& image, const ovuImage::ImagePtr& finalBitmap)
{
    if (!finalBitmap)
        return;
    const CImageRecord record = m_records.LoadImageRecord(image);
    const int imageType = NormalType(int(record.Type));
    // The new draft gets the processing already recorded for the image, so it is turned and
    // flipped as the old one was.
    const CImageProcessing settings = CImageProcessing::CopyFromImageRecord(record);
    const ovuImage::ImagePtr draft = PrepareDraftBitmap(imageType, finalBitmap, 0, settings);
    const bool linked = (record.Flags & ImageFlagLinked) != 0;
    if (linked) {
        if (!WriteImageThumbnail(image, draft))
            ThrowEncodeFailed();
        // WriteImageThumbnail does not touch the renditions, so they are written here; in the
        // other branch WriteImageBitmaps does it.
        WriteRenditions(image, imageType, SplitPath(record.File).file, finalBitmap);
    } else if (!WriteImageBitmaps(image, draft, finalBitmap)) {
        ThrowEncodeFailed();
    }
    // Only a picture already in the cache is exchanged. The record needs no dropping as in
    // ReplaceImage, because none of its fields has changed.
    if (m_cache.Contains(image)) {
        // The record's chroma key counts only while it is switched on; otherwise the store is
        // asked which key the draft is to be shown with.
        const ChromaKey chroma = record.Chroma.IsOn ? record.Chroma : m_context.Store().GetDraftChromaKey(image);
        m_cache.Put(image, draft, record.ColorCorrection, chroma, record.Rotation);
    }
    m_context.FireEvent(ImageReplacedEvent(image, GetImageNumber(image)));
    m_context.FireEvent(MatchChangedEvent(image));
}
