#pragma once

// The character and paragraph format records of the text objects. Both cross the object
// interfaces with fixed layouts, so they are plain records with their offsets checked.
//
// TextCharFormat, 96 bytes little-endian:
//   0 u32 record size (96)      4 u32 mask            8 double size
//  16 u32 effects               20 u32 colour (COLORREF)
//  24 u16 code page             26 byte reserved      27 byte face detail (cleared with a new face)
//  28 u16 flag word             30 u16 opacity 0-255  32 32 UTF-16 units face name, NUL-terminated
// TextParaFormat, 16 bytes: u32 record size (16), u32 mask, u32 alignment, u32 zero.

#include "platform/wintypes.h"

#include <QString>

#include <cstddef>

namespace ovuImage {

// Mask bits of TextCharFormat: which members a write sets, or which a read found uniform.
enum : DWORD {
    CFM_SIZE = 0x1,
    CFM_BOLD = 0x2,
    CFM_ITALIC = 0x4,
    CFM_UNDERLINE = 0x8,
    CFM_STRIKEOUT = 0x10,
    CFM_COLOR = 0x20,
    CFM_CODEPAGE = 0x40,
    CFM_FACE = 0x100,
    CFM_FLAGS = 0x200,
    CFM_OPACITY = 0x400,
    CFM_FULL = 0x53F, // what the text dialog asks for
};

// Effects bits of TextCharFormat.
enum : DWORD { CFE_BOLD = 0x1, CFE_ITALIC = 0x2, CFE_UNDERLINE = 0x4, CFE_STRIKEOUT = 0x8 };

// Paragraph alignment and the mask bit of TextParaFormat.
enum : DWORD { PFM_ALIGNMENT = 0x1 };
enum : DWORD { PFA_LEFT = 0, PFA_CENTER = 1, PFA_RIGHT = 2 };

struct TextCharFormat {
    DWORD recordSize = sizeof(TextCharFormat);
    DWORD mask = 0;
    double size = 0;
    DWORD effects = 0;
    DWORD color = 0; // 0x00BBGGRR
    USHORT codePage = 0;
    BYTE reserved = 0;
    BYTE faceDetail = 0;
    USHORT flags = 0; // bit 0: a marked character; the engine only carries it
    USHORT opacity = 0;
    char16_t faceName[32] = {};

    QString Face() const;
    // Sets the face (at most 31 characters) and clears the face detail byte.
    void SetFace(const QString& face);
};

struct TextParaFormat {
    DWORD recordSize = sizeof(TextParaFormat);
    DWORD mask = 0;
    DWORD alignment = PFA_LEFT;
    DWORD reserved = 0;
};

static_assert(sizeof(TextCharFormat) == 96);
static_assert(offsetof(TextCharFormat, size) == 8);
static_assert(offsetof(TextCharFormat, effects) == 16);
static_assert(offsetof(TextCharFormat, color) == 20);
static_assert(offsetof(TextCharFormat, codePage) == 24);
static_assert(offsetof(TextCharFormat, faceDetail) == 27);
static_assert(offsetof(TextCharFormat, flags) == 28);
static_assert(offsetof(TextCharFormat, opacity) == 30);
static_assert(offsetof(TextCharFormat, faceName) == 32);
static_assert(sizeof(TextParaFormat) == 16);

// The format of a new text: size 1.0, black, opaque, "Times New Roman", every member valid.
TextCharFormat DefaultCharFormat();
TextParaFormat DefaultParaFormat();

// Copies the members the source's mask names into the target (the effects bit by bit).
void ApplyCharFormat(TextCharFormat& target, const TextCharFormat& source);
void ApplyParaFormat(TextParaFormat& target, const TextParaFormat& source);

// The mask bits (of `mask`) whose members are equal in both formats.
DWORD SameCharMembers(const TextCharFormat& a, const TextCharFormat& b, DWORD mask);

// Every byte equal, the mask included.
bool SameBytes(const TextCharFormat& a, const TextCharFormat& b);

} // namespace ovuImage
