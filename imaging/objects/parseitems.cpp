/*
 * Implements parse items, the indexed collection a parse fills and the selection array that
 * outlives single parses. Each item points up to its parent, so an item alone is enough to tell
 * where its object lies. A new parse makes new items for the same objects, which is why
 * SyncParseItems compares places through SameParsePlace and not item pointers. The collection
 * reports bad indexes as HRESULTs, while the selection array throws.
 */
#include "imaging/objects/parseitems.h"

#include "imaging/answer.h"

#include <stdexcept>

namespace ovuImage {

namespace {

// An item is fixed once made and refers only to a parent that existed before it, so the links made
// here cannot form a cycle.
class ParseItem final : public IImageParseItem {
public:
    ParseItem(ParseItemPtr parent, std::shared_ptr<IUnknown> object, const OvuFrame& frame, const OvuFrame& device)
        : m_parent(std::move(parent)), m_object(std::move(object)), m_frame(frame), m_device(device)
    {
    }
    HRESULT GetParent(ParseItemPtr* parent) override
    {
        return Answer(parent, m_parent);
    }
    HRESULT GetObject(std::shared_ptr<IUnknown>* object) override
    {
        return Answer(object, m_object);
    }
    HRESULT GetFrame(OvuFrame* frame) override
    {
        return Answer(frame, m_frame);
    }
    HRESULT GetDeviceFrame(OvuFrame* frame) override
    {
        return Answer(frame, m_device);
    }

private:
    ParseItemPtr m_parent; // keeps the chain alive
    std::shared_ptr<IUnknown> m_object;
    OvuFrame m_frame;
    OvuFrame m_device;
};

class ParseItems final : public IImageParseItems {
public:
    HRESULT GetCount(LONG* count) override
    {
        return Answer(count, m_items.size());
    }
    HRESULT Add(const ParseItemPtr& item) override
    {
        if (!item)
            return E_POINTER;
        m_items.append(item);
        return S_OK;
    }
    HRESULT Remove(const VARIANT& index) override
    {
        int i;
        if (!Index(index, &i))
            return E_INVALIDARG;
        // Later items move down by one, so a caller removing several by index should start with
        // the highest.
        m_items.removeAt(i);
        return S_OK;
    }
    HRESULT GetItem(const VARIANT& index, std::shared_ptr<IUnknown>* item) override
    {
        if (!item)
            return E_POINTER;
        // Cleared before the index is checked, so a bad index leaves null and not the caller's old
        // pointer.
        item->reset();
        int i;
        if (!Index(index, &i))
            return E_INVALIDARG;
        *item = m_items[i];
        return S_OK;
    }

private:
    bool Index(const VARIANT& index, int* i) const
    {
        VARIANT converted;
        // The conversion lets a VT_I2 index work like a VT_I4 one; what cannot be converted is
        // refused like an index out of range.
        if (FAILED(VariantChangeType(&converted, &index, 0, VT_I4)))
            return false;
        if (converted.lVal < 0 || converted.lVal >= m_items.size())
            return false;
        *i = converted.lVal;
        return true;
    }
    QVector<ParseItemPtr> m_items;
};

std::shared_ptr<IUnknown> ObjectOf(const ParseItemPtr& item)
{
    std::shared_ptr<IUnknown> object;
    item->GetObject(&object);
    return object;
}

ParseItemPtr ParentOf(const ParseItemPtr& item)
{
    ParseItemPtr parent;
    item->GetParent(&parent);
    return parent;
}

} // namespace

HRESULT CreateParseItems(ParseItemsPtr* items)
{
    return Answer(items, std::make_shared<ParseItems>());
}

ParseItemPtr MakeParseItem(const ParseItemPtr& parent, const std::shared_ptr<IUnknown>& object, const OvuFrame& frame,
                           const OvuFrame& deviceFrame)
{
    return std::make_shared<ParseItem>(parent, object, frame, deviceFrame);
}

bool SameParsePlace(const ParseItemPtr& a, const ParseItemPtr& b)
{
    // Walks both chains upwards in step, comparing objects by pointer. The same object reached
    // through two different groups fails at the group level. Identical items skip the object
    // comparison for that level.
    ParseItemPtr x = a, y = b;
    while (x && y) {
        if (x != y && ObjectOf(x) != ObjectOf(y))
            return false;
        x = ParentOf(x);
        y = ParentOf(y);
    }
    // With chains of 3 and 2 items, the shorter one is null after two steps while the other is
    // not, so the places differ. Two null items count as the same place.
    return !x && !y;
}

void ParseItemArray::AddParseItem(const ParseItemPtr& item)
{
    m_items.append(item);
}

void ParseItemArray::RemoveParseItemAt(int index)
{
    if (index < 0 || index >= m_items.size())
        throw std::invalid_argument("parse item index");
    m_items.removeAt(index);
}

ParseItemPtr ParseItemArray::GetParseItemAt(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw std::invalid_argument("parse item index");
    return m_items[index];
}

bool ParseItemArray::RemoveParseItem(const ParseItemPtr& item)
{
    // Compares item pointers, so an item from another parse is not found here even when it stands
    // for the same place.
    const int index = m_items.indexOf(item);
    if (index < 0)
        return false;
    m_items.removeAt(index);
    return true;
}

bool ParseItemArray::ContainsParseItem(const ParseItemPtr& item) const
{
    return m_items.contains(item);
}

bool ParseItemArray::SyncParseItems(IImageParseItems* items)
{
    if (m_items.isEmpty())
        return false;
    if (!items) {
        m_items.clear();
        return true;
    }
    LONG count = 0;
    // The count starts at 0, so if this call fails without setting it, no entry finds a match and
    // the selection empties.
    items->GetCount(&count);
    int i = 0;
    // The index moves on only after a match; a removal brings the next entry to the same index.
    // With entries A, B, C and no match for B, C is looked at next at index 1.
    while (i < m_items.size()) {
        ParseItemPtr match;
        for (LONG k = 0; k < count && !match; ++k) {
            VARIANT index;
            index.vt = VT_I4;
            index.lVal = k;
            std::shared_ptr<IUnknown> unknown;
            if (FAILED(items->GetItem(index, &unknown)))
                continue;
            auto candidate = std::dynamic_pointer_cast<IImageParseItem>(unknown);
            if (candidate && SameParsePlace(m_items[i], candidate))
                match = candidate;
        }
        if (match) {
            // The new item brings the frames and parent chain of the newer parse, in the old
            // entry's position.
            m_items[i] = match;
            ++i;
        } else {
            m_items.removeAt(i);
        }
    }
    return true;
}

} // namespace ovuImage
