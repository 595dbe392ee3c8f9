/*
 * Shows the document's subjects, families and folders as three one-column tables, one per tab, and
 * lets the user find, select and give poses to them. Document events and the folder filter decide
 * which objects have rows. Each table keeps its grid, a list of objects by row and an index from
 * object to row, and these must change together. A selection made in a grid goes through
 * OnRowSelected to the owner and then out as document events. While the mode is hidden, sorting
 * and the purge of removed rows are put off until SetActive turns it on again.
 */
#include "modes/poses/posesitemsview.h"

#include "controls/dialogunits.h"
#include "controls/gridcore.h"
#include "document/core/document.h"
#include "document/store/documentevents.h"
#include "document/store/documentguards.h"
#include "document/store/matchtypes.h"
#include "document/store/peopleevents.h"
#include "document/store/peopletypes.h"
#include "document/store/selectevents.h"
#include "faces/faces.h"
#include "modes/poses/posescommands.h"
#include "modes/poses/poses.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableWidget>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace {

const char* const kAskAutoAssign = "Are you sure you want to assign a pose to all images?"; // 882
const char* const kAskRemoveAll = "Are you sure you want to remove all poses in selected folder(s)?";

// Ties a tab's position to the object kind it shows. The id only goes into the grid's object name,
// such as "table101" for the subjects.
struct TabInfo {
    const char* text;
    int kind;
    int id;
};
// Tab order.
constexpr TabInfo kTabs[] = {
    {"Subjects", COrderObject::Subject, 101}, // 1382
    {"Families", COrderObject::Family, 102},  // 1937
    {"Folders", COrderObject::Folder, 103},   // 1380
};

// Two pose names are one pose when neither orders before the other.
bool HasPose(const CPoseSet& poses, const QString& name)
{
    return poses.count(AsCString(name)) > 0;
}

} // namespace

// The first addTab makes tab 0 current while currentChanged is still unconnected, so OnTabChanged
// doesn't run, and nothing is reported to the owner, during construction.
CPosesItemsView::CPosesItemsView(CTheDocument& document, EventSource* appEvents, CPosesItemsViewOwner* owner,
                                 QWidget* parent)
    : QWidget(parent), m_document(document), m_owner(owner), m_tabs(new QTabBar(this))
{
    QFont tabFont = font();
    tabFont.setFamily(QStringLiteral("MS Shell Dlg 2"));
    // A font's pixel size must be greater than zero, so a very small conversion result is raised
    // to 1.
    tabFont.setPixelSize(std::max(1, DialogUnitsToPixelsY(6.5)));
    m_tabs->setFont(tabFont);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    for (const TabInfo& tab : kTabs)
        m_tabs->addTab(QString::fromUtf8(tab.text));

    QFont tableFont = font();
    tableFont.setFamily(QStringLiteral("MS Shell Dlg 2"));
    tableFont.setPointSize(8);
    for (const TabInfo& tab : kTabs) {
        auto* grid = new QTableWidget(0, 1, this);
        grid->setObjectName(QStringLiteral("table%1").arg(tab.id));
        grid->setFont(tableFont);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(tableFont).height() + 4);
        grid->setShowGrid(false);
        const int kind = tab.kind;
        // The signal also comes when only the column changes or when no cell is current any more.
        // Comparing the rows and requiring row >= 0 leaves just the moves to another row.
        connect(grid, &QTableWidget::currentCellChanged, this,
                [this, kind](int row, int, int previous, int) {
                    if (row != previous && row >= 0)
                        OnRowSelected(kind, row);
                });
        m_tables[kind].grid = grid;
    }

    if (appEvents)
        appEvents->Subscribe(this);
    m_document.Subscribe(this);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
    m_tabs->setCurrentIndex(0);
    // Tab 0 is current already, so the setCurrentIndex above emits nothing and OnTabChanged
    // doesn't set the visibility. It has to be set here, or all three grids would lie on top of
    // each other.
    for (const auto& [kind, table] : m_tables)
        table.grid->setVisible(kind == COrderObject::Subject);
}

CPosesItemsView::~CPosesItemsView() = default;

// Gives 0 for an index outside kTabs, including the -1 a tab bar returns when it has no current
// tab. No table is stored under 0, so a caller that can meet this case looks the kind up with find
// or count before it uses TableOf.
int CPosesItemsView::KindOfTab(int tab)
{
    return tab >= 0 && tab < int(std::size(kTabs)) ? kTabs[tab].kind : 0;
}

