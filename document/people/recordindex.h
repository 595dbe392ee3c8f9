#pragma once

// Index helpers of the job file's subject, family and folder lists. Each record remembers
// the index entries it owns, so taking it out erases exactly those, whatever its fields
// hold by then, and never an entry that another record owns under the same value.

#include "platform/wintypes.h"

#include <QStringView>

#include <optional>

// Text order without regard to case, as the lists compare keys and labels.
struct NoCaseLess {
    bool operator()(const CStringW& a, const CStringW& b) const
    {
        return QStringView(a.data(), qsizetype(a.size()))
                   .compare(QStringView(b.data(), qsizetype(b.size())), Qt::CaseInsensitive)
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
