#include "document/core/document.h"
#include "document/store/onerror.h"
#include "foundation/myexception.h"

#include <QImage>

namespace {

[[noreturn]] void NotBuilt(const char* name)
{
    throw CMyException(E_NOTIMPL, name);
}

} // namespace

CObjectID CTheDocument::AddBackgroundQImage(const QString&, const QString&, const QString&, const QImage&)
{
    NotBuilt("AddBackgroundQImage");
}

ovuImage::ImagePtr CTheDocument::GetCachedBackgroundBitmap(const CObjectID&, OnError&)
{
    NotBuilt("GetCachedBackgroundBitmap");
}

ovuImage::ImagePtr CTheDocument::GetImageBackgroundBitmap(const CObjectID&)
{
    NotBuilt("GetImageBackgroundBitmap");
}

ovuImage::ImagePtr CTheDocument::GetImageCachedBackgroundBitmap(const CObjectID&, OnError&)
{
    NotBuilt("GetImageCachedBackgroundBitmap");
}
