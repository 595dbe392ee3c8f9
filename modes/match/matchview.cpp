/*
 * Shows the job's match entries as cells of a grid, closed by one cell with an empty id for a new
 * entry. The document holds the data: commands change it, and events come back to OnJobEvent,
 * which rebuilds or redraws the cells. Two maps, entry to cell key and key to entry, tie the list
 * to the document and must change together. While another mode is shown, rebuilding is put off and
 * a wanted selection waits in m_pendingEntry until OnActive. Barcode scans go to m_workingEntry,
 * which may differ from the selection.
 */
#include "modes/match/matchview.h"

#include "controls/keystate.h"
#include "document/core/document.h"
#include "document/match/matchtable.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "document/store/matchevents.h"
#include "document/store/matchtypes.h"
#include "document/store/ordercode.h"
#include "document/store/selectevents.h"
#include "faces/faces.h"
#include "faces/matchfaces.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "modes/common/celllayoutbar.h"
#include "modes/common/celllayoutrows.h"
#include "modes/common/jobevents.h"
#include "modes/match/matchevents.h"
#include "modes/match/matchfilterdlg.h"
#include "platform/profile.h"
#include "platform/prompt.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QToolBar>

#include <algorithm>

namespace {

// Loading and saving the arrangement must use the same prefix, or a stored layout would not be
// found again.
const QString kCellPrefix = QStringLiteral("Cell");
const QString kRemoveAllQuestion = QStringLiteral("Are you sure you want to remove all matched objects?"); // 883
const QString kCannotProcessOrder = QStringLiteral("Can't process order: ");

// The largest grid the cell-size pop-up offers.
constexpr int kLargestAcross = 16;
constexpr int kLargestDown = 16;
// The tool bar and the command rows are both built from this one set of ids, so a button and its
// handler cannot drift apart.
constexpr CellLayoutCommands kCellLayoutCommands{MatchCommand::ArrangeOff, MatchCommand::ArrangeOn,
                                                 MatchCommand::CellSize, MatchCommand::LockCellSize};

// The selection events the view raises: it follows (2) and asks to be followed (3).
constexpr int kSelectImageMode = 2;
constexpr int kSelectSubjectMode = 3;

// The circle is inset by half a pixel: it spans 0.5 to 10.5, and its one-pixel outline then
// reaches from 0 to 11, just inside the pixmap.
QPixmap FocusMarkPicture()
{
    QPixmap mark(11, 11);
    // A new pixmap's content is undefined until it is filled; without this the corners around the
    // circle could show garbage.
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x20, 0x80, 0x20));
    p.setPen(QColor(0x10, 0x40, 0x10));
    p.drawEllipse(QRectF(0.5, 0.5, 10, 10));
    return mark;
}

} // namespace

// The cell list: shows the view's focus mark while it has the focus.
class CMatchView::CListCtl : public COwnerCellCtl {
public:
    explicit CListCtl(CMatchView* view) : COwnerCellCtl(1, 1, OCS_DEFERDRAW, view), m_view(view) {}

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        COwnerCellCtl::focusInEvent(event);
        m_view->ShowFocusMark(true);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        COwnerCellCtl::focusOutEvent(event);
        m_view->ShowFocusMark(false);
    }

private:
    CMatchView* m_view;
};

// The order matters: the child widgets must exist before ApplyCellLayout and ClearJob use the
// list, and the stored arrangement is loaded before it is applied. The view ends up empty and
// disabled until LoadJob.
CMatchView::CMatchView(CTheDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    m_labelFont = CellTextFont(7);
    m_numberFont = CellTextFont(7.2);
    m_tagFont = CellTextFont(7);

    m_toolBar = BuildViewCellLayoutBar(*this, kCellLayoutCommands, kSmallCellLayoutBar);
    m_toolBar->setAutoFillBackground(true);

    m_filterPane = new CMatchFilterDlg(m_document, this);
    m_list = new CListCtl(this);
    m_list->Create(WS_VISIBLE | WS_VSCROLL, QRect(0, 0, 100, 100), this, 0);
    m_list->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_list);
    m_focusMark = new QLabel(this);
    m_focusMark->setPixmap(FocusMarkPicture());
    m_focusMark->setFixedSize(11, 11);
    m_focusMark->hide();

    // There may be no application event source; the view then follows the document's events alone.
    if (EventSource* app = COwnerCtl::GetAppEventSource())
        app->Subscribe(this);
    m_document.Subscribe(this);

    m_cellArrange.Load(MatchSettingsSection(), kCellPrefix);
    m_settings.Load();
    ApplyCellLayout();
    ClearJob();
}

