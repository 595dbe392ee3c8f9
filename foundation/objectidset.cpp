#include "foundation/objectidset.h"

CObjectIDSet::CObjectIDSet() : m_data(new CObjectIDSetData) {}

CObjectIDSet::CObjectIDSet(const QList<CObjectID>& ids) : m_data(new CObjectIDSetData)
{
    m_data->ids.insert(ids.begin(), ids.end());
}

CObjectIDSet::CObjectIDSet(const CObjectIDSet& other) = default;
CObjectIDSet& CObjectIDSet::operator=(const CObjectIDSet& other) = default;
CObjectIDSet::~CObjectIDSet() = default;

void CObjectIDSet::Detach()
{
    m_data.detach();
}

bool CObjectIDSet::Contains(const CObjectID& id) const
{
    return m_data->ids.count(id) != 0;
}

int CObjectIDSet::GetCount() const
{
    return int(m_data->ids.size());
}

bool CObjectIDSet::IsEmpty() const
{
    return m_data->ids.empty();
}

QList<CObjectID> CObjectIDSet::ToList() const
{
    QList<CObjectID> ids;
    ids.reserve(int(m_data->ids.size()));
    for (const CObjectID& id : m_data->ids)
        ids.append(id);
    return ids;
}

void CObjectIDSet::Insert(const CObjectID& id)
{
    Detach();
    m_data->ids.insert(id);
}

void CObjectIDSet::Remove(const CObjectID& id)
{
    Detach();
    m_data->ids.erase(id);
}

void CObjectIDSet::Clear()
{
    Detach();
    m_data->ids.clear();
}

CObjectIDSet::const_iterator CObjectIDSet::begin() const
{
    return m_data->ids.begin();
}

CObjectIDSet::const_iterator CObjectIDSet::end() const
{
    return m_data->ids.end();
}
