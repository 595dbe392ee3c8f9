/*
 * Lets the user edit a working copy of the pose sets in two grids and writes it back on OK. Each
 * set lives in one table item that carries its id and pose names, so it moves or goes as a whole;
 * the other grid shows the poses of the one set at m_shownRow. Edits made there reach the set's
 * item only through StorePoses, which therefore has to run before ShowPoses loads another row. The
 * set grid's cell-change handler runs that pair when another set is picked, and is kept out while
 * sets are swapped or removed.
 */
#include "modes/poses/posesetsdlg.h"

#include "controls/dialogunits.h"
#include "document/details/details.h"
#include "foundation/myexception.h"
#include "modes/poses/poses.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>

namespace {

enum : int {
    kMoveSetUp = 3482,
    kMoveSetDown = 3483,
    kNewSet = 3484,
    kRemoveSet = 3485,
    kAddPose = 3487,
    kRemovePose = 3488,
    kMovePoseUp = 3489,
    kMovePoseDown = 3490,
    kOk = 1,
    kCancel = 2,
};

// Both roles sit on the item that shows a set's description: the id as text, the pose names as a
// string list.
constexpr int kIdRole = Qt::UserRole;
constexpr int kPosesRole = Qt::UserRole + 1;

QRect Du(int x, int y, int w, int h)
{
    // Adding half the divisor rounds to the nearest pixel: with a horizontal base unit of 6, 7
    // dialog units give (42 + 2) / 4 = 11.
    const DialogBaseUnits units = GetDialogBaseUnits();
    auto px = [&](int v) { return (v * units.x + 2) / 4; };
    auto py = [&](int v) { return (v * units.y + 4) / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

// A table that tells whether an in-place editor is open.
class CGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // The view's state is protected in Qt, so only a subclass can read it.
    bool IsEditing() const { return state() == EditingState; }
};

QTableWidget* MakeGrid(const QString& heading, QWidget* parent)
{
    auto* grid = new CGrid(0, 1, parent);
    grid->setHorizontalHeaderLabels({heading});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setFixedHeight(DialogUnitsToPixelsY(9));
    grid->verticalHeader()->setFixedWidth(DialogUnitsToPixelsX(6.5));
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // Row order is data here: it becomes the order of sets and poses on OK, and m_shownRow is a
    // row number that sorting would make wrong.
    grid->setSortingEnabled(false);
    return grid;
}

// An open in-place editor commits its text, as moving the focus cell away would.
void EndEditing(QTableWidget& grid)
{
    // The cast holds only for grids built by MakeGrid.
    if (!static_cast<CGrid&>(grid).IsEditing())
        return;
    // The focus cell leaves and comes straight back; unblocked, the handlers would see a moment
    // with no current row and act on it.
    const QSignalBlocker block(&grid);
    const QModelIndex current = grid.currentIndex();
    grid.setCurrentIndex(QModelIndex());
    grid.setCurrentIndex(current);
}

} // namespace

CPoseSetsDlg::CPoseSetsDlg(CPoses& poses, QWidget* parent) : QDialog(parent), m_poses(poses)
{
    setWindowTitle(QStringLiteral("Pose Sets"));
    setFixedSize(Du(0, 0, 199, 191).size());
    // Each grid under its label, which takes the focus to it.
    const auto labelledGrid = [this](const char* label, const char* heading, const char* name, int top, int height) {
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        caption->setGeometry(Du(7, top, 60, 8));
        QTableWidget* grid = MakeGrid(QString::fromLatin1(heading), this);
        grid->setObjectName(QString::fromLatin1(name));
        grid->setGeometry(Du(7, top + 11, 129, height));
        caption->setBuddy(grid);
        return grid;
    };
    // A top of 7 puts the grid at 7 + 11 = 18, level with the set arrows; 76 gives 87, level with
    // the pose arrows.
    m_setGrid = labelledGrid("Set &list", "Description", "sets", 7, 52);
    m_poseGrid = labelledGrid("&Poses in set", "Pose", "poses", 76, 70);

    const QIcon up = style()->standardIcon(QStyle::SP_ArrowUp);
    const QIcon down = style()->standardIcon(QStyle::SP_ArrowDown);
    AddButton(kMoveSetUp, QString(), Du(142, 18, 14, 14), [this] { OnMoveSet(-1); })->setIcon(up);
    AddButton(kMoveSetDown, QString(), Du(158, 18, 14, 14), [this] { OnMoveSet(1); })->setIcon(down);
    AddButton(kNewSet, QStringLiteral("&New"), Du(142, 38, 50, 14), [this] { OnNewSet(); });
    AddButton(kRemoveSet, QStringLiteral("Remo&ve"), Du(142, 56, 50, 14), [this] { OnRemoveSet(); });
    AddButton(kMovePoseUp, QString(), Du(142, 87, 14, 14), [this] { OnMovePose(-1); })->setIcon(up);
    AddButton(kMovePoseDown, QString(), Du(158, 87, 14, 14), [this] { OnMovePose(1); })->setIcon(down);
    AddButton(kAddPose, QStringLiteral("&Add"), Du(142, 125, 50, 14), [this] { OnAddPose(); });
    AddButton(kRemovePose, QStringLiteral("&Remove"), Du(142, 143, 50, 14), [this] { OnRemovePose(); });
    auto* ok = AddButton(kOk, QStringLiteral("OK"), Du(87, 170, 50, 14), [this] { accept(); });
    ok->setDefault(true);
    AddButton(kCancel, QStringLiteral("Cancel"), Du(142, 170, 50, 14), [this] { reject(); });

    // The old poses are stored under m_shownRow before ShowPoses replaces them. m_moving keeps
    // this out while OnMoveSet swaps rows, since that reloads the poses itself.
    connect(m_setGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row == previous || m_moving)
            return;
        StorePoses();
        ShowPoses();
        UpdateButtons();
    });
    // Connected once the buttons exist, since UpdateButtons looks them up by id and uses them
    // directly.
    connect(m_poseGrid, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });

    RunCommand([&] {
        m_setGrid->setUpdatesEnabled(false);
        // Filling the grid must not run the handler above. No set is current at the start, so the
        // pose grid is empty and just New, OK and Cancel are enabled.
        const QSignalBlocker block(m_setGrid);
        for (const PoseSet& set : m_poses.Sets())
            AddSetRow(set);
        m_setGrid->setCurrentCell(-1, -1);
        m_setGrid->setUpdatesEnabled(true);
    });
    ShowPoses();
    UpdateButtons();
}

