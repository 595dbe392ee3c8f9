#pragma once

// The interfaces of the object kinds built here: composites, image holders, labeled images
// with their colour filters, bitmap and vector frames, fills, grids and page areas. Ask an
// object made by CreateImageObject for them with QueryInterface.

#include "imaging/objects/imageobject.h"

namespace ovuImage {

// A group of objects placed by frames in the composite's own size (its GetFrame): item
// frames are measured from the composite's top-left corner, in its units or relative (2).
// Items are drawn in order, the first at the bottom. An item is named by a VARIANT: an
// integer index from 0, or the object itself as VT_UNKNOWN (its first place). An unknown
// item gives E_INVALIDARG. After every change the composite tells its IImageEvents sinks
// once, and every composite above it does likewise.
class IImageComposite {
public:
    virtual ~IImageComposite() = default;
    // Puts the object on top. Null frame: the whole composite; null attributes: flags 0
    // with the default frame. The tag is kept with the item (VT_EMPTY, VT_NULL, VT_I2,
    // VT_I4, VT_R4, VT_R8, VT_BOOL or VT_BSTR, else E_INVALIDARG); an object that holds
    // this composite (or is it) gives E_INVALIDARG, a null object E_POINTER.
    virtual HRESULT Insert(const VARIANT& tag, const QString& name, const OvuFrame* frame,
                           const ObjectAttributes* attributes, const ImageObjectPtr& object) = 0;
    virtual HRESULT Remove(const VARIANT& item) = 0;
    virtual HRESULT RemoveAll() = 0;
    // Z-order: one step down or up, or to the bottom or top; at the end already: S_FALSE
    // and no change.
    virtual HRESULT SendBackward(const VARIANT& item) = 0;
    virtual HRESULT BringForward(const VARIANT& item) = 0;
    virtual HRESULT SendToBack(const VARIANT& item) = 0;
    virtual HRESULT BringToFront(const VARIANT& item) = 0;
    virtual HRESULT GetCount(LONG* count) = 0;
    virtual HRESULT GetItem(const VARIANT& item, ImageObjectPtr* object) = 0;
    // The object takes the item's place, frame, attributes, tag and name.
    virtual HRESULT Replace(const VARIANT& item, const ImageObjectPtr& object) = 0;
    virtual HRESULT GetItemFrame(const VARIANT& item, OvuFrame* frame) = 0;
    virtual HRESULT SetItemFrame(const VARIANT& item, const OvuFrame& frame) = 0;
    virtual HRESULT GetItemAttributes(const VARIANT& item, ObjectAttributes* attributes) = 0;
    virtual HRESULT SetItemAttributes(const VARIANT& item, const ObjectAttributes& attributes) = 0;
};

class IImageCompositeItems {
public:
    virtual ~IImageCompositeItems() = default;
    virtual HRESULT GetItemTag(const VARIANT& item, VARIANT* tag) = 0;
    virtual HRESULT GetItemName(const VARIANT& item, QString* name) = 0;
};

// The placement of a holder's content: the fit mode (FIT_*) first. The holder's fit mode
// is the same value as its IImageObject fit mode.
struct HolderPlacement {
    LONG fitMode = FIT_NONE;
};

// An object that shows another object (a picture's bitmap frame, another holder, a page)
// inside its frame by its fit mode. A holder whose fit mode is FIT_NONE uses the mode of
// the holder showing it (fit at the top). An empty holder draws a pale box unless
// DRAW_NO_PLACEHOLDERS. Holders bracket every draw with their IImageAccessEvents sinks
// (IImageAccessSource): BeginAccess before, EndAccess after.
class IImageHolder {
public:
    virtual ~IImageHolder() = default;
    virtual HRESULT GetPlacement(HolderPlacement* placement) = 0;
    virtual HRESULT SetPlacement(const HolderPlacement& placement) = 0;
    virtual HRESULT GetContent(ImageObjectPtr* content) = 0;
    // Null empties the holder; an object that holds this holder gives E_INVALIDARG.
    virtual HRESULT SetContent(const ImageObjectPtr& content) = 0;
};

// A holder named by a label (the field that fills it) whose content is drawn through a
// colour filter.
class ILabeledImageObject {
public:
    virtual ~ILabeledImageObject() = default;
    virtual HRESULT GetLabel(VARIANT* label) = 0;
    // Any value that converts to text (E_INVALIDARG otherwise).
    virtual HRESULT SetLabel(const VARIANT& label) = 0;
};

// Colour filters: black and white, sepia (a hue in degrees) and E6 cross processing. Tone
// values: gamma (1 unchanged, above 1 lighter), contrast and saturation factors (0
// unchanged, -1 flat, 1 doubled).
enum FilterKind : LONG { FILTER_BLACK_WHITE = 1, FILTER_SEPIA = 2, FILTER_CROSS_PROCESS = 3 };

class IColorFilter : public IUnknown {
public:
    virtual HRESULT GetFilterKind(LONG* kind) = 0;
};
using ColorFilterPtr = std::shared_ptr<IColorFilter>;

class IBlackWhiteFilter {
public:
    virtual ~IBlackWhiteFilter() = default;
};
class IBlackWhiteFilterTone {
public:
    virtual ~IBlackWhiteFilterTone() = default;
    virtual HRESULT GetGamma(float* gamma) = 0;
    virtual HRESULT SetGamma(float gamma) = 0;
    virtual HRESULT GetContrast(float* factor) = 0;
    virtual HRESULT SetContrast(float factor) = 0;
};
class ISepiaFilter {
public:
    virtual ~ISepiaFilter() = default;
    virtual HRESULT GetHue(SHORT* degrees) = 0;
    virtual HRESULT SetHue(SHORT degrees) = 0;
};
class ISepiaFilterTone : public IBlackWhiteFilterTone {};
class ICrossProcessFilter {
public:
    virtual ~ICrossProcessFilter() = default;
    virtual HRESULT GetSaturation(float* factor) = 0;
    virtual HRESULT SetSaturation(float factor) = 0;
    virtual HRESULT GetContrast(float* factor) = 0;
    virtual HRESULT SetContrast(float factor) = 0;
    virtual HRESULT GetGamma(float* gamma) = 0;
    virtual HRESULT SetGamma(float gamma) = 0;
};

// A new filter of the kind, tone values neutral, sepia hue 30 (E_INVALIDARG otherwise).
HRESULT CreateColorFilter(LONG kind, ColorFilterPtr* filter);

// An object's colour filter; null removes it.
class IColorFilterOwner {
public:
    virtual ~IColorFilterOwner() = default;
    virtual HRESULT GetFilter(ColorFilterPtr* filter) = 0;
    virtual HRESULT SetFilter(const ColorFilterPtr& filter) = 0;
};

// A picture shown in the frame by the fit mode. SetImage also makes the object's size the
// picture's pixel size {0, width, height, 0}. A frame may name a picture file instead
// (SetImageFile): it is read when first drawn; a file that cannot be read draws a grey
// crossed box and is reported once.
class IBitmapFrame {
public:
    virtual ~IBitmapFrame() = default;
    virtual HRESULT GetImage(ImagePtr* image) = 0;
    virtual HRESULT SetImage(const ImagePtr& image) = 0;
    virtual HRESULT GetImageFile(QString* path) = 0;
    virtual HRESULT SetImageFile(const QString& path) = 0;
};

// The visible part of the picture: moved by (cropX x width, cropY x height) and scaled
// about its centre by `scale` (below 1 shows less of the picture, larger).
class IBitmapCropScale {
public:
    virtual ~IBitmapCropScale() = default;
    virtual HRESULT GetCropX(double* value) = 0;
    virtual HRESULT SetCropX(double value) = 0;
    virtual HRESULT GetCropY(double* value) = 0;
    virtual HRESULT SetCropY(double value) = 0;
    virtual HRESULT GetScale(double* value) = 0;
    // Above 0 and finite, else E_INVALIDARG.
    virtual HRESULT SetScale(double value) = 0;
};

// When enabled, the visible part is cut to width:height about its centre.
class IBitmapAspectRatio {
public:
    virtual ~IBitmapAspectRatio() = default;
    virtual HRESULT GetAspectWidth(LONG* value) = 0;
    virtual HRESULT SetAspectWidth(LONG value) = 0;
    virtual HRESULT GetAspectHeight(LONG* value) = 0;
    virtual HRESULT SetAspectHeight(LONG value) = 0;
    virtual HRESULT GetEnabled(LONG* enabled) = 0;
    virtual HRESULT SetEnabled(LONG enabled) = 0;
};

// A picture stretched over the whole frame beneath the frame's picture.
class IBitmapBackground {
public:
    virtual ~IBitmapBackground() = default;
    virtual HRESULT GetBackground(ImagePtr* image) = 0;
    virtual HRESULT SetBackground(const ImagePtr& image) = 0;
};

// A vector picture shown in the frame by the fit mode (size {0, width, height, 0} at 96 dpi).
class IVectorFrame {
public:
    virtual ~IVectorFrame() = default;
    virtual HRESULT GetImage(VectorImagePtr* image) = 0;
    virtual HRESULT SetImage(const VectorImagePtr& image) = 0;
};

// A plain (type 0) or fountain (type 1) fill. The fountain runs from colour 1 to colour 2
// in the direction of its angle (turns; 0 left to right, 0.25 bottom to top).
enum : LONG { FILL_NORMAL = 0, FILL_FOUNTAIN = 1 };
class IFillObject {
public:
    virtual ~IFillObject() = default;
    virtual HRESULT GetType(LONG* type) = 0;
    virtual HRESULT SetType(LONG type) = 0;
    // 0 to 1 (E_INVALIDARG outside).
    virtual HRESULT GetOpacity(float* opacity) = 0;
    virtual HRESULT SetOpacity(float opacity) = 0;
    virtual HRESULT GetAngle(float* angle) = 0;
    virtual HRESULT SetAngle(float angle) = 0;
    virtual HRESULT SetColors(COLORREF color1, COLORREF color2) = 0;
    virtual HRESULT GetColor1(COLORREF* color) = 0;
    virtual HRESULT GetColor2(COLORREF* color) = 0;
};

// A grid of cells across x down (1 to 1000 each); drawn as thin lines unless
// DRAW_NO_PLACEHOLDERS.
class IGridObject {
public:
    virtual ~IGridObject() = default;
    virtual HRESULT GetAcross(SHORT* count) = 0;
    virtual HRESULT SetAcross(SHORT count) = 0;
    virtual HRESULT GetDown(SHORT* count) = 0;
    virtual HRESULT SetDown(SHORT count) = 0;
};

// An area that shows another page (a holder): which page, by kind and name.
class IPageAreaObject {
public:
    virtual ~IPageAreaObject() = default;
    virtual HRESULT GetPageKind(LONG* kind) = 0;
    virtual HRESULT SetPageKind(LONG kind) = 0;
    virtual HRESULT GetPageName(QString* name) = 0;
    virtual HRESULT SetPageName(const QString& name) = 0;
};

} // namespace ovuImage
