#include "foundation/itemsset.h"

CItemsSet::CItemsSet(bool forEverything)
{
    if (forEverything)
        Included.append(CObjectID());
}

void CItemsSet::Clear()
{
    Included.clear();
    GetsCopy.clear();
    ThirdList.clear();
    WithCopies.clear();
    FirstIds.Clear();
    ChosenItems.Clear();
    m_labels.clear();
    m_byText.clear();
    CopiesFromOrders = false;
    ExtraCopies = 0;
}

void CItemsSet::SetText(const CObjectID& id, const QString& text)
{
    const auto present = m_labels.find(id);
    const QString old = present != m_labels.end() ? present->second : QString();
    if (old == text)
        return;

    if (present != m_labels.end()) {
        // Only the reverse entry of this id: other ids may carry the same text.
        const auto range = m_byText.equal_range(old);
        for (auto it = range.first; it != range.second; ++it) {
            if (!(it->second < id) && !(id < it->second)) {
                m_byText.erase(it);
                break;
            }
        }
        if (text.isEmpty())
            m_labels.erase(present);
    }
    if (!text.isEmpty()) {
        m_labels[id] = text;
        m_byText.emplace(text, id);
    }
}

QString CItemsSet::GetText(const CObjectID& id) const
{
    const auto it = m_labels.find(id);
    return it != m_labels.end() ? it->second : QString();
}

CObjectIDSet CItemsSet::FindByText(const QString& text) const
{
    CObjectIDSet ids;
    const auto range = m_byText.equal_range(text);
    for (auto it = range.first; it != range.second; ++it)
        ids.Insert(it->second);
    return ids;
}