QPushButton* CPoseSetsDlg::AddButton(int id, const QString& text, const QRect& rect, std::function<void()> click)
{
    auto* button = new QPushButton(text, this);
    button->setGeometry(rect);
    // Qt makes buttons in a dialog auto-default, so Enter would press whichever has the focus;
    // with that off, Enter goes to OK.
    button->setAutoDefault(false);
    m_buttons.append({id, button});
    connect(button, &QPushButton::clicked, this, [click = std::move(click)] {
        TRY_COMMAND
        {
            click();
        }
        CATCH_COMMAND
    });
    return button;
}

QPushButton* CPoseSetsDlg::Button(int id) const
{
    for (const auto& [each, button] : m_buttons) {
        if (each == id)
            return button;
    }
    return nullptr;
}

// Returns the number of the new last row. With id and poses inside the item, no parallel list has
// to follow when rows move.
int CPoseSetsDlg::AddSetRow(const PoseSet& set)
{
    int row = -1;
    RunCommand([&] {
        row = m_setGrid->rowCount();
        m_setGrid->insertRow(row);
        auto* item = new QTableWidgetItem(set.Description);
        item->setData(kIdRole, set.ID.toQString());
        item->setData(kPosesRole, set.PoseNames);
        m_setGrid->setItem(row, 0, item);
    });
    return row;
}

void CPoseSetsDlg::StorePoses()
{
    // m_shownRow is -1 while no set is shown, and then there is nothing to store.
    if (m_shownRow < 0 || m_shownRow >= m_setGrid->rowCount())
        return;
    // A name still being typed is not in its item yet, so it is committed before the texts are
    // read.
    EndEditing(*m_poseGrid);
    QStringList names;
    for (int row = 0; row < m_poseGrid->rowCount(); ++row) {
        const QTableWidgetItem* item = m_poseGrid->item(row, 0);
        names << (item ? item->text() : QString());
    }
    m_setGrid->item(m_shownRow, 0)->setData(kPosesRole, names);
}

// Discards whatever the pose grid holds, stored or not. Signals are blocked during the load, so
// callers follow with UpdateButtons.
void CPoseSetsDlg::ShowPoses()
{
    m_poseGrid->setUpdatesEnabled(false);
    {
        const QSignalBlocker block(m_poseGrid);
        m_poseGrid->setRowCount(0);
        m_shownRow = m_setGrid->currentRow();
        if (m_shownRow >= 0) {
            const QStringList names = m_setGrid->item(m_shownRow, 0)->data(kPosesRole).toStringList();
            for (const QString& name : names) {
                const int row = m_poseGrid->rowCount();
                m_poseGrid->insertRow(row);
                m_poseGrid->setItem(row, 0, new QTableWidgetItem(name));
            }
        }
    }
    m_poseGrid->setUpdatesEnabled(true);
}

// Rows counted from 0 here; the heading row is the grid's header.
void CPoseSetsDlg::UpdateButtons()
{
    // A grid without a current row gives -1, which turns its buttons off. With three sets, row 0
    // can only go down and row 2 only up, as 2 + 1 < 3 fails.
    const int r = m_setGrid->currentRow();
    const int p = m_poseGrid->currentRow();
    Button(kAddPose)->setEnabled(r >= 0);
    Button(kRemoveSet)->setEnabled(r >= 0);
    Button(kRemovePose)->setEnabled(p >= 0);
    Button(kMoveSetUp)->setEnabled(r >= 1);
    Button(kMoveSetDown)->setEnabled(r >= 0 && r + 1 < m_setGrid->rowCount());
    Button(kMovePoseUp)->setEnabled(p >= 1);
    Button(kMovePoseDown)->setEnabled(p >= 0 && p + 1 < m_poseGrid->rowCount());
}

