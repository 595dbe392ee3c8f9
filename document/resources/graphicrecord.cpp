/*
 * Turns a graphic value into the job file's record and back, and derives the keys that name
 * graphics. The archive and the picture engine work on one shared stream position, so fields must
 * be handled in exactly the record's order: schema, kind, colour, mask, picture. Readers check the
 * schema first and give an empty answer for an unknown version. Identifiers are digests of the
 * written record, so changing the bytes written changes the identifier of the same graphic.
 */
#include "document/resources/graphicrecord.h"

#include "document/details/details.h"
#include "document/resources/bitmaprecord.h"
#include "document/store/storedpicturebytes.h"
#include "foundation/archive.h"
#include "foundation/comerror.h"
#include "foundation/md5.h"
#include "foundation/myexception.h"
#include "platform/storage/bytestreams.h"

#include <cstring>

namespace {

constexpr WORD kSchema = 0x0100;
constexpr WORD kSchemaWithMask = 0x0200;

void Check(HRESULT hr, const IID& iid)
{
    if (FAILED(hr))
        ThrowComError(hr, iid);
}

} // namespace

void WriteGraphicRecord(const std::shared_ptr<IStream>& stream, bool previewOnly, const CGraphicValue& value,
                        DWORD previewBudget)
{
    ArchiveStream ar(stream);
    // The mask alone decides the schema, because the reader loads a mask just when the major
    // version is 2.
    ar.WriteSchema(value.mask ? kSchemaWithMask : kSchema);
    ar << DWORD(value.kind) << DWORD(value.transparencyColor);
    if (value.mask) {
        std::shared_ptr<ovuImage::IImageExtended> ext;
        Check(ovuImage::QueryInterface(value.mask, &ext), ovuImage::IID_IImage);
        Check(value.mask->SetStreamOptions(0, 0), ovuImage::IID_IImage);
        Check(ext->SaveToStream(stream.get(), 0), ovuImage::IID_IImage);
    }
    if (value.kind == CGraphicValue::Bitmap) {
        WriteBitmapRecord(stream, previewOnly, value.bitmap, previewBudget);
    } else if (value.kind == CGraphicValue::Vector) {
        ar.WriteSchema(kSchema);
        // The vector's length is unknown until it is saved, so a zero is written at p and patched
        // afterwards: with p = 10 and the end at 114, the length is 114 - 10 - 4 = 100. The last
        // seek returns to the end, or Truncate below would cut the picture off. Without
        // IVectorPersist the zero stays and reads back as no picture.
        const LONG p = ar.Seek(0, 1);
        ar << DWORD(0);
        std::shared_ptr<ovuImage::IVectorPersist> persist;
        if (SUCCEEDED(ovuImage::QueryInterface(value.vectorImage, &persist))) {
            Check(persist->Save(stream.get(), 0), ovuImage::IID_IVectorPersist);
            const LONG end = ar.Seek(0, 1);
            ar.Seek(p, 0);
            ar << DWORD(end - p - 4);
            ar.Seek(end, 0);
        }
    }
    ar.Truncate();
}

// The full record goes into a stream that digests it, and the 16 digest bytes fill the GUID. Equal
// content gives an equal identifier, but another previewBudget can change it, since the preview is
// part of the record.
CObjectID MakeGraphicId(const CGraphicValue& value, DWORD previewBudget)
{
    auto stream = std::make_shared<CMD5_IStream>();
    WriteGraphicRecord(stream, false, value, previewBudget);
    const QByteArray digest = stream->GetDigest();
    GUID guid;
    std::memcpy(&guid, digest.constData(), sizeof guid);
    return CObjectID(QString::fromLatin1(QByteArray::fromStdString(GuidToIdString(guid))));
}

namespace {

constexpr WORD kSchemaVersion1 = 1;
constexpr WORD kSchemaVersion2 = 2;

// Only the high byte counts: 0x0100 and 0x0105 both give version 1, while 0x0300 is refused.
bool IsReadableSchema(WORD schema)
{
    const WORD major = schema >> 8;
    return major == kSchemaVersion1 || major == kSchemaVersion2;
}

// Seeks to the end to measure and back again, so the reading position is unchanged.
LONG Remaining(Archive& ar)
{
    const LONG here = ar.Seek(0, 1);
    const LONG end = ar.Seek(0, 2);
    ar.Seek(here, 0);
    return end - here;
}

// The n bytes at the archive's position; fewer raise Archive::EndOfFile.
QByteArray ReadBytes(Archive& ar, DWORD n)
{
    // Checked before the allocation, so a damaged length cannot ask for a huge buffer. A length
    // that passes fits a LONG, which keeps int(n) below from overflowing.
    if (LONGLONG(n) > Remaining(ar))
        throw Archive::EndOfFile();
    QByteArray bytes(int(n), '\0');
    if (ar.Read(bytes.data(), n) != n)
        throw Archive::EndOfFile();
    return bytes;
}

ovuImage::ImagePtr NewPicture()
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    return picture;
}

