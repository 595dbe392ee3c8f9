#pragma once

// The stream form in which a job file keeps one graphic (little-endian):
//   u16 schema (0x0100, or 0x0200 with a mask picture) | u32 kind | u32 transparency colour |
//   [schema 0x0200: the mask in the engine's own picture form] |
//   kind 1: a bitmap record | kind 2: u16 schema 0x0100, u32 n, n bytes of the vector
//   picture's saved form (0 when it has none)

#include "document/store/graphictypes.h"
#include "foundation/objectid.h"

#include <memory>

class IStream;

// Writes the record at the stream's position and cuts the stream behind it; the bitmap's
// preview fits the byte budget. A failing engine call raises `_com_error`.
void WriteGraphicRecord(const std::shared_ptr<IStream>& stream, bool previewOnly, const CGraphicValue& value,
                        DWORD previewBudget);

// The job file's identifier of a graphic (and of a mask): the MD5 digest of its record
// written in full, in the job file's id form.
CObjectID MakeGraphicId(const CGraphicValue& value, DWORD previewBudget);
