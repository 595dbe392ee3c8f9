/*
 * Supplies the values of one folder to the shared field lookup. Load prepares the folder's and the
 * job's detail values, while counts and the folder name are read from the store at each request.
 * Fields not handled here pass on to CObjectInfoSource.
 */
#include "document/people/objectinfosource.h"

#include "document/store/documentimpl.h"

#include <QString>

#include <set>

namespace {

CStringW CountText(qsizetype count)
{
    return QString::number(count).toStdU16String();
}

} // namespace

void CFolderInfoSource::Load()
{
    CTheDocumentImpl& store = Store();
    m_folder = Id();
    // An empty id is not looked up in the store: it gets blank values and m_hasFolderPair stays
    // false, but the job's values are loaded all the same.
    const CDetailsValues values = m_folder.IsEmpty() ? CDetailsValues() : store.GetFolderDetailValues(m_folder);
    m_folderPair = CDetailsFieldsValues(store.GetDetailFieldSets().FolderFields, values);
    m_hasFolderPair = !m_folder.IsEmpty();
    LoadJobPair();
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

bool CFolderInfoSource::GetOwnValue(const CStringW& field, int flags, VARIANT& value, int mode)
{
    if (SameFieldName(field, u"folder"))
        return AnswerText(Id().IsEmpty() ? CStringW() : Store().GetFolderName(Id()), value);
    return CObjectInfoSource::GetOwnValue(field, flags, value, mode);
}

int CFolderInfoSource::CountFamilies()
{
    CTheDocumentImpl& store = Store();
    const QList<CObjectID> home = store.GetFamiliesWithFolder(Id());
    std::set<CObjectID> families(home.begin(), home.end());
    // The set counts a family once even if it is linked both ways: with A and B at home and B and
    // C as further members the result is 3, while "homefamiliescount" gives 2. For an empty id
    // only the first list counts.
    if (!Id().IsEmpty()) {
        // The stores list a folder's further families only family by family.
        for (const CObjectID& family : store.GetFamilies()) {
            if (!families.count(family) && store.IsFamilyInFolder(family, Id()))
                families.insert(family);
        }
    }
    return int(families.size());
}
