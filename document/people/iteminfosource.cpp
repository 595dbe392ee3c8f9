/*
 * Answers field requests for a subject, adding the values of its folder and family to what the
 * base source finds. Load prepares the family's values, and the object lookup relies on them, so
 * it has to run first.
 */
#include "document/people/objectinfosource.h"

#include "document/store/documentimpl.h"

void CItemInfoSource::Load()
{
    CObjectInfoSource::Load();
    CTheDocumentImpl& store = Store();
    // Without a family the store knows, m_hasFamilyPair stays false and requests for "family"
    // fail, while other requests go on as usual.
    if (m_related.IsEmpty() || !store.FamilyExists(m_related))
        return;
    m_laterPair = CDetailsFieldsValues(store.GetDetailFieldSets().FamilyFields, store.GetFamilyDetailValues(m_related));
    m_hasFamilyPair = true;
}

bool CItemInfoSource::GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                     int mode)
{
    if (SameFieldName(object, u"folder")) {
        if (!m_hasFolderPair)
            return false;
        // The folder's own source is built only when the loaded values lack the field.
        return LookupPair(m_folderPair, field, flags, value, mode)
               || CFolderInfoSource(&Host(), m_folder).GetValue(nullptr, field, flags, value, mode);
    }
    if (SameFieldName(object, u"family")) {
        if (!m_hasFamilyPair)
            return false;
        return LookupPair(m_laterPair, field, flags, value, mode)
               || CFamilyInfoSource(&Host(), m_related).GetValue(nullptr, field, flags, value, mode);
    }
    return CObjectInfoSource::GetObjectValue(object, field, flags, value, mode);
}

bool CItemInfoSource::GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocumentImpl& store = Store();
    // These fields exist only in ModeValue. Once a name matches, the answer is final and the base
    // source is not asked; other modes and names go on to it.
    if (mode == ModeValue) {
        if (SameFieldName(field, u"folderkey"))
            return AnswerText(store.GetFolderKey(m_folder), value);
        if (SameFieldName(field, u"familykey"))
            return AnswerText(store.GetFamilyKey(m_related), value);
        if (SameFieldName(field, u"height"))
            return AnswerText(store.GetItemHeight(Id()), value);
    }
    return CObjectInfoSource::GetOwnValue(field, flags, value, mode);
}
