#include "document/details/detailsvalues.h"

#include "document/details/internalerror.h"
#include "foundation/archive.h"
#include "foundation/archivecounted.h"

#include <cstring>

namespace {

constexpr WORD kValuesSchema = 0x0100;

const VARIANT& SharedEmptyValue()
{
    static const VARIANT empty;
    return empty;
}

} // namespace

const VARIANT& CDetailsValues::GetValue(const CObjectID& id) const
{
    const auto it = m_data->entries.find(id);
    return it == m_data->entries.end() ? SharedEmptyValue() : it->second;
}

void CDetailsValues::SetValue(const CObjectID& id, const VARIANT& value)
{
    auto& entries = Detach().entries;
    const auto it = entries.find(id);
    if (it == entries.end())
        entries.emplace(id, value);
    else if (value.vt != VT_EMPTY)
        it->second = value;
    else
        entries.erase(it);
}

void CDetailsValues::RemoveValue(const CObjectID& id)
{
    Detach().entries.erase(id);
}

bool CDetailsValues::HasValue(const CObjectID& id) const
{
    return m_data->entries.count(id) != 0;
}

bool CDetailsValues::IsEmpty() const
{
    return m_data->entries.empty();
}

int CDetailsValues::GetCount() const
{
    return int(m_data->entries.size());
}


void CDetailsValues::SetValues(const CDetailsValues& other)
{
    // Keep the other map alive (and unchanged) even when it shares this handle's data.
    const CDetailsValues source(other);
    for (const auto& entry : source)
        SetValue(entry.first, entry.second);
}

CDetailsValues CDetailsValues::WithValue(const CObjectID& id, const VARIANT& value) const
{
    CDetailsValues copy(*this);
    copy.SetValue(id, value);
    return copy;
}

CDetailsValues::const_iterator CDetailsValues::begin() const
{
    return m_data->entries.cbegin();
}

CDetailsValues::const_iterator CDetailsValues::end() const
{
    return m_data->entries.cend();
}

// 00 01 | u32 count | count x (id record, variant)
Archive& operator<<(Archive& ar, const CDetailsValues& values)
{
    ar.WriteSchema(kValuesSchema);
    const unsigned long size = static_cast<unsigned long>(values.GetCount());
    ar << DWORD(size);
    unsigned long count = 0;
    for (const auto& entry : values) {
        if (count >= size) {
            REPORT_INTERNAL_ERROR(QString::asprintf("count[%lu] >= size[%lu]", count, size));
            return ar;
        }
        ar << entry.first << entry.second;
        ++count;
    }
    if (count != size)
        REPORT_INTERNAL_ERROR(QString::asprintf("count[%lu] != size[%lu]", count, size));
    return ar;
}

Archive& operator>>(Archive& ar, CDetailsValues& values)
{
    const WORD schema = ar.ReadSchema();
    if ((schema >> 8) != 1)
        THROW_BAD_SCHEMA();
    values.Clear();
    ReadCountedPairs<DWORD, CObjectID, VARIANT>(
        ar, [&values](const CObjectID& id, const VARIANT& value) { values.SetValue(id, value); });
    return ar;
}

bool DetailValuesEqual(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    if (a.vt == VT_EMPTY || a.vt == VT_NULL)
        return true;
    try {
        ArchiveMemory left(64);
        ArchiveMemory right(64);
        left << a;
        right << b;
        return left.GetSize() == right.GetSize()
            && std::memcmp(left.GetBuffer(), right.GetBuffer(), left.GetSize()) == 0;
    } catch (const Archive::Exception&) {
        // A value without a stored form (by reference, an interface) is never taken as
        // equal, so setting it always goes through.
        return false;
    }
}