// Settings changed during the session are written here. The maps are emptied before the cells go,
// so a callback made during the deletion would find no entry to act on.
CMatchView::~CMatchView()
{
    SaveSettings();
    m_entryCells.clear();
    m_cellEntries.clear();
    m_list->DeleteAllCells();
}

void CMatchView::SaveSettings() const
{
    SaveCellArrange();
    m_settings.Save();
}

void CMatchView::ShowFocusMark(bool show)
{
    m_focusMark->setVisible(show);
    // The mark sits in the corner over the tool bar, so it has to be lifted above its siblings to
    // be seen.
    if (show)
        m_focusMark->raise();
}

// The filter pane and the tool bar take their hinted heights at the top and bottom, and the list
// gets the rest: with a height of 600, a pane of 40 and a bar of 30, it starts at 40 and is 530
// high. The 11-pixel focus mark placed 16 from the corner leaves a margin of 5.
void CMatchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int top = m_filterPane->sizeHint().height();
    m_filterPane->setGeometry(0, 0, w, top);
    const int bar = m_toolBar->sizeHint().height();
    m_toolBar->setGeometry(0, h - bar, w, bar);
    // The height is held at zero when the view is lower than the pane and the bar together.
    m_list->setGeometry(0, top, w, std::max(0, h - bar - top));
    m_focusMark->move(w - 16, h - 16);
    ApplyCellLayout();
}

void CMatchView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_list->setFocus();
}

void CMatchView::ApplyCellLayout()
{
    ApplyCellGrid(*m_list, m_cellArrange, kLargestAcross, kLargestDown);
}

// The store is asked for first, so the document's own open state is not queried without one.
bool CMatchView::IsOpen()
{
    return m_document.HasStore() && m_document.IsOpen();
}

bool CMatchView::IsTableLocked()
{
    return m_document.IsMatchTableLocked();
}

// Cells

bool CMatchView::PassesFilter(const CObjectID& entry, const QSharedPointer<Faces>& faces)
{
    // The faces service is passed on in the mismatch case alone and may be null for the other
    // filters. A filter value not named here lets every entry through.
    switch (GetMatchFilter()) {
    case CMatchFilterDlg::Matched: return m_document.IsMatched(entry);
    case CMatchFilterDlg::Unmatched: return !m_document.IsMatched(entry);
    case CMatchFilterDlg::NoPrimary: {
        // The filter looks at subjects and families only.
        const CObjectRef object = m_document.GetMatchObject(entry);
        if (object.kind != COrderObject::Subject && object.kind != COrderObject::Family)
            return false;
        const MatchStatus status = m_document.GetObjectMatchStatus(object);
        // A lone image needs no primary: two matches without a primary pass, one match does not.
        return status.Count >= 2 && !status.HasPrimary;
    }
    case CMatchFilterDlg::Miscmatched: return MatchFaces::IsMatchMismatched(m_document.Impl(), entry, faces);
    case CMatchFilterDlg::EyesClosed: return MatchFaces::IsMatchEyesClosed(m_document.Impl(), entry);
    default: return true;
    }
}

// Brings the cells in line with the document by difference rather than from scratch, so cells that
// stay keep their keys. Going from A, B, C to A, C, D deletes B's cell, adds one for D, and
// numbers A 0, C 1, D 2 and the closing cell 3.
void CMatchView::RebuildCells()
{
    // A rebuild that is put off is made up for in OnActive, when SetShown reports that one is due.
    if (m_shown.PutOff())
        return;
    QSharedPointer<Faces> faces;
    if (GetMatchFilter() == CMatchFilterDlg::Miscmatched) {
        // Without the service the filter cannot be judged, so the method leaves before it touches
        // a cell and the list stays as it was.
        faces = AcquireFacesService();
        if (!faces)
            return;
    }
    QList<CObjectID> entries;
    for (const CObjectID& entry : m_document.GetMatchEntries()) {
        if (PassesFilter(entry, faces))
            entries << entry;
    }
    // The empty id stands for the new entry and is added after filtering, so it is there whatever
    // the filter. Being last in the list it also sorts last, which GetPrimaryCandidate and the
    // mouse handler rely on.
    entries << CObjectID();

    std::map<CObjectID, int> positions;
    for (int i = 0; i < entries.size(); ++i)
        positions.emplace(entries.at(i), i);
    // The index moves on just for a cell that stays: after a deletion the next cell has slid into
    // the same index and still has to be looked at.
    for (int index = 0; index < m_list->GetCellCount();) {
        const LONG key = m_list->GetCellKey(index);
        const auto mapped = m_cellEntries.find(key);
        const CObjectID entry = mapped == m_cellEntries.end() ? CObjectID() : mapped->second;
        if (positions.count(entry)) {
            ++index;
            continue;
        }
        // The cell and both its map records go together; a leftover record would lead later
        // lookups to a key that no longer exists.
        m_list->DeleteCell(COwnerCellCtl::CellRef::Key(key));
        m_cellEntries.erase(key);
        m_entryCells.erase(entry);
    }
    for (int i = 0; i < entries.size(); ++i) {
        const CObjectID& entry = entries.at(i);
        auto cell = m_entryCells.find(entry);
        if (cell == m_entryCells.end()) {
            // The place and the item given here are provisional; the item set below and the sort
            // decide where the cell stands.
            const LONG key = m_list->InsertCell(m_list->GetCellCount(), 0, VARIANT()).key;
            cell = m_entryCells.emplace(entry, key).first;
            m_cellEntries[key] = entry;
        }
        // Cells that stayed are renumbered too, since additions and deletions shift their
        // positions. OnCompareCells sorts by this number.
        m_list->SetCellItem(COwnerCellCtl::CellRef::Key(cell->second), CellItem(i));
    }
    m_list->SortCells();
    // Reported at the very end, so a rebuild that stopped early is not taken for a finished one.
    m_shown.Done();
}

