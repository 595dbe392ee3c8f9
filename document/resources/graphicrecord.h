#pragma once

// The stream form in which a job file keeps one graphic (little-endian):
//   u16 schema (0x0100, or 0x0200 with a mask picture) | u32 kind | u32 transparency colour |
//   [schema 0x0200: the mask in the engine's own picture form] |
//   kind 1: a bitmap record | kind 2: u16 schema 0x0100, u32 n, n bytes of the vector
//   picture's saved form (0 when it has none)

#include "document/store/graphictypes.h"
#include "foundation/objectid.h"

#include <QString>

#include <memory>

class IStream;

// Writes the record at the stream's position and cuts the stream behind it; the bitmap's
// preview fits the byte budget. A failing engine call raises `_com_error`.
void WriteGraphicRecord(const std::shared_ptr<IStream>& stream, bool previewOnly, const CGraphicValue& value,
                        DWORD previewBudget);

// The job file's identifier of a graphic (and of a mask): the MD5 digest of its record
// written in full, in the job file's id form.
CObjectID MakeGraphicId(const CGraphicValue& value, DWORD previewBudget);

// Reads the record from the stream's position: the preview, or (full) the full picture,
// with the stored transparency applied to the bitmap, under the key given. A record whose
// schema (or whose picture's schema) is not of version 1 or 2 gives an empty value (or a
// value without its picture). A record cut short, or a mask whose bytes do not make a
// picture, raises Archive::EndOfFile; picture bytes all there that do not decode raise
// CMyException E_CANNOT_OPEN_IMAGE_FILE in words that start with `name` and say what is
// wrong; no picture object raises CMyException E_CANNOT_CREATE_BITMAP.
CGraphicValue ReadGraphicRecord(const std::shared_ptr<IStream>& stream, bool full, const GraphicKey& key,
                                const QString& name);

// The kind word of the record; 0 when its schema is not of version 1 or 2.
LONG ReadStoredGraphicKind(const std::shared_ptr<IStream>& stream);

// The record's transparency: its colour and, for schema 2, its mask. A schema not of
// version 1 or 2 gives none (NO_COLOR, no mask).
CGraphicValue::Transparency ReadGraphicTransparency(const std::shared_ptr<IStream>& stream);

// The key of a graphic read from a place: the MD5 digest of the tag's bytes and one 0 byte,
// then the text's UTF-16LE code units, then (when given) the number as 4 little-endian bytes.
GraphicKey MakePlaceKey(const char* tag, const CStringW& text);
GraphicKey MakePlaceKey(const char* tag, const CStringW& text, DWORD number);
