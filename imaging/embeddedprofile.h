#pragma once

// The ICC profile a picture file carries in itself: a JPEG's APP2 "ICC_PROFILE" segments
// joined in their sequence order, a PNG's iCCP chunk inflated, or a TIFF's (or BigTIFF's)
// tag 34675 of the first directory. Only the file's headers are read, never its pixels.
//
// Both functions answer the profile's bytes, or empty when the file carries none, is of
// another kind, or is damaged: a JPEG whose segments are missing, repeated or disagree on
// their count, a chunk or tag that points outside the file, or bytes that are no ICC
// profile ('acsp' missing). Nothing larger than kMaxEmbeddedProfile is read or inflated.
// Whether LittleCMS accepts the profile is for the caller to ask.

#include <QByteArray>
#include <QString>

class IStream;

// 255 JPEG segments of 65519 bytes each: the most a JPEG can carry.
constexpr int kMaxEmbeddedProfile = 255 * 65519;

QByteArray EmbeddedProfileOfFile(const QString& path);
QByteArray EmbeddedProfileOfBytes(const QByteArray& bytes);
// The picture file that a seekable stream holds from `start` on; the stream's position is
// left anywhere.
QByteArray EmbeddedProfileOfStream(IStream& stream, quint64 start);
