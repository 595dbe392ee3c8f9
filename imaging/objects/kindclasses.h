/*
 * Holds the state of the object kinds and their overrides for drawing, copying and saving. A
 * composite keeps a list of placed objects and a holder shows one object, so the two nest into
 * trees, while frames, fills and grids are leaves with content of their own. Callers reach the
 * kinds through their interfaces; the protected DrawContent, SaveContent and LoadContent do the
 * work of each kind. Each LoadContent must read the fields in the order its SaveContent wrote
 * them, since nested objects share one stream with no gaps between them.
 */
#pragma once

// The classes behind the kinds of kinds.h (private to the objects).

#include "imaging/objects/imageobjectbase.h"
#include "imaging/objects/kinds.h"

#include <QImage>
#include <QRect>

namespace ovuImage {

// Draw flags the objects pass down to a holder's content: the fit mode of the holder above
// (bits 8-9), for holders that have none of their own.
enum : LONG { DRAW_FIT_SHIFT = 8, DRAW_FIT_MASK = 0x300 };

// True when `holder` is `object` or holds it (as an item or content, at any depth).
bool ObjectHolds(IImageObject* holder, const IImageObject* object, int depth);

class Composite final : public ImageObjectBase, public IImageComposite, public IImageCompositeItems {
public:
    struct Item {
        ImageObjectPtr object;
        VARIANT tag;
        QString name;
        OvuFrame frame;
        ObjectAttributes attributes;
    };

    Composite();
    // A member-wise copy of m_items would copy only the pointers, leaving both composites with the
    // same child objects, so that a change to a child would show in both.
    Composite(const Composite& other);
    // The reference is to the live list: an insert, removal or move changes what it shows and can
    // invalidate iterators taken from it.
    const QVector<Item>& Items() const { return m_items; }

    HRESULT Insert(const VARIANT& tag, const QString& name, const OvuFrame* frame, const ObjectAttributes* attributes,
                   const ImageObjectPtr& object) override;
    HRESULT Remove(const VARIANT& item) override;
    HRESULT RemoveAll() override;
    HRESULT SendBackward(const VARIANT& item) override;
    HRESULT BringForward(const VARIANT& item) override;
    HRESULT SendToBack(const VARIANT& item) override;
    HRESULT BringToFront(const VARIANT& item) override;
    HRESULT GetCount(LONG* count) override;
    HRESULT GetItem(const VARIANT& item, ImageObjectPtr* object) override;
    HRESULT Replace(const VARIANT& item, const ImageObjectPtr& object) override;
    HRESULT GetItemFrame(const VARIANT& item, OvuFrame* frame) override;
    HRESULT SetItemFrame(const VARIANT& item, const OvuFrame& frame) override;
    HRESULT GetItemAttributes(const VARIANT& item, ObjectAttributes* attributes) override;
    HRESULT SetItemAttributes(const VARIANT& item, const ObjectAttributes& attributes) override;
    HRESULT GetItemTag(const VARIANT& item, VARIANT* tag) override;
    HRESULT GetItemName(const VARIANT& item, QString* name) override;

protected:
    // Written here because Composite derives straight from ImageObjectBase; the other kinds derive
    // from CopiedKind and declare no Copy.
    std::shared_ptr<ImageObjectBase> Copy() const override;
    HRESULT DrawContent(const ObjectPaint& paint) override;
    HRESULT SaveContent(QDataStream& stream) const override;
    // Must consume exactly what SaveContent wrote. A stored object with bytes left over after
    // reading is refused as damaged, and inside a larger object the next value would start at the
    // wrong byte.
    HRESULT LoadContent(QDataStream& stream) override;
    HRESULT ParseChildren(IImageParseItems* items, const ParseItemPtr& self, const TOvuMapping& mapping,
                          const OvuFrame& logical, LONG flags) override;

private:
    // The index is good only until the list changes, so look the item up again after an insert, a
    // removal or a move.
    int IndexOf(const VARIANT& item) const;
    // A field of an item out through the caller's pointer, or into the item (E_INVALIDARG
    // for an unknown item).
    template <class T>
    HRESULT ReadItem(const VARIANT& item, T Item::*field, T* out) const;
    // The field is a pointer to member, such as &Item::frame. T is deduced from both the field and
    // the value, so their types must match exactly.
    template <class T>
    HRESULT WriteItem(const VARIANT& item, T Item::*field, const T& value);
    // `to` is a place in m_items, where 0 is the bottom: with three items, 0 sends to the back and
    // 2 brings to the front.
    HRESULT MoveItem(const VARIANT& item, int to);
    void AdoptItems();
    void Release(const ImageObjectPtr& object);
    OvuFrame ItemLogicalFrame(const OvuFrame& logical, const OvuFrame& itemFrame) const;

    // The order is both the drawing order and the numbering callers use. After BringForward(0) on
    // A, B, C the list is B, A, C, and index 0 now names B.
    QVector<Item> m_items;
};

class ImageHolder : public CopiedKind<ImageHolder>, public IImageHolder, public IImageAccessSource {
public:
    ImageHolder();
    ImageHolder(const ImageHolder& other);
    // Returns a shared pointer by value, so the content stays alive for the caller even if the
    // holder is emptied meanwhile.
    ImageObjectPtr Content() const { return m_content; }

