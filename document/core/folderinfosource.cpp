#include "document/core/folderinfosource.h"

#include "document/core/document.h"
#include "document/core/documentinfo.h"
#include "document/people/folderslist.h"

#include <QString>

#include <set>

namespace {

CStringW CountText(qsizetype count)
{
    return QString::number(count).toStdU16String();
}

} // namespace

CFolderInfoSource::CFolderInfoSource(CTheDocument* document, const CObjectID& folder)
    : CFolderInfoSource(document, folder,
                        document && !folder.IsEmpty() ? document->GetFolderPrimaryImage(folder) : CObjectID())
{
}

CFolderInfoSource::CFolderInfoSource(CTheDocument* document, const CObjectID& folder, const CObjectID& image)
    : CObjectInfoSource(document, COrderObject(COrderObject::Folder, folder), image)
{
}

void CFolderInfoSource::Load()
{
    CTheDocument& document = Document();
    // The folder's own values begin the walk up the tree.
    m_folder = Id();
    const CDetailsValues values = m_folder.IsEmpty() ? CDetailsValues() : document.GetFolderDetailValues(m_folder);
    m_folderPair = CDetailsFieldsValues(document.GetFolderDetailFields(), values);
    m_hasFolderPair = !m_folder.IsEmpty();
    LoadJobPair();
}

bool CFolderInfoSource::GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                       int mode)
{
    if (SameFieldName(object, u"file"))
        return LookupDocumentFieldValue(Document(), m_jobPair, field, flags, value, mode);
    return false;
}

CStringW CFolderInfoSource::ComputedText(const CStringW& field)
{
    CTheDocument& document = Document();
    // The counts are answered also when they are 0: a detail field of such a name is never
    // asked.
    if (SameFieldName(field, u"subjectscount"))
        return CountText(document.GetFolderItems(Id()).size());
    if (SameFieldName(field, u"homesubjectscount"))
        return CountText(document.GetItemsWithFolder(Id()).size());
    if (SameFieldName(field, u"familiescount"))
        return CountText(CountFamilies());
    if (SameFieldName(field, u"homefamiliescount"))
        return CountText(document.GetFamiliesWithFolder(Id()).size());
    return CObjectInfoSource::ComputedText(field);
}

bool CFolderInfoSource::GetOwnValue(const CStringW& field, int, VARIANT& value, int mode)
{
    CTheDocument& document = Document();
    const bool hasFolder = !Id().IsEmpty();
    if (SameFieldName(field, u"folder"))
        return AnswerText(hasFolder ? document.GetFolderName(Id()) : CStringW(), value);
    if (SameFieldName(field, u"key") || SameFieldName(field, u"folderkey"))
        return AnswerText(hasFolder ? document.GetFolderKey(Id()) : CStringW(), value);
    if (mode != ModeValue)
        return false;
    if (SameFieldName(field, u"createdat"))
        return AnswerText(hasFolder ? CreatedAtText(document.GetFolderRecord(Id()).Created) : CStringW(), value);
    if (SameFieldName(field, u"createdby"))
        return AnswerText(hasFolder ? CreatedByText(document.GetFolderRecord(Id()).Created) : CStringW(), value);
    return false;
}

int CFolderInfoSource::CountFamilies()
{
    CTheDocument& document = Document();
    const QList<CObjectID> home = document.GetFamiliesWithFolder(Id());
    std::set<CObjectID> families(home.begin(), home.end());
    if (!Id().IsEmpty()) {
        // The stores list a folder's further families only family by family.
        for (const CObjectID& family : document.GetFamilies()) {
            if (!families.count(family) && document.IsFamilyInFolder(family, Id()))
                families.insert(family);
        }
    }
    return int(families.size());
}
