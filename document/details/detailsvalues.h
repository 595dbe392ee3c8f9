#pragma once

// The detail values of one object: for each detail field that has a value, the field's id
// and the value. Keyed by the field's id, never by its name, so renaming a field leaves
// its values in place. Handles share their data and copy it on the first change.

#include "document/details/sharedhandle.h"
#include "foundation/objectid.h"
#include "platform/variant.h"

#include <QSharedData>

#include <map>

class Archive;

class CDetailsValuesData : public QSharedData {
public:
    std::map<CObjectID, VARIANT> entries;
};

class CDetailsValues : public CSharedHandle<CDetailsValuesData> {
public:
    using Map = std::map<CObjectID, VARIANT>;
    using const_iterator = Map::const_iterator;

    // The stored value; a shared VT_EMPTY value when the id has none. Do not change it.
    const VARIANT& GetValue(const CObjectID& id) const;
    // A missing id gets an entry whatever the value (VT_EMPTY too, which then marks the
    // field as cleared); an existing entry is replaced, or erased by VT_EMPTY.
    void SetValue(const CObjectID& id, const VARIANT& value);
    void RemoveValue(const CObjectID& id);
    // True for an explicit VT_EMPTY entry too.
    bool HasValue(const CObjectID& id) const;
    bool IsEmpty() const;
    int GetCount() const;
    // SetValue for each entry of the other map, in key order.
    void SetValues(const CDetailsValues& other);
    // A new handle sharing this map with SetValue applied; this handle is unchanged.
    CDetailsValues WithValue(const CObjectID& id, const VARIANT& value) const;

    // Entries in CObjectID order.
    const_iterator begin() const;
    const_iterator end() const;
};

// Schema 0x0100, u32 count, then per entry the id record and the variant, in key order.
Archive& operator<<(Archive& ar, const CDetailsValues& values);
// Major version 1 only (else Archive::BadSchema); entries go through SetValue.
Archive& operator>>(Archive& ar, CDetailsValues& values);

// Two detail values are equal when they have one type and one stored form.
bool DetailValuesEqual(const VARIANT& a, const VARIANT& b);
