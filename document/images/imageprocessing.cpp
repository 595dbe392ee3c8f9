#include "document/images/imageprocessing.h"

#include "document/images/imagerecord.h"
#include "foundation/archive.h"

namespace {

constexpr WORD kLutSchema = 0x0100;
constexpr WORD kSharpenSchema = 0x0100;

QByteArray Bytes(const ArchiveMemory& ar)
{
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

// The look-up table a record refers to: u16 schema 0x0100 | table id (CObjectID) |
// description | u8 kind. The table itself is one of the job's resources, found by its id.
QByteArray WriteLut(const CLUTEntry& entry)
{
    ArchiveMemory ar(64);
    ar.WriteSchema(kLutSchema);
    ar << entry.ID << entry.Description << BYTE(entry.Kind ? 1 : 0);
    return Bytes(ar);
}

CLUTEntry ReadLut(const QByteArray& bytes)
{
    CLUTEntry entry;
    if (bytes.isEmpty())
        return entry;
    QByteArray data = bytes;
    ArchiveMemory ar(data.data(), data.size());
    if ((ar.ReadSchema() >> 8) != (kLutSchema >> 8))
        THROW_BAD_SCHEMA();
    BYTE kind = 0;
    ar >> entry.ID >> entry.Description >> kind;
    entry.Kind = kind != 0;
    return entry;
}

// Sharpening: u16 schema 0x0100 | u8 on | u16 kernel | u16 strength
QByteArray WriteSharpen(const CSharpenValues& sharpen)
{
    ArchiveMemory ar(16);
    ar.WriteSchema(kSharpenSchema);
    ar << BYTE(sharpen.On ? 1 : 0) << sharpen.Kernel << sharpen.Strength;
    return Bytes(ar);
}

CSharpenValues ReadSharpen(const QByteArray& bytes, const CSharpenValues& fallback)
{
    if (bytes.isEmpty())
        return fallback;
    QByteArray data = bytes;
    ArchiveMemory ar(data.data(), data.size());
    if ((ar.ReadSchema() >> 8) != (kSharpenSchema >> 8))
        THROW_BAD_SCHEMA();
    CSharpenValues sharpen;
    BYTE on = 0;
    ar >> on >> sharpen.Kernel >> sharpen.Strength;
    sharpen.On = on != 0;
    return sharpen;
}

} // namespace

bool CImageProcessing::HasProcessing() const
{
    return Rotate != 0 || FlipVertical || FlipHorizontal || LUT.LUT || !LUT.ID.IsEmpty() || Sharpen.On;
}

void CImageProcessing::CopyToImageRecord(CImageRecord& record) const
{
    record.ProcessingRotate = DWORD(Rotate);
    record.ProcessingMirrorVertical = FlipVertical;
    record.ProcessingMirrorHorizontal = FlipHorizontal;
    record.ProcessingLut = LUT.ID.IsEmpty() && !LUT.LUT ? QByteArray() : WriteLut(LUT);
    record.ProcessingSharpen = WriteSharpen(Sharpen);
    record.Flags |= ImageFlagHasProcessing;
}

CImageProcessing CImageProcessing::CopyFromImageRecord(const CImageRecord& record)
{
    CImageProcessing processing;
    if (!(record.Flags & ImageFlagHasProcessing))
        return processing;
    processing.Rotate = LONG(record.ProcessingRotate);
    processing.FlipVertical = record.ProcessingMirrorVertical;
    processing.FlipHorizontal = record.ProcessingMirrorHorizontal;
    processing.LUT = ReadLut(record.ProcessingLut);
    processing.Sharpen = ReadSharpen(record.ProcessingSharpen, processing.Sharpen);
    return processing;
}

NewImageDefaults& GetNewImageDefaults()
{
    static NewImageDefaults defaults;
    return defaults;
}
