#pragma once

// Pictures that carry their own ICC profile (a phone's Display P3, a camera's Adobe RGB, a
// grey or a CMYK profile) are converted to sRGB as they are decoded, so that every user of
// the pixels (views, prints, exports, the stores' drafts) sees the colours the file means.
// Pictures without a profile keep their pixels as decoded and cost nothing more than the
// look at the file's headers.
//
// The transforms are made once per profile content (and pixel layout) and shared between
// threads: a job of many pictures with a few profiles makes a few transforms.
//
// A picture converted so keeps a mark: its pixels are sRGB whatever the job's colour space
// says, so drawing, printing and exporting take sRGB as their source for it. The mark goes
// with the picture's copies, cuts and stored forms: a marked picture is written with sRGB's
// profile (SrgbPictureProfile), which marks it again when it is read, without a conversion.

#include "imaging/ovuimage.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

class IStream;

// The rows of a CMYK picture as the file holds them (4 bytes a pixel, Adobe's inverted
// values when `inverted`), decoded at the size asked for; false when the file cannot give
// them.
struct CmykPixels {
    QImage rows; // Format_RGB32's bytes reinterpreted: C, M, Y, K per pixel
    bool inverted = false;
};

// Converts pixels decoded from a picture to sRGB from the profile (the bytes
// EmbeddedProfileOfFile gives; empty: nothing to do). An RGB profile converts the colours as
// decoded; a grey profile the grey values; a CMYK profile converts the file's own CMYK
// values, which `cmyk` decodes at the pixels' size (the decoders turn CMYK into RGB without a
// profile). sRGB's own profile as SrgbPictureProfile gives it leaves them as they are and
// answers true. A profile LittleCMS refuses, or of another kind than the pixels, leaves them
// as they were and answers false. Alpha and a palette's transparency are kept.
bool ConvertPictureToSrgb(QImage& pixels, const QByteArray& profile,
                          const std::function<CmykPixels(QSize)>& cmyk = {});

// The same for a picture file or the bytes of one: reads the profile, and for a CMYK JPEG
// its CMYK values, from it.
bool ConvertFileToSrgb(QImage& pixels, const QString& path);
bool ConvertBytesToSrgb(QImage& pixels, const QByteArray& bytes);
// The picture file a seekable stream holds from `start` on (its position is left anywhere).
bool ConvertStreamToSrgb(QImage& pixels, IStream& stream, quint64 start);

// The CMYK values of a CMYK JPEG (file or bytes), decoded at the smallest of the JPEG scales
// that covers the size and then resampled to it; null rows for anything else.
CmykPixels DecodeJpegCmyk(const QByteArray& bytes, QSize size);

// sRGB's ICC profile as marked pictures carry it in their files.
QByteArray SrgbPictureProfile();

// Whether the picture's pixels are sRGB converted from its file's own profile; false for no
// picture and for one of another kind than the engine's.
bool IsSrgbFromOwnProfile(const ovuImage::ImagePtr& picture);
// Marks (or unmarks) a picture that was made from pixels ConvertPictureToSrgb converted.
void MarkSrgbFromOwnProfile(const ovuImage::ImagePtr& picture, bool converted = true);

// How many transforms the process holds for pictures' own profiles.
int PictureProfileTransforms();
