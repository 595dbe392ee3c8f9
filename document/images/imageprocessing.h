#pragma once

// The processing applied to an image's picture when it is taken into the job or read
// again: a quarter-turn rotation, two mirror flags, a colour look-up table and sharpening.

#include "document/images/imagetypes.h"
#include "document/images/sharpenvalues.h"
#include "foundation/colorcorrect.h"
#include "imaging/lut.h"
#include "imaging/pictureorientation.h"
#include "platform/wintypes.h"

#include <QImage>
#include <QString>

#include <memory>

namespace ovuImage {
class IImage;
using ImagePtr = std::shared_ptr<IImage>;
} // namespace ovuImage
class CImageRecord;

class CImageProcessing {
public:
    LONG Rotate = 0; // quarter turns: 0 none, 1 = 90, 2 = 180, 3 = 270 degrees
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    CLUTEntry LUT;
    CSharpenValues Sharpen{false, 3, 100};

    // A turn, a mirror, a look-up table object or sharpening switched on.
    bool HasProcessing() const;
    // Stores the settings in the record (the table entry and the sharpening in their archive
    // forms) and marks it as holding them.
    void CopyToImageRecord(CImageRecord& record) const;
    // The record's settings, or the defaults when it holds none, whatever its blocks hold.
    // The archive failures of reading the blocks pass to the caller.
    static CImageProcessing CopyFromImageRecord(const CImageRecord& record);
};

// The settings applied to the engine's picture in place: turned by the orientation (quarter
// turns to the left), then mirrored, as ApplyOrientationToQImage turns and mirrors, then the
// look-up table and the sharpening. False, with the picture partly processed, when a turn or
// a mirror fails, and for no picture; a refused table or sharpening raises. A picture without
// the engine's processing interface is mirrored by the flip processor and not sharpened.
bool ApplyImageProcessing(const ovuImage::ImagePtr& picture, const CImageProcessing& processing);
// Mirrors left and right through the flip processor; false when the picture refuses it.
bool FlipWithBitmapProcessor(const ovuImage::ImagePtr& picture);
// The orientation and mirrors of the settings done (+1) or undone (-1) on a QImage.
QImage ApplyOrientationToQImage(const QImage& image, const CImageProcessing& processing, int direction);
// The orientation (0 to 3) that shows the picture shown with the settings turned by `step`
// quarter turns to the left. The turn comes before the mirror, so with one mirror set the
// orientation moves the other way.
LONG OrientationAfterStep(const CImageProcessing& processing, int step);
// The settings of a picture file that comes in: the turns and mirrors that show its stored
// pixels upright (its EXIF orientation), with the import's own settings done after them.
CImageProcessing WithFileOrientation(const CImageProcessing& import, const PictureOrientation& file);
// The same for the picture file at `path`, by the orientation it carries (none when it
// carries none or cannot be read). Every way a picture file becomes a new image goes
// through one of these two; a picture already in a job keeps what it has.
CImageProcessing WithFileOrientation(const CImageProcessing& import, const QString& path);

// What an image gets when the job file adds or replaces it: one record per process, which
// the "Apply to new" commands of the correction and chroma-key panels change.
struct NewImageDefaults {
    CCropScale CropScale;
    CColorCorrect ColorCorrection;
    ChromaKey Chroma;
};
// Made on first use, from any thread; lives until the process ends.
NewImageDefaults& GetNewImageDefaults();
