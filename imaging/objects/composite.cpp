/*
 * Keeps an ordered list of placed child objects and draws, parses, saves and loads them as one
 * object. List order is painting order, so index 0 lies at the back. Callers name an item by a
 * VARIANT, which IndexOf turns into an index, and edits that take effect end in Changed().
 * AdoptItems and Release keep the children's owner links in step with the list, so they run after
 * the list has its new state. For drawing and parsing, ItemLogicalFrame turns each item's frame
 * into one within the composite's own placement.
 */
#include "imaging/objects/kindclasses.h"

#include "imaging/answer.h"
#include "imaging/objects/objectstream.h"
#include "imaging/objects/objectsupport.h"

#include <QDataStream>
#include <QPainter>

namespace ovuImage {

namespace {

// This is a range test, so it depends on the physical unit codes lying together between these two.
bool IsPhysical(LONG units)
{
    return units >= UNITS_INCH && units <= UNITS_TWIPS;
}

// An item field handed out (a tag as a copy of its own).
template <class T>
HRESULT CopyOut(T* out, const T& value)
{
    *out = value;
    return S_OK;
}

// For a VARIANT this overload is preferred to the template, so a failing VariantCopy reaches the
// caller as the result.
HRESULT CopyOut(VARIANT* out, const VARIANT& value)
{
    return VariantCopy(out, &value);
}

} // namespace

// Searches depth first by pointer identity, and an object counts as holding itself. Insert and
// Replace ask it whether the new child already holds this composite, since such a loop would make
// drawing recurse without end. A null holder, or nesting past depth 256, ends that branch with
// false.
bool ObjectHolds(IImageObject* holder, const IImageObject* object, int depth)
{
    if (!holder || depth > 256)
        return false;
    if (holder == object)
        return true;
    if (auto* composite = dynamic_cast<Composite*>(holder)) {
        for (const auto& item : composite->Items()) {
            if (ObjectHolds(item.object.get(), object, depth + 1))
                return true;
        }
    }
    if (auto* holding = dynamic_cast<ImageHolder*>(holder))
        return ObjectHolds(holding->Content().get(), object, depth + 1);
    return false;
}

Composite::Composite() : ImageObjectBase(KIND_COMPOSITE) {}

// Owner links are not set here: weak_from_this() yields nothing until a shared pointer owns the
// new object. Copy therefore calls AdoptItems once make_shared has returned.
Composite::Composite(const Composite& other) : ImageObjectBase(other)
{
    for (const Item& item : other.m_items) {
        Item copy = item;
        // The copied item still shares the source's child, so that pointer is dropped before Clone
        // supplies a separate one.
        copy.object.reset();
        if (item.object)
            item.object->Clone(&copy.object);
        m_items.append(copy);
    }
}

std::shared_ptr<ImageObjectBase> Composite::Copy() const
{
    auto copy = std::make_shared<Composite>(*this);
    copy->AdoptItems();
    return copy;
}

// Walks the whole list each time, so a child that was adopted earlier is given the same owner
// again.
void Composite::AdoptItems()
{
    // An object not held by a shared pointer has nobody to tell of changes.
    const std::shared_ptr<ImageObjectBase> self = weak_from_this().lock();
    if (!self)
        return;
    for (const Item& item : m_items) {
        if (auto* base = dynamic_cast<ImageObjectBase*>(item.object.get()))
            base->AddOwner(self);
    }
}

// Call this only after the item has left the list. An object may sit in two items; while one of
// them remains, the loop finds it and the owner link stays.
void Composite::Release(const ImageObjectPtr& object)
{
    for (const Item& item : m_items) {
        if (item.object == object)
            return;
    }
    if (auto* base = dynamic_cast<ImageObjectBase*>(object.get()))
        base->RemoveOwner(this);
}

// A VARIANT holding an interface pointer is matched by identity, and the first match wins when an
// object appears twice. Other values are converted to a zero-based index: with three items, 2 is
// accepted and 3 gives -1.
int Composite::IndexOf(const VARIANT& item) const
{
    if (item.vt == VT_UNKNOWN || item.vt == VT_DISPATCH) {
        const IUnknown* wanted = item.punkVal.get();
        for (int i = 0; i < m_items.size(); ++i) {
            if (static_cast<IUnknown*>(m_items[i].object.get()) == wanted)
                return i;
        }
        return -1;
    }
    VARIANT index;
    if (FAILED(VariantChangeType(&index, &item, 0, VT_I4)))
        return -1;
    return index.lVal >= 0 && index.lVal < m_items.size() ? int(index.lVal) : -1;
}

// Checks come before any change, so a refused call leaves the list as it was. The new item goes to
// the end, in front of the others. A null frame or null attributes leave the item's defaults in
// place.
HRESULT Composite::Insert(const VARIANT& tag, const QString& name, const OvuFrame* frame,
                          const ObjectAttributes* attributes, const ImageObjectPtr& object)
{
    if (!object)
        return E_POINTER;
    if (!StorableValue(tag) || ObjectHolds(object.get(), this, 0))
        return E_INVALIDARG;
    Item item;
    HRESULT hr = VariantCopy(&item.tag, &tag);
    if (FAILED(hr))
        return hr;
    item.object = object;
    item.name = name;
    if (frame)
        item.frame = *frame;
    if (attributes)
        item.attributes = *attributes;
    m_items.append(item);
    AdoptItems();
    Changed();
    return S_OK;
}

HRESULT Composite::Remove(const VARIANT& item)
{
    const int i = IndexOf(item);
    if (i < 0)
        return E_INVALIDARG;
    // The local pointer keeps the object alive after removeAt drops the item's reference, because
    // Release still needs it.
    const ImageObjectPtr object = m_items[i].object;
    m_items.removeAt(i);
    Release(object);
    Changed();
    return S_OK;
}

HRESULT Composite::RemoveAll()
{
    if (m_items.isEmpty())
        return S_OK;
    // Clearing the list first lets Release find no remaining item, so each child loses its owner
    // link. The local copy holds the children meanwhile.
    const auto items = m_items;
    m_items.clear();
    for (const Item& item : items)
        Release(item.object);
    Changed();
    return S_OK;
}

// The target index is clamped to the list. Sending item 0 backward asks for -1, which becomes 0
// and returns S_FALSE without a change notice.
HRESULT Composite::MoveItem(const VARIANT& item, int to)
{
    const int i = IndexOf(item);
    if (i < 0)
        return E_INVALIDARG;
    to = std::max(0, std::min(to, m_items.size() - 1));
    if (to == i)
        return S_FALSE;
    m_items.move(i, to);
    Changed();
    return S_OK;
}

HRESULT Composite::SendBackward(const VARIANT& item)
{
    const int i = IndexOf(item);
    return i < 0 ? E_INVALIDARG : MoveItem(item, i - 1);
}

HRESULT Composite::BringForward(const VARIANT& item)
{
    const int i = IndexOf(item);
    return i < 0 ? E_INVALIDARG : MoveItem(item, i + 1);
}

HRESULT Composite::SendToBack(const VARIANT& item)
{
    return MoveItem(item, 0);
}

HRESULT Composite::BringToFront(const VARIANT& item)
{
    return MoveItem(item, m_items.size() - 1);
}

HRESULT Composite::GetCount(LONG* count)
{
    return Answer(count, m_items.size());
}

// The output is cleared first, so a failed lookup leaves a null pointer and not the caller's old
// object.
HRESULT Composite::GetItem(const VARIANT& item, ImageObjectPtr* object)
{
    if (object)
        object->reset();
    return ReadItem(item, &Item::object, object);
}

// Swaps only the object; the item's tag, name, frame, attributes and position stay. Replacing an
// object by itself keeps its owner link, since Release still finds it in the list.
HRESULT Composite::Replace(const VARIANT& item, const ImageObjectPtr& object)
{
    if (!object)
        return E_POINTER;
    const int i = IndexOf(item);
    if (i < 0)
        return E_INVALIDARG;
    if (ObjectHolds(object.get(), this, 0))
        return E_INVALIDARG;
    const ImageObjectPtr old = m_items[i].object;
    m_items[i].object = object;
    Release(old);
    AdoptItems();
    Changed();
    return S_OK;
}

template <class T>
HRESULT Composite::ReadItem(const VARIANT& item, T Item::*field, T* out) const
{
    if (!out)
        return E_POINTER;
    const int i = IndexOf(item);
    return i < 0 ? E_INVALIDARG : CopyOut(out, m_items[i].*field);
}

// The setters share this path, so each successful write is followed by Changed(), even when the
// value is equal to the old one.
template <class T>
HRESULT Composite::WriteItem(const VARIANT& item, T Item::*field, const T& value)
{
    const int i = IndexOf(item);
    if (i < 0)
        return E_INVALIDARG;
    m_items[i].*field = value;
    Changed();
    return S_OK;
}

HRESULT Composite::GetItemFrame(const VARIANT& item, OvuFrame* frame)
{
    return ReadItem(item, &Item::frame, frame);
}

HRESULT Composite::SetItemFrame(const VARIANT& item, const OvuFrame& frame)
{
    return WriteItem(item, &Item::frame, frame);
}

HRESULT Composite::GetItemAttributes(const VARIANT& item, ObjectAttributes* attributes)
{
    return ReadItem(item, &Item::attributes, attributes);
}

HRESULT Composite::SetItemAttributes(const VARIANT& item, const ObjectAttributes& attributes)
{
    return WriteItem(item, &Item::attributes, attributes);
}

HRESULT Composite::GetItemTag(const VARIANT& item, VARIANT* tag)
{
    return ReadItem(item, &Item::tag, tag);
}

HRESULT Composite::GetItemName(const VARIANT& item, QString* name)
{
    return ReadItem(item, &Item::name, name);
}

OvuFrame Composite::ItemLogicalFrame(const OvuFrame& logical, const OvuFrame& itemFrame) const
{
    // The item's frame as fractions of the composite, then placed into the composite's
    // frame (which carries the turn and the units of the drawing).
    TOvuSize size;
    // GetFrame is not a const method, hence the cast.
    const_cast<Composite*>(this)->GetFrame(&size);
    OvuFrame relative = itemFrame;
    if (itemFrame.units != UNITS_RELATIVE) {
        OvuFrame f = itemFrame;
        // Only two physical units can be converted into each other; otherwise the numbers are used
        // as they stand, as if in the composite's unit.
        if (IsPhysical(f.units) && IsPhysical(size.units))
            f = f.ConvertTo(size.units);
        // A zero extent is replaced by 1 to avoid dividing by zero. In a composite of 200 by 100,
        // a centre of 50, 25 and a size of 100 by 50 become 0.25, 0.25 and 0.5, 0.5.
        const double w = size.width != 0 ? size.width : 1.0;
        const double h = size.height != 0 ? size.height : 1.0;
        relative = OvuFrame{UNITS_RELATIVE, f.cx / w, f.cy / h, f.width / w, f.height / h, f.angle};
    }
    OvuFrame parent = logical;
    if (parent.units == UNITS_RELATIVE)
        parent.units = UNITS_ABSTRACT;
    return parent.MapChildFrame(relative);
}

HRESULT Composite::DrawContent(const ObjectPaint& paint)
{
    QPainter* painter = paint.painter;
    painter->save();
    painter->setTransform(paint.base);
    HRESULT result = S_OK;
    for (const Item& item : m_items) {
        HRESULT hr;
        if (auto* base = dynamic_cast<ImageObjectBase*>(item.object.get())) {
            OvuFrame logical;
            // Mapping a frame can throw. Here that costs only the one item, while ParseChildren
            // gives up the whole pass.
            try {
                logical = ItemLogicalFrame(paint.logical, item.frame);
            } catch (const ovuimage_exception&) {
                result = E_INVALIDARG;
                continue;
            }
            hr = base->DrawPlaced(painter, paint.mapping, logical, paint.flags & ~DRAW_FIT_MASK, paint.icm);
        } else {
            // An object of another base class has no DrawPlaced, so it gets the composite's frame
            // together with the item's own frame as attributes.
            hr = item.object->Draw(painter, paint.mapping, paint.logical, ObjectAttributes{1, item.frame},
                                   paint.flags & ~DRAW_FIT_MASK);
        }
        // One object that fails does not keep the others from the page.
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    painter->restore();
    return result;
}

HRESULT Composite::ParseChildren(IImageParseItems* items, const ParseItemPtr& self, const TOvuMapping& mapping,
                                 const OvuFrame& logical, LONG flags)
{
    ParseItemPtr parent;
    // A composite that itself has a parent lists its children only under PARSE_NESTED; one at the
    // top does so regardless.
    self->GetParent(&parent);
    if (parent && !(flags & PARSE_NESTED))
        return S_OK;
    for (const Item& item : m_items) {
        HRESULT hr;
        if (auto* base = dynamic_cast<ImageObjectBase*>(item.object.get())) {
            OvuFrame childLogical;
            try {
                childLogical = ItemLogicalFrame(logical, item.frame);
            } catch (const ovuimage_exception&) {
                return E_INVALIDARG;
            }
            hr = base->ParsePlaced(items, self, mapping, childLogical, item.frame, flags);
        } else {
            hr = item.object->Parse(items, self, mapping, logical, ObjectAttributes{1, item.frame}, flags);
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Items: count u32, then per item tag (value form), name, frame, attributes and object.
HRESULT Composite::SaveContent(QDataStream& stream) const
{
    objectstream::WriteCount(stream, m_items.size());
    for (const Item& item : m_items) {
        if (!objectstream::WriteVariant(stream, item.tag))
            return E_INVALIDARG;
        objectstream::WriteString(stream, item.name);
        objectstream::WriteFrame(stream, item.frame);
        objectstream::WriteAttributes(stream, item.attributes);
        const HRESULT hr = objectstream::WriteObject(stream, item.object);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Composite::LoadContent(QDataStream& stream)
{
    // Tag type, name length, frame, attributes, presence of the object.
    constexpr qint64 kMinItemBytes = 2 + 4 + 44 + 48 + 1;
    quint32 count = 0;
    // The parts above add up to 99 bytes, the least an item can occupy, and ReadCount receives
    // that figure along with the count.
    if (!objectstream::ReadCount(stream, &count, kMinItemBytes))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    QVector<Item> items;
    for (quint32 i = 0; i < count; ++i) {
        Item item;
        // An item without an object is refused, because DrawContent and ParseChildren use the
        // pointer without testing it.
        if (!objectstream::ReadVariant(stream, &item.tag) || !objectstream::ReadString(stream, &item.name) ||
            !objectstream::ReadFrame(stream, &item.frame) || !objectstream::ReadAttributes(stream, &item.attributes) ||
            !objectstream::ReadObject(stream, &item.object) || !item.object)
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        items.append(item);
    }
    // The list is replaced only after every item has been read, so bad data leaves the old one
    // intact. Releasing after the swap keeps the link of an object found in both lists.
    const auto old = m_items;
    m_items = items;
    for (const Item& item : old)
        Release(item.object);
    AdoptItems();
    return S_OK;
}

} // namespace ovuImage
