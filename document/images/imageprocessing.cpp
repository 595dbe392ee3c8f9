/*
 * Applies an image's turn, mirrors, look-up table and sharpening to pictures, works out how
 * orientations combine, and moves the settings into and out of an image record. Both the engine
 * path and the QImage path take their steps from one orientation helper, so a picture is turned
 * and mirrored alike on either. The order is fixed: turn, mirror, table, sharpening. The functions
 * that combine orientations rest on that order, because a mirror reverses the sense of a turn that
 * is moved past it.
 */
#include "document/images/imageprocessing.h"

#include "document/images/imagerecord.h"
#include "foundation/archive.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "foundation/comerror.h"

#include <QByteArray>
#include <QTransform>

namespace {

// The returned array is a deep copy, which it has to be: the buffer it is read from belongs to the
// local archive and ends with it.
template <class T>
QByteArray FormOf(const T& value)
{
    ArchiveMemory ar(256);
    ar << value;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// The block is taken by value so that the non-const data() detaches this copy and leaves the
// record's own bytes alone. The copy also outlives the archive that reads from it.
template <class T>
void ReadForm(QByteArray form, T& value)
{
    ArchiveMemory ar(form.data(), form.size());
    ar >> value;
}

// The orientation of the settings as the steps that carry it out. Rotate counts quarter
// turns to the left (other values turn nothing). The picture is turned first, then
// mirrored; undoing mirrors first, then turns back, so that -1 exactly undoes +1.
struct Orientation {
    int clockwiseQuarters = 0;
    bool horizontal = false;
    bool vertical = false;
    bool mirrorFirst = false;
};

Orientation OrientationOf(const CImageProcessing& processing, int direction)
{
    Orientation steps;
    const int left = processing.Rotate >= 0 && processing.Rotate <= 3 ? int(processing.Rotate) : 0;
    // Left turns become clockwise ones. With Rotate 1, doing gives (4 - 1) % 4 = 3 clockwise
    // quarters and undoing gives 1, together a full turn. The outer % 4 brings Rotate 0 from 4
    // back to 0.
    steps.clockwiseQuarters = direction < 0 ? left : (4 - left) % 4;
    steps.horizontal = processing.FlipHorizontal;
    steps.vertical = processing.FlipVertical;
    steps.mirrorFirst = direction < 0;
    return steps;
}

// Mirrors without the processing interface: the flip processor mirrors left and right
// only, so top and bottom change places between a quarter turn and its way back.
bool MirrorWithBitmapProcessor(const ovuImage::ImagePtr& picture, const Orientation& steps)
{
    if (steps.horizontal && !FlipWithBitmapProcessor(picture))
        return false;
    // A quarter turn lays the vertical axis where the left-right flip can reach it, and 0.25 +
    // 0.75 completes the full turn. The short-circuit stops at the first failing step, which can
    // leave the picture turned.
    return !steps.vertical || (SUCCEEDED(picture->Rotate(0.25f)) && FlipWithBitmapProcessor(picture) &&
                               SUCCEEDED(picture->Rotate(0.75f)));
}

} // namespace

bool ApplyImageProcessing(const ovuImage::ImagePtr& picture, const CImageProcessing& processing)
{
    if (!picture)
        return false;
    std::shared_ptr<ovuImage::IImageProcessing> tools;
    const HRESULT hr = ovuImage::QueryInterface(picture, &tools);
    // A missing interface is no error here: tools stays null and the flip processor takes over the
    // mirroring below. Other failures are raised.
    if (FAILED(hr) && hr != E_NOINTERFACE)
        ThrowComError(hr, ovuImage::IID_IImageProcessing);
    const Orientation steps = OrientationOf(processing, 1);
    // The engine takes a fraction of a full clockwise turn, so 3 quarters are passed as 0.75.
    if (steps.clockwiseQuarters != 0 && FAILED(picture->Rotate(float(steps.clockwiseQuarters) * 0.25f)))
        return false;
    if (tools) {
        if (steps.horizontal && FAILED(tools->FlipHorizontal()))
            return false;
        if (steps.vertical && FAILED(tools->FlipVertical()))
            return false;
    } else if (!MirrorWithBitmapProcessor(picture, steps)) {
        return false;
    }
    processing.LUT.ApplyToImage(picture);
    if (processing.Sharpen.On && tools) {
        const HRESULT sharpened = tools->Sharpen(LONG(processing.Sharpen.Kernel), LONG(processing.Sharpen.Strength));
        if (FAILED(sharpened))
            ThrowComError(sharpened, ovuImage::IID_IImageProcessing);
    }
    return true;
}

bool FlipWithBitmapProcessor(const ovuImage::ImagePtr& picture)
{
    CBmpProcFlip flip;
    return SUCCEEDED(picture->ProcessBitmap(&flip, ovuImage::PROCESS_RASTER));
}

QImage ApplyOrientationToQImage(const QImage& image, const CImageProcessing& processing, int direction)
{
    const Orientation steps = OrientationOf(processing, direction);
    // The copy shares its pixels with the caller's image, which stays unchanged because mirrored()
    // and transformed() return new images.
    QImage result = image;
    const auto mirror = [&] {
        if (steps.horizontal || steps.vertical)
            result = result.mirrored(steps.horizontal, steps.vertical);
    };
    if (steps.mirrorFirst)
        mirror();
    // A positive angle turns clockwise on screen.
    if (steps.clockwiseQuarters != 0)
        result = result.transformed(QTransform().rotate(90.0 * steps.clockwiseQuarters), Qt::SmoothTransformation);
    if (!steps.mirrorFirst)
        mirror();
    return result;
}

LONG OrientationAfterStep(const CImageProcessing& processing, int step)
{
    const int now = processing.Rotate >= 0 && processing.Rotate <= 3 ? int(processing.Rotate) : 0;
    const int moved = processing.FlipHorizontal != processing.FlipVertical ? now - step : now + step;
    // The remainder keeps its sign in C++, hence the second step. With Rotate 0, one mirror and
    // step 1, moved is -1 and the result is ((-1 % 4) + 4) % 4 = 3. With both mirrors or none it
    // would be 1.
    return LONG(((moved % 4) + 4) % 4);
}

CImageProcessing WithFileOrientation(const CImageProcessing& import, const PictureOrientation& file)
{
    // The import's turn moved ahead of the file's single mirror turns the other way; two
    // mirrors are a half turn and let it pass unchanged.
    CImageProcessing settings = import;
    const int turn = import.Rotate >= 0 && import.Rotate <= 3 ? int(import.Rotate) : 0;
    // For a file with leftQuarters 1 and one mirror, an import turn of 1 counts as -1, so the two
    // cancel and Rotate becomes 0. Without the mirror they add up to 2.
    const int moved = file.flipHorizontal != file.flipVertical ? -turn : turn;
    settings.Rotate = LONG((((file.leftQuarters + moved) % 4) + 4) % 4);
    // Two mirrors along the same axis cancel, so a flag stays set only when exactly one side has
    // it.
    settings.FlipHorizontal = import.FlipHorizontal != file.flipHorizontal;
    settings.FlipVertical = import.FlipVertical != file.flipVertical;
    return settings;
}

CImageProcessing WithFileOrientation(const CImageProcessing& import, const QString& path)
{
    return WithFileOrientation(import, OrientationOfExifValue(ReadExifOrientation(path)));
}

bool CImageProcessing::HasProcessing() const
{
    // An entry that only names a table applies nothing.
    return Rotate != 0 || FlipVertical || FlipHorizontal || LUT.LUT || Sharpen.On;
}

void CImageProcessing::CopyToImageRecord(CImageRecord& record) const
{
    // The flag is set even when all settings are at their defaults. Without it CopyFromImageRecord
    // ignores the fields written below.
    record.Flags |= ImageFlagHasProcessing;
    record.ProcessingRotate = DWORD(Rotate);
    record.ProcessingMirrorVertical = FlipVertical;
    record.ProcessingMirrorHorizontal = FlipHorizontal;
    record.ProcessingLut = FormOf(LUT);
    record.ProcessingSharpen = FormOf(Sharpen);
}

CImageProcessing CImageProcessing::CopyFromImageRecord(const CImageRecord& record)
{
    CImageProcessing processing;
    if (!(record.Flags & ImageFlagHasProcessing))
        return processing;
    processing.Rotate = LONG(record.ProcessingRotate);
    processing.FlipVertical = record.ProcessingMirrorVertical;
    processing.FlipHorizontal = record.ProcessingMirrorHorizontal;
    ReadForm(record.ProcessingLut, processing.LUT);
    ReadForm(record.ProcessingSharpen, processing.Sharpen);
    return processing;
}

NewImageDefaults& GetNewImageDefaults()
{
    static NewImageDefaults defaults;
    return defaults;
}