int CPosesItemsView::CurrentKind() const
{
    return KindOfTab(m_tabs->currentIndex());
}

// Throws std::out_of_range for a kind without a table, so the kind must be checked first where it
// comes from outside.
CPosesItemsView::TableState& CPosesItemsView::TableOf(int kind)
{
    return m_tables.at(kind);
}

QTableWidget& CPosesItemsView::Table(int kind) const
{
    return *m_tables.at(kind).grid;
}

// Returns a copy, which keeps its order when the table is sorted or purged later.
std::vector<CObjectRef> CPosesItemsView::Rows(int kind) const
{
    return m_tables.at(kind).refs;
}

int CPosesItemsView::LastSelectedRow(int kind) const
{
    return m_tables.at(kind).lastSelected;
}

void CPosesItemsView::resizeEvent(QResizeEvent*)
{
    const int x = DialogUnitsToPixelsX(4);
    const int y = DialogUnitsToPixelsY(2);
    // The second corner of a QRect made from two points is inside the rectangle, hence the extra
    // -1. With a width of 200 and x = 6 the area runs from 6 to 193, leaving 6 pixels free on both
    // sides.
    const QRect area(QPoint(x, y), QPoint(width() - x - 1, height() - y - 1));
    const int tabHeight = m_tabs->sizeHint().height();
    m_tabs->setGeometry(area.left(), area.top(), area.width(), tabHeight);
    const QRect display = area.adjusted(0, tabHeight, 0, 0)
                              .adjusted(DialogUnitsToPixelsX(3) / 2, DialogUnitsToPixelsY(3) / 2,
                                        -DialogUnitsToPixelsX(3) / 2, -DialogUnitsToPixelsY(3) / 2);
    // All grids get the same rectangle, hidden ones too, so a tab change only has to switch
    // visibility.
    for (auto& [kind, table] : m_tables)
        table.grid->setGeometry(display);
}

// Catches up on what was put off while the mode was hidden. A pending rebuild takes precedence,
// since RebuildAll also labels and sorts. The flags are tested once, before the loop, because
// PurgeAndRelabel clears m_relabelPending with the first table while the others still need their
// turn.
void CPosesItemsView::SetActive(bool active)
{
    m_modeShown = active;
    if (!active || (!m_rebuildPending && !m_relabelPending))
        return;
    if (m_rebuildPending) {
        RebuildAll();
    } else {
        for (auto& [kind, table] : m_tables)
            PurgeAndRelabel(kind);
    }
    m_rebuildPending = false;
    m_relabelPending = false;
    if (m_owner)
        m_owner->OnNoCurrentObject();
}

// The tables are disabled when a file closes and enabled again by ShowAll or ShowFolders.
void CPosesItemsView::EnableTables(bool enable)
{
    for (auto& [kind, table] : m_tables)
        table.grid->setEnabled(enable);
}

void CPosesItemsView::ShowAll()
{
    m_filter = FilterAll;
    m_folders.Clear();
    RebuildAll();
    EnableTables(true);
}

void CPosesItemsView::ShowFolders(const QList<CObjectID>& folders)
{
    m_filter = FilterFolders;
    m_folders = CObjectIDSet(folders);
    RebuildAll();
    EnableTables(true);
}

// Without a filter the whole document is listed; with the folder filter the lists of the chosen
// folders are joined. An id found under two of the folders appears twice here, and AddRow drops
// the second one. FilterNone gives an empty list.
QList<CObjectID> CPosesItemsView::ListOf(int kind) const
{
    if (m_filter == FilterAll) {
        switch (kind) {
        case COrderObject::Subject:
            return m_document.GetItems();
        case COrderObject::Family:
            return m_document.GetFamilies();
        case COrderObject::Folder:
            return m_document.GetFolders();
        default:
            return {};
        }
    }
    QList<CObjectID> ids;
    if (m_filter == FilterFolders) {
        for (const CObjectID& folder : m_folders) {
            switch (kind) {
            case COrderObject::Subject:
                ids += m_document.GetFolderItems(folder);
                break;
            case COrderObject::Family:
                ids += m_document.GetFamiliesWithFolder(folder);
                break;
            case COrderObject::Folder:
                ids += m_document.GetChildFolders(folder);
                break;
            default:
                break;
            }
        }
    }
    return ids;
}

