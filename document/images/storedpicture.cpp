#include "document/images/storedpicture.h"

#include "foundation/comerror.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "imaging/picturerefusal.h"
#include "platform/storage/bytestreams.h"

QString StoredPictureName(const CImageRecord& record)
{
    const QString file = GetPathFileName(QString::fromStdU16String(record.File));
    if (file.isEmpty())
        return QStringLiteral("The stored picture of image %1").arg(record.Number);
    return QStringLiteral("The stored picture of image %1 (\"%2\")").arg(record.Number).arg(file);
}

ovuImage::ImagePtr DecodeStoredPicture(QByteArray bytes, const QString& name)
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)) || !picture)
        THROW_MY(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP");
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::QueryInterface(picture, &extended)))
        THROW_MY(E_NOINTERFACE, "E_NOINTERFACE");
    CBytes_IStream stream(&bytes);
    if (const HRESULT hr = extended->LoadFromStream(&stream, 0); FAILED(hr))
        throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, ovuImage::TakeNamedPictureRefusal(hr, name).sentence);
    return picture;
}
