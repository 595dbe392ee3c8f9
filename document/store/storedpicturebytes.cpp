/*
 * Creates an empty picture object, then fills it from bytes in memory through its extended
 * interface.
 */
#include "document/store/storedpicturebytes.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "imaging/picturerefusal.h"
#include "platform/storage/bytestreams.h"

ovuImage::ImagePtr DecodeStoredPicture(QByteArray bytes, const QString& name)
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    // The stream works on the by-value parameter, which outlives it.
    CBytes_IStream stream(&bytes);
    // extended is a second interface of the same object, so loading through it fills picture.
    if (const HRESULT hr = extended->LoadFromStream(&stream, 0); FAILED(hr))
        throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, ovuImage::TakeNamedPictureRefusal(hr, name).sentence);
    return picture;
}