// Appends a row without a text; RelabelAndSort must follow to name it and put it in its place.
// Keeps the rule the other methods build on: refs[row] is the object of grid row `row`, and index
// leads from the object back to that row. An object that already has a row is left alone.
void CPosesItemsView::AddRow(const CObjectRef& object)
{
    TableState& table = TableOf(object.kind);
    if (table.index.count(object))
        return;
    // The old row count is the number of the new row: with three rows, 0 to 2, the new one is 3.
    const int row = int(table.refs.size());
    QSignalBlocker block(table.grid);
    table.grid->insertRow(row);
    table.grid->setItem(row, 0, new QTableWidgetItem());
    table.refs.push_back(object);
    table.index[object] = row;
}

void CPosesItemsView::RebuildTable(int kind)
{
    TableState& table = TableOf(kind);
    {
        // Blocked signals keep OnRowSelected from running while refs is already empty and the grid
        // still has its rows.
        QSignalBlocker block(table.grid);
        table.index.clear();
        table.refs.clear();
        table.grid->setRowCount(0);
    }
    if (m_filter != FilterNone) {
        for (const CObjectID& id : ListOf(kind))
            AddRow(CObjectRef(kind, id));
    }
    table.lastSelected = -1;
}

// Reads the names anew, sorts refs by them and writes the texts into the existing grid rows, so
// the grid needs exactly as many rows as refs has entries. The grid items themselves don't move;
// only their texts change, and refs and index are rebuilt to match.
void CPosesItemsView::RelabelAndSort(int kind)
{
    TableState& table = TableOf(kind);
    // Must be read before refs is cleared, because GetCurrentObject uses the grid's current row
    // number to look the object up in refs.
    const CObjectRef current = GetCurrentObject();
    std::vector<std::pair<QString, CObjectRef>> rows;
    for (const CObjectRef& ref : table.refs)
        rows.emplace_back(AsQString(m_document.GetObjectDisplayName(ref)), ref);
    // The stable sort leaves objects whose names compare equal in their earlier order, so they
    // don't change places at each relabelling.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return CGridCore::CompareSortTexts(a.first, b.first, false) < 0;
    });
    // Moving the focus below is no choice by the user; with signals blocked it reaches neither the
    // owner nor the document.
    QSignalBlocker block(table.grid);
    table.index.clear();
    table.refs.clear();
    int focus = -1;
    for (int row = 0; row < int(rows.size()); ++row) {
        table.grid->item(row, 0)->setText(rows[row].first);
        table.refs.push_back(rows[row].second);
        table.index[rows[row].second] = row;
        if (CurrentKind() == kind && rows[row].second == current && !current.key.IsEmpty())
            focus = row;
    }
    // The focus stays on its object, wherever the sort put it.
    if (table.grid->currentRow() >= 0 && focus >= 0)
        table.grid->setCurrentCell(focus, 0);
    // The row numbers have a new meaning after the sort, so the old one is dropped and FindNext
    // starts from the top.
    table.lastSelected = -1;
}

void CPosesItemsView::RebuildAll()
{
    for (auto& [kind, table] : m_tables) {
        table.grid->setUpdatesEnabled(false);
        RebuildTable(kind);
        RelabelAndSort(kind);
        table.grid->setUpdatesEnabled(true);
    }
    m_relabelPending = false;
}

// Takes out the rows RemoveObject has marked with an empty key, then sorts the rest. Index entries
// are wrong between the two steps, and RelabelAndSort rebuilds them.
void CPosesItemsView::PurgeAndRelabel(int kind)
{
    TableState& table = TableOf(kind);
    table.grid->setUpdatesEnabled(false);
    {
        QSignalBlocker block(table.grid);
        // The row number advances only when nothing was removed, as the next row moves up into the
        // gap. With A, a marked row and C, row 1 is removed, C becomes row 1 and is tested next.
        for (int row = 0; row < int(table.refs.size());) {
            if (table.refs[row].key.IsEmpty()) {
                table.grid->removeRow(row);
                table.refs.erase(table.refs.begin() + row);
            } else {
                ++row;
            }
        }
    }
    RelabelAndSort(kind);
    table.grid->setUpdatesEnabled(true);
    m_relabelPending = false;
}

