#pragma once

// A set of object identifiers in identifier order, shared between copies and copied on the
// first change through a copy that shares it.

#include "foundation/objectid.h"

#include <QList>
#include <QSharedData>

#include <set>

class CObjectIDSetData : public QSharedData {
public:
    std::set<CObjectID> ids;
};

class CObjectIDSet {
public:
    using const_iterator = std::set<CObjectID>::const_iterator;

    CObjectIDSet();
    explicit CObjectIDSet(const QList<CObjectID>& ids);
    CObjectIDSet(const CObjectIDSet& other);
    CObjectIDSet& operator=(const CObjectIDSet& other);
    ~CObjectIDSet();

    // Gives this holder a private copy when the data is shared, dropping its reference to
    // the shared data.
    void Detach();

    bool Contains(const CObjectID& id) const;
    int GetCount() const;
    bool IsEmpty() const;
    // The identifiers in identifier order.
    QList<CObjectID> ToList() const;

    void Insert(const CObjectID& id);
    void Remove(const CObjectID& id);
    void Clear();

    const_iterator begin() const;
    const_iterator end() const;

    bool SharesDataWith(const CObjectIDSet& other) const { return m_data == other.m_data; }

private:
    QExplicitlySharedDataPointer<CObjectIDSetData> m_data;
};
