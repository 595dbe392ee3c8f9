/*
 * Each call on a picture made here goes with its arguments unchanged to one engine picture held in
 * a shared pointer, and that picture's HRESULT comes back as the answer. The template answers the
 * IImage part, and the class derived from it adds the calls that IImageExtended brings. An
 * override sees only calls made on the wrapper: when the engine picture calls one of its own
 * methods while it works, the override is not reached.
 */
#pragma once

// Pictures for tests that hand every call on to a real engine picture; a test derives one
// and overrides only what it scripts. `Interface` is the interface the picture offers:
// IImage alone (how a caller meets a picture without the engine's other interfaces) or
// IImageExtended.

#include "imaging/ovuimage.h"

#include <gtest/gtest.h>

#include <memory>

namespace picturetest {

template <class Interface>
class ForwardingPicture : public Interface {
public:
    // A new empty engine picture underneath.
    ForwardingPicture()
    {
        // CreateImage hands out a plain ImagePtr, so the interface the forwarders need is queried
        // from it. gtest's ASSERT macros cannot stand in a constructor, and EXPECT_EQ notes a
        // failure and goes on.
        ovuImage::ImagePtr real;
        EXPECT_EQ(ovuImage::CreateImage(&real), S_OK);
        EXPECT_EQ(ovuImage::QueryInterface(real, &m_real), S_OK);
    }
    // Wraps a picture the test has made. It must offer Interface, as the forwarders use m_real
    // without a check.
    explicit ForwardingPicture(const ovuImage::ImagePtr& real)
    {
        EXPECT_EQ(ovuImage::QueryInterface(real, &m_real), S_OK);
    }

    HRESULT GetWidth(LONG* width) override { return m_real->GetWidth(width); }
    HRESULT GetHeight(LONG* height) override { return m_real->GetHeight(height); }
    // The source is handed on as it is: if it is a forwarding picture too, the engine reads it
    // through that picture's overrides.
    HRESULT CopyFrom(ovuImage::IImage* source) override { return m_real->CopyFrom(source); }
    HRESULT Resample(LONG w, LONG h, LONG bpp) override { return m_real->Resample(w, h, bpp); }
    HRESULT ResampleAlt(LONG w, LONG h, LONG bpp) override { return m_real->ResampleAlt(w, h, bpp); }
    HRESULT LoadFile(const QString& path, LONG flags) override { return m_real->LoadFile(path, flags); }
    HRESULT SaveFile(const QString& path, LONG type, LONG bpp, LONG quality) override
    {
        return m_real->SaveFile(path, type, bpp, quality);
    }
    HRESULT HasExtraBuffer(bool* answer) override { return m_real->HasExtraBuffer(answer); }
    HRESULT HasTransparency(bool* answer) override { return m_real->HasTransparency(answer); }
    HRESULT ProcessBitmap(ovuImage::IBitmapProcess* p, LONG mode) override { return m_real->ProcessBitmap(p, mode); }
    HRESULT Rotate(float turns) override { return m_real->Rotate(turns); }
    HRESULT SetHueKey(float a, float b, float c, float d, float e) override { return m_real->SetHueKey(a, b, c, d, e); }
    HRESULT SetOption(LONG option) override { return m_real->SetOption(option); }
    HRESULT SetStreamOptions(LONG options, LONG reserved) override { return m_real->SetStreamOptions(options, reserved); }
    HRESULT ClearMask() override { return m_real->ClearMask(); }
    HRESULT SetMaskColor(ovuImage::COLORREF color) override { return m_real->SetMaskColor(color); }
    HRESULT SetMaskImage(ovuImage::IImage* mask) override { return m_real->SetMaskImage(mask); }
    HRESULT GetMaskColor(ovuImage::COLORREF* color) override { return m_real->GetMaskColor(color); }
    // The mask comes back as the engine picture gives it, with no forwarding picture put round it.
    HRESULT GetMaskImage(ovuImage::ImagePtr* mask) override { return m_real->GetMaskImage(mask); }

protected:
    // Typed as Interface, so the derived class reaches the extended calls without another query;
    // protected, so an override can still pass its call on.
    std::shared_ptr<Interface> m_real;
};

class ForwardingExtendedPicture : public ForwardingPicture<ovuImage::IImageExtended> {
public:
    using ForwardingPicture::ForwardingPicture;

    HRESULT Initialize(LONG reserved) override { return m_real->Initialize(reserved); }
    // The engine picture reads on from the stream's current position, so an override that reads
    // first must seek back before it forwards.
    HRESULT LoadFromStream(IStream* stream, LONG reserved) override { return m_real->LoadFromStream(stream, reserved); }
    HRESULT SaveToStream(IStream* stream, LONG reserved) override { return m_real->SaveToStream(stream, reserved); }
    HRESULT LoadFileScaled(const QString& path, LONG w, LONG h) override { return m_real->LoadFileScaled(path, w, h); }
    HRESULT LoadFromStreamReduced(IStream* stream, const ovuImage::SizeChooser& chooser) override
    {
        return m_real->LoadFromStreamReduced(stream, chooser);
    }
    HRESULT LoadFileReduced(const QString& path, const ovuImage::SizeChooser& chooser) override
    {
        return m_real->LoadFileReduced(path, chooser);
    }
    HRESULT LoadEncodedFromStream(IStream* stream, LONG reserved) override
    {
        return m_real->LoadEncodedFromStream(stream, reserved);
    }
    HRESULT SaveEncodedToStream(IStream* stream, LONG type, LONG bpp, LONG quality) override
    {
        return m_real->SaveEncodedToStream(stream, type, bpp, quality);
    }
};

} // namespace picturetest
