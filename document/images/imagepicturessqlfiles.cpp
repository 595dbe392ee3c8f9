// The files of an SQL job's linked images: found again in their stored folder or in the
// job's image folders (also saved again under another picture extension), named for
// display, and read again into the image's draft.

#include "document/images/imagepicturessql.h"

#include "document/images/imageoperations.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagessql.h"
#include "document/store/documentruntime.h"
#include "document/store/imageevents.h"
#include "document/store/searchfolders.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/pathhelpers.h"
#include "imaging/ovuimage.h"
#include "platform/widetext.h"
#include "sql/rows.h"
#include "sql/statement.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {
#define STATEMENT QUILLMAR_STATEMENT_CONSTANT
#include "document/images/imagepicturessqlfiles.statements.def"
#undef STATEMENT

// Picture extensions a file may have been saved again under, in the order they are tried.
// File names on Linux have a case: each is tried as the converters write it, in lower
// case, then in upper case.

// A stored text as the file system names it: both separators count.
QString FileSystemPath(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool IsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

CImagePicturesSql::StoredFiles CImagePicturesSql::ReadStoredFiles(const CObjectID& image)
{
    StoredFiles files;
    const std::unique_ptr<sql::Result> rows =
        sql::Run(m_context.Statements(), kSelectStoredFiles, {sql::IdValue(image)});
    if (rows->Next()) {
        const QString folder = sql::ReadQString(*rows, 0);
        files.picture = {folder, sql::ReadQString(*rows, 1)};
        files.mask = {folder, sql::ReadQString(*rows, 2)};
    }
    sql::Drain(rows.get());
    return files;
}

// The stored name is opened in its stored folder when that folder is absolute, else (or
// when it is not there) looked for by its file name in the job's image folders. A name
// that would leave the folder (an absolute name, "..") is never opened in it.
QString CImagePicturesSql::FindImageFile(const StoredFile& file)
{
    if (file.IsEmpty())
        return QString();
    const QString name = FileSystemPath(file.name);
    const QString folder = FileSystemPath(file.folder);
    if (IsAbsolutePath(folder)) {
        const QString stored = ResolvePathInFolder(folder, name);
        if (IsFile(stored))
            return stored;
    }
    const QString fileName = GetPathFileName(name);
    const QStringList folders = m_job.imageFolders ? m_job.imageFolders() : QStringList();
    for (const QString& entry : folders) {
        if (!IsAbsolutePath(entry) || IsIncompleteNetworkPath(entry))
            continue;
        const QString candidate = ResolvePathInFolder(FileSystemPath(entry), fileName);
        if (IsFile(candidate))
            return candidate;
    }
    return QString();
}

QString CImagePicturesSql::FindImageFile(const QString& path)
{
    return FindImageFile(StoredFile{GetPathFolder(path), GetPathFileName(path)});
}

QString CImagePicturesSql::FindImageFileAnyExtension(const StoredFile& file)
{
    const QString found = FindImageFile(file);
    if (!found.isEmpty() || file.IsEmpty())
        return found;
    const QString own = GetPathExtension(file.name);
    const QString folder = GetPathFolder(file.name);
    for (const char* extension : images::PictureExtensions) {
        const QString other = QString::fromLatin1(extension);
        if (own.compare(other, Qt::CaseInsensitive) == 0)
            continue; // the stored name itself was tried
        const StoredFile renamed{file.folder,
                                 AddTrailingBackslash(folder) + GetPathFileTitle(file.name) + QLatin1Char('.') + other};
        const QString result = FindImageFile(renamed);
        if (!result.isEmpty())
            return result;
    }
    return QString();
}

std::pair<QString, QString> CImagePicturesSql::ResolveLinkedImageFiles(const CObjectID& image)
{
    const StoredFiles files = ReadStoredFiles(image);
    return {FindImageFileAnyExtension(files.picture),
            files.mask.IsEmpty() ? QString() : FindImageFileAnyExtension(files.mask)};
}

CStringW CImagePicturesSql::GetLinkedImageFile(const CObjectID& image)
{
    return AsCString(ResolveLinkedImageFiles(image).first);
}

CImageFileNames CImagePicturesSql::GetImageFileNames(const CObjectID& image, bool namesOnly)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (!(record.Flags & ImageFlagLinked))
        return {record.File, record.MaskFile};
    const auto name = [namesOnly](const CStringW& path) {
        return namesOnly ? GetPathFileName(path) : GetPathFileTitle(path);
    };
    return {name(record.File), record.MaskFile.empty() ? CStringW() : name(record.MaskFile)};
}

// The file is decoded once, reduced where its format allows to what the draft and the
// largest preview rendition need, never whole and then shrunk.
bool CImagePicturesSql::RefreshImage(const CObjectID& image)
{
    const CImageRecord& record = m_records.LoadImageRecord(image);
    if (!(record.Flags & ImageFlagLinked))
        return false;
    const int type = TypeOf(record);
    const CImageProcessing processing = CImageProcessing::CopyFromImageRecord(record);
    const auto [file, mask] = ResolveLinkedImageFiles(image);
    if (file.isEmpty())
        return false;

    DWORD budget = m_job.storedDraftBudget ? m_job.storedDraftBudget(type) : 0;
    if (budget != 0 && m_job.renditionSizes) {
        for (const auto& [size, quality] : m_job.renditionSizes(type))
            budget = std::max(budget, DWORD(std::max(size, 0)) * 1024u);
    }
    const ovuImage::ImagePtr picture = LoadImageFromFile(file, budget, 3, 24);
    if (!picture)
        return false;
    if (!mask.isEmpty()) {
        // The engine keeps no mask beside a picture: the mask file only has to load.
        ovuImage::ImagePtr matte;
        if (FAILED(ovuImage::CreateImage(&matte)) || !matte || FAILED(matte->LoadFile(mask, 24)))
            return false;
    }
    const ovuImage::ImagePtr draft = m_images.PrepareDraftBitmap(type, picture, 0, processing);
    if (!draft || !m_images.WriteImageThumbnail(image, draft))
        return false;
    m_images.WriteAuxiliaryRenditions(image, picture);
    m_records.DropRecord(image);
    RefreshCacheEntry(image, draft);
    m_context.FireEvent(ImageChangedEvent(image, m_records.GetImageNumber(image)));
    return true;
}

// A file saved again under another picture extension replaces the stored one when it is
// newer than the stored file (or the stored file is gone).
bool CImagePicturesSql::RefreshRenamedImage(const CObjectID& image)
{
    const StoredFile stored = ReadStoredFiles(image).picture;
    if (stored.IsEmpty())
        return false;
    const QString current = FindImageFile(stored);
    const QString folder = GetPathFolder(stored.name);
    const QString choice = images::NewestPictureFile(
        current.isEmpty() ? QDateTime() : QFileInfo(current).lastModified(), [&](const QString& extension) {
            return FindImageFile(StoredFile{stored.folder, AddTrailingBackslash(folder) +
                                                               GetPathFileTitle(stored.name) + QLatin1Char('.') +
                                                               extension});
        });
    if (choice.isEmpty())
        return false;
    const bool hadFolder = !stored.folder.isEmpty() || !folder.isEmpty();
    const CStringW noMask;
    m_images.SetImageFileNames(image, AsCString(hadFolder ? choice : GetPathFileName(choice)), &noMask);
    return RefreshImage(image);
}
