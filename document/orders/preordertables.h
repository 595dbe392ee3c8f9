#pragma once

// The job file's pre-orders in memory: per object, the pre-order items (item key -> parsed
// order code), tables of them by object, the archive records they are stored in, and the two
// process-wide counters that new item keys and pre-order set ids are drawn from.

#include "document/store/orderobject.h"
#include "document/store/ordercode.h"
#include "foundation/objectid.h"

#include <QList>
#include <QMap>

#include <map>

class Archive;

// One object's items in one pre-order set for one customer, in item-key order.
using PreOrderItems = QMap<CObjectID, COrderCode>;
// id -> order code, and id -> text (the pre-order set names).
using OrderCodeById = std::map<CObjectID, COrderCode>;
using IdTextById = std::map<CObjectID, CStringW>;

// The items of the objects of one kind, by object id.
class PreOrderItemsById : public std::map<CObjectID, PreOrderItems> {
public:
    void Set(const CObjectID& id, const PreOrderItems& items) { (*this)[id] = items; }
};

// The pre-orders of one pre-order set and customer, by object (kind, then id).
class PreOrderObjectTable {
public:
    using Entries = std::map<COrderObject, PreOrderItems>;

    // Empty for an object the table does not hold; nothing is added.
    PreOrderItems Get(const COrderObject& object) const;
    bool Contains(const COrderObject& object) const { return m_entries.count(object) != 0; }
    // Whether an object of any kind with this id is held.
    bool ContainsKey(const CObjectID& key) const;
    void Set(const COrderObject& object, const PreOrderItems& items) { m_entries[object] = items; }
    void Remove(const COrderObject& object) { m_entries.erase(object); }
    PreOrderItemsById SelectType(int kind) const;
    // Replaces the entries the map names; the others stay.
    void MergeType(int kind, const PreOrderItemsById& items);
    QList<COrderObject> GetKeys() const;

    const Entries& GetEntries() const { return m_entries; }
    Entries& GetEntries() { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }

private:
    Entries m_entries;
};

// For each object, the lines of all its items, item after item in key order.
OrderCodeById FlattenPreOrderItems(const PreOrderItemsById& items);

// Each adds one to its counter and answers the new value in decimal ("1", "2", ...).
CObjectID NextPreOrderItemKey();
CObjectID NextOrderSetKey();
// Loading sets them past the job's highest keys; emptying the tables sets them to 0.
void SetPreOrderKeyCounters(int itemCounter, int setCounter);

// Order code: u16 schema (0x0100; 0x0200 when a line has an extra text, attributes or
// copies other than 0 and 1) | u32 line count | per line: package code, 0x0200 only: extra
// text, attributes text, u16 copies (signed when read) | u32 item count | per item: u32 kind,
// code, u32 copies. Reading empties the code first and takes majors 1 and 2.
void WriteOrderCode(Archive& ar, const COrderCode& code);
void ReadOrderCode(Archive& ar, COrderCode& code);

// The tables below all open with u16 schema 0x0100 and a u32 count and are read with major
// 1 only; each reader empties its target first, and a later entry replaces an earlier one
// of the same key.
// u16 schema | u32 count | per entry in id order: id, order code record
void WriteOrderCodeTable(Archive& ar, const OrderCodeById& table);
void ReadOrderCodeTable(Archive& ar, OrderCodeById& table);
// u16 schema | u32 object count | per object: id, u32 item count | per item: key, order code record
void WritePreOrderItemTable(Archive& ar, const PreOrderItemsById& table);
void ReadPreOrderItemTable(Archive& ar, PreOrderItemsById& table);
// u16 schema | u32 count | per entry: id, text
void WriteIdTextTable(Archive& ar, const IdTextById& table);
void ReadIdTextTable(Archive& ar, IdTextById& table);
