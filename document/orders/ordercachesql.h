#pragma once

// Every order of an SQL job as a full record, keyed by order key, with an index from an
// order item's key to its place. Filled whole from the database by the orders part.

#include "document/orders/order.h"
#include "platform/wintypes.h"

#include <map>
#include <utility>

class COrderCache {
public:
    // The order of the key; a missing key raises std::invalid_argument.
    COrder& operator[](const CStringW& orderKey);
    const COrder& operator[](const CStringW& orderKey) const;
    bool contains(const CStringW& orderKey) const;
    // The order key and item position of an item key, building the item index on first
    // use; a missing key raises std::invalid_argument.
    std::pair<CStringW, int> find_order_item(const CStringW& itemKey);
    // Adds a copy under its key; an order cached under that key stays as it was.
    void insert(const COrder& order);
    // A missing key raises std::invalid_argument.
    void erase(const CStringW& orderKey);
    // Empties the orders and the item index.
    void clear();

    bool IsStale() const { return m_stale; }
    void SetStale(bool stale) { m_stale = stale; }

private:
    std::map<CStringW, COrder> m_orders;
    std::map<CStringW, std::pair<CStringW, int>> m_itemIndex;
    bool m_indexBuilt = false;
    bool m_stale = true;
};
