#pragma once

// The common part of every design object kind: size, fit mode, named values, content key,
// mask, effect list, change propagation, drawing through a mapping (turn, effects, mask and
// colour hook) and the persistent common fields. A kind supplies its copy, its content
// drawing and its own stream fields.

#include "imaging/objects/imageobject.h"

#include <QColor>
#include <QRectF>
#include <QTransform>
#include <QVector>

#include <array>
#include <utility>

class QDataStream;
class QPainter;

namespace ovuImage {

// What a kind's DrawContent draws with.
struct ObjectPaint {
    // The painter, turned with the object about its device centre, so that `rect` is the
    // object's unturned frame in device pixels.
    QPainter* painter = nullptr;
    QRectF rect;
    // The painter's transform before the turn (composites draw their items from it).
    QTransform base;
    // The object's frame in the mapping's logical units (turned), and the mapping, which
    // maps onto the painter's device under `base`.
    OvuFrame logical;
    TOvuMapping mapping;
    LONG flags = 0;
    // The colour hook of the draw; null without colour management.
    IRenderIcmCallback* icm = nullptr;

    // A plain colour or picture of the object as it is to be composited (through the hook).
    QColor Color(QColor color) const;
    QImage Image(QImage image) const;
};

// Event sinks, held weakly under the cookies handed out for them (counting up from the first).
template <class Sink>
class SinkList {
public:
    using Entries = QVector<std::pair<DWORD, std::weak_ptr<Sink>>>;

    explicit SinkList(DWORD firstCookie) : m_nextCookie(firstCookie) {}

    HRESULT Advise(const std::shared_ptr<Sink>& sink, DWORD* cookie)
    {
        if (!sink || !cookie)
            return E_POINTER;
        *cookie = m_nextCookie++;
        m_entries.append({*cookie, sink});
        return S_OK;
    }
    // False for a cookie not handed out by this list.
    bool Unadvise(DWORD cookie)
    {
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == cookie) {
                m_entries.removeAt(i);
                return true;
            }
        }
        return false;
    }
    const Entries& All() const { return m_entries; }

private:
    Entries m_entries;
    DWORD m_nextCookie;
};

