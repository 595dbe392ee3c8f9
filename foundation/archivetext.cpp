// The stored forms of a text on an archive, and bodies whose length comes from the data.

#include "foundation/archivetext.h"

#include "platform/ansi.h"

#include <QTextCodec>

#include <algorithm>

namespace archivetext {

bool readBody(Archive& ar, QByteArray& out, qint64 n)
{
    out.clear();
    if (n > kMaxBody)
        return false;
    while (out.size() < n) {
        const int old = out.size();
        const DWORD chunk = DWORD(std::min<qint64>(n - old, kChunk));
        out.resize(old + int(chunk));
        const DWORD got = ar.Read(out.data() + old, chunk);
        if (got < chunk) {
            out.resize(old + int(got));
            return false;
        }
    }
    return true;
}

bool isAscii(const char* bytes, std::size_t n)
{
    unsigned char high = 0;
    for (std::size_t i = 0; i < n; ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return high < 0x80;
}

bool asciiDecodesAsItself()
{
    thread_local QTextCodec* learntFor = nullptr;
    thread_local bool answer = false;
    QTextCodec* const codec = ansi::codec();
    if (codec == learntFor)
        return answer;
    answer = true;
    for (int b = 0; b < 0x80 && answer; ++b) {
        const char one = char(b);
        answer = ansi::toUnicode(&one, 1) == QString(QChar(b));
    }
    if (answer) {
        QByteArray pairs(2 * 0x80 * 0x80, Qt::Uninitialized);
        for (int i = 0; i < pairs.size(); ++i)
            pairs[i] = char(i % 2 == 0 ? i / 0x100 : (i / 2) % 0x80);
        answer = ansi::toUnicode(pairs) == QString::fromLatin1(pairs.constData(), pairs.size());
    }
    learntFor = codec;
    return answer;
}

StoredText readStoredText(Archive& ar, LONG count, const char* file, int line)
{
    const auto fail = [&]() {
        if (file)
            throw Archive::EndOfFile(file, line);
        throw Archive::EndOfFile();
    };
    StoredText text;
    if (count == Archive::UnicodeMarker) {
        text.unicode = true;
        count = ar.ReadCount();
        if (count < 0)
            fail();
        if (!readBody(ar, text.bytes, qint64(count) * 2))
            fail();
    } else {
        if (count < 0)
            fail();
        if (!readBody(ar, text.bytes, count))
            fail();
    }
    return text;
}

StoredText readStoredText(Archive& ar, const char* file, int line)
{
    return readStoredText(ar, ar.ReadCount(), file, line);
}

QString utf16FromBytes(const QByteArray& bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort(b[2 * i] | b[2 * i + 1] << 8));
    return text;
}

QString decodeStoredText(const StoredText& stored)
{
    return stored.unicode ? utf16FromBytes(stored.bytes) : ansi::toUnicode(stored.bytes);
}

QByteArray encodeWide(const char16_t* units, size_t n, QByteArray* prefix)
{
    const bool ascii = std::all_of(units, units + n, [](char16_t u) { return u <= 0x7F; });
    QByteArray body;
    if (ascii) {
        body.resize(int(n));
        for (size_t i = 0; i < n; ++i)
            body[int(i)] = char(units[i]);
    } else {
        prefix->append(char(0xFF)).append(char(0xFE)).append(char(0xFF));
        body.resize(int(n * 2));
        for (size_t i = 0; i < n; ++i) {
            body[int(2 * i)] = char(units[i] & 0xFF);
            body[int(2 * i + 1)] = char(units[i] >> 8);
        }
    }
    return body;
}

} // namespace archivetext
