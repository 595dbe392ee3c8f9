#include "document/people/objectinfosource.h"

#include "document/people/folderslist.h"
#include "document/store/documentimpl.h"

#include <QString>

#include <set>

namespace {

CStringW CountText(qsizetype count)
{
    return QString::number(count).toStdU16String();
}

} // namespace

CFolderInfoSource::CFolderInfoSource(CPeopleHost* host, const CObjectID& folder)
    : CFolderInfoSource(host, folder,
                        host && !folder.IsEmpty() ? host->Impl().GetFolderPrimaryImage(folder) : CObjectID())
{
}

CFolderInfoSource::CFolderInfoSource(CPeopleHost* host, const CObjectID& folder, const CObjectID& image)
    : CObjectInfoSource(host, CPeopleHost::KindFolder, folder, image)
{
}

void CFolderInfoSource::Load()
{
    CTheDocumentImpl& store = Store();
    // The folder's own values begin the walk up the tree.
    m_folder = Id();
    const CDetailsValues values = m_folder.IsEmpty() ? CDetailsValues() : store.GetFolderDetailValues(m_folder);
    m_folderPair = CDetailsFieldsValues(store.GetDetailFieldSets().FolderFields, values);
    m_hasFolderPair = !m_folder.IsEmpty();
    LoadJobPair();
}

bool CFolderInfoSource::GetObjectValue(const CStringW& object, const CStringW& field, int flags, VARIANT& value,
                                       int mode)
{
    if (SameFieldName(object, u"file"))
        return LookupPair(m_jobPair, field, flags, value, mode);
    return false;
}

CStringW CFolderInfoSource::ComputedText(const CStringW& field)
{
    CTheDocumentImpl& store = Store();
    // The counts are answered also when they are 0: a detail field of such a name is never
    // asked.
    if (SameFieldName(field, u"subjectscount"))
        return CountText(store.GetFolderItems(Id()).size());
    if (SameFieldName(field, u"homesubjectscount"))
        return CountText(store.GetItemsWithFolder(Id()).size());
    if (SameFieldName(field, u"familiescount"))
        return CountText(CountFamilies());
    if (SameFieldName(field, u"homefamiliescount"))
        return CountText(store.GetFamiliesWithFolder(Id()).size());
    return CObjectInfoSource::ComputedText(field);
}

bool CFolderInfoSource::GetOwnValue(const CStringW& field, int, VARIANT& value, int mode)
{
    CTheDocumentImpl& store = Store();
    const bool hasFolder = !Id().IsEmpty();
    if (SameFieldName(field, u"folder"))
        return AnswerText(hasFolder ? store.GetFolderName(Id()) : CStringW(), value);
    if (SameFieldName(field, u"key") || SameFieldName(field, u"folderkey"))
        return AnswerText(hasFolder ? store.GetFolderKey(Id()) : CStringW(), value);
    if (mode != ModeValue)
        return false;
    if (SameFieldName(field, u"createdat"))
        return AnswerText(hasFolder ? CreatedAtText(store.GetFolderRecord(Id()).Created) : CStringW(), value);
    if (SameFieldName(field, u"createdby"))
        return AnswerText(hasFolder ? CreatedByText(store.GetFolderRecord(Id()).Created) : CStringW(), value);
    return false;
}

int CFolderInfoSource::CountFamilies()
{
    CTheDocumentImpl& store = Store();
    const QList<CObjectID> home = store.GetFamiliesWithFolder(Id());
    std::set<CObjectID> families(home.begin(), home.end());
    if (!Id().IsEmpty()) {
        // The stores list a folder's further families only family by family.
        for (const CObjectID& family : store.GetFamilies()) {
            if (!families.count(family) && store.IsFamilyInFolder(family, Id()))
                families.insert(family);
        }
    }
    return int(families.size());
}
