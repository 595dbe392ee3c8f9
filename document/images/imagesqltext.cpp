#include "document/images/imagesqltext.h"

#include "foundation/base64.h"
#include "foundation/md5.h"
#include "sql/value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Packed text: URL-safe base64 (padded) of qCompress's form: u32 big-endian unpacked length |
// a zlib stream. Texts written before the length was stored hold the zlib stream alone.
constexpr int kLengthPrefix = 4;
// The old form does not say how long its text is: the reader starts from this many bytes
// per packed byte and grows as zlib asks.
constexpr qsizetype kOldFormRatio = 16;

// The two bytes that open a zlib stream: deflate, a window of at most 32 KiB, and the check
// that makes the pair a multiple of 31.
bool IsZlibHeader(const QByteArray& bytes, int at)
{
    if (bytes.size() < at + 2)
        return false;
    const unsigned cmf = static_cast<unsigned char>(bytes[at]);
    const unsigned flg = static_cast<unsigned char>(bytes[at + 1]);
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

QByteArray WithLengthPrefix(quint32 length, const QByteArray& stream)
{
    QByteArray bytes(kLengthPrefix, '\0');
    bytes[0] = char(length >> 24);
    bytes[1] = char(length >> 16);
    bytes[2] = char(length >> 8);
    bytes[3] = char(length);
    return bytes + stream;
}

CStringA ToStd(const QByteArray& bytes)
{
    return CStringA(bytes.constData(), std::size_t(bytes.size()));
}

const QString kLandmarks = QStringLiteral("Landmarks");

} // namespace

CStringA PackText(const CStringA& text)
{
    if (text.empty())
        return CStringA();
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(text.data()), int(text.size()));
    return Base64Encode(packed.constData(), std::size_t(packed.size()), true);
}

CStringA UnpackText(const CStringA& packed)
{
    QByteArray bytes;
    if (packed.empty() || !Base64Decode(packed, bytes))
        return packed;
    if (IsZlibHeader(bytes, 0)) {
        const qsizetype guess = std::min<qsizetype>(qsizetype(bytes.size()) * kOldFormRatio, 0x7FFFFFFF);
        return ToStd(qUncompress(WithLengthPrefix(quint32(guess), bytes)));
    }
    if (IsZlibHeader(bytes, kLengthPrefix))
        return ToStd(qUncompress(bytes));
    return CStringA();
}

CStringA GidFromGuid(const QUuid& guid)
{
    GUID value;
    value.Data1 = guid.data1;
    value.Data2 = guid.data2;
    value.Data3 = guid.data3;
    std::memcpy(value.Data4, guid.data4, sizeof value.Data4);
    return ::GidFromGuid(value);
}

CStringA GidFromIdText(const CStringA& id)
{
    if (id.size() == 22)
        return id;
    unsigned char digest[16];
    MD5Digest(digest, id.data(), id.size());
    return ToBase64UrlId(digest);
}

ChromaKey ChromaKeyFromImageColumns(const sql::Value& isOn, const sql::Value& profile, const sql::Value& opaque,
                                    const sql::Value& garbage)
{
    ChromaKey key;
    key.Kind = 1;
    key.IsOn = !isOn.IsNull() && isOn.ToInt() != 0;
    if (!profile.IsNull())
        key.Profile = UnpackText(profile.ToAnsiText());
    bool opaqueCut = false, garbageCut = false;
    if (!opaque.IsNull())
        key.Opaque = ParseChromaKeySamples(UnpackText(opaque.ToAnsiText()), &opaqueCut);
    if (!garbage.IsNull())
        key.Garbage = ParseChromaKeySamples(UnpackText(garbage.ToAnsiText()), &garbageCut);
    key.RegionsCut = opaqueCut || garbageCut;
    return key;
}

ChromaKeyColumns ChromaKeyToImageColumns(const ChromaKey& key)
{
    ChromaKeyColumns columns;
    columns.isOn = key.IsOn;
    columns.profile = PackText(key.Profile);
    columns.opaque = PackText(FormatChromaKeySamples(key.Opaque));
    columns.garbage = PackText(FormatChromaKeySamples(key.Garbage));
    return columns;
}

void ReadFaceLandmarks(const QByteArray& bytes, CImageFace& face)
{
    face.Landmarks = CFaceLandmarks();
    if (bytes.isEmpty())
        return;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    // The column keeps Qt's binary JSON form, which Qt 5 still reads.
    const QJsonDocument document = QJsonDocument::fromBinaryData(bytes);
    QT_WARNING_POP
    if (!document.isObject())
        return;
    face.Landmarks = CFaceLandmarks::FromJson(document.object().value(kLandmarks));
}

QByteArray WriteFaceLandmarks(const CImageFace& face)
{
    QJsonObject root;
    root.insert(kLandmarks, CFaceLandmarks::ToJson(face.Landmarks));
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument(root).toBinaryData();
    QT_WARNING_POP
}
