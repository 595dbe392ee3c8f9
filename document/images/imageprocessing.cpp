#include "document/images/imageprocessing.h"

#include "document/images/imagerecord.h"
#include "foundation/archive.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "foundation/comerror.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QByteArray>
#include <QTransform>

namespace {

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

void Check(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

// The picture as a QImage through a PNG file's bytes and back: how a mirror reaches a
// picture of the engine, which has no mirror of its own.
void Mirror(const ovuImage::ImagePtr& picture, bool horizontal, bool vertical)
{
    const QImage mirrored = BitmapToQImage(picture).mirrored(horizontal, vertical);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    mirrored.save(&buffer, "png");
    std::shared_ptr<ovuImage::IImageExtended> extended;
    Check(ovuImage::QueryInterface(picture, &extended));
    CBytes_IStream stream(&bytes);
    Check(extended->LoadFromStream(&stream, 0));
}

} // namespace

void ApplyImageProcessing(const ovuImage::ImagePtr& picture, const CImageProcessing& processing)
{
    const int quarters = ((int(processing.Rotate) % 4) + 4) % 4;
    if (quarters != 0)
        Check(picture->Rotate(float(4 - quarters) * 0.25f));
    if (processing.FlipHorizontal || processing.FlipVertical)
        Mirror(picture, processing.FlipHorizontal, processing.FlipVertical);
    if (processing.LUT.LUT) {
        VARIANT table;
        Check(processing.LUT.LUT->GetTable(&table));
        std::shared_ptr<ovuImage::IImageAdjust> adjust;
        Check(ovuImage::QueryInterface(picture, &adjust));
        Check(adjust->Adjust(table));
    }
}

QImage ApplyOrientationToQImage(const QImage& image, const CImageProcessing& processing, int direction)
{
    QImage result = image;
    qreal angle = 0;
    switch (((int(processing.Rotate) % 4) + 4) % 4) {
    case 1: angle = -90.0 * direction; break;
    case 2: angle = 180.0; break;
    case 3: angle = 90.0 * direction; break;
    default: break;
    }
    if (angle != 0)
        result = result.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    if (processing.FlipHorizontal || processing.FlipVertical)
        result = result.mirrored(processing.FlipHorizontal, processing.FlipVertical);
    return result;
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
