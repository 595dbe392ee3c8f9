/*
 * Shows and edits the names on a folder's group page: one grid lists the rows of people, a second
 * the name positions of the selected row, and a search box finds subjects to place. LoadGroupNames
 * copies the page into m_rows, edits change that copy, and SaveGroupNames writes it back when
 * m_modified is set. m_placed records where each subject stands and must match m_rows after every
 * change. Grid rows are one higher than indexes because of the heading row. m_loading silences the
 * grids' notifications while they are filled, and m_saving keeps the view from reloading on its
 * own save.
 */
#include "modes/groupnames/groupnamesdataview.h"

#include "controls/dialogunits.h"
#include "controls/gridctrl.h"
#include "controls/menulist.h"
#include "controls/picklist.h"
#include "document/core/document.h"
#include "document/groups/group.h"
#include "document/groups/groupevents.h"
#include "document/groups/groupnamesevents.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "document/store/printevents.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

// Template 593 in dialog units.
constexpr int kTemplateWidth = 364;
constexpr int kTemplateHeight = 129;
// Red is in the lowest byte of these colours, so 0x000000FF below is pure red.
constexpr uint32_t kSubjectBackground = 0x00F0F0F0; // RGB(240, 240, 240)
constexpr uint32_t kTwiceColour = 0x000000FF;       // RGB(255, 0, 0)
// In milliseconds, as QTimer takes it.
constexpr int kNothingFoundDelay = 200;

// Turns a rectangle in dialog units into pixels, so that the layout follows the size of the dialog
// font.
QRect DialogRect(int x, int y, int width, int height)
{
    const DialogBaseUnits units = GetDialogBaseUnits();
    return QRect(units.ToPixelsX(x), units.ToPixelsY(y), units.ToPixelsX(width), units.ToPixelsY(height));
}

// Tells whether storing b over a would change anything; SetPosition skips the write if not. Text
// and subject are compared only for the type that uses them, and faces only by whether there is
// one.
bool SamePosition(const CGroupNamePosition& a, const CGroupNamePosition& b)
{
    if (a.type != b.type || a.prefix != b.prefix || a.suffix != b.suffix)
        return false;
    if (a.type == CGroupNamePosition::Text && a.text != b.text)
        return false;
    if (a.type == CGroupNamePosition::Subject && a.subjectId != b.subjectId)
        return false;
    return a.face.FaceId.isEmpty() == b.face.FaceId.isEmpty();
}

// Gives the control its id number as object name, by which it can be looked up, and returns it
// with its own type so that the call can stand in an assignment.
template <typename Control>
Control* Named(Control* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}

} // namespace

