// The images step of a merge: the crop views, then every image of both types with its
// picture, its match and poses, its faces and settings, its details and folder links. The
// people steps have run before, so matches and folder links go through their maps.

#include "document/merge/documentmerge.h"

#include "document/core/document.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagerecord.h"
#include "document/images/imagetypes.h"
#include "document/people/createdstamp.h"
#include "document/resources/backgroundpictures.h"
#include "document/store/chromakey.h"
#include "document/store/peopletypes.h"
#include "faces/facetemplates.h"
#include "faces/imagefaces.h"
#include "foundation/myexception.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// Add flags: the picture stays in its file outside the job.
constexpr int kAddLinked = 1;

bool IsDefaultCrop(const CCropScale& crop)
{
    return crop.CropX == 0 && crop.CropY == 0 && crop.Scale == 1.0 && !crop.HasTrim;
}

bool HasMarks(const CImageMarks& marks)
{
    return !marks.Head.Unset || !marks.Feet.Unset || !marks.Navel.Unset;
}

// The window keeps painting while a long copy runs under the busy indicator.
void LetEventsThrough()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool IsShiftDown()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
}

// A job file takes the global id as the new image's id, which names a storage: it may not
// hold a "/".
CStringW GlobalIdForJobFile(const CImageRecord& record)
{
    QString gid = QString::fromLatin1(record.Gid.c_str());
    if (gid.isEmpty()) {
        gid = QString::fromLatin1(DeriveObjectGid(record.Gid, record.Id).c_str());
        gid.replace(QLatin1Char('/'), QLatin1Char('-'));
    }
    gid.replace(QLatin1Char('/'), QLatin1Char('|'));
    return gid.toStdU16String();
}

} // namespace

void CDocumentMerge::MergeImages()
{
    // A view the target has under the code is shared rather than replaced: the target's own
    // images keep their crops in it.
    const std::map<CStringW, CObjectID> targetViews = m_target.GetImageViewSets();
    for (const auto& sourceView : m_source.GetImageViewSets()) {
        const CStringW& code = sourceView.first;
        const auto existing = targetViews.find(code);
        m_data.imageViews[code] = existing != targetViews.end() ? existing->second : m_target.AddImageViewSet(code);
    }
    MergeImagesOfType(ImageTypeIndividual);
    MergeImagesOfType(ImageTypeGroup);
}

void CDocumentMerge::MergeImagesOfType(int imageType)
{
    const bool individual = imageType == ImageTypeIndividual;
    // The target's match entry that the next copied individual image fills.
    int matchNumber = individual ? FirstNewMatchNumber() : -1;
    const std::map<CStringW, CObjectID> sourceViews = m_source.GetImageViewSets();
    for (const CObjectID& image : m_source.GetImagesOfType(imageType)) {
        LetEventsThrough();
        if (m_data.matchImageKeys && TargetHasImage(image))
            continue;
        const CObjectID copy = AddPicture(image, imageType);
        if (copy.IsEmpty())
            continue;
        m_data.images[image] = copy;
        MergeImageAttributes(image);
        if (individual) {
            CopyMatch(image, copy, matchNumber);
            for (const CStringW& pose : m_source.GetImagePoses(image))
                m_target.SetImagePose(copy, pose);
        }
        CopySettings(image, copy, sourceViews);
        ++matchNumber;
    }
}

void CDocumentMerge::MergeImageAttributes(const CObjectID& image)
{
    const CObjectID copy = FindMapped(m_data.images, image);
    if (copy.IsEmpty())
        return;
    m_target.SetImageDetailValues(copy, m_source.GetImageDetailValues(image));
    m_target.SetImageNamedExtras(copy, m_source.GetImageExtras(image));
    const CObjectID folder = m_source.GetImageFolder(image);
    if (!folder.IsEmpty()) {
        const CObjectID mapped = MappedFolder(folder);
        if (!mapped.IsEmpty())
            m_target.SetImageFolder(copy, mapped);
    }
    if (m_source.IsFolderImage(image)) {
        const CObjectID represented = m_source.GetFolderOfFolderImage(image);
        const CObjectID mapped = represented.IsEmpty() ? CObjectID() : MappedFolder(represented);
        if (!mapped.IsEmpty())
            m_target.SetFolderImage(mapped, copy);
    }
    resources::MergeImageBackgroundAndMask(m_target.Impl(), m_source.Impl(), image, copy, m_data.backgrounds,
                                           m_data.masks);
}

