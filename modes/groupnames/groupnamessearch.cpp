// The "Add name" box of the group-names view: the search key list, the search maps built
// per key, the pick list and the placing of subjects.

#include "modes/groupnames/groupnamesdataview.h"

#include "controls/gridctrl.h"
#include "controls/menulist.h"
#include "controls/picklist.h"
#include "document/core/document.h"
#include "platform/variant.h"

#include <QLineEdit>

#include <map>

namespace {

// Items of the key list carry these numbers as values. From kFirstFieldKey on, the value is 2 plus
// the index in m_subjectFields, so value 5 stands for the field at index 3.
constexpr int kKeyName = 0;
constexpr int kKeyInitials = 1;
constexpr int kFirstFieldKey = 2;

// The text by which a subject is found.
class CItemText {
public:
    virtual ~CItemText() = default;
    // ResetFindData calls this once, before the first GetText, so a provider can gather what it
    // needs for the whole folder.
    virtual void Prepare(CTheDocument& /*document*/, const QList<CObjectID>& /*folderSubjects*/) {}
    // False keeps the subjects outside the folder out of the search maps altogether.
    virtual bool UsesOtherSubjects() const { return true; }
    virtual QString GetText(CTheDocument& document, const CObjectID& subject) = 0;
};

class CItemTextName : public CItemText {
public:
    QString GetText(CTheDocument& document, const CObjectID& subject) override
    {
        // The last name comes first because the search compares the beginning of the text. The
        // spaces are added even around missing parts, so a subject without any name still gives a
        // text of two spaces and is not dropped as empty.
        return QString::fromStdU16String(document.GetItemLastName(subject)) + QLatin1Char(' ') +
               QString::fromStdU16String(document.GetItemFirstName(subject)) + QLatin1Char(' ') +
               QString::fromStdU16String(document.GetItemMiddleName(subject));
    }
};

// Initials are numbered where several subjects of the folder share them, so they are made
// once for the whole folder.
class CItemTextInitials : public CItemText {
public:
    void Prepare(CTheDocument& document, const QList<CObjectID>& folderSubjects) override
    {
        m_codes = document.GetItemInitialsCodes(CObjectIDSet(folderSubjects));
    }
    // The codes are made from the folder's subjects alone, so other subjects would have no text
    // here.
    bool UsesOtherSubjects() const override { return false; }
    QString GetText(CTheDocument&, const CObjectID& subject) override
    {
        if (!m_codes)
            return QString();
        // A subject without a code gives an empty text, which FillMap leaves out of the map.
        const auto found = m_codes->find(subject);
        return found == m_codes->end() ? QString() : QString::fromStdU16String(found->second);
    }

private:
    std::shared_ptr<const CTheDocument::ItemInitialsCodes> m_codes;
};

class CItemTextField : public CItemText {
public:
    explicit CItemTextField(const CObjectID& field) : m_field(field) {}
    QString GetText(CTheDocument& document, const CObjectID& subject) override
    {
        return VariantToQString(document.GetItemDetailValue(subject, m_field));
    }

private:
    CObjectID m_field;
};

// Keys are stored in upper case to match the upper-cased search text in UpdatePickList. A multimap
// is needed because several subjects may share one text.
void FillMap(CTheDocument& document, CItemText& provider, const QList<CObjectID>& subjects,
             std::multimap<QString, CObjectID>& map)
{
    for (const CObjectID& subject : subjects) {
        QString text;
        try {
            text = provider.GetText(document, subject);
        } catch (const std::exception&) {
            continue; // a subject whose text cannot be had is not found by this key
        }
        if (!text.isEmpty())
            map.emplace(text.toUpper(), subject);
    }
}

} // namespace

void CGroupNamesDataView::FillSearchKeyList()
{
    // The chosen field is remembered by its Id before m_subjectFields is replaced, since its index
    // may change. A field at index 1 (value 3) that comes back at index 4 is selected again as
    // value 6.
    const int previous = m_searchKey->HasCurValue() ? m_searchKey->GetCurInt() : -1;
    CObjectID previousField;
    if (previous >= kFirstFieldKey && previous - kFirstFieldKey < m_subjectFields.GetCount())
        previousField = m_subjectFields.GetAt(previous - kFirstFieldKey).Id;

    m_subjectFields = m_document.GetItemDetailFields();
    m_searchKey->RemoveAllItems();
    m_searchKey->AddItem(CMenuList::IntValue(kKeyName), QStringLiteral("[name]"));
    m_searchKey->AddItem(CMenuList::IntValue(kKeyInitials), QStringLiteral("[initials]"));
    // If this stays at -1, nothing was selected before or the field is gone, and the name key is
    // selected below.
    int current = previous == kKeyName || previous == kKeyInitials ? previous : -1;
    for (int i = 0; i < m_subjectFields.GetCount(); ++i) {
        const CDetailsField& field = m_subjectFields.GetAt(i);
        m_searchKey->AddItem(CMenuList::IntValue(kFirstFieldKey + i), field.Name);
        if (!previousField.IsEmpty() && field.Id == previousField)
            current = kFirstFieldKey + i;
    }
    m_searchKey->SelectInt(current >= 0 ? current : kKeyName);
}