CGroupNamesDataView::CGroupNamesDataView(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : QWidget(parent), m_document(document), m_appEvents(appEvents)
{
    // The group box stands behind the controls it frames, which are the view's own children.
    m_addBox = Named(new QGroupBox(QStringLiteral("Add name"), this), IdAddBox);
    m_addBox->setGeometry(DialogRect(245, 4, 115, 106));
    m_title = Named(new QLabel(this), IdTitle);
    m_title->setGeometry(DialogRect(5, 4, 152, 8));
    m_rowsGrid = Named(new CGridCtrl(this, IdRowsGrid), IdRowsGrid);
    m_rowsGrid->setGeometry(DialogRect(4, 16, 88, 93));
    m_namesGrid = Named(new CGridCtrl(this, IdNamesGrid), IdNamesGrid);
    m_namesGrid->setGeometry(DialogRect(97, 16, 141, 93));
    m_viaLabel = new QLabel(QStringLiteral("Via"), this);
    m_viaLabel->setGeometry(DialogRect(251, 17, 11, 8));
    m_searchKey = Named(new CMenuList(this), IdSearchKey);
    m_searchKey->setGeometry(DialogRect(272, 15, 63, 12));
    m_findLabel = new QLabel(QStringLiteral("Find"), this);
    m_findLabel->setGeometry(DialogRect(251, 34, 14, 8));
    m_find = Named(new QLineEdit(this), IdFind);
    m_find->setGeometry(DialogRect(272, 32, 82, 12));
    m_pickList = Named(new CPickList(this), IdPickList);
    m_pickList->setGeometry(DialogRect(272, 48, 82, 57));
    m_autoCopy = Named(new QCheckBox(QStringLiteral("Automatically copy missing subjects to folder"), this), IdAutoCopy);
    m_autoCopy->setGeometry(DialogRect(5, 115, 159, 10));
    m_formatLabel = Named(new QLabel(QStringLiteral("Format"), this), IdFormatLabel);
    m_formatLabel->setGeometry(DialogRect(246, 115, 22, 8));
    m_format = Named(new QLineEdit(this), IdFormat);
    m_format->setGeometry(DialogRect(271, 113, 88, 12));
    m_addBox->lower();
    // The template's sizes assume a narrower font than the desktop's: texts get the room they
    // need to the right.
    for (QWidget* text : {static_cast<QWidget*>(m_viaLabel), static_cast<QWidget*>(m_findLabel),
                          static_cast<QWidget*>(m_formatLabel), static_cast<QWidget*>(m_autoCopy)})
        text->resize(std::max(text->width(), text->sizeHint().width()), text->height());

    // Set by code, which does not emit clicked(), so showing the stored option does not lead to a
    // save.
    m_autoCopy->setChecked(GetOptions().GroupAutoReference);
    QFont pickFont(QApplication::font().family());
    pickFont.setPointSize(8);
    m_pickList->setFont(pickFont);
    m_pickList->SetItemHeight(DialogUnitsToPixelsY(8));
    m_find->installEventFilter(this);
    SetUpGrids();

    connect(m_rowsGrid, &CGridCtrl::Notify, this, [this](const GridNotify& notify) {
        RunCommand([&] { OnRowsGridNotify(notify); });
    });
    connect(m_namesGrid, &CGridCtrl::Notify, this, [this](const GridNotify& notify) {
        RunCommand([&] { OnNamesGridNotify(notify); });
    });
    connect(m_find, &QLineEdit::textChanged, this, [this] { RunCommand([&] { UpdatePickList(); }); });
    connect(m_searchKey, &CMenuList::picked, this, [this] {
        RunCommand([&] {
            ResetFindData();
            UpdatePickList();
        });
    });
    connect(m_pickList, &CPickList::picked, this, [this] { RunCommand([&] { PlacePickedSubject(); }); });
    // textEdited comes from typing only. Filling the field with setText while a page loads
    // therefore does not mark the page as modified.
    connect(m_format, &QLineEdit::textEdited, this, [this] { SetModified(); });
    connect(m_autoCopy, &QCheckBox::clicked, this, [this] { RunCommand([&] { OnAutoCopyClicked(); }); });

    if (m_appEvents)
        m_appEvents->Subscribe(this);
    m_document.Subscribe(this);
    ClearView();
    // A job opened before this view existed sent its open event too early to be seen here, so the
    // search keys are filled now.
    if (m_document.IsOpen()) {
        FillSearchKeyList();
        m_searchKey->setEnabled(true);
    }
}

// The sink leaves its sources when it goes.
CGroupNamesDataView::~CGroupNamesDataView() = default;

namespace {

// A list grid with one heading row of the texts; the sized columns fit their headings and the
// fill column takes the rest.
void SetUpListGrid(CGridCtrl& grid, bool singleRowSelection, int fixedColumns, const QStringList& headings,
                   std::initializer_list<int> sizedColumns, int fillColumn)
{
    grid.m_listMode = true;
    grid.m_singleRowSelection = singleRowSelection;
    grid.SetColumnCount(headings.size());
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(fixedColumns);
    grid.SetRowHeight(0, DialogUnitsToPixelsY(9));
    for (int column = 0; column < headings.size(); ++column)
        grid.SetItemText(0, column, headings[column]);
    const QFontMetrics metrics(grid.font());
    // Text width, a margin on both sides and two spare pixels: a heading of 40 pixels with a
    // margin of 3 gives 48.
    for (const int column : sizedColumns)
        grid.SetColumnWidth(column, metrics.horizontalAdvance(headings[column]) + 2 * grid.GetMargin() + 2);
    grid.SetFillColumn(fillColumn);
}

} // namespace

// Sets up both grids. Rows are selected one at a time, since the names grid shows the names of one
// row; names can be selected together for deleting or emptying.
void CGroupNamesDataView::SetUpGrids()
{
    CGridCtrl& rows = *m_rowsGrid;
    SetUpListGrid(rows, true, 0, {QStringLiteral("Row"), QStringLiteral("Count")}, {1}, 0);
    GridChoices titles;
    // The row titles from the options are offered as choices in the title column, each being both
    // value and shown text.
    for (const QString& title : GetOptions().GroupRows)
        titles.append({QVariant(title), title});
    rows.SetColumnChoices(0, titles);

    CGridCtrl& names = *m_namesGrid;
    // Prefixes and suffixes are short or empty: the names get the width.
    SetUpListGrid(names, false, 1,
                  {QStringLiteral("Position"), QStringLiteral("Name"), QStringLiteral("Prefix"), QStringLiteral("Suffix")},
                  {0, 2, 3}, 1);
    GridItem centred;
    centred.row = 0;
    centred.column = 0;
    // Limits SetItem to the format, so the heading texts set before remain. The same item is used
    // again below for the "Count" heading of the rows grid.
    centred.mask = GVIF_FORMAT;
    centred.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    names.SetItem(centred);
    centred.column = 1;
    rows.SetItem(centred);
}

void CGroupNamesDataView::EnableSearch(bool on)
{
    m_find->setEnabled(on);
    m_pickList->setEnabled(on);
}

// Marks the working copy as differing from the document, which is what SaveGroupNames checks.
// Filling the copy from the document passes through here too, so LoadGroupNames resets the flag at
// its end.
void CGroupNamesDataView::SetModified()
{
    m_modified = true;
    emit commandsChanged();
}

void CGroupNamesDataView::Beep()
{
    ++m_beeps;
    QApplication::beep();
}

void CGroupNamesDataView::BeepLater()
{
    // With the view as context object, Qt drops the pending call if the view is destroyed first.
    QTimer::singleShot(kNothingFoundDelay, this, [this] { Beep(); });
}

// Pages
// -----

void CGroupNamesDataView::ShowFolderGroup(const CObjectID& folder)
{
    // Saves the page shown so far; this must come before m_page and m_folder change, as the save
    // writes to m_page.
    SaveGroupNames();
    m_folder = folder;
    if (m_document.FolderHasGroup(folder)) {
        m_page = m_document.GetFolderGroup(folder);
        m_pageCreated = false;
    } else {
        m_page = m_document.AddGroup(folder, CGroupDescription(), CGroupVersions(), CGroupCopies(), QList<CGroupImage>());
        // Remembers that the page exists just because the folder was shown, so that SaveGroupNames
        // can remove it again if the edited copy has no rows.
        m_pageCreated = true;
    }
    LoadGroupNames();
}

// Replaces the working copy and both grids with what the document holds for m_page. Unsaved
// changes are lost, so callers that want them kept call SaveGroupNames first. An empty m_page
// leaves the controls cleared and disabled.
void CGroupNamesDataView::LoadGroupNames()
{
    m_loading = true;
    // Ends the loading state on every way out, including the early return and exceptions;
    // otherwise the grids' notifications would stay ignored.
    struct Done {
        CGroupNamesDataView* view;
        ~Done()
        {
            view->m_loading = false;
            emit view->commandsChanged();
        }
    } done{this};

    // As m_loading is already set, the notification of an edit that ends here is ignored and its
    // text does not reach the working copy.
    m_rowsGrid->EndEditing();
    m_namesGrid->EndEditing();
    m_rowsGrid->SetFocusCell(-1, -1);
    m_rowsGrid->DeleteNonFixedRows();
    m_namesGrid->SetNewEntryRow(false);
    m_namesGrid->DeleteNonFixedRows();
    m_find->clear();
    m_pickList->RemoveAllItems();
    m_pickIds.clear();
    m_placed.clear();
    m_rows.clear();

    if (m_page.IsEmpty()) {
        m_rowsGrid->SetNewEntryRow(false);
        m_rowsGrid->setEnabled(false);
        m_namesGrid->setEnabled(false);
        EnableSearch(false);
        m_format->setEnabled(false);
        m_format->clear();
        m_title->clear();
        m_modified = false;
        return;
    }
    m_title->setText(AsQString(m_document.GetGroupFolderPath(m_page)));
    m_rowsGrid->setEnabled(true);
    m_namesGrid->setEnabled(true);

    const CGroupNames names = m_document.GetGroupNames(m_page);
    m_rowsGrid->SetRedraw(false);
    m_rowsGrid->SetNewEntryRow(false);
    for (int r = 0; r < names.GetRowCount(); ++r) {
        const CGroupNameRow& row = names.GetRow(r);
        // Makes the entry even for a row without names, for which the SetPosition loop below does
        // not run.
        ExtendTo(r);
        m_rows[size_t(r)].title = row.description;
        m_rows[size_t(r)].type = row.type;
        for (int j = 0; j < row.names.size(); ++j)
            SetPosition(r, j, row.names.at(j));
        m_rowsGrid->InsertRow(AsQString(row.description));
        ShowRowCount(r);
    }
    m_rowsGrid->SetNewEntryRow(true);
    // No row is selected after a load, so there is nowhere to place a found subject until
    // OnRowSelected enables the search.
    EnableSearch(false);
    m_rowsGrid->SetRedraw(true);
    m_namesGrid->SetRedraw(true);

    m_format->setText(AsQString(m_document.GetGroupVersions(m_page).BaseVersion.NameFormat));
    m_format->setEnabled(true);
    ResetSubjectLists();
    ResetFindData();
    // Has to come last, because SetPosition has set the flag while the rows were filled.
    m_modified = false;
}

// Writes the working copy to the document if it was changed: first any missing subjects are copied
// to the folder, then the names are stored, then the name format. Without a page or without
// changes the document is left alone.
void CGroupNamesDataView::SaveGroupNames()
{
    if (m_page.IsEmpty())
        return;
    const CObjectID folder = m_document.GetGroupFolder(m_page);
    // Open edits are ended before m_modified is tested, since the text they deliver may be the
    // only change.
    m_rowsGrid->EndEditing();
    m_namesGrid->EndEditing();
    if (!m_modified)
        return;

    CGroupNames names;
    // The page-level list is not edited here; it is carried over as the page holds it.
    for (const CGroupNamePosition& position : m_document.GetGroupNames(m_page).Data().pageNames.names)
        names.AppendName(-1, position);
    // A row is appended before its names, because AppendName refers to it by its index.
    for (int r = 0; r < int(m_rows.size()); ++r) {
        names.AppendRow(m_rows[size_t(r)].title, m_rows[size_t(r)].type);
        for (const CGroupNamePosition& position : m_rows[size_t(r)].positions)
            names.AppendName(r, position);
    }

    // Adds each placed subject to the page's folder unless that is its own folder or it is in
    // there already. Text and blank positions have no subject to add.
    if (m_autoCopy->isChecked() && !folder.IsEmpty()) {
        for (const Row& row : m_rows) {
            for (const CGroupNamePosition& position : row.positions) {
                if (position.type != CGroupNamePosition::Subject)
                    continue;
                if (m_document.GetItemFolder(position.subjectId) != folder &&
                    !m_document.IsItemInFolder(position.subjectId, folder))
                    m_document.AddItemToFolder(position.subjectId, folder);
            }
        }
    }

    // A page that ShowFolderGroup created and that has no rows is removed rather than stored
    // empty. A page that existed before is kept, even without rows.
    if (m_rows.empty() && m_pageCreated && !m_folder.IsEmpty()) {
        // A copy of the id, because the handler of RemoveGroupEvent clears m_page, which may
        // happen while the group is being removed.
        const CObjectID page = m_page;
        m_document.RemoveGroup(page);
        m_page = CObjectID();
        LoadGroupNames();
        return;
    }

    // SetGroupNames can raise GroupNamesChangedEvent for this very page; with the flag set,
    // OnEvent does not reload the working copy in the middle of its own save.
    m_saving = true;
    try {
        m_document.SetGroupNames(m_page, names);
    } catch (...) {
        // The flag must not outlive a failed save, or later changes to the page from elsewhere
        // would go unnoticed. m_modified stays set, so the changes still count as unsaved.
        m_saving = false;
        throw;
    }
    m_saving = false;
    // Reads the versions, changes the name format alone and writes them back, so the other
    // settings in them are kept.
    CGroupVersions versions = m_document.GetGroupVersions(m_page);
    versions.BaseVersion.NameFormat = m_format->text().toStdU16String();
    m_document.SetGroupVersions(m_page, versions);
    m_modified = false;
    emit commandsChanged();
}

// Returns the view to its state without a job. It goes further than LoadGroupNames does for an
// empty page: the folder is forgotten too, and the search keys are emptied and disabled. Nothing
// is saved here; uncommitted changes are dropped.
void CGroupNamesDataView::ClearView()
{
    m_loading = true;
    m_rowsGrid->EndEditing();
    m_namesGrid->EndEditing();
    m_rowsGrid->SetNewEntryRow(false);
    m_rowsGrid->DeleteNonFixedRows();
    m_namesGrid->SetNewEntryRow(false);
    m_namesGrid->DeleteNonFixedRows();
    m_searchKey->RemoveAllItems();
    m_find->clear();
    m_pickList->RemoveAllItems();
    m_pickIds.clear();
    m_format->clear();
    m_title->clear();
    m_rowsGrid->setEnabled(false);
    m_namesGrid->setEnabled(false);
    m_searchKey->setEnabled(false);
    EnableSearch(false);
    m_format->setEnabled(false);
    m_folder = CObjectID();
    m_page = CObjectID();
    m_rows.clear();
    m_placed.clear();
    m_modified = false;
    m_loading = false;
    emit commandsChanged();
}

// The working copy
// ----------------

void CGroupNamesDataView::ExtendTo(int row, int index)
{
    // Grows the copy until the row and the index exist and never shrinks it. A row of two
    // positions asked for index 4 gets three blanks; an index of -1 adds none.
    while (int(m_rows.size()) <= row)
        m_rows.push_back(Row());
    QList<CGroupNamePosition>& positions = m_rows[size_t(row)].positions;
    while (positions.size() <= index)
        positions.append(CGroupNamePosition());
}

// Not a plain read: a place beyond the end is created as blank first. The result is a copy, so
// changes to it count only once they are passed to SetPosition.
CGroupNamePosition CGroupNamesDataView::GetPosition(int row, int index)
{
    ExtendTo(row, index);
    return m_rows[size_t(row)].positions.at(index);
}

// Stores one position and keeps m_placed in step with it. Code that changes the positions in
// another way has to call RebuildIndex, unless only blanks are added or dropped at the end.
void CGroupNamesDataView::SetPosition(int row, int index, const CGroupNamePosition& position)
{
    ExtendTo(row, index);
    CGroupNamePosition& stored = m_rows[size_t(row)].positions[index];
    // An equal position does not set the modified flag, even if ExtendTo has just lengthened the
    // row with blanks.
    if (SamePosition(stored, position))
        return;
    if (stored.type == CGroupNamePosition::Subject) {
        // The same subject may stand in several places, so only the entry for this row and index
        // is removed, not all entries of the subject.
        auto range = m_placed.equal_range(stored.subjectId);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == std::make_pair(row, index)) {
                m_placed.erase(it);
                break;
            }
        }
    }
    stored = position;
    if (position.type == CGroupNamePosition::Subject)
        m_placed.emplace(position.subjectId, std::make_pair(row, index));
    SetModified();
}

