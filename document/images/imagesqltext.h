#pragma once

// How the SQL job's image tables write texts, ids and face data: packed texts (zlib, then
// URL-safe base64), global ids, chroma keys as their ImageChromaKeys columns, and the face
// landmarks as a binary JSON document.

#include "document/images/imageface.h"
#include "document/store/chromakey.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QUuid>

namespace sql {
class Value;
}

// The text compressed and written as URL-safe base64; empty for an empty text.
CStringA PackText(const CStringA& text);
// A packed text back; any text that is not base64 is taken as it stands, and bytes that do
// not uncompress read as empty.
CStringA UnpackText(const CStringA& packed);

// The 22-character global id of a GUID: URL-safe base64 of its 16 bytes without padding.
CStringA GidFromGuid(const QUuid& guid);
// A 22-character text stays; any other gives the encoded MD5 digest of its 8-bit text.
CStringA GidFromIdText(const CStringA& id);

// The chroma key of an image's ImageChromaKeys columns (NULL columns as null values).
ChromaKey ChromaKeyFromImageColumns(const sql::Value& isOn, const sql::Value& profile, const sql::Value& opaque,
                                    const sql::Value& garbage);
// The packed columns of a chroma key; a column is empty where the key has nothing.
struct ChromaKeyColumns {
    bool isOn = false;
    CStringA profile;
    CStringA opaque;
    CStringA garbage;
    // Off with nothing to keep: the row is deleted instead.
    bool IsEmpty() const { return !isOn && profile.empty() && opaque.empty() && garbage.empty(); }
};
ChromaKeyColumns ChromaKeyToImageColumns(const ChromaKey& key);

// The 21 landmark points of a face from its Landmarks column; NaN points where the bytes or
// a member are missing or unreadable.
void ReadFaceLandmarks(const QByteArray& bytes, CImageFace& face);
QByteArray WriteFaceLandmarks(const CImageFace& face);
