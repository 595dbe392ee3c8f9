/*
 * Answers field lookups for one family of a document, from its own detail values, those of its
 * folder and those of the job, and from its record, name and key. Load fills the set and the three
 * field-value pairs that the lookups read, so it has to run before them. Lookups qualified by an
 * object name pick one pair; the family's own fields fall back to computed text. A separate helper
 * names field types.
 */
#include "document/core/familyinfosource.h"

#include "document/core/document.h"
#include "document/core/documentinfo.h"
#include "document/people/familieslist.h"

#include <iterator>

// A null document or an empty family gives an empty image, so the document is never asked through
// a null pointer.
CFamilyInfoSource::CFamilyInfoSource(CTheDocument* document, const CObjectID& family)
    : CFamilyInfoSource(document, family,
                        document && !family.IsEmpty() ? document->GetFamilyPrimaryImage(family) : CObjectID())
{
}

CFamilyInfoSource::CFamilyInfoSource(CTheDocument* document, const CObjectID& family, const CObjectID& image)
    : CObjectInfoSource(document, COrderObject(COrderObject::Family, family), image)
{
}

void CFamilyInfoSource::Load()
{
    CTheDocument& document = Document();
    // For an unknown family nothing is loaded, not even the job's values.
    if (!document.FamilyExists(Id()))
        return;
    m_set = document.GetFamilySetOfFamily(Id());
    m_ownPair = CDetailsFieldsValues(document.GetFamilyDetailFields(), document.GetFamilyDetailValues(Id()));
    LoadFolderPair(document.GetFamilyFolder(Id()));
    LoadJobPair();
}

bool CFamilyInfoSource::GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                       int mode)
{
    CTheDocument& document = Document();
    if (SameFieldName(object, u"family"))
        return LookupDocumentFieldValue(document, m_ownPair, field, flags, value, mode);
    if (SameFieldName(object, u"folder"))
        return LookupDocumentFieldValue(document, m_folderPair, field, flags, value, mode);
    if (SameFieldName(object, u"file"))
        return LookupDocumentFieldValue(document, m_jobPair, field, flags, value, mode);
    return false;
}

CStringW CFamilyInfoSource::ComputedText(const CStringW& field)
{
    CTheDocument& document = Document();
    if (SameFieldName(field, u"set"))
        return m_set.IsEmpty() ? CStringW() : document.GetFamilySetName(m_set);
    if (SameFieldName(field, u"folder"))
        return m_folder.IsEmpty() ? CStringW() : document.GetFolderName(m_folder);
    return CObjectInfoSource::ComputedText(field);
}

bool CFamilyInfoSource::GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode)
{
    CTheDocument& document = Document();
    if (SameFieldName(field, u"name") || SameFieldName(field, u"family")) {
        // A detail field called "name" or "family" wins over the family's name, which answers only
        // in ModeValue.
        if (LookupDocumentFieldValue(document, m_ownPair, field, flags, value, mode))
            return true;
        return mode == ModeValue && AnswerText(document.GetFamilyName(Id()), value);
    }
    if (mode != ModeValue)
        return false;
    if (SameFieldName(field, u"familyname")) {
        CStringW name = document.GetFamilyName(Id());
        // Cuts at the first " (": "Smith (2)" gives "Smith", while "Smith(2)" has no space and
        // stays whole.
        const std::size_t cut = name.find(u" (");
        if (cut != CStringW::npos)
            name.resize(cut);
        return AnswerText(name, value);
    }
    if (SameFieldName(field, u"key") || SameFieldName(field, u"familykey"))
        return AnswerText(document.GetFamilyKey(Id()), value);
    if (SameFieldName(field, u"createdat"))
        return AnswerText(CreatedAtText(document.GetFamilyRecord(Id()).Created), value);
    if (SameFieldName(field, u"createdby"))
        return AnswerText(CreatedByText(document.GetFamilyRecord(Id()).Created), value);
    if (SameFieldName(field, u"jobkey"))
        return AnswerText(document.GetJobKey(), value);
    return false;
}

// The type is the index into the table, so the order of names matters: 0 gives "Text", 6
// "Graphic", and -1 or 7 an empty string.
QString GetFieldTypeName(LONG type)
{
    static const char* const kNames[] = {"Text", "Integer", "Real", "Date", "Currency", "Yes/No", "Graphic"};
    if (type < 0 || type >= LONG(std::size(kNames)))
        return QString();
    return QString::fromLatin1(kNames[type]);
}