class ImageObjectBase : public IImageObject,
                        public IObjectKey,
                        public IObjectMask,
                        public IObjectEffects,
                        public IRenderIcm,
                        public IImageEventSource,
                        public std::enable_shared_from_this<ImageObjectBase> {
public:
    explicit ImageObjectBase(LONG kind);
    // Deep copy for Clone: values, key and size copied, effects cloned, the mask picture
    // copied; no listeners and no owner.
    ImageObjectBase(const ImageObjectBase& other);
    ImageObjectBase& operator=(const ImageObjectBase&) = delete;

    // IImageObject
    HRESULT GetKind(LONG* kind) override;
    HRESULT GetKey(BYTE* key) override;
    HRESULT GetFrame(TOvuSize* size) override;
    HRESULT SetFrame(const TOvuSize& size) override;
    HRESULT GetFitMode(LONG* mode) override;
    HRESULT SetFitMode(LONG mode) override;
    HRESULT Parse(IImageParseItems* items, const ParseItemPtr& parent, const TOvuMapping& mapping,
                  const OvuFrame& frame, const ObjectAttributes& placement, LONG flags) override;
    HRESULT Draw(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& frame,
                 const ObjectAttributes& placement, LONG flags) override;
    HRESULT Clone(ImageObjectPtr* copy) override;
    HRESULT GetValue(const QString& name, VARIANT* value) override;
    HRESULT SetValue(const QString& name, const VARIANT& value) override;
    HRESULT RemoveValue(const QString& name) override;
    HRESULT GetValueNames(QStringList* names) override;
    // Common fields, then SaveContent; Load reads both before it changes anything.
    HRESULT Save(QDataStream& stream) const override;
    HRESULT Load(QDataStream& stream) override;

    // IObjectKey (GetKey as above)
    HRESULT SetKey(const BYTE* key) override;

    // IObjectMask
    HRESULT GetMask(ImagePtr* mask) override;
    HRESULT SetMask(const ImagePtr& mask) override;

    // IObjectEffects
    HRESULT GetEffectCount(LONG* count) override;
    HRESULT GetEffect(LONG index, ImageEffectPtr* effect) override;
    HRESULT AddEffect(const ImageEffectPtr& effect) override;
    HRESULT RemoveAllEffects() override;

    // IRenderIcm
    HRESULT DrawIcm(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& frame,
                    const ObjectAttributes& placement, LONG flags, IRenderIcmCallback* callback) override;

    // IImageEventSource: told after every change of this object (or, for a composite, of
    // anything in it).
    HRESULT Advise(const std::shared_ptr<IImageEvents>& sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    // The composites an object stands in hear of its changes (an object may stand in
    // several, or several times in one).
    void AddOwner(const std::shared_ptr<ImageObjectBase>& owner);
    void RemoveOwner(const ImageObjectBase* owner);

    // The draw with an explicit colour hook (Draw passes none).
    HRESULT DrawWith(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& frame,
                     const ObjectAttributes& placement, LONG flags, IRenderIcmCallback* icm);
    // Draw and Parse once the object's logical frame is known (composites place their
    // items so); `itemFrame` is the frame its parse item gives as its place in the parent.
    HRESULT DrawPlaced(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& logical, LONG flags,
                       IRenderIcmCallback* icm);
    HRESULT ParsePlaced(IImageParseItems* items, const ParseItemPtr& parent, const TOvuMapping& mapping,
                        const OvuFrame& logical, const OvuFrame& itemFrame, LONG flags);

protected:
    // A new object of the kind, made with the kind's copy constructor.
    virtual std::shared_ptr<ImageObjectBase> Copy() const = 0;
    // Draws the content into paint.rect; the base has applied turn, effects and mask.
    virtual HRESULT DrawContent(const ObjectPaint& paint) = 0;
    // The kind's own fields; LoadContent must change nothing unless it answers S_OK, and
    // must check every count and size against the stream before it allocates.
    virtual HRESULT SaveContent(QDataStream& stream) const = 0;
    virtual HRESULT LoadContent(QDataStream& stream) = 0;
    // Composites add their items' parse items below `self` (the object's own item).
    virtual HRESULT ParseChildren(IImageParseItems* items, const ParseItemPtr& self, const TOvuMapping& mapping,
                                  const OvuFrame& logical, LONG flags);
    // Draws with the picture the kind needs from the program: holders bracket this with
    // their access events. The default just draws.
    virtual HRESULT DrawBracketed(const std::function<HRESULT()>& draw) { return draw(); }

    // Sets the size without telling anyone (for a change that tells once at its end).
    void AssignSize(const TOvuSize& size) { m_size = size; }
    // The size of a picture the object shows, in device pixels; none for a null or empty one.
    template <class Picture>
    void AssignPictureSize(const Picture& picture)
    {
        LONG w = 0, h = 0;
        if (picture && SUCCEEDED(picture->GetWidth(&w)) && SUCCEEDED(picture->GetHeight(&h)) && w > 0 && h > 0)
            AssignSize(TOvuSize{UNITS_DEVICE, double(w), double(h), 0.0});
    }

    // Tells the listeners and the owner (and so every composite above) of a change.
    void Changed();
    // Sets a field of the kind, telling of the change only when there is one.
    template <class T>
    HRESULT Set(T& member, const T& value)
    {
        if (!(member == value)) {
            member = value;
            Changed();
        }
        return S_OK;
    }
    // Sets a field and tells of a change even when it is the same one: a picture or filter
    // may have changed within.
    template <class T>
    HRESULT Replace(T& member, const T& value)
    {
        member = value;
        Changed();
        return S_OK;
    }

    // The object's place: its frame in the mapping's logical units, from the parent frame
    // and the placement (the whole parent without flag 1).
    static OvuFrame PlacedFrame(const OvuFrame& parent, const ObjectAttributes& placement);
    // A logical frame in device pixels through the mapping (angle kept).
    static OvuFrame DeviceFrame(const TOvuMapping& mapping, const OvuFrame& logical);

private:
    HRESULT DrawUnbracketed(QPainter* painter, const TOvuMapping& mapping, const OvuFrame& logical, LONG flags,
                            IRenderIcmCallback* icm);
    void DrawTurned(QPainter* painter, const OvuFrame& device, ObjectPaint* paint, HRESULT* hr);

    LONG m_kind;
    TOvuSize m_size;
    LONG m_fitMode = FIT_NONE;
    std::array<BYTE, 16> m_key{};
    bool m_hasKey = false;
    QVector<std::pair<QString, VARIANT>> m_values;
    ImagePtr m_mask;
    QVector<ImageEffectPtr> m_effects;
    SinkList<IImageEvents> m_sinks{1};
    QVector<std::weak_ptr<ImageObjectBase>> m_owners;
};

// A kind whose copy is made by its own copy constructor.
template <class Kind, class Base = ImageObjectBase>
class CopiedKind : public Base {
public:
    using Base::Base;

protected:
    std::shared_ptr<ImageObjectBase> Copy() const override
    {
        return std::make_shared<Kind>(static_cast<const Kind&>(*this));
    }
};

} // namespace ovuImage