// Works out m_placed afresh from m_rows, for operations that insert, remove or swap and so shift
// the places of names they do not touch.
void CGroupNamesDataView::RebuildIndex()
{
    m_placed.clear();
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const QList<CGroupNamePosition>& positions = m_rows[size_t(r)].positions;
        for (int j = 0; j < positions.size(); ++j)
            if (positions.at(j).type == CGroupNamePosition::Subject)
                m_placed.emplace(positions.at(j).subjectId, std::make_pair(r, j));
    }
}

// Sets the number of positions in a row but never cuts off a filled one, and returns the number
// reached. For A, blank, B, blank a request for 1 gives 3, as B must stay, and a request for 6
// adds two blanks. Just trailing blanks come and go, so m_placed stays valid.
int CGroupNamesDataView::SetRowNameCount(int row, int count)
{
    ExtendTo(row);
    QList<CGroupNamePosition>& positions = m_rows[size_t(row)].positions;
    int keep = 0;
    for (int j = 0; j < positions.size(); ++j)
        if (positions.at(j).type != CGroupNamePosition::Blank)
            keep = j + 1;
    const int wanted = std::max(count, keep);
    while (positions.size() > wanted)
        positions.removeLast();
    while (positions.size() < wanted)
        positions.append(CGroupNamePosition());
    SetModified();
    return positions.size();
}