// In a job with indexed images, numbers may have gaps: the copies go after the last entry
// that holds an image.
int CDocumentMerge::FirstNewMatchNumber()
{
    if (!m_target.HasIndexedImages(ImageTypeIndividual))
        return m_target.GetImageCount(ImageTypeIndividual) + 1;
    const QList<CObjectID> entries = m_target.GetMatchEntries();
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
        if (m_target.HasMatchImage(*entry))
            return m_target.GetMatchImageNumber(*entry) + 1;
    return 1;
}

bool CDocumentMerge::TargetHasImage(const CObjectID& image)
{
    if (SameStoreKind() && m_target.ImageExists(image))
        return true;
    const CStringA gid = m_source.GetImageGID(image);
    if (!gid.empty() && !m_target.FindImageByGID(gid).IsEmpty())
        return true;
    if (!m_target.FindImageByKey(image.text()).IsEmpty())
        return true;
    const CStringW key = m_source.GetImageKey(image);
    return !key.empty() && !m_target.FindImageByKey(key).IsEmpty();
}

CObjectID CDocumentMerge::AddPicture(const CObjectID& image, int imageType)
{
    bool fromImageData = false;
    for (;;) {
        try {
            return AddPictureOnce(image, imageType, fromImageData);
        } catch (const CMyException& e) {
            if (e.code != E_CANNOT_FIND_IMAGE_FILE && e.code != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            if (m_ignorePictureErrors)
                return CObjectID();
            const QString path = QString::fromStdU16String(m_source.GetImagePath(image));
            const QString text = e.code == E_CANNOT_FIND_IMAGE_FILE
                                     ? QStringLiteral("Cannot find bitmap image file %1").arg(path)
                                     : QStringLiteral("Cannot open bitmap image file %1").arg(path);
            switch (AfxMessageBox(text, MB_ABORTRETRYIGNORE | MB_ICONWARNING)) {
            case IDABORT:
                THROW_HR(E_ABORT);
            case IDRETRY:
                fromImageData = true;
                break;
            default:
                if (IsShiftDown())
                    m_ignorePictureErrors = true;
                return CObjectID();
            }
        }
    }
}

CObjectID CDocumentMerge::AddPictureOnce(const CObjectID& image, int imageType, bool fromImageData)
{
    const int targetKind = m_target.GetStoreType();
    const int sourceKind = m_source.GetStoreType();
    const bool sameKind = SameStoreKind();
    const bool keysGoNew = m_data.FreshKeys() || !m_data.matchImageKeys;

    // A job file copies its own images whole. The target holding the id already (a copy of
    // the same job) would make two images of one; such an image is copied as below, under
    // an id of its own.
    if (sameKind && !fromImageData && !m_target.ImageExists(image)) {
        const CObjectID copy = m_target.AddImageFromBitmap(-1, m_source.Impl(), image, keysGoNew);
        if (!copy.IsEmpty())
            return copy;
    }

    const CImageRecord record = m_source.GetImageRecord(image);
    const CImageProcessing processing = m_source.GetImageAdjustments(image);
    int flags = 0;
    // An SQL job refers to the files of a job file's images instead of taking their pictures.
    if (targetKind == CTheDocument::StoreSql && sourceKind == CTheDocument::StoreJobFile)
        flags |= kAddLinked;
    else if (m_source.IsLinkedImage(image))
        flags |= kAddLinked;

    CNewImageInfo info;
    // The original picture, not a draft: the crop, colour, key and rotation follow as
    // settings, and a draft would have them already.
    if (!(record.Flags & ImageFlagBlank))
        info.Bitmap = m_source.GetImageData(image);
    info.Path = record.File;
    info.MaskPath = record.MaskFile;
    if (sameKind && targetKind == CTheDocument::StoreJobFile)
        info.GlobalId = GlobalIdForJobFile(record);
    const bool bothSql = sameKind && targetKind == CTheDocument::StoreSql;
    if (!bothSql && !keysGoNew)
        info.Key = record.Key;
    info.Created = record.Created;
    return m_target.AddImage(imageType, -1, info, flags, &processing);
}

void CDocumentMerge::CopyMatch(const CObjectID& image, const CObjectID& copy, int matchNumber)
{
    if (!m_source.HasImageMatchEntry(image)) {
        m_target.ClearMatch(matchNumber);
        return;
    }
    const CObjectID entry = m_source.GetImageMatchEntry(image);
    // The target's entries of the object the copy is matched to, and whether the image is
    // the object's primary image in the source.
    QList<CObjectID> objectEntries;
    bool primary = false;
    const auto matchTo = [&](const CObjectID& mapped, auto match, auto entriesOf, const CObjectID& sourcePrimary) {
        if (mapped.IsEmpty()) {
            m_target.ClearMatch(matchNumber);
            return;
        }
        (m_target.*match)(matchNumber, mapped);
        objectEntries = (m_target.*entriesOf)(mapped);
        primary = sourcePrimary == image;
    };
    if (m_source.IsMatchedToFolder(entry)) {
        const CObjectID folder = m_source.GetMatchFolder(entry);
        const bool exists = m_source.FolderExists(folder);
        matchTo(exists ? FindMapped(m_data.folders, folder) : CObjectID(), &CTheDocument::MatchToFolder,
                &CTheDocument::GetFolderMatches, exists ? m_source.GetFolderPrimaryImage(folder) : CObjectID());
    } else if (m_source.IsMatchedToItem(entry)) {
        const CObjectID item = m_source.GetMatchItem(entry);
        const bool exists = m_source.ItemExists(item);
        matchTo(exists ? FindMapped(m_data.items, item) : CObjectID(), &CTheDocument::MatchToItem,
                &CTheDocument::GetItemMatches, exists ? m_source.GetItemPrimaryImage(item) : CObjectID());
    } else if (m_source.IsMatchedToFamily(entry)) {
        const CObjectID family = m_source.GetMatchFamily(entry);
        const bool exists = m_source.FamilyExists(family);
        matchTo(exists ? FindMapped(m_data.families, family) : CObjectID(), &CTheDocument::MatchToFamily,
                &CTheDocument::GetFamilyMatches, exists ? m_source.GetFamilyPrimaryImage(family) : CObjectID());
    }

    const bool locked = m_source.IsMatchLocked(entry);
    const bool marked = m_source.IsMatchPrimary(entry);
    primary = primary || marked;
    if (!locked && !primary)
        return;
    const CObjectID copyEntry = m_target.GetImageMatchEntry(copy);
    if (copyEntry.IsEmpty())
        return;
    if (locked)
        m_target.SetMatchLocked(copyEntry, true);
    const auto clearPrimaries = [&] {
        for (const CObjectID& other : objectEntries)
            if (other != copyEntry && m_target.IsMatchPrimary(other))
                m_target.SetMatchPrimary(other, false);
    };
    const int primaryImage = m_data.settings.primaryImage;
    if (primary && ((!m_data.matchImageKeys && marked) || primaryImage == 0)) {
        clearPrimaries();
        m_target.SetMatchPrimary(copyEntry, true);
    } else if (m_data.matchImageKeys && primaryImage == 2) {
        clearPrimaries();
        if (m_target.IsMatchPrimary(copyEntry))
            m_target.SetMatchPrimary(copyEntry, false);
    }
}

void CDocumentMerge::CopySettings(const CObjectID& image, const CObjectID& copy,
                                  const std::map<CStringW, CObjectID>& sourceViews)
{
    if (!ImageFaces::HasDetectedFaces(m_target.Impl(), copy) && ImageFaces::HasDetectedFaces(m_source.Impl(), image)) {
        QList<CImageFace> faces = m_source.GetImageFaces(image);
        for (CImageFace& face : faces)
            face.TemplateValue = FaceTemplateToStored(face.TemplateValue);
        m_target.SetImageFaces(copy, faces);
    }

    const CCropScale crop = m_source.GetImageCropScale(image, CObjectID());
    if (!IsDefaultCrop(crop))
        m_target.SetImageCropScale(copy, crop, CObjectID());
    const CColorCorrect correction = m_source.GetImageColorCorrection(image);
    if (!correction.IsZero())
        m_target.SetImageColorCorrection(copy, correction);
    const ChromaKey key = m_source.GetImageChromaKey(image);
    if (key.IsOn)
        m_target.SetImageChromaKey(copy, key);
    const int rotation = m_source.GetImageRotation(image);
    if (rotation != 0)
        m_target.SetImageRotation(copy, rotation - m_target.GetImageRotation(copy));

    for (const auto& [code, view] : sourceViews) {
        const CCropScale viewCrop = m_source.GetImageViewCropScale(image, view);
        const auto targetView = m_data.imageViews.find(code);
        if (!IsDefaultCrop(viewCrop) && targetView != m_data.imageViews.end())
            m_target.SetImageViewCropScale(copy, targetView->second, viewCrop);
    }

    const CImageMarks marks = m_source.GetImageMarks(image);
    if (HasMarks(marks))
        m_target.SetImageMarks(copy, marks);
}
