#pragma once

// The design objects: what a design is made of (composites of texts, barcodes, image
// holders, pictures, fills, grids and page areas, with masks and effects), how they are
// placed, drawn through a device mapping and written to and read from a stream.
//
// Style as in ovuimage.h: objects are shared by std::shared_ptr, every method answers an
// HRESULT and never throws (the frame operations of frames.h excepted), further interfaces
// are asked of an object with QueryInterface. Every object is an IUnknown, so a VARIANT
// carries it as VT_UNKNOWN. Objects live on the GUI thread.
//
// Kinds implemented elsewhere (texts, barcodes) derive from ImageObjectBase in
// imageobjectbase.h, which keeps size, fit mode, named values, key, mask and effects and
// persists them; they register a maker with RegisterImageObjectKind.

#include "imaging/objects/frames.h"
#include "imaging/objects/parseitems.h"
#include "imaging/ovuimage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QColor;
class QDataStream;
class QImage;

namespace ovuImage {

// Kinds of design objects. The numbers are stored in object streams: never renumber.
enum ObjectKind : LONG {
    KIND_COMPOSITE = 1,
    KIND_TEXT = 2,
    KIND_CURVED_TEXT = 3,
    KIND_BARCODE = 4,
    KIND_BARCODE_2D = 5,
    KIND_IMAGE_HOLDER = 6,
    KIND_LABELED_IMAGE = 7,
    KIND_BITMAP_FRAME = 8,
    KIND_VECTOR_FRAME = 9,
    KIND_FILL = 10,
    KIND_GRID = 11,
    KIND_PAGE_AREA = 12,
};

// Image fill modes of holders and frames: how a picture meets the object's frame.
enum : LONG {
    FIT_NONE = 0,    // holders: the mode of the holder showing them (fit at the top); frames: stretch
    FIT_FIT = 1,     // whole picture inside, proportions kept
    FIT_FILL = 2,    // the frame covered, proportions kept, the rest cut off
    FIT_STRETCH = 3, // the picture stretched to the frame
};

// Flags of Draw and Parse.
enum : LONG {
    DRAW_NO_EFFECTS = 0x1,       // draw the object without its effects
    DRAW_NO_PLACEHOLDERS = 0x2,  // empty holders and frames draw nothing (printing)
    DRAW_UNFILLED_FIELDS = 0x4,  // a design as the designer shows it: texts hold fields, not values
    PARSE_NESTED = 0x1,          // parse the objects of nested composites too
};

class IImageObject;
class IImageEffect;
class IRenderIcmCallback;
using ImageObjectPtr = std::shared_ptr<IImageObject>;
using ImageEffectPtr = std::shared_ptr<IImageEffect>;

// A picture an object names that cannot be read draws as a grey crossed box, and the sink
// hears of it once per picture (without a sink, the Qt warning log does).
using ImageObjectErrorSink = std::function<void(const QString& message)>;
void SetImageObjectErrorSink(ImageObjectErrorSink sink);

class IImageObject : public IUnknown {
public:
    // The object's kind.
    virtual HRESULT GetKind(LONG* kind) = 0;

    // The 16-byte content key (S_FALSE and zeros while none is set); see also IObjectKey,
    // which every object answers.
    virtual HRESULT GetKey(BYTE* key) = 0;

    // The object's own size (units, width, height, extra). A composite's size is the
    // coordinate system of its items; other objects keep what they are given. A new object
    // has {2, 1.0, 1.0, 0}. SetFrame refuses unit codes outside 0-5 and negative or
    // non-finite sizes with E_INVALIDARG.
    virtual HRESULT GetFrame(TOvuSize* size) = 0;
    virtual HRESULT SetFrame(const TOvuSize& size) = 0;

    // How a picture meets the frame (FIT_*); kinds without a picture keep the value.
    virtual HRESULT GetFitMode(LONG* mode) = 0;
    virtual HRESULT SetFitMode(LONG mode) = 0;

    // Fills `items` with one parse item for this object and, for a composite, one per
    // item (nested composites' items too under PARSE_NESTED). `frame` is the frame the
    // object's parent occupies in the mapping's logical units, `placement` places the
    // object in it; `parent` is the item of the parent (null for the first).
    virtual HRESULT Parse(IImageParseItems* items, const ParseItemPtr& parent, const TOvuMapping& mapping,
                          const OvuFrame& frame, const ObjectAttributes& placement, LONG flags) = 0;

    // Draws the object onto any QPainter device: `frame` is the parent's frame in the
    // mapping's logical units, `placement` the object's place in it, flags DRAW_*. The
    // painter's state is kept. S_OK when drawn, E_POINTER without a painter; a picture
    // that cannot be had draws a grey crossed box and is reported (error sink).
    virtual HRESULT Draw(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& frame,
                         const ObjectAttributes& placement, LONG flags) = 0;

    // A deep, independent copy of the same kind: items, pictures, values, key, mask and
    // effects all copied (pictures may be shared while neither side changes them).
    virtual HRESULT Clone(ImageObjectPtr* copy) = 0;

    // Named values (the designer's field names, "image", "color1field", ...). Names are
    // compared exactly. GetValue answers S_FALSE and an empty VARIANT for an unknown name.
    // SetValue takes VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL and VT_BSTR
    // (E_INVALIDARG otherwise, E_INVALIDARG for an empty name); RemoveValue answers
    // S_FALSE for an unknown name. GetValueNames lists the names in the order first set.
    virtual HRESULT GetValue(const QString& name, VARIANT* value) = 0;
    virtual HRESULT SetValue(const QString& name, const VARIANT& value) = 0;
    virtual HRESULT RemoveValue(const QString& name) = 0;
    virtual HRESULT GetValueNames(QStringList* names) = 0;

