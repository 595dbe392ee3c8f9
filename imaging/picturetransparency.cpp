#include "imaging/picture.h"

// Placeholders until the transparency, options and encoded streams are built.

namespace ovuImage {

HRESULT Picture::SetOption(LONG) { return E_NOTIMPL; }
HRESULT Picture::SetStreamOptions(LONG, LONG) { return E_NOTIMPL; }
HRESULT Picture::ClearMask() { return E_NOTIMPL; }
HRESULT Picture::SetMaskColor(COLORREF) { return E_NOTIMPL; }
HRESULT Picture::SetMaskImage(IImage*) { return E_NOTIMPL; }
HRESULT Picture::GetMaskColor(COLORREF*) { return E_NOTIMPL; }
HRESULT Picture::GetMaskImage(ImagePtr*) { return E_NOTIMPL; }
HRESULT Picture::LoadEncodedFromStream(IStream*, LONG) { return E_NOTIMPL; }
HRESULT Picture::SaveEncodedToStream(IStream*, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT Picture::GetTransparencyKind(LONG*) { return E_NOTIMPL; }
HRESULT Picture::GetTransparencyColor(COLORREF*) { return E_NOTIMPL; }
HRESULT Picture::GetTransparencyMask(ImagePtr*) { return E_NOTIMPL; }

HRESULT CreateVectorImage(VectorImagePtr* image)
{
    if (image)
        image->reset();
    return E_NOTIMPL;
}

} // namespace ovuImage