// Redrawing is held back while the cells are built and the first selection is made. The loaded
// flag is set last: until then ReloadJob does a full load and RedrawEntryCells does nothing.
void CMatchView::LoadJob()
{
    TRY_COMMAND
    {
        const bool redraw = m_list->SetRedraw(false);
        RebuildCells();
        SelectFirstUnmatched();
        // A job opened while another mode is shown has no cells yet: its first unmatched
        // entry is selected when the cells come, so that a match typed then goes to it rather
        // than to a new entry at the end.
        m_selectFirstPending = !m_shown.IsShown();
        m_list->SetRedraw(redraw);
        ApplyCellLayout();
        m_list->setEnabled(true);
        if (m_shown.IsShown())
            m_list->setFocus();
        m_loaded = true;
    }
    CATCH_COMMAND
}

// The job read again, with the entries other workstations added; the entry worked on stays
// selected while it is still there.
void CMatchView::ReloadJob()
{
    // A refresh can arrive before the job has been loaded, and there is then no selection to keep.
    if (!m_loaded) {
        LoadJob();
        return;
    }
    // Read before the rebuild, which may delete the selected cell and with it the way back to its
    // entry.
    const CObjectID current = GetCurrentEntry();
    const bool redraw = m_list->SetRedraw(false);
    RebuildCells();
    // An empty id means that nothing or the closing cell was selected, and a key of 0 that the
    // entry has no cell any more; both fall back to the first unmatched entry.
    if (const LONG key = current.IsEmpty() ? 0 : GetEntryCell(current))
        m_list->SelectCell(COwnerCellCtl::CellRef::Key(key), true);
    else
        SelectFirstUnmatched();
    m_list->SetRedraw(redraw);
    m_list->Redraw();
}

// The closing cell's empty id counts as unmatched, so when every entry shown is matched the
// selection lands there, ready for a new one. With no cells nothing is selected.
void CMatchView::SelectFirstUnmatched()
{
    LONG first = 0;
    for (int i = 0; i < m_list->GetCellCount() && !first; ++i) {
        const CObjectID entry = GetCellEntry(i);
        if (entry.IsEmpty() || !m_document.IsMatched(entry))
            first = m_list->GetCellKey(i);
    }
    if (first) {
        m_list->SelectCell(COwnerCellCtl::CellRef::Key(first), true);
        m_list->EnsureVisible(COwnerCellCtl::CellRef::Key(first));
    }
}

// Forgets the entries kept for selection and scans along with the cells, so that nothing of the
// closed job is carried into the next. The list stays disabled until LoadJob.
void CMatchView::ClearJob()
{
    m_selectFirstPending = false;
    m_loaded = false;
    m_workingEntry = CObjectID();
    m_pendingEntry = CObjectID();
    m_entryCells.clear();
    m_cellEntries.clear();
    m_list->setEnabled(false);
    m_list->DeleteAllCells();
}

// An empty result has two meanings: the index is out of range, or the cell is the closing one.
CObjectID CMatchView::GetCellEntry(int index) const
{
    if (index < 0 || index >= m_list->GetCellCount())
        return CObjectID();
    const auto found = m_cellEntries.find(m_list->GetCellKey(index));
    return found == m_cellEntries.end() ? CObjectID() : found->second;
}

// Returns 0 when the entry has no cell, for instance because the filter hides it; callers test the
// key as a condition.
LONG CMatchView::GetEntryCell(const CObjectID& entry) const
{
    const auto found = m_entryCells.find(entry);
    return found == m_entryCells.end() ? 0 : found->second;
}

