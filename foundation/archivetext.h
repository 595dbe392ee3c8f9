#pragma once

// The stored forms of a text on an archive (8-bit bytes, or UTF-16LE bytes after the
// marker), and the reading of bodies whose length comes from the data. Internal to
// foundation/.

#include "foundation/archive.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>

namespace archivetext {

// Bodies whose length comes from the data are read this much at a time, so a damaged
// length cannot make us allocate more than the data really holds.
constexpr DWORD kChunk = 0x10000;
// The longest body a QByteArray can take in; longer lengths cannot be real.
constexpr qint64 kMaxBody = 0x7FFFFFFF - 0x1000;
// Texts up to this many bytes (identifiers, names, stamps) are read on the stack.
constexpr DWORD kShortText = 256;

// A text as it lies on the archive: 8-bit bytes, or UTF-16LE bytes after the marker.
struct StoredText {
    bool unicode = false;
    QByteArray bytes;
};

// Reads n bytes into out; false when the archive ends first (out then holds what came).
bool readBody(Archive& ar, QByteArray& out, qint64 n);
bool isAscii(const char* bytes, std::size_t n);

// True when the ANSI code page decodes every ASCII text to the same characters, so such a
// text can be widened byte by byte. Learnt once per code page and thread: each byte alone
// and every pair of bytes in a row decode as Latin-1 (a code page with shift sequences or
// other ASCII letters fails).
bool asciiDecodesAsItself();

// Reads either form of a text whose first count has been read. A body cut short, a negative
// count or a second marker raise EndOfFile: located when a file is given, plain otherwise.
StoredText readStoredText(Archive& ar, LONG count, const char* file, int line);
StoredText readStoredText(Archive& ar, const char* file, int line);
QString utf16FromBytes(const QByteArray& bytes);
QString decodeStoredText(const StoredText& stored);

// The stored form of a wide text.
QByteArray encodeWide(const char16_t* units, size_t n, QByteArray* prefix);

// Reads the bytes of `units` units of out's type into out; false when the archive ends first.
template <typename String>
bool readUnits(Archive& ar, String& out, qint64 units)
{
    using Unit = typename String::value_type;
    out.clear();
    if (units * qint64(sizeof(Unit)) > kMaxBody)
        return false;
    qint64 done = 0;
    while (done < units) {
        const qint64 chunk = std::min<qint64>(units - done, kChunk / sizeof(Unit));
        out.resize(std::size_t(done + chunk));
        const DWORD bytes = DWORD(chunk * qint64(sizeof(Unit)));
        if (ar.Read(reinterpret_cast<char*>(&out[0]) + done * qint64(sizeof(Unit)), bytes) < bytes)
            return false;
        done += chunk;
    }
    return true;
}

} // namespace archivetext
