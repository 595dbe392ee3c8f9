#include "platform/guid.h"

#include "platform/hresult.h"

#include <QRandomGenerator>
#include <QString>
#include <QUuid>

#include <cctype>
#include <cstring>

QUuid GuidToQUuid(const GUID& guid)
{
    return QUuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                 guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

GUID GuidFromQUuid(const QUuid& uuid)
{
    GUID guid;
    guid.Data1 = uuid.data1;
    guid.Data2 = uuid.data2;
    guid.Data3 = uuid.data3;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = uuid.data4[i];
    return guid;
}

QByteArray GuidToBytes(const GUID& guid)
{
    QByteArray bytes(16, '\0');
    auto* b = reinterpret_cast<unsigned char*>(bytes.data());
    for (int i = 0; i < 4; ++i)
        b[i] = BYTE(guid.Data1 >> (8 * i));
    b[4] = BYTE(guid.Data2);
    b[5] = BYTE(guid.Data2 >> 8);
    b[6] = BYTE(guid.Data3);
    b[7] = BYTE(guid.Data3 >> 8);
    for (int i = 0; i < 8; ++i)
        b[8 + i] = guid.Data4[i];
    return bytes;
}

GUID GuidFromBytes(const BYTE b[16])
{
    GUID guid;
    guid.Data1 = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    guid.Data2 = WORD(b[4] | b[5] << 8);
    guid.Data3 = WORD(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = b[8 + i];
    return guid;
}

bool GuidFromBytes(const QByteArray& bytes, GUID* guid)
{
    if (bytes.size() != 16 || !guid)
        return false;
    *guid = GuidFromBytes(reinterpret_cast<const BYTE*>(bytes.constData()));
    return true;
}

QString GuidToString(const GUID& guid)
{
    // QUuid writes lower case with the same grouping.
    return GuidToQUuid(guid).toString(QUuid::WithBraces).toUpper();
}

bool GuidFromString(const QString& text, GUID* guid)
{
    if (!guid || text.size() != 38 || !text.startsWith(QLatin1Char('{')) || !text.endsWith(QLatin1Char('}')))
        return false;
    for (int i = 1; i < 37; ++i) {
        const QChar c = text[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? c != QLatin1Char('-') : !(c.unicode() < 128 && std::isxdigit(c.toLatin1())))
            return false;
    }
    *guid = GuidFromQUuid(QUuid(text));
    return true;
}

GUID NewGuid()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    BYTE bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    GUID guid = GuidFromBytes(bytes);
    guid.Data3 = WORD((guid.Data3 & 0x0FFF) | 0x4000);   // version 4
    guid.Data4[0] = BYTE((guid.Data4[0] & 0x3F) | 0x80); // RFC 4122 variant
    return guid;
}

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_INVALIDARG;
    *guid = NewGuid();
    return S_OK;
}
