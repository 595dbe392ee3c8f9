#include "import/importedfields.h"

#include "document/core/document.h"
#include "foundation/myexception.h"

Fields::Fields(DatabaseManager* manager, CTheDocument* document, int kind, const CDetailsFields& fields)
    : DatabaseUser(manager, document), m_kind(kind), m_fields(fields)
{
}

Fields::~Fields() = default;

CObjectID Fields::GetOrAddField(const QString& name, LONG type, LONG special)
{
    const CObjectID existing = GetFieldId(name);
    if (!existing.IsEmpty())
        return existing;

    CDetailsField field;
    field.Name = name;
    field.Type = type >= DetailTypeText && type <= DetailTypeGraphic ? type : DetailTypeText;
    if (special > DetailSpecialNone && special <= DetailSpecialSort && !m_fields.HasSpecialField(special))
        field.Special = special;
    CDetailsFields extended = m_fields;
    extended.Add(field);
    StoreJobFields(extended);
    m_fields = ReadJobFields();
    return GetFieldId(name);
}

CObjectID Fields::GetFieldId(const QString& name) const
{
    return m_fields.HasName(name) ? m_fields.GetByName(name).Id : CObjectID();
}

CObjectID Fields::GetSpecialFieldId(LONG special) const
{
    return m_fields.HasSpecialField(special) ? m_fields.GetBySpecial(special).Id : CObjectID();
}

CDetailsField Fields::GetField(const CObjectID& id) const
{
    return m_fields.HasId(id) ? m_fields.GetById(id) : CDetailsField();
}

QList<CObjectID> Fields::GetFieldIds() const
{
    QList<CObjectID> ids;
    for (int i = 0; i < m_fields.GetCount(); ++i)
        ids << m_fields.GetAt(i).Id;
    return ids;
}

CDetailsFields Fields::ReadJobFields() const
{
    CTheDocument& document = GetDocument();
    switch (m_kind) {
    case KindJob:
        return document.GetFileDetailFields();
    case KindFolder:
        return document.GetFolderDetailFields();
    case KindSubject:
        return document.GetItemDetailFields();
    case KindImage:
        return document.GetImageDetailFields();
    case KindFamily:
        return document.GetFamilyDetailFields();
    default:
        return m_fields;
    }
}

void Fields::StoreJobFields(const CDetailsFields& fields)
{
    CTheDocument& document = GetDocument();
    switch (m_kind) {
    case KindJob:
        document.SetFileDetailFields(fields);
        break;
    case KindFolder:
        document.SetFolderDetailFields(fields);
        break;
    case KindSubject:
        document.SetItemDetailFields(fields);
        break;
    case KindImage:
        document.SetImageDetailFields(fields);
        break;
    case KindFamily:
        document.SetFamilyDetailFields(fields);
        break;
    default:
        THROW_HR(E_INVALIDARG);
    }
}
