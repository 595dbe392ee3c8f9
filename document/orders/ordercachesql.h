#pragma once

// Every order of an SQL job as a full record, keyed by order key, with an index from an
// order item's key to its place. Filled whole from the database by Load.

#include "document/orders/order.h"
#include "platform/wintypes.h"

#include <map>
#include <utility>

namespace sql {
class StatementCache;
}

class COrderCache {
public:
    // The order of the key; a missing key raises std::invalid_argument.
    COrder& operator[](const CStringW& orderKey);
    const COrder& operator[](const CStringW& orderKey) const;
    bool contains(const CStringW& orderKey) const;
    // The order key and item position of an item key, building the item index on first
    // use; a missing key raises std::invalid_argument. Never reloads.
    std::pair<CStringW, int> find_order_item(const CStringW& itemKey);
    // Adds a copy under its key; an order cached under that key stays as it was, and so
    // does an item key indexed already.
    void insert(const COrder& order);
    // A missing key raises std::invalid_argument.
    void erase(const CStringW& orderKey);
    // Empties the orders and the item index; an index once built stays built.
    void clear();

    // Reads every order of the job with five statements. The cache is stale from the start
    // until the last row is in, so a failed load leaves it stale and the next read loads
    // again from an empty cache.
    void Load(sql::StatementCache& statements, int jobId);

    bool IsStale() const { return m_stale; }
    void SetStale(bool stale) { m_stale = stale; }
    const std::map<CStringW, COrder>& Orders() const { return m_orders; }

private:
    void IndexItems(const COrder& order);

    std::map<CStringW, COrder> m_orders;
    std::map<CStringW, std::pair<CStringW, int>> m_itemIndex;
    bool m_indexBuilt = false;
    bool m_stale = true;
};
