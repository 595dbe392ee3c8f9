#include "document/core/iteminfosource.h"

#include "document/core/document.h"
#include "document/core/documentinfo.h"
#include "document/core/familyinfosource.h"
#include "document/core/folderinfosource.h"
#include "document/people/itemslist.h"

CItemInfoSource::CItemInfoSource(CTheDocument* document, const CObjectID& item)
    : CItemInfoSource(document, item,
                      document && !item.IsEmpty() ? document->GetItemPrimaryImage(item) : CObjectID())
{
}

CItemInfoSource::CItemInfoSource(CTheDocument* document, const CObjectID& item, const CObjectID& image)
    : CObjectInfoSource(document, COrderObject(COrderObject::Subject, item), image)
{
}

void CItemInfoSource::Load()
{
    CTheDocument& document = Document();
    if (!document.ItemExists(Id()))
        return;
    m_family = document.GetItemFamily(Id());
    m_ownPair = CDetailsFieldsValues(document.GetItemDetailFields(), document.GetItemDetailValues(Id()));
    LoadFolderPair(document.GetItemFolder(Id()));
    if (!m_family.IsEmpty() && document.FamilyExists(m_family)) {
        m_laterPair = CDetailsFieldsValues(document.GetFamilyDetailFields(), document.GetFamilyDetailValues(m_family));
        m_hasFamilyPair = true;
    }
    LoadJobPair();
}

bool CItemInfoSource::GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                     int mode)
{
    CTheDocument& document = Document();
    if (SameFieldName(object, u"folder")) {
        if (!m_hasFolderPair)
            return false;
        return LookupDocumentFieldValue(document, m_folderPair, field, flags, value, mode)
               || CFolderInfoSource(&document, m_folder).GetValue(nullptr, field, flags, value, mode);
    }
    if (SameFieldName(object, u"family")) {
        if (!m_hasFamilyPair)
            return false;
        return LookupDocumentFieldValue(document, m_laterPair, field, flags, value, mode)
               || CFamilyInfoSource(&document, m_family).GetValue(nullptr, field, flags, value, mode);
    }
    if (SameFieldName(object, u"file"))
        return LookupDocumentFieldValue(document, m_jobPair, field, flags, value, mode);
    return false;
}

CStringW CItemInfoSource::ComputedText(const CStringW& field)
{
    CTheDocument& document = Document();
    if (SameFieldName(field, u"folder"))
        return m_folder.IsEmpty() ? CStringW() : document.GetFolderName(m_folder);
    if (SameFieldName(field, u"family"))
        return m_family.IsEmpty() ? CStringW() : document.GetFamilyName(m_family);
    return CObjectInfoSource::ComputedText(field);
}

bool CItemInfoSource::GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocument& document = Document();
    if (SameFieldName(field, u"name")) {
        if (LookupDocumentFieldValue(document, m_ownPair, field, flags, value, mode))
            return true;
        if (mode != ModeValue)
            return false;
        CStringW name = document.GetItemFirstName(Id());
        if (!name.empty())
            name += u' ';
        return AnswerText(name + document.GetItemLastName(Id()), value);
    }
    if (mode != ModeValue)
        return false;
    if (SameFieldName(field, u"key") || SameFieldName(field, u"subjectkey"))
        return AnswerText(document.GetItemKey(Id()), value);
    if (SameFieldName(field, u"createdat"))
        return AnswerText(CreatedAtText(document.GetItemRecord(Id()).Created), value);
    if (SameFieldName(field, u"createdby"))
        return AnswerText(CreatedByText(document.GetItemRecord(Id()).Created), value);
    if (SameFieldName(field, u"folderkey"))
        return AnswerText(document.GetFolderKey(m_folder), value);
    if (SameFieldName(field, u"familykey"))
        return AnswerText(document.GetFamilyKey(m_family), value);
    if (SameFieldName(field, u"jobkey"))
        return AnswerText(document.GetJobKey(), value);
    if (SameFieldName(field, u"height"))
        return AnswerText(document.GetItemHeight(Id()), value);
    return false;
}
