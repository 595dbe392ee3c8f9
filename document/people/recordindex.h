#pragma once

// Index helpers of the job file's subject, family and folder lists. Each record remembers
// the index entries it owns, so taking it out erases exactly those, whatever its fields
// hold by then, and never an entry that another record owns under the same value.

#include "foundation/objectid.h"
#include "platform/wintypes.h"

#include <QStringView>

#include <iterator>
#include <map>
#include <optional>

// Text order without regard to case, as the lists compare keys and labels: Qt's
// case-insensitive order, which folds one unit at a time. The ASCII head of the two texts is
// folded here; Qt compares from the first other unit on.
struct NoCaseLess {
    bool operator()(const CStringW& a, const CStringW& b) const
    {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        std::size_t i = 0;
        for (; i < n; ++i) {
            const char16_t x = a[i];
            const char16_t y = b[i];
            if (x >= 0x80 || y >= 0x80)
                break;
            if (x != y) {
                const char16_t fx = x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x;
                const char16_t fy = y >= u'A' && y <= u'Z' ? char16_t(y + 32) : y;
                if (fx != fy)
                    return fx < fy;
            }
        }
        if (i == n)
            return a.size() < b.size();
        return QStringView(a.data() + i, qsizetype(a.size() - i))
                   .compare(QStringView(b.data() + i, qsizetype(b.size() - i)), Qt::CaseInsensitive)
            < 0;
    }
};

template <class Index>
using IndexEntry = std::optional<typename Index::iterator>;

// Enters the value in a unique index; none when the index already holds an equal key.
template <class Index, class Key, class Value>
IndexEntry<Index> EnterUnique(Index& index, const Key& key, const Value& value)
{
    const auto inserted = index.emplace(key, value);
    if (!inserted.second)
        return std::nullopt;
    return inserted.first;
}

// Enters the value in a multi-index, after the equal keys already there.
template <class Index, class Key, class Value>
IndexEntry<Index> EnterMulti(Index& index, const Key& key, const Value& value)
{
    return index.emplace(key, value);
}

template <class Index>
void LeaveIndex(Index& index, IndexEntry<Index>& entry)
{
    if (entry) {
        index.erase(*entry);
        entry.reset();
    }
}

// Answers whether an id index holds ids asked mostly in identifier order, as link tables
// hold them: an answer costs a step or two along the index rather than a search from its
// root. Ids out of order, or far ahead, are searched for; any order answers as find does.
template <class IdIndex>
class OrderedIdProbe {
public:
    explicit OrderedIdProbe(const IdIndex& index) : m_index(&index), m_at(index.begin()) {}

    bool Holds(const CObjectID& id)
    {
        if (m_at != m_index->begin() && id < std::prev(m_at)->first) {
            m_at = m_index->lower_bound(id);
        } else {
            for (int steps = 0; m_at != m_index->end() && m_at->first < id; ++steps) {
                if (steps == kMaxSteps) {
                    m_at = m_index->lower_bound(id);
                    break;
                }
                ++m_at;
            }
        }
        return m_at != m_index->end() && !(id < m_at->first);
    }

private:
    static constexpr int kMaxSteps = 8;
    const IdIndex* m_index;
    typename IdIndex::const_iterator m_at;
};
