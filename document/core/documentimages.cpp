#include "document/core/document.h"

#include "document/details/details.h"
#include "document/images/imageimport.h"
#include "document/images/imageinfosource.h"
#include "document/images/imagetypes.h"
#include "document/store/chromakey.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"

#include <QSize>

namespace {

// Views follow a selection of this mode.
constexpr int kSelectAndShow = 2;

// Orientation steps of RotateImageOrientation, in quarter turns to the left.
constexpr int kQuarterLeft = 1;
constexpr int kHalfTurn = 2;
constexpr int kQuarterRight = 3;

// The display text when the image tag set has no label: every value, joined by ", ".
const QString kDefaultDisplayTemplate = QStringLiteral("@<>[, ]");

} // namespace

void CTheDocument::SetImageChromaKey(const CObjectID& image, const ChromaKey& key)
{
    const ChromaKey before = GetImageChromaKey(image);
    if (before == key)
        return;
    if (!IsChromaKeyUndoInProgress())
        RecordChromaKeyChange(image, before, key);
    Impl().SetImageChromaKey(image, key);
}

// The undo of chroma keys

namespace {

constexpr int kSteps = CTheDocument::ChromaKeyUndoRing::StepCount;

// Replays stay unrecorded however they end.
class ReplayScope {
public:
    explicit ReplayScope(CTheDocument& document) : m_document(document)
    {
        m_document.SetChromaKeyUndoInProgress(true);
    }
    ~ReplayScope() { m_document.SetChromaKeyUndoInProgress(false); }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;

private:
    CTheDocument& m_document;
};

} // namespace

// A change recorded after an undo makes the undone steps unreachable: they are dropped.
void CTheDocument::RecordChromaKeyChange(const CObjectID& image, const ChromaKey& before, const ChromaKey& after)
{
    ChromaKeyUndoRing& ring = m_chromaKeyUndo;
    if (ring.current != ring.end) {
        ring.end = ring.current;
        ring.steps[std::size_t(ring.current)].clear();
    }
    ring.steps[std::size_t(ring.current)].append({image, before, after});
}

// The ring keeps one step free for recording, so a full ring forgets its oldest step.
void CTheDocument::CommitUndoStep()
{
    ChromaKeyUndoRing& ring = m_chromaKeyUndo;
    if (ring.steps[std::size_t(ring.current)].isEmpty())
        return;
    ring.current = (ring.current + 1) % kSteps;
    if (ring.current == ring.oldest)
        ring.oldest = (ring.oldest + 1) % kSteps;
    ring.end = ring.current;
    ring.steps[std::size_t(ring.current)].clear();
}

bool CTheDocument::CanUndo() const
{
    return m_chromaKeyUndo.current != m_chromaKeyUndo.oldest;
}

bool CTheDocument::CanRedo() const
{
    return m_chromaKeyUndo.current != m_chromaKeyUndo.end;
}

void CTheDocument::Undo()
{
    ChromaKeyUndoRing& ring = m_chromaKeyUndo;
    if (!CanUndo())
        return;
    // A replay that fails leaves the step where it was, to be tried again.
    const int previous = (ring.current + kSteps - 1) % kSteps;
    const QList<ChromaKeyChange> step = ring.steps[std::size_t(previous)];
    {
        ReplayScope replay(*this);
        for (auto change = step.crbegin(); change != step.crend(); ++change)
            SetImageChromaKey(change->image, change->before);
    }
    ring.current = previous;
}

void CTheDocument::Redo()
{
    ChromaKeyUndoRing& ring = m_chromaKeyUndo;
    if (!CanRedo())
        return;
    const QList<ChromaKeyChange> step = ring.steps[std::size_t(ring.current)];
    {
        ReplayScope replay(*this);
        for (const ChromaKeyChange& change : step)
            SetImageChromaKey(change.image, change.after);
    }
    ring.current = (ring.current + 1) % kSteps;
}

bool CTheDocument::IsImageLandscape(const CObjectID& image)
{
    const QSize draft = GetBitmapSize(image, false);
    return draft.height() < draft.width();
}

CStringW CTheDocument::GetImageDisplayName(const CObjectID& image)
{
    const QString label = GetImageTagSet()[CDetailsTagSet::SlotUnique].text;
    if (!label.isEmpty())
        return CImageInfoSource(this, image).ExpandFields(label.toStdU16String());
    return ExpandFieldTemplate(kDefaultDisplayTemplate, GetImageDetailFields(), GetImageDetailValues(image))
        .toStdU16String();
}

bool CTheDocument::SelectImageByNumber(int number)
{
    if (!IsValidImageNumber(number, ImageTypeIndividual))
        return false;
    const CObjectID image = GetImageByNumber(number, ImageTypeIndividual);
    if (!ImageExists(image))
        return false;
    FireEvent(ImageSelectEvent(0, image, {}, kSelectAndShow));
    return true;
}

int CTheDocument::SelectImagesByFileName(const CStringW& text)
{
    const QList<CObjectID> images = FindImageByFileName(text, ImageTypeIndividual);
    if (images.isEmpty())
        return 0;
    FireEvent(ImageSelectEvent(1, CObjectID(), images, kSelectAndShow));
    return images.size();
}

void CTheDocument::RotateImageLeft(const CObjectID& image)
{
    RotateImageOrientation(image, kQuarterLeft);
}

void CTheDocument::RotateImage180(const CObjectID& image)
{
    RotateImageOrientation(image, kHalfTurn);
}

void CTheDocument::RotateImageRight(const CObjectID& image)
{
    RotateImageOrientation(image, kQuarterRight);
}

CObjectID CTheDocument::ImportImage(int number, const ovuImage::ImagePtr& bitmap, const CStringW& path, int flags,
                                    const CImageProcessing* processing)
{
    return ImportImageMasked(number, bitmap, path, nullptr, CStringW(), flags, processing);
}

CObjectID CTheDocument::ImportImageMasked(int number, const ovuImage::ImagePtr& bitmap, const CStringW& path,
                                          const ovuImage::ImagePtr& mask, const CStringW& maskPath, int flags,
                                          const CImageProcessing* processing)
{
    const bool indexed = HasIndexedImages(ImageTypeIndividual);
    if (indexed && number < 1)
        return CObjectID();
    ovuImage::ImagePtr picture = bitmap;
    if (mask && !(picture = MakeMaskedImportPicture(bitmap, mask)))
        return CObjectID();

    CNewImageInfo info;
    info.Bitmap = picture;
    info.Path = path;
    info.MaskPath = maskPath; // unstamped: stamped now, by the current user
    if (indexed)
        return AddIndexedImage(ImageTypeIndividual, number, info, flags, processing);

    // The settings change only once the store has placed the picture.
    ImageImportSettings& settings = GetImageImportSettings();
    switch (settings.placement) {
    case ImageImportSettings::Insert: {
        if (settings.reverse)
            return AddImage(ImageTypeIndividual, 0, info, flags, processing);
        const CObjectID image = AddImage(ImageTypeIndividual, settings.position, info, flags, processing);
        ++settings.position;
        return image;
    }
    case ImageImportSettings::Replace: {
        const CObjectID image = ReplaceImage(ImageTypeIndividual, settings.position, info, flags, processing);
        settings.position += settings.reverse ? -1 : 1;
        if (settings.position == (settings.reverse ? -1 : GetImageCount(ImageTypeIndividual))) {
            settings.placement = ImageImportSettings::ToEnd;
            settings.position = -1;
        }
        return image;
    }
    default:
        return AddImage(ImageTypeIndividual, settings.reverse ? 0 : -1, info, flags, processing);
    }
}