    // Persistence: Save writes the object's own form at the stream's position (without its
    // kind: WriteImageObject puts that first); Load reads what Save wrote for this kind,
    // checking every count and size against the stream: a short or malformed stream gives
    // HRESULT_FROM_WIN32(ERROR_INVALID_DATA) and leaves the object as it was.
    virtual HRESULT Save(QDataStream& stream) const = 0;
    virtual HRESULT Load(QDataStream& stream) = 0;
};

// A mask on an object: a grey picture (255 shows, 0 hides) stretched over the object's
// frame. A null mask removes it.
class IObjectMask {
public:
    virtual ~IObjectMask() = default;
    virtual HRESULT GetMask(ImagePtr* mask) = 0;
    virtual HRESULT SetMask(const ImagePtr& mask) = 0;
};

// Effect kinds (stored: never renumber).
enum EffectKind : LONG {
    EFFECT_DROP_SHADOW = 1,
    EFFECT_OUTER_GLOW = 2,
    EFFECT_INNER_GLOW = 3,
    EFFECT_OUTLINE = 4,
    EFFECT_BEVEL_EMBOSS = 5,
};

// An effect object; its values are behind the kind's interface (effects.h). Lengths are
// in the effect's own unit code, relative lengths in fractions of the larger frame side.
class IImageEffect : public IUnknown {
public:
    virtual HRESULT GetEffectKind(LONG* kind) = 0;
    virtual HRESULT Clone(ImageEffectPtr* copy) = 0;
};

// An object's list of effects, drawn in list order (shadows and glows under the object).
class IObjectEffects {
public:
    virtual ~IObjectEffects() = default;
    virtual HRESULT GetEffectCount(LONG* count) = 0;
    // E_INVALIDARG for an index outside 0 .. count-1.
    virtual HRESULT GetEffect(LONG index, ImageEffectPtr* effect) = 0;
    // E_POINTER for a null effect.
    virtual HRESULT AddEffect(const ImageEffectPtr& effect) = 0;
    virtual HRESULT RemoveAllEffects() = 0;
};

// Colour management while an object draws (the program's side). Before each object with
// colours of its own draws, OnRenderIcm is told the object; a negative answer skips that
// object. Its pictures then go through TransformImage and its plain colours through
// TransformColor before they are composited.
class IRenderIcmCallback {
public:
    virtual ~IRenderIcmCallback() = default;
    virtual HRESULT OnRenderIcm(QPainter* painter, IUnknown* object) = 0;
    virtual void TransformImage(QImage* image) = 0;
    virtual void TransformColor(QColor* color) = 0;
};

// Drawing with colour management: as IImageObject::Draw, with the callback asked for every
// object drawn (nested ones included). Every object answers it.
class IRenderIcm {
public:
    virtual ~IRenderIcm() = default;
    virtual HRESULT DrawIcm(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& frame,
                            const ObjectAttributes& placement, LONG flags, IRenderIcmCallback* callback) = 0;
};

// Told by a composite after every change of its items, nested composites' included: one
// OnChanged per change (insert, remove, move, frame, attributes, replace, size).
class IImageEvents {
public:
    virtual ~IImageEvents() = default;
    virtual void OnChanged(IUnknown* composite) = 0;
};

// Image holders ask the program for their picture: BeginAccess before a holder draws, then
// EndAccess after it (also when the draw fails). QueryAccess and AccessChanged are
// reserved; BeginFullAccess/EndFullAccess bracket a draw that wants the full picture.
class IImageAccessEvents {
public:
    virtual ~IImageAccessEvents() = default;
    virtual LONG BeginAccess(IUnknown* holder) = 0;
    virtual void EndAccess(IUnknown* holder) = 0;
    virtual LONG QueryAccess(IUnknown* holder) = 0;
    virtual void AccessChanged(IUnknown* holder) = 0;
    virtual LONG BeginFullAccess(IUnknown* holder) = 0;
    virtual void EndFullAccess(IUnknown* holder) = 0;
};

// The connection points of composites (IImageEvents) and holders (IImageAccessEvents):
// Advise keeps the sink (weakly: the sink's owner keeps it alive) and answers a cookie
// above 0; Unadvise with an unknown cookie answers CONNECT_E_NOCONNECTION.
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200);
class IImageEventSource {
public:
    virtual ~IImageEventSource() = default;
    virtual HRESULT Advise(const std::shared_ptr<IImageEvents>& sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};
class IImageAccessSource {
public:
    virtual ~IImageAccessSource() = default;
    virtual HRESULT Advise(const std::shared_ptr<IImageAccessEvents>& sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};

// A new object of the kind (E_INVALIDARG for an unknown kind, E_NOTIMPL for a kind whose
// maker is not registered in this program).
HRESULT CreateImageObject(LONG kind, ImageObjectPtr* object);

// Kinds built outside imaging/objects register their maker once (before first use).
using ImageObjectMaker = std::function<ImageObjectPtr()>;
void RegisterImageObjectKind(LONG kind, ImageObjectMaker maker);

// The stream form of any object: WriteImageObject writes the kind (int32) and the object's
// Save; ReadImageObject reads the kind, makes an object of it and Loads it. Streams are
// little-endian, QDataStream version Qt_5_15, doubles as 64-bit. Unknown kinds and
// malformed data give HRESULT_FROM_WIN32(ERROR_INVALID_DATA).
HRESULT WriteImageObject(QDataStream& stream, const IImageObject* object);
HRESULT ReadImageObject(QDataStream& stream, ImageObjectPtr* object);

} // namespace ovuImage