bool CGroupNamesDataView::IsPlacedMoreThanOnce(const CObjectID& subject) const
{
    return m_placed.count(subject) >= 2;
}

// Display
// -------

int CGroupNamesDataView::SelectedRow() const
{
    // Turns the selected grid row into an index of m_rows, or -1 if none is selected. The
    // new-entry row gives -1 as well: with three rows it is grid row 4, index 3, which is not
    // below the size.
    const int gridRow = m_rowsGrid->GetNextSelectedRow(0);
    const int index = gridRow - 1;
    return gridRow >= 1 && index < int(m_rows.size()) ? index : -1;
}

// Shows the number of positions, blanks included, in the "Count" column; zero is shown as an empty
// cell.
void CGroupNamesDataView::ShowRowCount(int row)
{
    const int count = m_rows[size_t(row)].positions.size();
    m_rowsGrid->SetItemText(row + 1, 1, count ? QString::number(count) : QString());
    m_rowsGrid->RedrawCell(row + 1, 1);
}

// Brings the names grid in line with the selected row of the working copy. It does not write the
// position numbers; callers follow it with RenumberNames when rows have been added or removed.
void CGroupNamesDataView::FillNamesGrid()
{
    const int r = SelectedRow();
    if (r < 0)
        return;
    const int count = m_rows[size_t(r)].positions.size();
    // One more than the names, for the heading row.
    m_namesGrid->SetRowCount(count + 1);
    for (int i = 0; i < count; ++i)
        FillNameCells(i);
    if (m_namesGrid->GetNewEntryRow()) {
        const int entry = m_namesGrid->GetRowCount(false);
        // The entry row has to accept typing, so its name cell is freed of the read-only state and
        // colours that a subject's cell carries.
        m_namesGrid->SetItemReadOnly(entry, 1, false);
        m_namesGrid->SetItemBkColour(entry, 1, kGridDefaultColour);
        m_namesGrid->SetItemFgColour(entry, 1, kGridDefaultColour);
    }
}

