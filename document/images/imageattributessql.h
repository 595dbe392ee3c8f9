#pragma once

// The SQL job's image attributes: crop and scale with the job's crop views, colour
// correction, chroma key, fine rotation and marks (written behind: the cached record and
// the events take a change at once, a timer writes each image's latest values), status
// flags and preference, the mask and background switches and links, detail values and
// named extras, and retouch stamps. Records are read through the record cache
// (imagerecordssql.h).

#include "document/images/imagecache.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagerecordssql.h"
#include "document/store/documentimpl.h"

#include <QList>

class CSqlStoreContext;

class CImageAttributesSql {
public:
    CImageAttributesSql(CSqlStoreContext& context, CImageRecordsSql& records, DocumentImageCache& cache);
    ~CImageAttributesSql();
    CImageAttributesSql(const CImageAttributesSql&) = delete;
    CImageAttributesSql& operator=(const CImageAttributesSql&) = delete;

    // Forgets what was read; changes still to be written stay.
    void Reset();
    // Forgets the changes still to be written (the job is gone).
    void DropPendingChanges();

    CObjectIDsByText GetImageViewSets();
    CObjectID AddImageViewSet(const CStringW& code);
    void RenameImageViewSet(const CObjectID& view, const CStringW& code);
    void RemoveImageViewSet(const CObjectID& view);
    CCropScale GetImageCropScale(const CObjectID& image, const CObjectID& view);
    CCropScale GetImageViewCropScale(const CObjectID& image, const CObjectID& view);
    CColorCorrect GetImageColorCorrection(const CObjectID& image);
    CImageProcessing GetImageAdjustments(const CObjectID& image);
    ChromaKey GetImageChromaKey(const CObjectID& image);
    int GetImageRotation(const CObjectID& image);
    CImageMarks GetImageMarks(const CObjectID& image);
    void SetImageCropScale(const CObjectID& image, const CCropScale& crop, const CObjectID& view);
    void SetImagesCropScale(const QList<CObjectID>& images, const CCropScaleChange& change);
    void SetImageViewCropScale(const CObjectID& image, const CObjectID& view, const CCropScale& crop);
    void SetImagesViewCropScale(const QList<CObjectID>& images, const CObjectID& view, const CCropScaleChange& change);
    void SetImageColorCorrection(const CObjectID& image, const CColorCorrect& correction);
    void SetImagesColorCorrection(const QList<CObjectID>& images, const CColorCorrect& change);
    void SetImageChromaKey(const CObjectID& image, const ChromaKey& key);
    void SetImagesChromaKey(const QList<CObjectID>& images, const ChromaKey& key);
    void SetImageRotation(const CObjectID& image, int delta);
    void SetImagesRotation(const QList<CObjectID>& images, int delta);
    void SetImageMarks(const CObjectID& image, const CImageMarks& marks);
    bool IsImageOff(const CObjectID& image);
    void SetImageOff(const CObjectID& image, bool off);
    bool IsImageTagged(const CObjectID& image);
    void SetImageTagged(const CObjectID& image, bool tagged);
    bool IsImageInLab(const CObjectID& image);
    void SetImageInLab(const CObjectID& image, bool inLab);
    bool IsImagePreference0(const CObjectID& image);
    void SetImagePreference0(const CObjectID& image);
    bool IsImagePreference1(const CObjectID& image);
    void SetImagePreference1(const CObjectID& image);
    bool IsImagePreference2(const CObjectID& image);
    void SetImagePreference2(const CObjectID& image);
    bool IsImagePreference3(const CObjectID& image);
    void SetImagePreference3(const CObjectID& image);
    CDetailsValues GetImageDetailValues(const CObjectID& image);
    VARIANT GetImageDetailValue(const CObjectID& image, const CObjectID& field);
    void SetImageDetailValues(const CObjectID& image, const CDetailsValues& values);
    void SetImageExtras(const CObjectID& image, const CObjectID& field, const VARIANT& value);
    void SetImageNamedExtras(const CObjectID& image, const CDetailsValues& extras);
    CDetailsValues GetImageExtras(const CObjectID& image);
    void AddImageRetouch(const CObjectID& image);
    int GetImageRetouchCount(const CObjectID& image);
    bool IsImageMaskOn(const CObjectID& image);
    void SetImageMaskOn(const CObjectID& image, bool on);
    void SetImageMask(const CObjectID& image, const CObjectID& mask);
    CObjectID GetImageMaskId(const CObjectID& image);
    void ClearImageMask(const CObjectID& image);
    bool IsImageBackgroundOn(const CObjectID& image);
    void SetImageBackgroundOn(const CObjectID& image, bool on);
    void SetImageBackground(const CObjectID& image, const CObjectID& background);
    CObjectID GetImageBackgroundId(const CObjectID& image);
    void ClearImageBackground(const CObjectID& image);

private:
    CSqlStoreContext& m_context;
    CImageRecordsSql& m_records;
    DocumentImageCache& m_cache;
};
