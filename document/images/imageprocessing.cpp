#include "document/images/imageprocessing.h"

#include "document/images/imagerecord.h"
#include "foundation/archive.h"

#include <QByteArray>

namespace {

const BYTE kSharpenMarker = 0x2A;
const WORD kSharpenSchema = 0x0100;

template <class T>
QByteArray FormOf(const T& value)
{
    ArchiveMemory ar(256);
    ar << value;
    return QByteArray(reinterpret_cast<const char*>(ar.GetBuffer()), int(ar.GetSize()));
}

template <class T>
void ReadForm(QByteArray form, T& value)
{
    ArchiveMemory ar(form.data(), form.size());
    ar >> value;
}

} // namespace

Archive& operator<<(Archive& ar, const CSharpenValues& values)
{
    ar << kSharpenMarker;
    ar.WriteSchema(kSharpenSchema);
    return ar << BYTE(values.On ? 1 : 0) << values.Kernel << values.Strength;
}

Archive& operator>>(Archive& ar, CSharpenValues& values)
{
    BYTE marker = 0;
    ar >> marker;
    if (marker != kSharpenMarker || ar.ReadSchema() >> 8 != kSharpenSchema >> 8)
        THROW_BAD_SCHEMA();
    BYTE on = 0;
    ar >> on >> values.Kernel >> values.Strength;
    values.On = on != 0;
    return ar;
}

bool CImageProcessing::HasProcessing() const
{
    // An entry that only names a table applies nothing.
    return Rotate != 0 || FlipVertical || FlipHorizontal || LUT.LUT || Sharpen.On;
}

void CImageProcessing::CopyToImageRecord(CImageRecord& record) const
{
    record.Flags |= ImageFlagHasProcessing;
    record.ProcessingRotate = DWORD(Rotate);
    record.ProcessingMirrorVertical = FlipVertical;
    record.ProcessingMirrorHorizontal = FlipHorizontal;
    record.ProcessingLut = FormOf(LUT);
    record.ProcessingSharpen = FormOf(Sharpen);
}

CImageProcessing CImageProcessing::CopyFromImageRecord(const CImageRecord& record)
{
    CImageProcessing processing;
    if (!(record.Flags & ImageFlagHasProcessing))
        return processing;
    processing.Rotate = LONG(record.ProcessingRotate);
    processing.FlipVertical = record.ProcessingMirrorVertical;
    processing.FlipHorizontal = record.ProcessingMirrorHorizontal;
    ReadForm(record.ProcessingLut, processing.LUT);
    ReadForm(record.ProcessingSharpen, processing.Sharpen);
    return processing;
}

NewImageDefaults& GetNewImageDefaults()
{
    static NewImageDefaults defaults;
    return defaults;
}
