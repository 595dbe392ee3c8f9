#include "imaging/picture.h"

namespace ovuImage {

HRESULT Picture::SetOption(LONG option)
{
    m_option = option;
    return S_OK;
}

HRESULT Picture::SetStreamOptions(LONG options, LONG)
{
    m_streamOptions = options;
    return S_OK;
}

HRESULT Picture::ClearMask()
{
    m_maskColor = NO_COLOR;
    m_maskImage.reset();
    return S_OK;
}

HRESULT Picture::SetMaskColor(COLORREF color)
{
    m_maskImage.reset();
    m_maskColor = color;
    return S_OK;
}

// The mask is kept as an independent copy, so that later changes of the caller's picture
// do not reach it.
HRESULT Picture::SetMaskImage(IImage* mask)
{
    if (!mask)
        return E_POINTER;
    ImagePtr copy;
    HRESULT hr = CreateImage(&copy);
    if (FAILED(hr) || FAILED(hr = copy->CopyFrom(mask)))
        return hr;
    m_maskColor = NO_COLOR;
    m_maskImage = std::move(copy);
    return S_OK;
}

HRESULT Picture::GetMaskColor(COLORREF* color)
{
    if (!color)
        return E_POINTER;
    *color = m_maskColor;
    return S_OK;
}

HRESULT Picture::GetMaskImage(ImagePtr* mask)
{
    if (!mask)
        return E_POINTER;
    *mask = m_maskImage;
    return S_OK;
}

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