// Shows one position of the selected row; without a selection or beyond the last position it does
// nothing. A subject's name comes from the document and is read-only here, on grey, and red if the
// subject is placed more than once on the page. Text and blank positions can be typed over.
void CGroupNamesDataView::FillNameCells(int index)
{
    const int r = SelectedRow();
    if (r < 0 || index >= m_rows[size_t(r)].positions.size())
        return;
    const CGroupNamePosition& position = m_rows[size_t(r)].positions.at(index);
    const int gridRow = index + 1;
    if (position.type == CGroupNamePosition::Subject) {
        m_namesGrid->SetItemText(gridRow, 1, AsQString(m_document.GetItemDisplayName(position.subjectId)));
        m_namesGrid->SetItemReadOnly(gridRow, 1, true);
        m_namesGrid->SetItemBkColour(gridRow, 1, kSubjectBackground);
        m_namesGrid->SetItemFgColour(gridRow, 1, IsPlacedMoreThanOnce(position.subjectId) ? kTwiceColour
                                                                                          : kGridDefaultColour);
    } else {
        m_namesGrid->SetItemText(gridRow, 1, position.type == CGroupNamePosition::Text ? AsQString(position.text) : QString());
        m_namesGrid->SetItemReadOnly(gridRow, 1, false);
        m_namesGrid->SetItemBkColour(gridRow, 1, kGridDefaultColour);
        m_namesGrid->SetItemFgColour(gridRow, 1, kGridDefaultColour);
    }
    m_namesGrid->SetItemText(gridRow, 2, AsQString(position.prefix));
    m_namesGrid->SetItemText(gridRow, 3, AsQString(position.suffix));
    m_namesGrid->RedrawRow(gridRow);
}

// Writes the position numbers from the given grid row on; the number equals the grid row, since
// the heading is row 0. The new-entry row is no position yet, so its four cells are emptied.
void CGroupNamesDataView::RenumberNames(int fromGridRow)
{
    const int entry = m_namesGrid->GetRowCount(false);
    for (int gridRow = std::max(1, fromGridRow); gridRow < entry; ++gridRow)
        m_namesGrid->SetItemText(gridRow, 0, QString::number(gridRow));
    if (m_namesGrid->GetNewEntryRow()) {
        for (int column = 0; column < 4; ++column)
            m_namesGrid->SetItemText(entry, column, QString());
    }
    m_namesGrid->viewport()->update();
}

// Redraws the cells that show the subject. m_placed covers all rows of the page, so places outside
// the selected row are passed over, as the names grid does not show them.
void CGroupNamesDataView::RefreshSubjectCells(const CObjectID& subject)
{
    const int r = SelectedRow();
    auto range = m_placed.equal_range(subject);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.first == r)
            FillNameCells(it->second.second);
}

// Selects one row by code and shows its names. A number outside the grid clears the selection, and
// OnRowSelected then empties the names grid.
void CGroupNamesDataView::SelectRowsGridRow(int gridRow)
{
    m_rowsGrid->SelectAll(false);
    // GetRowCount(true) counts the new-entry row as well, so that row can be selected too.
    if (gridRow >= 1 && gridRow <= m_rowsGrid->GetRowCount(true) - 1) {
        m_rowsGrid->SetSelectedRows(gridRow, gridRow);
        m_rowsGrid->SetFocusCell(gridRow, 0);
    }
    OnRowSelected(m_rowsGrid->GetNextSelectedRow(0));
}