    HRESULT GetPlacement(HolderPlacement* placement) override;
    HRESULT SetPlacement(const HolderPlacement& placement) override;
    HRESULT GetContent(ImageObjectPtr* content) override;
    HRESULT SetContent(const ImageObjectPtr& content) override;

    using ImageObjectBase::Advise;
    // Declaring this overload hides the Advise of ImageObjectBase; the using declaration above
    // keeps both callable on a holder.
    HRESULT Advise(const std::shared_ptr<IImageAccessEvents>& sink, DWORD* cookie) override;
    // Either kind of sink, by its cookie.
    HRESULT Unadvise(DWORD cookie) override;

protected:
    // For derived holders, which pass their own kind; the public default constructor makes a plain
    // holder.
    explicit ImageHolder(LONG kind);
    HRESULT DrawContent(const ObjectPaint& paint) override;
    // Takes the drawing as a callable so that the access sinks can be told before it starts and
    // after it ends, whatever is drawn.
    HRESULT DrawBracketed(const std::function<HRESULT()>& draw) override;
    HRESULT SaveContent(QDataStream& stream) const override;
    HRESULT LoadContent(QDataStream& stream) override;
    // Draws the content into the rectangle (the painter turned as for DrawContent).
    HRESULT DrawHeld(const ObjectPaint& paint);
    // A holder kind's own values stand before the holder's in the stream: they are taken
    // (`take`) only when they were read and the holder's part reads after them.
    template <class Take>
    HRESULT LoadHolderAfter(QDataStream& stream, bool ownRead, Take take)
    {
        // Stops before the holder's part is touched, so a failed read of the own values leaves the
        // whole object as it was.
        if (!ownRead)
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        // The qualified name turns off virtual dispatch. A plain LoadContent call would enter the
        // derived override again, which calls this helper, and would never end.
        const HRESULT hr = ImageHolder::LoadContent(stream);
        if (FAILED(hr))
            return hr;
        // Runs last, so the caller should read into locals and assign them to its members only
        // inside `take`; on the failure paths the old values then stay.
        take();
        return S_OK;
    }

private:
    ImageObjectPtr m_content;
    int m_accessing = 0;
    // Unadvise gets nothing but a cookie for both sink lists, so the cookies of this list must
    // stay distinct from those of the base's list.
    SinkList<IImageAccessEvents> m_accessSinks{0x10000};
};

class LabeledImage final : public CopiedKind<LabeledImage, ImageHolder>,
                           public ILabeledImageObject,
                           public IColorFilterOwner {
public:
    LabeledImage();
    // Copying m_filter as a pointer would leave both images on one filter object, and a tone set
    // through one would change the other.
    LabeledImage(const LabeledImage& other);

    HRESULT GetLabel(VARIANT* label) override;
    HRESULT SetLabel(const VARIANT& label) override;
    HRESULT GetFilter(ColorFilterPtr* filter) override;
    HRESULT SetFilter(const ColorFilterPtr& filter) override;

protected:
    HRESULT DrawContent(const ObjectPaint& paint) override;
    HRESULT SaveContent(QDataStream& stream) const override;
    HRESULT LoadContent(QDataStream& stream) override;

private:
    // Only the text is kept, not the type of the VARIANT: a label set as the integer 7 is held as
    // "7".
    QString m_label;
    ColorFilterPtr m_filter;
};

// Needs no copy constructor of its own: its two fields are plain values, and the holder's part is
// copied by ImageHolder's.
class PageArea final : public CopiedKind<PageArea, ImageHolder>, public IPageAreaObject {
public:
    PageArea();
    HRESULT GetPageKind(LONG* kind) override;
    HRESULT SetPageKind(LONG kind) override;
    HRESULT GetPageName(QString* name) override;
    HRESULT SetPageName(const QString& name) override;

protected:
    HRESULT SaveContent(QDataStream& stream) const override;
    HRESULT LoadContent(QDataStream& stream) override;

private:
    LONG m_pageKind = 0;
    QString m_pageName;
};

// Applies a filter to premultiplied or plain ARGB pixels in place (alpha kept).
void ApplyColorFilter(IColorFilter* filter, QImage* image);
void WriteColorFilter(QDataStream& stream, const ColorFilterPtr& filter);
// Must take in exactly the bytes WriteColorFilter put out, because the values after the filter
// follow directly in the same stream.
bool ReadColorFilter(QDataStream& stream, ColorFilterPtr* filter);

class BitmapFrame final : public CopiedKind<BitmapFrame>,
                          public IBitmapFrame,
                          public IBitmapCropScale,
                          public IBitmapAspectRatio,
                          public IBitmapBackground {
public:
    BitmapFrame();
    BitmapFrame(const BitmapFrame& other);

    HRESULT GetImage(ImagePtr* image) override;
    HRESULT SetImage(const ImagePtr& image) override;
    HRESULT GetImageFile(QString* path) override;
    HRESULT SetImageFile(const QString& path) override;
    HRESULT GetCropX(double* value) override;
    HRESULT SetCropX(double value) override;
    HRESULT GetCropY(double* value) override;
    HRESULT SetCropY(double value) override;
    HRESULT GetScale(double* value) override;
    HRESULT SetScale(double value) override;
    HRESULT GetAspectWidth(LONG* value) override;
    HRESULT SetAspectWidth(LONG value) override;
    HRESULT GetAspectHeight(LONG* value) override;
    HRESULT SetAspectHeight(LONG value) override;
    HRESULT GetEnabled(LONG* enabled) override;
    HRESULT SetEnabled(LONG enabled) override;
    HRESULT GetBackground(ImagePtr* image) override;
    HRESULT SetBackground(const ImagePtr& image) override;

protected:
    HRESULT DrawContent(const ObjectPaint& paint) override;
    HRESULT SaveContent(QDataStream& stream) const override;
    HRESULT LoadContent(QDataStream& stream) override;

private:
    // The picture, read from the named file when there is one and it is not read yet.
    ImagePtr Picture();
    // The part of the picture shown (crop, scale and aspect applied).
    QRectF VisibleRect(const QSizeF& picture) const;

    ImagePtr m_image;
    QString m_file;
    // Remembers that m_file could not be read, so the failure is reported once and not at every
    // draw. It belongs to the current path, so a new path has to start with false.
    bool m_fileFailed = false;
    // The visible part: crop, scale and aspect (IBitmapCropScale, IBitmapAspectRatio).
    struct View {
        // The defaults show the whole picture. For a 400 x 200 picture, cropX 0.25 moves the part
        // 100 to the right, and scale 0.5 then shrinks it about its centre to 200 x 100, with its
        // corner at (200, 50).
        double cropX = 0, cropY = 0, scale = 1;
        // The ratio counts only while enabled, and 0:0 is no ratio, so check both sides before
        // dividing. With 1:1, a visible part of 400 x 200 is cut to the middle 200 x 200.
        LONG aspectWidth = 0, aspectHeight = 0, aspectEnabled = 0;
    };
    View m_view;
    ImagePtr m_background;
    // The last reduction of the picture drawn, for repeated draws at one size.
    QImage m_reduced;
    // Ties m_reduced to its picture, as m_reducedSource ties it to the part shown. Reuse is right
    // only while both match and the size is the one wanted, so set all three together or an old
    // picture or crop is drawn.
    qint64 m_reducedKey = 0;
    QRect m_reducedSource;
};

class VectorFrame final : public CopiedKind<VectorFrame>, public IVectorFrame {
public:
    VectorFrame();
    VectorFrame(const VectorFrame& other);
    HRESULT GetImage(VectorImagePtr* image) override;
    HRESULT SetImage(const VectorImagePtr& image) override;

protected:
    HRESULT DrawContent(const ObjectPaint& paint) override;
    HRESULT SaveContent(QDataStream& stream) const override;
    HRESULT LoadContent(QDataStream& stream) override;

private:
    VectorImagePtr m_image;
};

class Fill final : public CopiedKind<Fill>, public IFillObject {
public:
    Fill();
    HRESULT GetType(LONG* type) override;
    HRESULT SetType(LONG type) override;
    HRESULT GetOpacity(float* opacity) override;
    HRESULT SetOpacity(float opacity) override;
    HRESULT GetAngle(float* angle) override;
    HRESULT SetAngle(float angle) override;
    HRESULT SetColors(COLORREF color1, COLORREF color2) override;
    HRESULT GetColor1(COLORREF* color) override;
    HRESULT GetColor2(COLORREF* color) override;

protected:
    HRESULT DrawContent(const ObjectPaint& paint) override;
    HRESULT SaveContent(QDataStream& stream) const override;
    HRESULT LoadContent(QDataStream& stream) override;

private:
    LONG m_type = FILL_NORMAL;
    float m_opacity = 1.0f;
    // In turns, not degrees: 0.25 is 90 degrees, and the fountain then runs from bottom to top.
    float m_angle = 0.0f;
    // A COLORREF holds red in the low byte (0x0000FF is red), the reverse of Qt's QRgb, so convert
    // by channel. It has no alpha; m_opacity carries that. The default 0 is black.
    COLORREF m_color1 = 0;
    COLORREF m_color2 = 0;
};

class Grid final : public CopiedKind<Grid>, public IGridObject {
public:
    Grid();
    HRESULT GetAcross(SHORT* count) override;
    HRESULT SetAcross(SHORT count) override;
    HRESULT GetDown(SHORT* count) override;
    HRESULT SetDown(SHORT count) override;

protected:
    HRESULT DrawContent(const ObjectPaint& paint) override;
    HRESULT SaveContent(QDataStream& stream) const override;
    HRESULT LoadContent(QDataStream& stream) override;

private:
    // Starts at 1, the lowest count allowed, so dividing the frame by the cell counts never
    // divides by zero.
    SHORT m_across = 1;
    SHORT m_down = 1;
};

} // namespace ovuImage