// Adds the object only if the filter lets it in. With the folder filter, an object that has a
// folder must have one of the chosen ones, while an object without a folder passes. A hidden table
// gets its row at once but is sorted later.
void CPosesItemsView::AddObject(const CObjectRef& object)
{
    if (!m_tables.count(object.kind) || m_filter == FilterNone)
        return;
    if (m_filter == FilterFolders && m_document.HasObjectFolder(object) &&
        !m_folders.Contains(m_document.GetObjectFolder(object)))
        return;
    AddRow(object);
    if (m_modeShown)
        RelabelAndSort(object.kind);
    else
        m_relabelPending = true;
}

void CPosesItemsView::RemoveObject(const CObjectRef& object)
{
    if (!m_tables.count(object.kind))
        return;
    TableState& table = TableOf(object.kind);
    const auto found = table.index.find(object);
    if (found == table.index.end())
        return;
    // The row is marked with an empty key instead of being erased, so the row numbers in index
    // stay right for the other objects until the purge. Code that walks refs before then must
    // expect empty keys.
    table.refs[found->second].key = CObjectID();
    table.index.erase(found);
    if (m_modeShown)
        PurgeAndRelabel(object.kind);
    else
        m_relabelPending = true;
}

// Returns an empty reference when there is no table or no current row. The key is also empty when
// the current row belongs to an object removed while the mode was hidden, so callers test the key.
CObjectRef CPosesItemsView::GetCurrentObject() const
{
    const auto found = m_tables.find(CurrentKind());
    if (found == m_tables.end())
        return {};
    const int row = found->second.grid->currentRow();
    if (row < 0 || row >= int(found->second.refs.size()))
        return {};
    return found->second.refs[row];
}

void CPosesItemsView::ReportCurrent()
{
    if (!m_owner)
        return;
    const CObjectRef current = GetCurrentObject();
    if (current.key.IsEmpty())
        m_owner->OnNoCurrentObject();
    else
        m_owner->OnCurrentObject(current);
}

void CPosesItemsView::OnTabChanged(int tab)
{
    const int kind = KindOfTab(tab);
    for (auto& [each, table] : m_tables)
        table.grid->setVisible(each == kind);
    if (!m_suppressOwner)
        ReportCurrent();
}

// Remembers the row for FindNext, tells the owner, then fires the select events for the object and
// its primary image. m_suppressOwner holds back only the call to the owner; the events go out
// regardless. A folder fires no event of its own, only that of its primary image.
void CPosesItemsView::OnRowSelected(int kind, int row)
{
    TableState& table = TableOf(kind);
    if (row < 0 || row >= int(table.refs.size()))
        return;
    table.lastSelected = row;
    // A copy, because the owner's callback or an event handler may lead to a sort or purge that
    // changes refs.
    const CObjectRef object = table.refs[row];
    if (!m_suppressOwner && m_owner)
        m_owner->OnCurrentObject(object);
    if (object.key.IsEmpty())
        return;
    CObjectID primary;
    switch (kind) {
    case COrderObject::Subject:
        m_document.FireEvent(ItemSelectEvent(object.key, 3));
        primary = m_document.GetItemPrimaryImage(object.key);
        break;
    case COrderObject::Family:
        m_document.FireEvent(FamilySelectEvent(object.key, 3));
        primary = m_document.GetFamilyPrimaryImage(object.key);
        break;
    case COrderObject::Folder:
        primary = m_document.GetFolderPrimaryImage(object.key);
        break;
    default:
        break;
    }
    if (!primary.IsEmpty())
        m_document.FireEvent(ImageSelectEvent(primary, 2));
}

// Focuses and selects the row; a row that already has the focus changes nothing.
void CPosesItemsView::SelectRow(int kind, int row)
{
    TableState& table = TableOf(kind);
    if (table.grid->currentRow() == row)
        return;
    // This emits currentCellChanged, so OnRowSelected runs before the call returns and updates
    // lastSelected.
    table.grid->setCurrentCell(row, 0);
    table.grid->scrollToItem(table.grid->item(row, 0));
}