// Fills the names grid for the row just selected. With no row, or with the new-entry row, which
// has no entry in m_rows, the names grid is emptied and the search disabled.
void CGroupNamesDataView::OnRowSelected(int gridRow)
{
    const int entry = m_rowsGrid->GetRowCount(false);
    m_namesGrid->EndEditing();
    m_namesGrid->SelectAll(false);
    if (gridRow < 1 || gridRow >= entry || gridRow - 1 >= int(m_rows.size())) {
        m_namesGrid->SetNewEntryRow(false);
        m_namesGrid->DeleteNonFixedRows();
        EnableSearch(false);
        emit commandsChanged();
        return;
    }
    m_namesGrid->SetRedraw(false);
    m_namesGrid->SetNewEntryRow(true);
    m_namesGrid->DeleteNonFixedRows();
    FillNamesGrid();
    RenumberNames(1);
    const QList<CGroupNamePosition>& positions = m_rows[size_t(gridRow - 1)].positions;
    // The focus goes to the first blank position, or to the new-entry row if there is none. For A,
    // blank, B it is grid row 2; for three filled positions it is row 4.
    int focus = m_namesGrid->GetRowCount(false);
    for (int j = 0; j < positions.size(); ++j) {
        if (positions.at(j).type == CGroupNamePosition::Blank) {
            focus = j + 1;
            break;
        }
    }
    m_namesGrid->SetFocusCell(focus, 1);
    m_namesGrid->SetRedraw(true, true);
    EnableSearch(true);
    emit commandsChanged();
}

// Notifications
// -------------

void CGroupNamesDataView::OnRowsGridNotify(const GridNotify& notify)
{
    // Changes made by the view itself while loading or moving rows must not be handled as the
    // user's.
    if (m_loading)
        return;
    switch (notify.code) {
    case GVN_SELECTIONCHANGED:
    case GVN_ROWSCHANGED: {
        // The selection is read from the grid, not from the notification, so that the names shown
        // match its present state.
        const int selected = m_rowsGrid->GetNextSelectedRow(0);
        OnRowSelected(selected);
        break;
    }
    case GVN_ENDLABELEDIT:
        OnRowsEdited(notify.row, notify.column);
        break;
    case GVN_SELCHANGED:
        emit commandsChanged();
        break;
    default:
        break;
    }
}

void CGroupNamesDataView::OnNamesGridNotify(const GridNotify& notify)
{
    if (m_loading)
        return;
    if (notify.code == GVN_ENDLABELEDIT)
        OnNamesEdited(notify.row, notify.column);
    else if (notify.code == GVN_SELECTIONCHANGED || notify.code == GVN_ROWSCHANGED || notify.code == GVN_SELCHANGED)
        emit commandsChanged();
}

// Takes over an edited title or count. An edit in the new-entry row creates the row in the working
// copy, unless the text is empty.
void CGroupNamesDataView::OnRowsEdited(int gridRow, int column)
{
    const QString text = m_rowsGrid->GetItemText(gridRow, column);
    const int entry = m_rowsGrid->GetRowCount(false);
    if (gridRow < 1 || (text.isEmpty() && gridRow == entry))
        return;
    const int row = gridRow - 1;
    ExtendTo(row);
    if (column == 0) {
        m_rows[size_t(row)].title = text.toStdU16String();
    } else if (column == 1) {
        int digits = 0;
        // Only the leading digits count: "12a" asks for 12, and "abc" or an empty cell for 0.
        while (digits < text.size() && text.at(digits).isDigit())
            ++digits;
        bool fits = true;
        const int requested = digits ? text.left(digits).toInt(&fits) : 0;
        // A count too large to hold is refused and leaves the row as it is.
        const int actual = fits ? SetRowNameCount(row, requested) : m_rows[size_t(row)].positions.size();
        // Beeps when the request was not met, for instance when a row with four names is asked for
        // 2. ShowRowCount then replaces the typed text with the real number.
        if (!fits || actual != requested)
            Beep();
        ShowRowCount(row);
    }
    SetModified();
    // The edit may have lengthened or shortened the row whose names are shown, or just created it,
    // so the names grid is refilled and the search enabled.
    if (row == SelectedRow()) {
        m_namesGrid->SetNewEntryRow(true);
        FillNamesGrid();
        RenumberNames(1);
        EnableSearch(true);
    }
}

// Takes over an edited name, prefix or suffix for the selected row. The position number in column
// 0 cannot be edited into anything.
void CGroupNamesDataView::OnNamesEdited(int gridRow, int column)
{
    const int r = SelectedRow();
    const int entry = m_namesGrid->GetRowCount(false);
    if (r < 0 || gridRow < 1 || column < 1)
        return;
    const QString name = m_namesGrid->GetItemText(gridRow, 1);
    if (gridRow == entry && name.isEmpty()) {
        // The grid turns an edited new-entry row into a real one; the names stay as they are.
        QTimer::singleShot(0, this, [this] {
            FillNamesGrid();
            RenumberNames(1);
        });
        return;
    }
    const int index = gridRow - 1;
    // For the new-entry row this extends the list by one blank, which is how typing a name there
    // adds a position.
    CGroupNamePosition position = GetPosition(r, index);
    if (column == 1) {
        // A typed name starts from a fresh position, so nothing of the former one remains except
        // prefix and suffix, which are read back from the grid. An emptied name gives a blank
        // position without either.
        position = CGroupNamePosition();
        if (!name.isEmpty()) {
            position.type = CGroupNamePosition::Text;
            position.text = name.toStdU16String();
            position.prefix = m_namesGrid->GetItemText(gridRow, 2).toStdU16String();
            position.suffix = m_namesGrid->GetItemText(gridRow, 3).toStdU16String();
        }
    } else if (column == 2) {
        position.prefix = m_namesGrid->GetItemText(gridRow, 2).toStdU16String();
    } else {
        position.suffix = m_namesGrid->GetItemText(gridRow, 3).toStdU16String();
    }
    SetPosition(r, index, position);
    // The entry row has become a real position and needs its number, and the rows grid the new
    // count.
    if (gridRow == entry) {
        m_namesGrid->SetItemText(gridRow, 0, QString::number(gridRow));
        ShowRowCount(r);
    }
    SetModified();
}

