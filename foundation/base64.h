#pragma once

// Base64 (RFC 4648) in the standard and the URL-safe alphabet, and the 22-character
// global identifiers (GIDs) made from 16 bytes.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

// Padded with "=" in both alphabets.
CStringA Base64Encode(const void* bytes, std::size_t count, bool urlSafe);

// Accepts both alphabets, also mixed, with or without the trailing "=". False (and no bytes)
// for a text that cannot be base64: a character outside the alphabets, only "=", or a last
// group of a single character. An empty text is valid and gives no bytes.
bool Base64Decode(const char* text, std::size_t length, QByteArray& bytes);
inline bool Base64Decode(const CStringA& text, QByteArray& bytes)
{
    return Base64Decode(text.data(), text.size(), bytes);
}

// The URL-safe base64 of 16 bytes without its "==": 22 characters.
CStringA ToBase64UrlId(const unsigned char bytes[16]);

// The GID of a GUID: its 16 bytes in memory order (Data1 to Data3 little-endian).
CStringA GidFromGuid(const GUID& guid);
// The GID derived from a source text (a record's identifier, a stored job GID): a text of
// exactly 22 characters is its own GID; any other gets the id of the MD5 digest of its
// 8-bit (ANSI) form.
CStringA GidFromText(const CStringW& text);
CStringA GidFromText(const QString& text);
