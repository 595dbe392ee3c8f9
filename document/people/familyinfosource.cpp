#include "document/people/objectinfosource.h"

#include "document/people/familieslist.h"
#include "document/store/documentimpl.h"

#include <iterator>

CFamilyInfoSource::CFamilyInfoSource(CPeopleHost* host, const CObjectID& family)
    : CFamilyInfoSource(host, family,
                        host && !family.IsEmpty() ? host->Impl().GetFamilyPrimaryImage(family) : CObjectID())
{
}

CFamilyInfoSource::CFamilyInfoSource(CPeopleHost* host, const CObjectID& family, const CObjectID& image)
    : CObjectInfoSource(host, CPeopleHost::KindFamily, family, image)
{
}

void CFamilyInfoSource::Load()
{
    CTheDocumentImpl& store = Store();
    if (!store.FamilyExists(Id()))
        return;
    m_set = store.GetFamilySetOfFamily(Id());
    m_ownPair = CDetailsFieldsValues(store.GetDetailFieldSets().FamilyFields, store.GetFamilyDetailValues(Id()));
    LoadFolderPair(store.GetFamilyFolder(Id()));
    LoadJobPair();
}

bool CFamilyInfoSource::GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                       int mode)
{
    if (SameFieldName(object, u"family"))
        return LookupPair(m_ownPair, field, flags, value, mode);
    if (SameFieldName(object, u"folder"))
        return LookupPair(m_folderPair, field, flags, value, mode);
    if (SameFieldName(object, u"file"))
        return LookupPair(m_jobPair, field, flags, value, mode);
    return false;
}

CStringW CFamilyInfoSource::ComputedText(const CStringW& field)
{
    CTheDocumentImpl& store = Store();
    if (SameFieldName(field, u"set"))
        return m_set.IsEmpty() ? CStringW() : store.GetFamilySetName(m_set);
    if (SameFieldName(field, u"folder"))
        return m_folder.IsEmpty() ? CStringW() : store.GetFolderName(m_folder);
    return CObjectInfoSource::ComputedText(field);
}

bool CFamilyInfoSource::GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocumentImpl& store = Store();
    if (SameFieldName(field, u"name") || SameFieldName(field, u"family")) {
        if (LookupPair(m_ownPair, field, flags, value, mode))
            return true;
        return mode == ModeValue && AnswerText(store.GetFamilyName(Id()), value);
    }
    if (mode != ModeValue)
        return false;
    if (SameFieldName(field, u"familyname")) {
        CStringW name = store.GetFamilyName(Id());
        const std::size_t cut = name.find(u" (");
        if (cut != CStringW::npos)
            name.resize(cut);
        return AnswerText(name, value);
    }
    if (SameFieldName(field, u"key") || SameFieldName(field, u"familykey"))
        return AnswerText(store.GetFamilyKey(Id()), value);
    if (SameFieldName(field, u"createdat"))
        return AnswerText(CreatedAtText(store.GetFamilyRecord(Id()).Created), value);
    if (SameFieldName(field, u"createdby"))
        return AnswerText(CreatedByText(store.GetFamilyRecord(Id()).Created), value);
    if (SameFieldName(field, u"jobkey"))
        return AnswerText(store.GetJobKey(), value);
    return false;
}

QString GetFieldTypeName(LONG type)
{
    static const char* const kNames[] = {"Text", "Integer", "Real", "Date", "Currency", "Yes/No", "Graphic"};
    if (type < 0 || type >= LONG(std::size(kNames)))
        return QString();
    return QString::fromLatin1(kNames[type]);
}