// Switches to the object's tab, then selects its row if it has one. The former m_suppressOwner is
// put back at the end, so a call made from inside another one doesn't lift the suppression of the
// outer call.
void CPosesItemsView::SelectObject(const CObjectRef& object, bool notify)
{
    const bool suppressed = m_suppressOwner;
    m_suppressOwner = !notify;
    if (m_tables.count(object.kind)) {
        TableState& table = TableOf(object.kind);
        const auto found = table.index.find(object);
        {
            // The tab follows without its own report: the selection below reports.
            const bool before = m_suppressOwner;
            m_suppressOwner = true;
            for (int tab = 0; tab < int(std::size(kTabs)); ++tab) {
                if (kTabs[tab].kind == object.kind)
                    m_tabs->setCurrentIndex(tab);
            }
            m_suppressOwner = before;
        }
        if (found != table.index.end())
            SelectRow(object.kind, found->second);
    }
    m_suppressOwner = suppressed;
    // Tells the owner even when the object has no row or its row was current already, cases in
    // which SelectRow reports nothing.
    if (notify && m_owner)
        m_owner->OnCurrentObject(object);
}

// One enabled requirement that applies is enough. A missing primary image counts only with more
// than one image, and a missing pose only with at least one. `faces` may be null unless
// find.mismatched is set, as it isn't used otherwise.
bool CPosesItemsView::MeetsFindRequirements(const CObjectRef& object, const QStringList& required,
                                            const PoseFindRequirements& find, const FacesPtr& faces)
{
    if (object.key.IsEmpty())
        return false;
    const MatchStatus status = m_document.GetObjectMatchStatus(object);
    if (find.primary && status.Count > 1 && !status.HasPrimary)
        return true;
    if (find.retouching && m_document.IsObjectRetouchPending(object))
        return true;
    if (find.pose && status.Count > 0) {
        const CPoseSet poses = m_document.GetObjectImagePoses(object);
        for (const QString& name : required) {
            if (!HasPose(poses, name))
                return true;
        }
    }
    if (find.mismatched && m_document.IsObjectMismatched(object, faces))
        return true;
    return find.eyesClosed && m_document.HasObjectEyesClosed(object);
}

// Tries each row of the current table once, starting after the last selected one and wrapping
// round. With 5 rows and row 3 selected last, the order is 4, 0, 1, 2, 3. An empty table skips the
// loop, so the remainder is never taken by zero, and ends with the beep.
bool CPosesItemsView::FindNext()
{
    const int kind = CurrentKind();
    if (!m_tables.count(kind))
        return false;
    TableState& table = TableOf(kind);
    const int start = table.lastSelected < 0 ? 0 : table.lastSelected + 1;
    const CPoses& settings = CPoses::Get();
    const PoseFindRequirements& find = settings.FindRequirements();
    const QStringList required = find.pose ? settings.AssignmentPoseList() : QStringList();
    FacesPtr faces;
    if (find.mismatched) {
        faces = AcquireFacesService(-1);
        if (!faces)
            return false;
    }
    for (int i = 0; i < int(table.refs.size()); ++i) {
        const int row = (start + i) % int(table.refs.size());
        if (MeetsFindRequirements(table.refs[row], required, find, faces)) {
            SelectRow(kind, row);
            // SelectRow returns early for a row that is current already, so the scrolling is
            // repeated here to bring that row into view.
            table.grid->scrollToItem(table.grid->item(row, 0));
            return true;
        }
    }
    QApplication::beep();
    return false;
}

// Works on all objects of the current kind in the document, not just those the filter shows.
void CPosesItemsView::OnAutoAssignPoses()
{
    if (AfxMessageBox(QString::fromUtf8(kAskAutoAssign), MB_YESNO) != IDYES)
        return;
    WaitCursor wait;
    const int kind = CurrentKind();
    QList<CObjectID> ids;
    if (kind == COrderObject::Folder)
        ids = m_document.GetFolders();
    else if (kind == COrderObject::Subject)
        ids = m_document.GetItems();
    else if (kind == COrderObject::Family)
        ids = m_document.GetFamilies();
    for (const CObjectID& id : ids) {
        const CObjectRef object(kind, id);
        // Read once per object, before any pose is given. The new numbers needn't be added,
        // because the counter has moved past each one it used. If one of three images has pose "2"
        // and the others none, those get "1" and "3".
        const CPoseSet poses = m_document.GetObjectImagePoses(object);
        int counter = 1;
        for (const CObjectID& image : m_document.GetObjectImages(object)) {
            if (!m_document.GetImagePoses(image).empty())
                continue;
            while (HasPose(poses, QString::number(counter)))
                ++counter;
            m_document.SetImagePose(image, AsCString(QString::number(counter)));
            ++counter;
        }
    }
}

void CPosesItemsView::RemoveObjectPoses(const CObjectRef& object)
{
    for (const CObjectID& image : m_document.GetObjectImages(object))
        m_document.RemoveImagePose(image);
}

