// The picture readers of the imaging engine. The first byte picks the reader, the rest is
// what it reads: a stream that may hold the engine's own picture form or a picture file,
// the bytes of a picture file, or a vector picture's saved form (SVG, WMF or EMF inside).
// A read may only fail with an HRESULT; a picture that reads must save and read back to
// the same pixels, and a vector that reads must save, read back and draw.

#include "guiapp.h"
#include "fuzzsupport.h"
#include "imaging/ovuimage.h"
#include "platform/storage/bytestreams.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using fuzz::Require;

QByteArray OwnForm(const ovuImage::ImagePtr& picture)
{
    std::shared_ptr<ovuImage::IImageExtended> ext;
    Require(ovuImage::QueryInterface(picture, &ext) == S_OK, "a picture without its extended interface");
    QByteArray bytes;
    CBytes_IStream stream(&bytes);
    Require(ext->SaveToStream(&stream, 0) == S_OK, "a picture that read does not save");
    return bytes;
}

void CheckPicture(QByteArray input, bool encoded)
{
    ovuImage::ImagePtr picture;
    Require(ovuImage::CreateImage(&picture) == S_OK, "no picture object");
    std::shared_ptr<ovuImage::IImageExtended> ext;
    ovuImage::QueryInterface(picture, &ext);
    CBytes_IStream stream(&input);
    const HRESULT hr = encoded ? ext->LoadEncodedFromStream(&stream, 0) : ext->LoadFromStream(&stream, 0);
    if (FAILED(hr))
        return;
    QByteArray first = OwnForm(picture);
    ovuImage::ImagePtr again;
    ovuImage::CreateImage(&again);
    std::shared_ptr<ovuImage::IImageExtended> againExt;
    ovuImage::QueryInterface(again, &againExt);
    CBytes_IStream saved(&first);
    Require(againExt->LoadFromStream(&saved, 0) == S_OK, "a saved picture does not read back");
    Require(OwnForm(again) == first, "a saved picture reads back to other pixels");
}

void CheckVector(QByteArray input)
{
    ovuImage::VectorImagePtr vector;
    Require(ovuImage::CreateVectorImage(&vector) == S_OK, "no vector object");
    std::shared_ptr<ovuImage::IVectorPersist> persist;
    Require(ovuImage::QueryInterface(vector, &persist) == S_OK, "a vector without its saved form");
    CBytes_IStream stream(&input);
    if (FAILED(persist->Load(&stream, 0)))
        return;
    QByteArray first;
    CBytes_IStream out(&first);
    Require(persist->Save(&out, 0) == S_OK, "a vector that read does not save");
    Require(input.startsWith(first), "a vector saves other bytes than it read");
    QImage canvas(16, 16, QImage::Format_ARGB32);
    canvas.fill(0);
    QPainter painter(&canvas);
    vector->Draw(&painter, QRectF(0, 0, 16, 16));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] % 3) {
    case 0: CheckPicture(rest, false); break;
    case 1: CheckPicture(rest, true); break;
    case 2: CheckVector(rest); break;
    }
    return 0;
}
