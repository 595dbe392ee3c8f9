#include "foundation/base64.h"

#include "foundation/md5.h"
#include "platform/ansi.h"

#include <algorithm>
#include <climits>

namespace {

const char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value of a character of either alphabet; "=" inside a text counts 0; -1 for others.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    switch (c) {
    case '+':
    case '-':
        return 62;
    case '/':
    case '_':
        return 63;
    case '=':
        return 0;
    default:
        return -1;
    }
}

} // namespace

CStringA Base64Encode(const void* bytes, std::size_t count, bool urlSafe)
{
    const char* alphabet = urlSafe ? kUrlSafeAlphabet : kStandardAlphabet;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    CStringA text;
    text.reserve((count * 4 + 8) / 3);
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        text += alphabet[v >> 18 & 63];
        text += alphabet[v >> 12 & 63];
        text += alphabet[v >> 6 & 63];
        text += alphabet[v & 63];
    }
    if (count - i == 1) {
        const unsigned v = unsigned(in[i]) << 16;
        text += alphabet[v >> 18 & 63];
        text += alphabet[v >> 12 & 63];
        text += "==";
    } else if (count - i == 2) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8;
        text += alphabet[v >> 18 & 63];
        text += alphabet[v >> 12 & 63];
        text += alphabet[v >> 6 & 63];
        text += '=';
    }
    return text;
}

bool Base64Decode(const char* text, std::size_t length, QByteArray& bytes)
{
    bytes.clear();
    if (length == 0)
        return true;
    std::size_t m = length;
    while (m > 0 && text[m - 1] == '=')
        --m;
    for (std::size_t i = 0; i < m; ++i)
        if (valueOf(text[i]) < 0)
            return false;
    const std::size_t groups = (m + 3) / 4;
    const std::size_t decodedLength = m - groups;
    // Nothing left, or a last group of one character (a length of the form 4k + 1).
    if (m == groups || 4 * ((decodedLength + 2) / 3) < m)
        return false;
    if (decodedLength > std::size_t(INT_MAX))
        return false;

    bytes.resize(int(decodedLength));
    char* out = bytes.data();
    std::size_t o = 0;
    for (std::size_t i = 0; i < m; i += 4) {
        const std::size_t n = std::min<std::size_t>(4, m - i);
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = v << 6 | unsigned(k < n ? valueOf(text[i + k]) : 0);
        out[o++] = char(v >> 16);
        if (n > 2)
            out[o++] = char(v >> 8);
        if (n > 3)
            out[o++] = char(v);
    }
    return true;
}

CStringA ToBase64UrlId(const unsigned char bytes[16])
{
    CStringA text = Base64Encode(bytes, 16, true);
    text.resize(text.find('='));
    return text;
}

CStringA GidFromGuid(const GUID& guid)
{
    unsigned char bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(guid.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<unsigned char>(guid.Data2 >> (8 * i));
        bytes[6 + i] = static_cast<unsigned char>(guid.Data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = guid.Data4[i];
    return ToBase64UrlId(bytes);
}

CStringA GidFromText(const QString& text)
{
    const CStringA ansiText = ansi::toStd(text);
    if (text.size() == 22)
        return ansiText;
    unsigned char digest[16];
    MD5Digest(digest, ansiText.data(), ansiText.size());
    return ToBase64UrlId(digest);
}

CStringA GidFromText(const CStringW& text)
{
    return GidFromText(QString::fromUtf16(text.data(), int(text.size())));
}
