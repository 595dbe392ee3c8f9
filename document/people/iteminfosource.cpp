#include "document/people/objectinfosource.h"

#include "document/people/itemslist.h"
#include "document/store/documentimpl.h"

CItemInfoSource::CItemInfoSource(CPeopleHost* host, const CObjectID& item)
    : CItemInfoSource(host, item, host && !item.IsEmpty() ? host->Impl().GetItemPrimaryImage(item) : CObjectID())
{
}

CItemInfoSource::CItemInfoSource(CPeopleHost* host, const CObjectID& item, const CObjectID& image)
    : CObjectInfoSource(host, CPeopleHost::KindSubject, item, image)
{
}

void CItemInfoSource::Load()
{
    CTheDocumentImpl& store = Store();
    if (!store.ItemExists(Id()))
        return;
    m_family = store.GetItemFamily(Id());
    m_ownPair = CDetailsFieldsValues(store.GetDetailFieldSets().ItemFields, store.GetItemDetailValues(Id()));
    LoadFolderPair(store.GetItemFolder(Id()));
    if (!m_family.IsEmpty() && store.FamilyExists(m_family)) {
        m_laterPair = CDetailsFieldsValues(store.GetDetailFieldSets().FamilyFields,
                                           store.GetFamilyDetailValues(m_family));
        m_hasFamilyPair = true;
    }
    LoadJobPair();
}

bool CItemInfoSource::GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                     int mode)
{
    if (SameFieldName(object, u"folder")) {
        if (!m_hasFolderPair)
            return false;
        return LookupPair(m_folderPair, field, flags, value, mode)
               || CFolderInfoSource(&Host(), m_folder).GetValue(nullptr, field, flags, value, mode);
    }
    if (SameFieldName(object, u"family")) {
        if (!m_hasFamilyPair)
            return false;
        return LookupPair(m_laterPair, field, flags, value, mode)
               || CFamilyInfoSource(&Host(), m_family).GetValue(nullptr, field, flags, value, mode);
    }
    if (SameFieldName(object, u"file"))
        return LookupPair(m_jobPair, field, flags, value, mode);
    return false;
}

CStringW CItemInfoSource::ComputedText(const CStringW& field)
{
    CTheDocumentImpl& store = Store();
    if (SameFieldName(field, u"folder"))
        return m_folder.IsEmpty() ? CStringW() : store.GetFolderName(m_folder);
    if (SameFieldName(field, u"family"))
        return m_family.IsEmpty() ? CStringW() : store.GetFamilyName(m_family);
    return CObjectInfoSource::ComputedText(field);
}

bool CItemInfoSource::GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocumentImpl& store = Store();
    if (SameFieldName(field, u"name")) {
        if (LookupPair(m_ownPair, field, flags, value, mode))
            return true;
        if (mode != ModeValue)
            return false;
        CStringW name = store.GetItemFirstName(Id());
        if (!name.empty())
            name += u' ';
        return AnswerText(name + store.GetItemLastName(Id()), value);
    }
    if (mode != ModeValue)
        return false;
    if (SameFieldName(field, u"key") || SameFieldName(field, u"subjectkey"))
        return AnswerText(store.GetItemKey(Id()), value);
    if (SameFieldName(field, u"createdat"))
        return AnswerText(CreatedAtText(store.GetItemRecord(Id()).Created), value);
    if (SameFieldName(field, u"createdby"))
        return AnswerText(CreatedByText(store.GetItemRecord(Id()).Created), value);
    if (SameFieldName(field, u"folderkey"))
        return AnswerText(store.GetFolderKey(m_folder), value);
    if (SameFieldName(field, u"familykey"))
        return AnswerText(store.GetFamilyKey(m_family), value);
    if (SameFieldName(field, u"jobkey"))
        return AnswerText(store.GetJobKey(), value);
    if (SameFieldName(field, u"height"))
        return AnswerText(store.GetItemHeight(Id()), value);
    return false;
}
