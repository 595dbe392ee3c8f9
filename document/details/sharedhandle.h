#pragma once

// What the handles of the detail lists (fields, values) share: data shared between
// handles and copied on the first change, and one empty data that every empty handle
// shares, since most of the records of a job carry empty lists. The empty data holds a
// reference of its own, so it is never freed.

#include <QSharedData>

template <class Data>
class CSharedHandle {
public:
    CSharedHandle() : m_data(SharedEmpty()) {}
    // Declared so that a moved-from handle keeps its data, as a copied one does.
    CSharedHandle(const CSharedHandle& other) = default;
    CSharedHandle& operator=(const CSharedHandle& other) = default;
    ~CSharedHandle() = default;

    // Makes the data private to this handle (a deep copy when shared) and gives it.
    Data& Detach()
    {
        m_data.detach();
        return *m_data;
    }
    // The shared empty data for this handle; other handles keep theirs.
    void Clear() { m_data = SharedEmpty(); }
    // True when both handles use the same data.
    bool SharesDataWith(const CSharedHandle& other) const { return m_data == other.m_data; }

protected:
    QExplicitlySharedDataPointer<Data> m_data;

private:
    static Data* SharedEmpty()
    {
        static Data* const empty = [] {
            auto* data = new Data;
            data->ref.ref();
            return data;
        }();
        return empty;
    }
};