void CPoseSetsDlg::SelectRow(QTableWidget& grid, int row)
{
    grid.setCurrentCell(row, 0);
    grid.selectRow(row);
}

void CPoseSetsDlg::OnNewSet()
{
    StorePoses();
    PoseSet set;
    set.ID = NewGuidId();
    const int row = AddSetRow(set);
    if (row < 0)
        return;
    // Selecting the row runs the set grid's handler, which stores the old set's poses and shows
    // the new set's empty list; only then does the editor open for the description.
    SelectRow(*m_setGrid, row);
    m_setGrid->editItem(m_setGrid->item(row, 0));
    ShowPoses();
    UpdateButtons();
}

void CPoseSetsDlg::OnRemoveSet()
{
    const int row = m_setGrid->currentRow();
    if (row < 0)
        return;
    {
        // The removed set's pose edits go with it.
        const QSignalBlocker block(m_setGrid);
        // With no shown row, StorePoses does nothing, so the removed set's poses cannot land in
        // the set that slides into its place.
        m_shownRow = -1;
        m_setGrid->removeRow(row);
    }
    ShowPoses();
    UpdateButtons();
}

bool CPoseSetsDlg::MoveCurrentRow(QTableWidget& grid, int by, const std::function<void()>& swapping)
{
    const int row = grid.currentRow();
    const int other = row + by;
    if (row < 0 || other < 0 || other >= grid.rowCount())
        return false;
    // Runs only once the swap is certain, so a caller never has to undo what it prepared.
    if (swapping)
        swapping();
    // takeItem passes ownership out of the grid; setting an item over one still in the cell would
    // delete that one. Moving row 2 by -1 exchanges the items of rows 2 and 1 and selects row 1.
    QTableWidgetItem* a = grid.takeItem(row, 0);
    QTableWidgetItem* b = grid.takeItem(other, 0);
    grid.setItem(row, 0, b);
    grid.setItem(other, 0, a);
    SelectRow(grid, other);
    return true;
}

void CPoseSetsDlg::OnMoveSet(int by)
{
    // The poses are stored while m_shownRow still names their item. After the swap it would name
    // the neighbour, so it stays -1 until ShowPoses takes the new row.
    const bool moved = MoveCurrentRow(*m_setGrid, by, [this] {
        StorePoses();
        m_shownRow = -1;
        m_moving = true;
    });
    if (!moved)
        return;
    m_moving = false;
    ShowPoses();
    UpdateButtons();
}

void CPoseSetsDlg::OnAddPose()
{
    if (m_setGrid->currentRow() < 0)
        return;
    const int row = m_poseGrid->rowCount();
    m_poseGrid->insertRow(row);
    // The row needs an item before it can be edited; if the edit is cancelled, the blank name
    // stays in the list.
    m_poseGrid->setItem(row, 0, new QTableWidgetItem(QString()));
    SelectRow(*m_poseGrid, row);
    m_poseGrid->editItem(m_poseGrid->item(row, 0));
    UpdateButtons();
}

void CPoseSetsDlg::OnRemovePose()
{
    const int row = m_poseGrid->currentRow();
    if (row < 0)
        return;
    // The set's item keeps the old list until the next StorePoses.
    m_poseGrid->removeRow(row);
    UpdateButtons();
}

void CPoseSetsDlg::OnMovePose(int by)
{
    if (MoveCurrentRow(*m_poseGrid, by))
        UpdateButtons();
}

void CPoseSetsDlg::accept()
{
    // Pose edits go into their set's item first, because the loop below reads the items and not
    // the pose grid.
    StorePoses();
    m_poses.ClearSets();
    EndEditing(*m_setGrid);
    bool currentFound = false;
    for (int row = 0; row < m_setGrid->rowCount(); ++row) {
        const QTableWidgetItem* item = m_setGrid->item(row, 0);
        PoseSet set;
        set.ID = CObjectID(item->data(kIdRole).toString());
        set.Description = item->text();
        set.PoseNames = item->data(kPosesRole).toStringList();
        // Matching by id lets the current set survive renaming and reordering; it is cleared when
        // no row has its id.
        if (set.ID == m_poses.CurrentSet())
            currentFound = true;
        m_poses.AddSet(set);
    }
    QDialog::accept();
    if (!currentFound) {
        m_poses.ClearCurrentSet();
        PosesCurrentSetChange change;
        m_poses.FireEvent(change);
    }
    // Fired last, when the sets are complete and any lost current set has been cleared.
    PosesSetsChange change;
    m_poses.FireEvent(change);
}
