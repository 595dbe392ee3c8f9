#pragma once

// The pictures an image keeps in the job (its draft and its final picture), decoded from the
// bytes a store read: a picture file or the engine's own form.

#include "document/images/imagerecord.h"
#include "document/store/storedpicturebytes.h"

#include <QByteArray>
#include <QString>

// How a refusal names the stored picture of the image: by its number and the name of the
// file it came from, 'The stored picture of image 3 ("IMG_0007.jpg")'. The number is the
// record's own where the store keeps it there, else the one given (its place in its list).
QString StoredPictureName(const CImageRecord& record, LONG number = -1);
