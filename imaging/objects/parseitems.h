#pragma once

// Parse items: what lies in a composite, one item per object, each knowing its parent item,
// the object's frame in its parent and its frame in device pixels under the mapping of the
// parse that made it.

#include "imaging/objects/frames.h"
#include "platform/variant.h"

#include <QVector>

#include <memory>

namespace ovuImage {

class IImageParseItem;
using ParseItemPtr = std::shared_ptr<IImageParseItem>;

class IImageParseItem : public IUnknown {
public:
    // The parent item, null for the first item of a parse (the object parsed).
    virtual HRESULT GetParent(ParseItemPtr* parent) = 0;
    // The object the item stands for.
    virtual HRESULT GetObject(std::shared_ptr<IUnknown>* object) = 0;
    // The object's frame in its parent's coordinates and units.
    virtual HRESULT GetFrame(OvuFrame* frame) = 0;
    // The object's frame in device pixels.
    virtual HRESULT GetDeviceFrame(OvuFrame* frame) = 0;
};

// A collection of parse items, indexed from 0 by VT_I4 (or any integer) VARIANTs; an index
// outside the collection gives E_INVALIDARG.
class IImageParseItems {
public:
    virtual ~IImageParseItems() = default;
    virtual HRESULT GetCount(LONG* count) = 0;
    virtual HRESULT Add(const ParseItemPtr& item) = 0;
    virtual HRESULT Remove(const VARIANT& index) = 0;
    virtual HRESULT GetItem(const VARIANT& index, std::shared_ptr<IUnknown>* item) = 0;
};
using ParseItemsPtr = std::shared_ptr<IImageParseItems>;

// A new, empty collection.
HRESULT CreateParseItems(ParseItemsPtr* items);
// A new item (what objects add while they parse).
ParseItemPtr MakeParseItem(const ParseItemPtr& parent, const std::shared_ptr<IUnknown>& object, const OvuFrame& frame,
                           const OvuFrame& deviceFrame);

// Two items stand for the same place when their objects are the same object at every level
// of their parent chains and both chains have the same length.
bool SameParsePlace(const ParseItemPtr& a, const ParseItemPtr& b);

// The designer's selection: items in selection order, each keeping its whole parent chain
// alive. An item may be held twice (and then needs two removals).
class ParseItemArray {
public:
    int GetCount() const { return m_items.size(); }
    void AddParseItem(const ParseItemPtr& item);
    // Throw std::invalid_argument for an index outside the array.
    void RemoveParseItemAt(int index);
    ParseItemPtr GetParseItemAt(int index) const;
    // Removes the first entry that is this item; false when there is none.
    bool RemoveParseItem(const ParseItemPtr& item);
    void RemoveAllParseItems() { m_items.clear(); }
    bool ContainsParseItem(const ParseItemPtr& item) const;
    // Re-binds every entry to the first item of `items` at the same place, dropping entries
    // without one; no collection empties the selection. False only for an empty selection.
    bool SyncParseItems(IImageParseItems* items);

private:
    QVector<ParseItemPtr> m_items;
};

} // namespace ovuImage