// The selected cell decides, and for the closing cell the result is an empty id.
CObjectID CMatchView::GetCurrentEntry() const
{
    const COwnerCellCtl::CellId cell = m_list->GetFirstSelected();
    if (cell.index >= 0) {
        const auto found = m_cellEntries.find(cell.key);
        if (found != m_cellEntries.end())
            return found->second;
    }
    // With no usable selection in a hidden view, the entry waiting to be selected stands in for
    // it.
    return m_shown.IsShown() ? CObjectID() : m_pendingEntry;
}

// The closing cell has no entry of its own, so the one before it is meant: with five cells and
// index 4 selected, the candidate is at index 3. If the closing cell is alone, the index becomes
// -1 and GetCellEntry returns an empty id.
CObjectID CMatchView::GetPrimaryCandidate() const
{
    int index = m_list->GetFirstSelected().index;
    if (index < 0)
        return CObjectID();
    if (index == m_list->GetCellCount() - 1)
        --index;
    return GetCellEntry(index);
}

void CMatchView::SelectIndex(int index)
{
    if (index < 0 || index >= m_list->GetCellCount())
        return;
    m_list->SelectCell(index, true);
    m_list->EnsureVisible(index);
}

// In a hidden view the cells may be out of date, so the entry is parked for OnActive. The working
// entry is set in either case, even if the filter hides the entry and the selection stays where it
// was.
void CMatchView::SelectEntry(const CObjectID& entry)
{
    if (m_shown.IsShown()) {
        if (const LONG key = GetEntryCell(entry)) {
            m_list->SelectCell(COwnerCellCtl::CellRef::Key(key), true);
            m_list->EnsureVisible(COwnerCellCtl::CellRef::Key(key));
        }
    } else {
        m_pendingEntry = entry;
    }
    m_workingEntry = entry;
}

// Stops at the last cell instead of wrapping round; SelectCellBefore does the same at the first.
void CMatchView::SelectNextCell()
{
    const int index = m_list->GetFirstSelected().index;
    if (index + 1 < m_list->GetCellCount())
        SelectIndex(index + 1);
}

void CMatchView::SelectCellBefore()
{
    const int index = m_list->GetFirstSelected().index;
    if (index > 0)
        SelectIndex(index - 1);
}

// Tells the other windows of the current entry: first its image, then its subject if it has one.
// An entry without an image announces nothing, and one matched to a family announces its image
// alone.
void CMatchView::AnnounceEntry()
{
    const CObjectID entry = GetCurrentEntry();
    if (entry.IsEmpty() || !m_document.HasMatchImage(entry))
        return;
    ImageSelectEvent image(0, m_document.GetMatchImage(entry), {}, kSelectImageMode);
    m_document.FireEvent(image);
    if (m_document.IsMatchedToItem(entry)) {
        ItemSelectEvent subject(0, m_document.GetMatchItem(entry), {}, kSelectSubjectMode);
        m_document.FireEvent(subject);
    }
}

// Takes a function instead of a list so that the document is not queried before the job is loaded.
// Entries without a cell are passed over.
void CMatchView::RedrawEntryCells(const std::function<QList<CObjectID>()>& entries)
{
    if (!m_loaded)
        return;
    for (const CObjectID& entry : entries()) {
        if (const LONG key = GetEntryCell(entry))
            m_list->RedrawCell(COwnerCellCtl::CellRef::Key(key));
    }
}

void CMatchView::RedrawItemCells(const CObjectID& subject)
{
    RedrawEntryCells([&] { return m_document.GetItemMatches(subject); });
}

void CMatchView::RedrawFamilyCells(const CObjectID& family)
{
    RedrawEntryCells([&] { return m_document.GetFamilyMatches(family); });
}

// Works from what the entry is matched to at the moment of the call, so after a match is removed
// it cannot find the former companions; an entry matched to neither subject nor family redraws
// nothing here.
void CMatchView::RedrawMatchedCells(const CObjectID& entry)
{
    if (m_document.IsMatchedToItem(entry))
        RedrawItemCells(m_document.GetMatchItem(entry));
    else if (m_document.IsMatchedToFamily(entry))
        RedrawFamilyCells(m_document.GetMatchFamily(entry));
}

// The steps depend on their order: the cells are rebuilt first, then the first unmatched entry is
// chosen if a load left that open, and last a parked entry is selected.
void CMatchView::OnActive(bool active)
{
    if (m_shown.SetShown(active))
        RebuildCells();
    if (active && m_selectFirstPending) {
        m_selectFirstPending = false;
        // An entry parked meanwhile, or a selection that already exists, takes precedence over the
        // first unmatched one.
        if (m_pendingEntry.IsEmpty() && m_list->GetFirstSelected().index < 0)
            SelectFirstUnmatched();
    }
    if (!m_pendingEntry.IsEmpty()) {
        // SelectEntry takes a reference, so the entry is copied before the member is cleared. When
        // the view is being left, SelectEntry parks it again and it is not lost.
        const CObjectID pending = m_pendingEntry;
        m_pendingEntry = CObjectID();
        SelectEntry(pending);
    }
}