// Splits the document's subjects into those of the page's folder and the others. ResetFindData
// reads both lists, so it has to run after this. Without a page both stay empty; without a folder
// every subject counts as another one.
void CGroupNamesDataView::ResetSubjectLists()
{
    m_folderSubjects.clear();
    m_otherSubjects.clear();
    if (m_page.IsEmpty())
        return;
    const CObjectID folder = m_document.GetGroupFolder(m_page);
    if (!folder.IsEmpty())
        m_folderSubjects = m_document.GetFolderItems(folder);
    const CObjectIDSet inFolder(m_folderSubjects);
    for (const CObjectID& subject : m_document.GetItems())
        if (!inFolder.Contains(subject))
            m_otherSubjects.append(subject);
}

// Builds the maps anew from the current key and subject lists. No selection, or a field number
// past the end of the list, falls back to the name. Texts are taken now, so a later change to a
// subject is found only after another call.
void CGroupNamesDataView::ResetFindData()
{
    const int key = m_searchKey->HasCurValue() ? m_searchKey->GetCurInt() : kKeyName;
    m_maps = std::make_unique<SearchMaps>();
    std::unique_ptr<CItemText> provider;
    if (key == kKeyInitials)
        provider = std::make_unique<CItemTextInitials>();
    else if (key >= kFirstFieldKey && key - kFirstFieldKey < m_subjectFields.GetCount())
        provider = std::make_unique<CItemTextField>(m_subjectFields.GetAt(key - kFirstFieldKey).Id);
    else
        provider = std::make_unique<CItemTextName>();
    provider->Prepare(m_document, m_folderSubjects);
    FillMap(m_document, *provider, m_folderSubjects, m_maps->folder);
    if (provider->UsesOtherSubjects())
        FillMap(m_document, *provider, m_otherSubjects, m_maps->others);
}

// Keeps m_pickIds in step with the rows of the pick list: row i shows the subject m_pickIds[i],
// which PlacePickedSubject relies on.
void CGroupNamesDataView::UpdatePickList()
{
    const QString find = m_find->text().toUpper();
    const int n = find.size();
    m_pickList->RemoveAllItems();
    m_pickIds.clear();
    if (n == 0 || !m_maps)
        return;
    m_pickList->setUpdatesEnabled(false);
    const auto walk = [&](const std::multimap<QString, CObjectID>& map) {
        int added = 0;
        // The map is sorted, so the keys that begin with the search text stand together. For "SM",
        // lower_bound passes over "SLOAN", the loop takes "SMITH" and "SMYTH", and "SNOW" ends it.
        for (auto it = map.lower_bound(find); it != map.end() && it->first.left(n) == find; ++it) {
            m_pickList->AddItem(QString::fromStdU16String(m_document.GetItemDisplayName(it->second)),
                                m_placed.count(it->second) ? 1 : 0, false);
            m_pickIds.append(it->second);
            ++added;
        }
        return added;
    };
    const int j = walk(m_maps->folder);
    m_pickList->AddSeparator();
    // The separator takes a row too; its empty id keeps the later rows aligned and marks it as
    // nothing to place.
    m_pickIds.append(CObjectID());
    const int k = walk(m_maps->others);
    // A single match in the folder is row 0 and wins over any matches outside it. With none in the
    // folder the separator is row 0, so a single other match is row 1.
    if (j == 1)
        m_pickList->SetCurSel(0);
    else if (j == 0 && k == 1)
        m_pickList->SetCurSel(1);
    m_pickList->setUpdatesEnabled(true);
}

void CGroupNamesDataView::PlacePickedSubject()
{
    const int current = m_pickList->GetCurSel();
    if (current < 0 || current >= m_pickIds.size() || m_pickIds.at(current).IsEmpty()) {
        Beep();
        // The next scan or typing replaces what found nothing.
        m_find->selectAll();
        return;
    }
    PlaceSubject(m_pickIds.at(current));
}

// Grid row n shows position n - 1, and the last row is the entry row for a new name. With the
// entry row at 4, focus on row 2 replaces position 1, while focus outside rows 1 to 4 uses row 4,
// adds a row and sets position 3.
void CGroupNamesDataView::PlaceSubject(const CObjectID& subject)
{
    const int r = SelectedRow();
    if (r < 0)
        return;
    const int entry = m_namesGrid->GetRowCount(false);
    const int focus = m_namesGrid->GetFocusCell().row;
    int n = focus >= 1 && focus <= entry ? focus : entry;
    const bool appended = n == entry;
    if (appended)
        m_namesGrid->InsertRow(QString(), -1);

    // Read before SetPosition overwrites it, because the cells of the replaced subject must be
    // refreshed afterwards.
    const CGroupNamePosition old = GetPosition(r, n - 1);
    CGroupNamePosition placed;
    placed.type = CGroupNamePosition::Subject;
    placed.subjectId = subject;
    SetPosition(r, n - 1, placed);
    RefreshSubjectCells(subject);
    if (old.type == CGroupNamePosition::Subject && old.subjectId != subject)
        RefreshSubjectCells(old.subjectId);
    if (appended) {
        m_namesGrid->SetItemText(n, 0, QString::number(n));
        ShowRowCount(r);
    }
    // The beep only warns; the repeated subject stays placed.
    if (IsPlacedMoreThanOnce(subject))
        Beep();

    // Moves on to the next row, so that subjects placed one after another fill the rows downwards.
    // Row n + 1 exists in both cases, as an appended name has just got a new row below it.
    m_namesGrid->SelectAll(false);
    m_namesGrid->SetSelectedRows(n + 1, n + 1);
    m_namesGrid->SetFocusCell(n + 1, 1);
    m_find->clear();
    m_pickList->RemoveAllItems();
    m_pickIds.clear();
    m_find->setFocus();
    emit commandsChanged();
}