// Stores the choice at once and saves, so that pending changes are committed under the new
// setting. If the page has no changes the save ends early and no subjects are copied until the
// next one.
void CGroupNamesDataView::OnAutoCopyClicked()
{
    GetOptions().GroupAutoReference = m_autoCopy->isChecked();
    SaveGroupNames();
}

// Events
// ------

long CGroupNamesDataView::OnEvent(EventSource*, Event& event)
{
    // Keeps the view in step with the document: saves before the document is frozen or printed,
    // clears when the job closes, reloads when its page is changed elsewhere, and refreshes names
    // and search data when subjects change.
    RunCommand([&] {
        if (IsEvent<FileNewEvent>(event) || IsEvent<FileOpenEvent>(event)) {
            FillSearchKeyList();
            m_searchKey->setEnabled(true);
            emit commandsChanged();
        } else if (IsEvent<FileCloseEvent>(event)) {
            emit commandsChanged();
        } else if (IsEvent<FileClosingEvent>(event)) {
            ClearView();
        } else if (IsEvent<FileFreezeEvent>(event) || IsEvent<PrePrintEvent>(event)) {
            SaveGroupNames();
        } else if (auto* removed = EventCast<RemoveGroupEvent>(event)) {
            if (!m_page.IsEmpty() && removed->id == m_page) {
                // Cleared before the reload, so that LoadGroupNames takes its path for no page and
                // does not ask the document for the removed one.
                m_page = CObjectID();
                LoadGroupNames();
            }
        } else if (auto* changed = EventCast<GroupNamesChangedEvent>(event)) {
            // Only the first page changed during an import is kept, to be shown when the import
            // ends.
            if (m_importing && m_importedPage.IsEmpty())
                m_importedPage = changed->id;
            if (!m_page.IsEmpty() && changed->id == m_page && !m_saving)
                LoadGroupNames();
        } else if (IsEvent<GroupNameMultipleBeginEvent>(event)) {
            // Local changes are committed before the import starts. The page is then let go, so
            // the many changes of the import do not each cause a reload; m_folder is kept for the
            // return afterwards.
            SaveGroupNames();
            m_importing = true;
            m_importedPage = CObjectID();
            m_page = CObjectID();
            LoadGroupNames();
        } else if (IsEvent<GroupNameMultipleEndEvent>(event)) {
            // The page the import filled first is shown, else the one shown before it.
            m_importing = false;
            const CObjectID folder = m_importedPage.IsEmpty() ? m_folder : m_document.GetGroupFolder(m_importedPage);
            // ShowFolderGroup would create a page for a folder without one, so a folder whose page
            // is gone is not shown.
            if (!folder.IsEmpty() && m_document.FolderHasGroup(folder))
                ShowFolderGroup(folder);
        } else if (IsEvent<AddItemEvent>(event)) {
            ResetSubjectLists();
            ResetFindData();
            UpdatePickList();
        } else if (auto* removedItem = EventCast<RemoveItemEvent>(event)) {
            const int shown = SelectedRow();
            for (int r = 0; r < int(m_rows.size()); ++r) {
                for (int j = 0; j < m_rows[size_t(r)].positions.size(); ++j) {
                    const CGroupNamePosition& position = m_rows[size_t(r)].positions.at(j);
                    if (position.type == CGroupNamePosition::Subject && position.subjectId == removedItem->id) {
                        // The place is blanked, not removed, so the other names keep their
                        // positions and the loops can go on over an unchanged list length.
                        SetPosition(r, j, CGroupNamePosition());
                        if (r == shown)
                            FillNameCells(j);
                    }
                }
            }
            ResetSubjectLists();
            ResetFindData();
            UpdatePickList();
        } else if (auto* changedItem = EventCast<ChangeItemEvent>(event)) {
            RefreshSubjectCells(changedItem->id);
            ResetSubjectLists();
            ResetFindData();
            UpdatePickList();
        } else if (IsEvent<DetailItemsFieldsChangedEvent>(event)) {
            FillSearchKeyList();
        } else if (auto* scan = EventCast<BCSubjectEvent>(event)) {
            // The pick list is enabled only while a row is selected, so a scan is ignored when
            // there is no row to place the subject in or this mode is not the one shown.
            if (m_modeShown && m_pickList->isEnabled())
                OnScannedSubject(m_document.FindItemByIdText(scan->text));
        } else if (auto* key = EventCast<BCKeyEvent>(event)) {
            if (m_modeShown && m_pickList->isEnabled()) {
                const CObjectID found = m_document.FindItemByKey(key->text);
                // The key search gives one id or an empty one. As a list of one or none it can go
                // the same way as the id search, where an empty list leads to the beep.
                OnScannedSubject(found.IsEmpty() ? QList<CObjectID>() : QList<CObjectID>{found});
            }
        }
    });
    return 0;
}

// Places a scanned subject only if exactly one was found; none or several give the delayed beep
// and change nothing.
void CGroupNamesDataView::OnScannedSubject(const QList<CObjectID>& found)
{
    if (found.size() != 1) {
        BeepLater();
        return;
    }
    PlaceSubject(found.first());
    m_document.FireEvent(ItemSelectEvent(found.first(), 3));
}

// Keys and layout
// ---------------