// Mouse and keys

int CMatchView::OnCompareCells(COwnerCellCtl*, int, CellItem itemA, int, CellItem itemB)
{
    return itemA < itemB ? -1 : itemB < itemA ? 1 : 0;
}

// A click on the left two thirds of a cell selects it, one on the right third selects the next.
// For a cell 90 wide starting at 100 the border is 160: x = 159 stays, x = 160 goes on. A next
// cell exists, because the closing cell is dealt with beforehand.
void CMatchView::OnCellLButtonDown(COwnerCellCtl*, int index, const QRect& cell, UINT flags, int x, int)
{
    RunCommand([&] {
        const int last = m_list->GetCellCount() - 1;
        // A click beside the cells goes to the closing cell, and neither changes the working entry
        // nor announces anything.
        if (index < 0) {
            SelectIndex(last);
            return;
        }
        if (index == last) {
            SelectIndex(index);
        } else if (flags & MK_CONTROL) {
            SelectIndex(index);
            MarkPrimary(GetPrimaryCandidate());
        } else {
            SelectIndex(x < cell.left() + cell.width() * 2 / 3 ? index : index + 1);
        }
        // OnSelectionChanged ignores selections not made by key, so a click has to set the working
        // entry and announce it here.
        m_workingEntry = GetCurrentEntry();
        AnnounceEntry();
        m_list->setFocus();
    });
}

// A click is fully dealt with when the button goes down, so these notifications need no action.
void CMatchView::OnCellLButtonUp(COwnerCellCtl*, int, const QRect&, UINT, int, int) {}
void CMatchView::OnCellLButtonDblClk(COwnerCellCtl*, int, const QRect&, UINT, int, int) {}
void CMatchView::OnCellMouseMove(COwnerCellCtl*, int, const QRect&, UINT, int, int) {}
void CMatchView::OnCellMouseWheel(COwnerCellCtl*, int, const QRect&, UINT, short, int, int) {}
void CMatchView::OnCellKeyUp(COwnerCellCtl*, UINT, UINT, UINT) {}
void CMatchView::OnCellChar(COwnerCellCtl*, UINT, UINT, UINT) {}
void CMatchView::OnCellClickSelect(COwnerCellCtl*, UINT, int) {}

// The flag marks selection changes made while the base class handles the key, so that
// OnSelectionChanged can tell them from those made by code or mouse.
void CMatchView::OnCellKeyDown(COwnerCellCtl* ctl, UINT key, UINT repeat, UINT flags)
{
    m_keyNavigation = true;
    COwnerCellCtlOwner::OnCellKeyDown(ctl, key, repeat, flags);
    m_keyNavigation = false;
}

// Without the flag test, each selection made by a rebuild, a shift or a click would be announced
// to the other windows as well.
void CMatchView::OnSelectionChanged(COwnerCellCtl*, int index)
{
    if (!m_keyNavigation || index < 0)
        return;
    RunCommand([&] {
        const auto found = m_cellEntries.find(m_list->GetCellKey(index));
        if (found == m_cellEntries.end())
            return;
        m_workingEntry = found->second;
        AnnounceEntry();
    });
}

// Commands

void CMatchView::MarkPrimary(const CObjectID& entry)
{
    if (!IsOpen() || entry.IsEmpty() || IsTableLocked())
        return;
    // One primary among the entries of the subject, family or folder the entry is matched to.
    const CObjectRef object = m_document.GetMatchObject(entry);
    // An entry matched to nothing has no companions to clear.
    if (!object.key.IsEmpty()) {
        for (const CObjectID& other : m_document.GetMatchesForObject(object))
            m_document.SetMatchPrimary(other, false);
    }
    // Must come after the loop, which may clear this entry's own mark along with the others.
    m_document.SetMatchPrimary(entry, true);
}

void CMatchView::SaveCellArrange() const
{
    m_cellArrange.Save(MatchSettingsSection(), kCellPrefix);
}

