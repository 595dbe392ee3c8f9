/*
 * Finds images by id across the lists of all types and orders crop view codes. The lookups walk
 * the map in type order and stop at the first list holding the id; the Find methods report a miss
 * by value, the Get methods by throwing.
 */
#include "document/images/imagelistswkz.h"

#include "foundation/myexception.h"

#include <QString>

bool ImageViewCodeLess::operator()(const CStringW& a, const CStringW& b) const
{
    // "Top" and "TOP" are neither less than the other, so the map keeps one entry for both.
    return QString::compare(QString::fromStdU16String(a), QString::fromStdU16String(b), Qt::CaseInsensitive) < 0;
}

int CImageListsWkz::FindImageType(const CObjectID& image) const
{
    for (const auto& [type, list] : m_lists)
        if (list.HasId(image))
            return type;
    return 0;
}

CImageRecord* CImageListsWkz::FindRecord(const CObjectID& image) const
{
    for (const auto& entry : m_lists)
        if (CImageRecord* record = entry.second.FindIfById(image))
            return record;
    return nullptr;
}

CImageRecord& CImageListsWkz::GetRecord(const CObjectID& image) const
{
    if (CImageRecord* record = FindRecord(image))
        return *record;
    THROW_HR(E_INVALIDARG);
}

CImagesList& CImageListsWkz::GetListOf(const CObjectID& image)
{
    for (auto& entry : m_lists)
        if (entry.second.HasId(image))
            return entry.second;
    THROW_HR(E_INVALIDARG);
}