// A bitmap record: the preview, or the full picture behind it, its bytes read wholly before
// they are decoded.
ovuImage::ImagePtr ReadGraphicBitmap(Archive& ar, bool full, const QString& name)
{
    if (!IsReadableSchema(ar.ReadSchema()))
        return nullptr;
    DWORD size = 0;
    ar >> size;
    if (full) {
        if (LONGLONG(size) > Remaining(ar))
            throw Archive::EndOfFile();
        // Steps over the preview to the length of the full picture behind it: from position 20
        // with a preview of 100 bytes, reading goes on at 120.
        ar.Seek(ar.Seek(0, 1) + LONG(size), 0);
        ar >> size;
    }
    return DecodeStoredPicture(ReadBytes(ar, size), name);
}

// Takes the whole saved form out of the archive first, so the loader sees just its own bytes.
// Unlike NewPicture, a vector object that cannot be created gives null here.
ovuImage::VectorImagePtr ReadGraphicVector(Archive& ar)
{
    if (!IsReadableSchema(ar.ReadSchema()))
        return nullptr;
    DWORD size = 0;
    ar >> size;
    QByteArray bytes = ReadBytes(ar, size);
    ovuImage::VectorImagePtr vector;
    std::shared_ptr<ovuImage::IVectorPersist> persist;
    if (FAILED(ovuImage::CreateVectorImage(&vector)) || !vector ||
        FAILED(ovuImage::QueryInterface(vector, &persist)))
        return nullptr;
    CBytes_IStream stream(&bytes);
    // A saved form that does not load leaves the graphic without its picture, as a
    // missing one does.
    if (bytes.isEmpty() || FAILED(persist->Load(&stream, 0)))
        return nullptr;
    return vector;
}

struct RecordHead {
    bool readable = false;
    LONG kind = CGraphicValue::Empty;
    CGraphicValue::Transparency transparency;
};

// The mask is loaded straight from the stream between archive reads, so both arguments must stand
// for the same stream and the same position.
RecordHead ReadHead(Archive& ar, IStream* stream)
{
    RecordHead head;
    const WORD schema = ar.ReadSchema();
    if (!IsReadableSchema(schema))
        return head;
    head.readable = true;
    DWORD color = 0;
    ar >> head.kind >> color;
    head.transparency.color = color;
    if (schema >> 8 == kSchemaVersion2) {
        const ovuImage::ImagePtr mask = NewPicture();
        std::shared_ptr<ovuImage::IImageExtended> ext;
        Check(ovuImage::QueryInterface(mask, &ext), ovuImage::IID_IImage);
        // The mask's form carries its own length: bytes that do not make one are a record
        // that ends before its mask does.
        if (FAILED(ext->LoadFromStream(stream, 0)))
            throw Archive::EndOfFile();
        head.transparency.mask = mask;
    }
    return head;
}

} // namespace

CGraphicValue ReadGraphicRecord(const std::shared_ptr<IStream>& stream, bool full, const GraphicKey& key,
                                const QString& name)
{
    ArchiveStream ar(stream);
    const RecordHead head = ReadHead(ar, stream.get());
    if (!head.readable)
        return CGraphicValue();
    if (head.kind == CGraphicValue::Bitmap) {
        const ovuImage::ImagePtr bitmap = ReadGraphicBitmap(ar, full, name);
        if (bitmap) {
            // The colour wins over the mask, and with neither the bitmap's mask is cleared, so the
            // record alone decides the transparency.
            const auto& [color, mask] = head.transparency;
            if (color != ovuImage::NO_COLOR)
                Check(bitmap->SetMaskColor(color), ovuImage::IID_IImage);
            else if (mask)
                Check(bitmap->SetMaskImage(mask.get()), ovuImage::IID_IImage);
            else
                Check(bitmap->ClearMask(), ovuImage::IID_IImage);
        }
        return CGraphicValue(bitmap, head.transparency, key);
    }
    if (head.kind == CGraphicValue::Vector)
        return CGraphicValue(ReadGraphicVector(ar), key);
    return CGraphicValue();
}

// Stops after the first six bytes, schema and kind, so no mask or picture is decoded.
LONG ReadStoredGraphicKind(const std::shared_ptr<IStream>& stream)
{
    ArchiveStream ar(stream);
    const WORD schema = ar.ReadSchema();
    if (!IsReadableSchema(schema))
        return CGraphicValue::Empty;
    LONG kind = 0;
    ar >> kind;
    return kind;
}

CGraphicValue::Transparency ReadGraphicTransparency(const std::shared_ptr<IStream>& stream)
{
    ArchiveStream ar(stream);
    return ReadHead(ar, stream.get()).transparency;
}

namespace {

// Feeds single bytes in a fixed order, so keys do not depend on the machine's byte order: the
// character 0x0041 gives 41 00, the number 258 gives 02 01 00 00. The tag's length includes its
// terminator, which marks where the text begins.
GraphicKey PlaceKey(const char* tag, const CStringW& text, const DWORD* number)
{
    CMD5 md5;
    md5.Update(tag, std::strlen(tag) + 1);
    for (const char16_t c : text) {
        const unsigned char unit[2] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)};
        md5.Update(unit, 2);
    }
    if (number) {
        const DWORD n = *number;
        const unsigned char bytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
        md5.Update(bytes, 4);
    }
    GraphicKey key;
    md5.Final(key.data());
    return key;
}

} // namespace

GraphicKey MakePlaceKey(const char* tag, const CStringW& text)
{
    return PlaceKey(tag, text, nullptr);
}

GraphicKey MakePlaceKey(const char* tag, const CStringW& text, DWORD number)
{
    return PlaceKey(tag, text, &number);
}
