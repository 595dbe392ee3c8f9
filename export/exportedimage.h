#pragma once

// One exported picture: composed from a job's picture with its view crop, mask,
// background, LUT, sharpening and size, and saved as a picture file of one of the export
// types. Nothing here touches the document or the GUI, so pictures are composed and saved
// on worker threads.

#include "document/images/imagetypes.h"
#include "document/images/sharpenvalues.h"
#include "imaging/lut.h"
#include "imaging/ovuimage.h"

#include <QIODevice>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

struct ExportComposeOptions {
    bool sameSize = true;
    int width = 100;
    int height = 100;
    int dpi = 75;
    std::optional<CLUTEntry> lut;
    CSharpenValues sharpen;
    bool transparencyUse = false;
    QRgb transparencyColor = qRgb(0, 0, 0);
    // What of the crop lies past the picture's edges.
    QRgb fill = qRgb(255, 255, 255);
};

// The picture to write: its pixels and, when a mask stays with it, the mask as alpha.
struct ComposedExportImage {
    QImage pixels; // Format_RGB32
    QImage alpha;  // Format_Grayscale8 of the pixels' size, or null
    int dpi = 75;

    bool IsNull() const { return pixels.isNull(); }
};

// The picture as its crop frames it: the crop's visible area fills a frame of the picture's
// size, cut to the largest centred part of the crop's aspect (turned by the picture) when it
// has one, and what of the frame lies past the picture's edges takes the fill colour. The
// identity gives the picture as it is; a crop that leaves no area, a null image.
QImage CropScaleWithFill(const QImage& picture, const CCropScale& crop, QRgb fill);

// The source is not changed. Null when the engine cannot copy or cut the picture.
ComposedExportImage ComposeExportImage(const ovuImage::ImagePtr& source, const ovuImage::ImagePtr& mask,
                                       const ovuImage::ImagePtr& background, const CCropScale& crop,
                                       const ExportComposeOptions& options);

// Unsharp masking as the engine's Sharpen does it, to the same pixels: every colour moves
// away from the mean of the kernel x kernel square around it (edges repeated) by strength
// percent of the difference. Kernel 3, 5 or 7; others and strength 0 change nothing.
void SharpenExportPixels(QImage& pixels, int kernel, int strength);

// The box to decode a picture into so that its crop, fitted to an output of the size, is
// never enlarged: shown is any size of the picture's shape as it is shown (its draft). An
// invalid size asks for the whole picture: no output size, no shape, or a crop of no area.
QSize ExportDecodeBox(const QSize& shown, const CCropScale& crop, const QSize& output);

// The largest rectangle of width : height centred in a picture of the size.
QRect CentredAspectRect(const QSize& size, int width, int height);

// The colour of a COLORREF (0x00BBGGRR).
QRgb ColorRefToRgb(DWORD color);

// Saves the picture as the export type (JPEG quality 90, PNG, TIFF, TARGA, BMP, PCX, PICT) with
// 24-bit colour or, for bits 8, grey, and the resolution. The file is written beside its
// path and renamed onto it when complete, so a failed save leaves no partial file. False
// for any failure to write. The progress
// is told 0 and 100.
bool SaveExportImage(const QString& path, const ComposedExportImage& image, int type, int bits,
                     const std::function<void(int)>& progress = {});
// The same file's bytes written to the device (a picture made ahead on a worker is kept in
// memory until its turn to be written); false when they are not all written.
bool EncodeExportImage(QIODevice& device, const ComposedExportImage& image, int type, int bits);
