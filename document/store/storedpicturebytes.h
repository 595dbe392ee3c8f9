#pragma once

// A picture the job keeps as bytes (an image's stored picture, a background's or a mask's
// copy), decoded from what a store read: a picture file or the engine's own form.

#include "imaging/ovuimage.h"

#include <QByteArray>
#include <QString>

// The picture the bytes decode to. Bytes that do not decode raise CMyException
// E_CANNOT_OPEN_IMAGE_FILE in words that start with `name` and say what is wrong, as a linked
// file that does not load is refused.
ovuImage::ImagePtr DecodeStoredPicture(QByteArray bytes, const QString& name);
