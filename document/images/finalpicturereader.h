#pragma once

// The reader a store hands out for a cell larger than an image's draft: everything it needs
// is copied in on the GUI thread, so that the decoding, scaling and processing of the final
// picture run on a worker and touch nothing of the store.

#include "document/images/imageprocessing.h"
#include "document/store/chromakey.h"
#include "document/store/documentimpl.h"
#include "foundation/colorcorrect.h"

#include <QByteArray>
#include <QString>

struct CFinalPictureSource {
    // The stored final picture (a picture file's bytes or the engine's own form); when
    // empty, the linked file at File.
    QByteArray Bytes;
    QString File;
    // The image's settings, applied as its draft is made and shown.
    CImageProcessing Processing;
    CColorCorrect Correction;
    ChromaKey Chroma;
    LONG Rotation = 0;
};

// The picture the draft shows, made from the final one: decoded at the smallest reduced size
// that covers the size asked for (turned sides swapped), brought down to fit it, then the
// processing without sharpening, the fine rotation, the chroma key and the colour correction.
// A keyed picture comes with its matte as alpha (0 where the key takes the picture out), so
// that what the key removes stays removed in an export; an unkeyed one is opaque. Null
// when the picture does not decode; a step the engine refuses raises. A linked file
// keyed by a profile with nothing else to do (no regions, turn, processing, correction or
// reduction) is read and keyed in one pass; the keyed picture is made in place, not on a copy.
// A picture whose pixels are sRGB converted from its file's own profile carries sRGB's colour
// space; any other, none.
QImage ReadFinalPicture(const CFinalPictureSource& source, const QSize& cover);
CFinalPictureReader MakeFinalPictureReader(CFinalPictureSource source);