// Builds the table that OnCommand, OnUpdateCommand and IsCommandChecked work from. A row holds the
// id, the menu text, the action, then the tests for enabled and checked. The helper lambdas are
// copied into the rows because the rows outlive this call.
CommandHandlers CMatchView::ViewCommands()
{
    const auto open = [this] { return IsOpen(); };
    const auto unlocked = [this] { return IsOpen() && !IsTableLocked(); };
    const auto matched = [this] {
        const CObjectID entry = GetCurrentEntry();
        return !entry.IsEmpty() && m_document.IsMatched(entry);
    };
    // The job's commands change nothing in a read-only job.
    const auto job = [this](std::function<void()> run) {
        return [this, run = std::move(run)] {
            if (!(IsOpen() && m_document.IsReadOnly()))
                run();
        };
    };
    // A pointer to member lets one helper serve the three display flags. The change shows at once
    // but is written to the profile later, by SaveSettings.
    const auto toggle = [this](bool MatchSettings::*flag) {
        return [this, flag] {
            m_settings.*flag = !(m_settings.*flag);
            m_list->Redraw();
        };
    };
    const auto shown = [this](bool MatchSettings::*flag) { return [this, flag] { return m_settings.*flag; }; };

    std::vector<CommandHandler> rows = {
        {MatchCommand::ViewNumbers, "Image &numbers\tAlt+Shift+N", toggle(&MatchSettings::ViewImageNumbers), {},
         shown(&MatchSettings::ViewImageNumbers)},
        {MatchCommand::ViewTags, "Image filename &tags\tAlt+Shift+T", toggle(&MatchSettings::ViewImageTags), {},
         shown(&MatchSettings::ViewImageTags)},
        {MatchCommand::ViewCameraCards, "&Camera cards\tAlt+Shift+C", toggle(&MatchSettings::ViewCameraCards), {},
         shown(&MatchSettings::ViewCameraCards)},
        CommandHandler{MatchCommand::Lock, "&Lock/unlock match\tCtrl+L", job([this] {
             const CObjectID entry = GetCurrentEntry();
             m_document.SetMatchLocked(entry, !m_document.IsMatchLocked(entry));
         }),
         [this, open, matched] { return open() && matched() && !IsTableLocked(); },
         [this, open, matched] { return open() && matched() && m_document.IsMatchLocked(GetCurrentEntry()); }}
            .Button("Lock")
            .Picture(":/icons/24/link_add"),
        CommandHandler{MatchCommand::RemoveObject, "&Remove matched object\tCtrl+R", job([this] {
             // What the entry is matched to has to be read before the removal; afterwards the
             // document could no longer name the subject or family whose remaining cells need
             // redrawing.
             const CObjectID entry = GetCurrentEntry();
             CObjectID subject;
             CObjectID family;
             if (m_document.IsMatchedToItem(entry))
                 subject = m_document.GetMatchItem(entry);
             else if (m_document.IsMatchedToFamily(entry))
                 family = m_document.GetMatchFamily(entry);
             m_document.RemoveMatchObject(entry);
             if (!subject.IsEmpty())
                 RedrawItemCells(subject);
             else if (!family.IsEmpty())
                 RedrawFamilyCells(family);
         }),
         [unlocked, matched] { return unlocked() && matched(); }}
            .Button("Remove object")
            .Picture(":/icons/24/link_remove"),
        {MatchCommand::RemoveAllObjects, "Remove all matched objects", job([this] {
             // No is the default button, so pressing Enter by habit removes nothing.
             if (AfxMessageBox(kRemoveAllQuestion, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
                 m_document.RemoveAllMatchObjects();
         }),
         unlocked},
        {MatchCommand::RemoveBlanks, "Remove &all blank image/objects\tCtrl+B",
         job([this] { m_document.RemoveBlankMatches(); }), unlocked},
        {MatchCommand::MarkPrimary, "Mark primary &image\tCtrl+I", job([this] { MarkPrimary(GetPrimaryCandidate()); }),
         [this, open] {
             if (!open())
                 return false;
             // The command is offered when there is a choice to make: the candidate is not primary
             // yet, and its subject or family has more than one match. An entry matched to
             // anything else is refused.
             const CObjectID entry = GetPrimaryCandidate();
             if (entry.IsEmpty() || IsTableLocked() || m_document.IsMatchPrimary(entry))
                 return false;
             if (m_document.IsMatchedToItem(entry))
                 return m_document.GetItemMatches(m_document.GetMatchItem(entry)).size() > 1;
             if (m_document.IsMatchedToFamily(entry))
                 return m_document.GetFamilyMatches(m_document.GetMatchFamily(entry)).size() > 1;
             return false;
         }},
        {MatchCommand::LockTable, "Lock/unlock entire &table", job([this] {
             // This command is enabled by the open test and not by the unlocked one; otherwise a
             // locked table could not be unlocked again.
             m_document.SetMatchTableLocked(!IsTableLocked());
             m_list->Redraw();
         }),
         open, [this] { return IsOpen() && IsTableLocked(); }},
    };
    // The shifts of the table's matches; the selection follows the current entry's match to
    // the cell it went to.
    struct Shift {
        int id;
        const char* text;
        const char* button;
        const char* picture;
        int shift;
    };
    for (const Shift& item : {
             Shift{MatchCommand::MoveRight, "Move right from selected\tCtrl+Shift+Right", "Move right",
                   ":/symbol/arrow_right", MatchShift::MoveRight},
             Shift{MatchCommand::MoveLeft, "Move left from selected\tCtrl+Shift+Left", "Move left",
                   ":/symbol/arrow_left", MatchShift::MoveLeft},
             Shift{MatchCommand::SlideRight, "Slide right\tCtrl+Right", "Slide right", ":/buttons/arrow_right_up",
                   MatchShift::SlideRight},
             Shift{MatchCommand::SlideLeft, "Slide left\tCtrl+Left", "Slide left", ":/buttons/arrow_left_up",
                   MatchShift::SlideLeft},
         }) {
        // Copied to a local because the list being looped over is temporary, while the handlers
        // run long after it is gone.
        const int shift = item.shift;
        rows.push_back(CommandHandler{item.id, item.text, job([this, shift] {
                            // The current entry is read before the shift, and the selection moves
                            // one cell when the document reports success: from cell 3 to 4 for a
                            // right shift, to 2 for a left one.
                            const bool moved = m_document.ShiftMatches(GetCurrentEntry(), shift);
                            if (moved && MatchShift::IsRight(shift))
                                SelectNextCell();
                            else if (moved)
                                SelectCellBefore();
                        }),
                        [this, unlocked, shift] {
                            // In a hidden view the current entry may be a parked one without a
                            // selected cell, and the selection could not follow the shift.
                            return m_shown.IsShown() && unlocked() &&
                                   m_document.CanShiftMatches(GetCurrentEntry(), shift);
                        }}
                           .Button(item.button)
                           .Picture(item.picture));
    }
    // The cell layout's commands.
    for (CommandHandler& row : CellLayoutRows(kCellLayoutCommands, *this, m_list, m_cellArrange, CellGridStart::Arranged,
                                              [this] { ApplyCellLayout(); }, [this] { SaveCellArrange(); }))
        rows.push_back(std::move(row));
    return CommandHandlers(std::move(rows));
}

std::optional<bool> CMatchView::OnUpdateCommand(int id)
{
    return m_commands.Update(id);
}

bool CMatchView::IsCommandChecked(int id)
{
    // An id without a check state counts as unchecked.
    return m_commands.Checked(id).value_or(false);
}

bool CMatchView::OnCommand(int id)
{
    return m_commands.Run(id);
}

// Barcode scans

CObjectID CMatchView::GetScanSubject()
{
    // Scans go by the working entry, not the selection: after a match is added the selection may
    // have moved on, while the scan is still meant for the subject just matched.
    if (!IsOpen() || m_workingEntry.IsEmpty() || !m_document.IsMatchedToItem(m_workingEntry))
        return CObjectID();
    return m_document.GetMatchItem(m_workingEntry);
}

void CMatchView::OnOrderScan(const CStringW& text)
{
    // Definition texts are taken first, as they need no subject to apply to.
    if (COrderCode::IsDefinitionText(text)) {
        COrderCode::ApplyDefinitionText(text);
        return;
    }
    const CObjectID subject = GetScanSubject();
    if (subject.IsEmpty())
        return;
    const COrderObject object(COrderObject::Subject, subject);
    // An empty scan clears the subject's pre-orders. Other text is checked against the order codes
    // if the option asks for it, and a refused code leaves without a change or a redraw.
    if (text.empty()) {
        m_document.RemovePreOrders(object, CObjectID());
    } else if (GetOptions().CheckPreOrders && !m_document.IsValidOrderCode(text)) {
        AfxMessageBox(kCannotProcessOrder + QString::fromStdU16String(text), MB_OK);
        return;
    } else {
        m_document.AddPreOrderFromCode(object, text, CStringW(), CObjectID());
    }
    RedrawItemCells(subject);
}

// Events

long CMatchView::OnEvent(EventSource*, Event& event)
{
    return FollowJob(
        event, [this] { LoadJob(); }, [this] { ClearJob(); }, [this](Event& other) { OnJobEvent(other); });
}

// What changes in the open job, the scans and what the other windows ask of the view.
void CMatchView::OnJobEvent(Event& event)
{
    if (EventCast<FileRefreshEvent>(event)) {
        ReloadJob();
    } else if (auto* matched = EventCast<MatchedWithEvent>(event)) {
        // The selection moves on before the rebuild, because a filter for unmatched entries may
        // now drop this cell: a match at index 3 selects 4 first, and then cell 3 can go.
        if (const LONG key = GetEntryCell(matched->key)) {
            const int index = m_list->GetCellIndex(key);
            SelectIndex(index + 1);
        }
        RebuildCells();
    } else if (auto* added = EventCast<MatchAddedEvent>(event)) {
        RedrawMatchedCells(added->key);
        // Makes the new match the target of the scans that follow.
        m_workingEntry = added->key;
        RebuildCells();
    } else if (auto* removed = EventCast<MatchRemovedEvent>(event)) {
        // A removed entry must not be selected by OnActive later, nor receive the next scan.
        if (m_pendingEntry == removed->key)
            m_pendingEntry = CObjectID();
        RebuildCells();
        if (m_workingEntry == removed->key)
            m_workingEntry = CObjectID();
    } else if (auto* changed = EventCast<MatchChangedEvent>(event)) {
        if (m_loaded) {
            // The entry's own cell is redrawn separately, since RedrawMatchedCells does not reach
            // an entry that is no longer matched to a subject or family.
            if (const LONG key = GetEntryCell(changed->key))
                m_list->RedrawCell(COwnerCellCtl::CellRef::Key(key));
            RedrawMatchedCells(changed->key);
        }
        m_workingEntry = changed->key;
    } else if (auto* request = EventCast<MatchSelectionRequestEvent>(event)) {
        // Answers from the actual selection and leaves out a parked entry, unlike GetCurrentEntry.
        // The answered flag is set even for an empty id, so the sender can tell that from no
        // reply.
        const COwnerCellCtl::CellId cell = m_list->GetFirstSelected();
        const auto found = cell.index >= 0 ? m_cellEntries.find(cell.key) : m_cellEntries.end();
        request->entry = found == m_cellEntries.end() ? CObjectID() : found->second;
        request->answered = true;
    } else if (auto* select = EventCast<MatchSelectEvent>(event)) {
        SelectEntry(select->entry);
        AnnounceEntry();
    } else if (auto* order = EventCast<BCOrderEvent>(event)) {
        // Scans are acted on here while this view is shown; the branches below keep to the same
        // rule.
        if (m_shown.IsShown())
            OnOrderScan(order->text);
    } else if (auto* retouch = EventCast<BCRetouchEvent>(event)) {
        const CObjectID subject = m_shown.IsShown() ? GetScanSubject() : CObjectID();
        if (!subject.IsEmpty()) {
            // Text without a leading minus sets the mark, while a leading minus or an empty text
            // clears it: "12" gives true, "-12" and "" give false.
            const bool pending = !retouch->text.empty() && retouch->text.front() != u'-';
            m_document.SetObjectRetouchPending(COrderObject(COrderObject::Subject, subject), pending, false);
            RedrawItemCells(subject);
        }
    } else if (auto* details = EventCast<BCDetailsEvent>(event)) {
        const CObjectID subject = m_shown.IsShown() ? GetScanSubject() : CObjectID();
        if (!subject.IsEmpty()) {
            m_document.SetItemValueFromText(subject, details->text);
            RedrawItemCells(subject);
        }
    } else if (auto* height = EventCast<BCHeightEvent>(event)) {
        const CObjectID subject = m_shown.IsShown() ? GetScanSubject() : CObjectID();
        if (!subject.IsEmpty() && !height->text.empty()) {
            // Just a text with a leading equals sign sets the height, and the sign is cut off:
            // "=72" passes on "72". The emptiness test above has to come first, as front() needs a
            // character.
            if (height->text.front() == u'=')
                m_document.SetItemHeight(subject, height->text.substr(1));
            RedrawItemCells(subject);
        }
    } else if (EventCast<ImageSelectionChangeEvent>(event)) {
        // The event says that the selection changed but not to what, so the view asks with a
        // second event and reads the reply as soon as FireEvent returns.
        ImageSelectionRequestEvent request;
        m_document.FireEvent(request);
        if (request.answer == 1 && m_document.HasImageMatchEntry(request.image))
            SelectEntry(m_document.GetImageMatchEntry(request.image));
    } else if (auto* image = EventCast<ImageSelectEvent>(event)) {
        // A hidden view remembers the image chosen elsewhere and selects its entry when it is next
        // shown; a visible one keeps its own selection.
        if (!m_shown.IsShown() && image->flag == 0 && m_document.HasStore() &&
            m_document.HasImageMatchEntry(image->id))
            m_pendingEntry = m_document.GetImageMatchEntry(image->id);
    } else if (EventCast<ImageDraftSizeChanged>(event) || EventCast<MonitorMismatchedChanged>(event)) {
        m_list->RedrawLater(250);
    } else if (EventCast<MatchFilterEvent>(event)) {
        // Needs no test for being shown, as RebuildCells puts itself off.
        RebuildCells();
    } else if (EventCast<DetailTagsChangedEvent>(event) || EventCast<DetailFieldsChangedEvent>(event)) {
        // The cells name their subjects, families and folders by the job's name templates.
        m_list->Redraw();
    }
}