bool CGroupNamesDataView::eventFilter(QObject* watched, QEvent* event)
{
    // Lets the keyboard stay in the Find field: Enter places the picked subject, Up and Down move
    // through the pick list. Returning true keeps these keys from the field itself.
    if (watched == m_find && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunCommand([&] { PlacePickedSubject(); });
            return true;
        }
        if (key == Qt::Key_Up) {
            m_pickList->SelectPrevItem();
            return true;
        }
        if (key == Qt::Key_Down) {
            m_pickList->SelectNextItem();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CGroupNamesDataView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first resize records where the constructor put the controls. Each layout starts from
    // these rectangles and not from the current ones, so rounding does not add up over many
    // resizes.
    if (!m_layoutReady) {
        for (QObject* child : children()) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                if (!widget->isWindow())
                    m_childRects.insert(widget, widget->geometry());
        }
        const DialogBaseUnits units = GetDialogBaseUnits();
        // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of
        // the base height: a base of 8 by 16 pixels gives 728 by 258.
        m_templateSize = QSize(kTemplateWidth * units.x / 4, kTemplateHeight * units.y / 8);
        m_layoutReady = true;
    }
    // Qt gives the first size only when the view is shown, so that size is laid out too.
    LayoutControls();
    update();
}

// Fits the controls to the view's size. The two grids and the "Add name" box share the width in
// their original proportions with fixed gaps between them, and take all the extra height; the
// other controls follow the box or the lower edge.
void CGroupNamesDataView::LayoutControls()
{
    const int clientWidth = width();
    const int clientHeight = height();
    // The full template width is needed, but three quarters of the height will do: 193 of 258
    // pixels. Below that everything is hidden and paintEvent shows a message instead.
    m_tooSmall = clientWidth < m_templateSize.width() || clientHeight < int(0.75 * m_templateSize.height());
    for (auto it = m_childRects.cbegin(); it != m_childRects.cend(); ++it)
        it.key()->setVisible(!m_tooSmall);
    if (m_tooSmall)
        return;

    const QRect r1 = m_childRects.value(m_rowsGrid);
    const QRect r2 = m_childRects.value(m_namesGrid);
    const QRect r3 = m_childRects.value(m_addBox);
    const int w0 = m_templateSize.width();
    const int h0 = m_templateSize.height();
    // Negative when the view is lower than the template; the grids and the box then shrink by that
    // much.
    const int dh = clientHeight - h0;
    // QRect's right() is one less than the window system's right edge.
    const int r1Right = r1.right() + 1;
    const int r2Right = r2.right() + 1;
    const int r3Right = r3.right() + 1;
    const int g1 = r2.left() - r1Right;
    const int g2 = r3.left() - r2Right;
    // The sum of the three widths without the gaps. At two pixels a unit it is 176 + 282 + 230 =
    // 688. A view 100 pixels wider than the template has b = 788, which gives w1 = 201 and w2 =
    // 322.
    const int total = r3Right - r1.left() - g1 - g2;
    const int b = clientWidth - w0 + total;
    const int w1 = total > 0 ? r1.width() * b / total : 0;
    const int w2 = total > 0 ? r2.width() * b / total : 0;

    m_rowsGrid->setGeometry(QRect(QPoint(r1.left(), r1.top()), QPoint(r1.left() + w1 - 1, r1.bottom() + dh)));
    m_namesGrid->setGeometry(
        QRect(QPoint(r1.left() + w1 + g1, r2.top()), QPoint(r1.left() + w1 + g1 + w2 - 1, r2.bottom() + dh)));
    // The box takes what the grids leave, including the rounding remainder: 788 - 201 - 322 = 265
    // pixels in the example above.
    const QRect box(QPoint(r1.left() + w1 + g1 + w2 + g2, r3.top()), QPoint(r1.left() + g1 + b + g2 - 1, r3.bottom() + dh));
    m_addBox->setGeometry(box);

    for (auto it = m_childRects.cbegin(); it != m_childRects.cend(); ++it) {
        QWidget* child = it.key();
        const QRect rect = it.value();
        if (child == m_rowsGrid || child == m_namesGrid || child == m_addBox)
            continue;
        // Controls framed by the box are recognised by their centre. Those in its upper half move
        // along with its top left corner and keep their size.
        if (r3.contains(rect.center())) {
            if (rect.center().y() < r3.center().y()) {
                child->setGeometry(rect.translated(box.topLeft() - r3.topLeft()));
            } else {
                // In the lower half the distances to all four edges of the box are kept, so the
                // control grows with it. With the constructor's layout this is the pick list.
                child->setGeometry(QRect(QPoint(box.left() + rect.left() - r3.left(), box.top() + rect.top() - r3.top()),
                                         QPoint(box.right() - (r3.right() - rect.right()),
                                                box.bottom() - (r3.bottom() - rect.bottom()))));
            }
        } else if (child == m_autoCopy) {
            child->setGeometry(rect.translated(0, dh));
        } else if (child == m_formatLabel || child == m_format) {
            // Label and field move with the left edge of the box and with the bottom of the view.
            // The field also widens as much as the box does, which keeps their right edges in
            // line.
            QRect moved = rect.translated(box.left() - r3.left(), dh);
            if (child == m_format)
                moved.setRight(moved.right() + box.width() - r3.width());
            child->setGeometry(moved);
        }
    }
}

// Draws the message in place of the controls that LayoutControls has hidden. Before the first
// layout there is nothing to replace.
void CGroupNamesDataView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_tooSmall || !m_layoutReady)
        return;
    QPainter painter(this);
    QFont font(QApplication::font().family());
    // Qt accepts only pixel sizes above zero, hence the lower limit of 1.
    font.setPixelSize(std::max(1, DialogUnitsToPixelsY(7)));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Enlarge to view contents."));
}