std::optional<bool> CPosesItemsView::OnUpdateCommand(int id)
{
    return m_commands.Update(id);
}

bool CPosesItemsView::OnCommand(int id)
{
    return m_commands.Run(id);
}

// The handlers outlive this call, so they hold the two local helpers by copy. The helpers look up
// the current table each time they run and so follow the tab, and they use find because the
// current kind may have no table.
CommandHandlers CPosesItemsView::ItemsCommands()
{
    const auto rows = [this] {
        const auto found = m_tables.find(CurrentKind());
        return found == m_tables.end() ? 0 : int(found->second.refs.size());
    };
    const auto rowChosen = [this] {
        const auto found = m_tables.find(CurrentKind());
        return found != m_tables.end() && found->second.grid->currentRow() >= 0;
    };
    return CommandHandlers({
        {PosesCommand::GetNext, [this] { FindNext(); }, [rows] { return rows() > 1; }},
        {PosesCommand::AutoAssign, "&Auto assign poses\tShift+Ctrl+A", [this] { OnAutoAssignPoses(); },
         [this] { return m_document.HasStore() && m_document.IsOpen(); }},
        {PosesCommand::RemoveObjectPoses, "Remove poses from all images\tShift+Ctrl+D",
         [this] {
             const CObjectRef current = GetCurrentObject();
             if (TableOf(CurrentKind()).grid->currentRow() >= 0)
                 RemoveObjectPoses(current);
         },
         rowChosen},
        {PosesCommand::RemoveAllPoses, "Remove all poses in selected folder(s)",
         [this] {
             if (AfxMessageBox(QString::fromUtf8(kAskRemoveAll), MB_YESNO) != IDYES)
                 return;
             WaitCursor wait;
             for (const CObjectRef& object : TableOf(CurrentKind()).refs)
                 RemoveObjectPoses(object);
         },
         [rows] { return rows() > 0; }},
        // The tables hold one selected row at most: the selection stays as it is.
        {EditCommand::SelectAll, [this] { TableOf(CurrentKind()).grid->selectAll(); },
         [this] { return m_filter != FilterNone; }},
    });
}

long CPosesItemsView::OnEvent(EventSource*, Event& event)
{
    if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
        ShowAll();
        // ShowAll has filled the tables already; the flag makes SetActive fill them once more when
        // the mode is shown.
        if (!m_modeShown)
            m_rebuildPending = true;
    } else if (IsEvent<FileClosingEvent>(event)) {
        // With FilterNone, RebuildAll empties the tables without asking the closing document for
        // its lists.
        m_filter = FilterNone;
        RebuildAll();
        EnableTables(false);
    } else if (auto* added = EventCast<AddItemEvent>(event)) {
        AddObject(CObjectRef(COrderObject::Subject, added->id));
    } else if (auto* removed = EventCast<RemoveItemEvent>(event)) {
        RemoveObject(CObjectRef(COrderObject::Subject, removed->id));
    } else if (auto* changed = EventCast<ChangeItemEvent>(event)) {
        TableState& table = TableOf(COrderObject::Subject);
        const auto found = table.index.find(CObjectRef(COrderObject::Subject, changed->id));
        if (found != table.index.end()) {
            table.grid->viewport()->update();
            if (!m_modeShown)
                m_relabelPending = true;
        }
    } else if (auto* linked = EventCast<ItemAddFolderEvent>(event)) {
        const CObjectRef subject(COrderObject::Subject, linked->id);
        // Without a filter AddObject does all the work, and a subject already listed gets no
        // second row. With the folder filter only a subject that is not yet listed and now lies in
        // a chosen folder is added.
        if (m_filter == FilterAll) {
            AddObject(subject);
        } else if (m_filter == FilterFolders && !TableOf(COrderObject::Subject).index.count(subject) &&
                   m_folders.Contains(m_document.GetObjectFolder(subject))) {
            AddObject(subject);
        }
    } else if (IsEvent<DetailItemsFieldsChangedEvent>(event) || IsEvent<DetailItemsTagsChangedEvent>(event)) {
        if (m_modeShown)
            PurgeAndRelabel(COrderObject::Subject);
        else
            m_relabelPending = true;
    } else if (auto* folder = EventCast<RemoveFolderEvent>(event)) {
        if (m_filter == FilterFolders && m_folders.Contains(folder->id))
            RebuildAll();
    }
    return 0;
}
