#include "document/images/imagerecordssql.h"

#include "document/details/details.h"
#include "document/store/sqlstorecontext.h"
#include "foundation/myexception.h"

#include <algorithm>

// Type lists

void ImageTypeList::InsertAt(int position, const CObjectID& id)
{
    if (index.count(id))
        return;
    position = std::clamp(position, 0, int(ids.size()));
    ids.insert(ids.begin() + position, id);
    ShiftPositions(position, true);
    index[id] = position;
}

void ImageTypeList::Append(const CObjectID& id)
{
    if (index.count(id))
        return;
    ids.push_back(id);
    index[id] = int(ids.size()) - 1;
}

void ImageTypeList::ShiftPositions(int position, bool insert)
{
    for (auto& entry : index)
        if (entry.second >= position)
            entry.second += insert ? 1 : -1;
}

bool ImageTypeList::Remove(const CObjectID& id)
{
    const auto found = index.find(id);
    if (found == index.end())
        return false;
    const int position = found->second;
    index.erase(found);
    ids.erase(ids.begin() + position);
    ShiftPositions(position + 1, false);
    return true;
}

int ImageTypeList::PositionOf(const CObjectID& id) const
{
    const auto found = index.find(id);
    return found == index.end() ? -1 : found->second;
}

// The record cache

namespace {
// Until an operation is written here it fails as a pending one does.
#define NOT_BUILT(operation) throw CMyException(E_NOTIMPL, operation, __FILE__, __LINE__)
} // namespace

struct CImageRecordsSql::Statements {
};

CImageRecordsSql::CImageRecordsSql(CSqlStoreContext& context, ImageFields imageFields)
    : m_context(context), m_imageFields(std::move(imageFields))
{
}

CImageRecordsSql::~CImageRecordsSql() = default;

void CImageRecordsSql::Reset()
{
    m_records.clear();
    m_typeLists.clear();
    m_statements.reset();
    maskIds.clear();
    backgroundIds.clear();
}

CImageRecord& CImageRecordsSql::LoadImageRecord(const CObjectID&)
{
    NOT_BUILT("LoadImageRecord");
}

bool CImageRecordsSql::IsCached(const CObjectID& image) const
{
    return m_records.count(image) != 0;
}

void CImageRecordsSql::PutRecord(const CImageRecord& record)
{
    m_records[record.Id] = record;
}

void CImageRecordsSql::DropRecord(const CObjectID& image)
{
    m_records.erase(image);
}

void CImageRecordsSql::EraseImage(const CObjectID& image)
{
    m_records.erase(image);
    maskIds.erase(image);
    backgroundIds.erase(image);
}

ImageTypeList& CImageRecordsSql::GetImageTypeList(int)
{
    NOT_BUILT("GetImageTypeList");
}

int CImageRecordsSql::GetImageType(const CObjectID& image)
{
    return int(LoadImageRecord(image).Type);
}

int CImageRecordsSql::GetImageNumber(const CObjectID& image)
{
    const int type = GetImageType(image);
    if (type == 0)
        return 0;
    return GetImageTypeList(type).PositionOf(image) + 1;
}

CDetailsFields CImageRecordsSql::GetImageFields()
{
    return m_imageFields ? m_imageFields() : CDetailsFields();
}
