#pragma once

// The stream form in which a job file keeps a picture of its backgrounds, masks and
// graphics (little-endian):
//   u16 schema 0x0100 | u32 n | n bytes: the preview in the engine's own picture form |
//   u32 m | m bytes: the full picture in that form (0 when the record holds the preview only)
// A record without a picture is the schema word and two sizes of 0.

#include "foundation/objectid.h"
#include "imaging/ovuimage.h"
#include "platform/wintypes.h"

#include <QString>

#include <memory>

class Archive;
class IStream;

// The name of an object's stream inside its topic storage: "-" followed by the identifier.
QString ObjectStreamName(const CObjectID& id);

// Writes the record at the stream's position, the preview reduced to fit the byte budget
// at 24 bits per pixel. A failing engine call raises `_com_error`.
void WriteBitmapRecord(const std::shared_ptr<IStream>& stream, bool previewOnly, const ovuImage::ImagePtr& picture,
                       DWORD previewBudget);

// How a refusal names the stored picture of a background or a mask, by the kind and the code
// the user knows it by: 'The stored picture of background "sea.jpg"'.
QString StoredResourcePictureName(const char* kind, const CStringW& code);

// Reads the rest of a record whose schema word the caller has read and checked: the preview,
// or (full) the picture after it, loaded at the stream's position. Short reads raise
// Archive::EndOfFile; no picture object raises CMyException E_CANNOT_CREATE_BITMAP; a
// picture whose bytes do not load raises CMyException E_CANNOT_OPEN_IMAGE_FILE in words that
// start with `name` and say what is wrong; a record that holds no picture raises the engine's
// failure as `_com_error`.
ovuImage::ImagePtr ReadBitmapRecordBody(Archive& ar, IStream* stream, bool full, const QString& name);

// The words of why the stored picture `name` names was left out, for the failure being
// handled (call inside a catch): a refusal in words as it stands, a record cut short as
// damaged; empty for any other failure.
QString LeftOutPictureWords(const QString& name);
