/*
 * Runs a dialog where folders are ticked in a tree and single subjects are ticked, unticked or
 * labelled in the grids beside it. A tick in the tree changes m_checked, from which
 * UpdateSubjectStates works out the subjects' states in m_states, and the grids are refilled from
 * those. A tick in a grid changes m_states directly, and typed labels go to m_labels. While the
 * dialog fills its widgets it raises m_busy, which makes the change handlers return at once.
 * m_items is read in the constructor and rewritten in accept, so a cancelled dialog leaves it as
 * it was.
 */
#include "render/itemssetdlg.h"

#include "controls/collatedtreeitem.h"
#include "controls/dialogunits.h"
#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString kAll = QStringLiteral("All");                       // 1376
const QString kCheckedTab = QStringLiteral("Checked Folder(s)");  // 1424
const QString kSelectedTab = QStringLiteral("Selected Folder");   // 1425
const QString kLabelsTab = QStringLiteral("Labels");              // 1386
const QChar kLabelJoin(0xFFB7);
constexpr int kIdRole = Qt::UserRole;

// A label cell that is empty when its editor opens starts with the name of the folder
// selected in the tree (not the root's).
class LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(QTreeWidget* tree, QTreeWidgetItem* root, QObject* parent)
        : QStyledItemDelegate(parent), m_tree(tree), m_root(root)
    {
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The base class puts the cell's text into the editor first; only then does the test for
        // an empty editor mean an empty cell.
        QStyledItemDelegate::setEditorData(editor, index);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* caret = m_tree->currentItem();
        if (edit && edit->text().isEmpty() && caret && caret != m_root)
            edit->setText(caret->text(0));
    }

private:
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_root;
};

} // namespace

CItemsSetDlg::CItemsSetDlg(CTheDocument* document, const QString& description, const CItemsSet& items, bool wizard,
                           QWidget* parent)
    : QDialog(parent), m_document(document), m_description(description), m_wizard(wizard), m_items(items)
{
    setWindowTitle(QStringLiteral("Subjects to Include"));
    auto* layout = new QGridLayout(this);
    m_tree = Named(new QTreeWidget(this), IdTree);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* foldersLabel = new QLabel(QStringLiteral("&Folders"), this);
    foldersLabel->setBuddy(m_tree);

    m_tabs = Named(new QTabBar(this), IdTabs);
    m_tabs->addTab(kCheckedTab);
    m_tabs->addTab(kSelectedTab);
    m_tabs->addTab(kLabelsTab);
    m_stack = new QStackedWidget(this);
    m_checkedGrid = Named(new QTableWidget(m_stack), IdCheckedGrid);
    m_selectedGrid = Named(new QTableWidget(m_stack), IdSelectedGrid);
    m_labelsGrid = Named(new QTableWidget(m_stack), IdLabelsGrid);
    m_stack->addWidget(m_checkedGrid);
    m_stack->addWidget(m_selectedGrid);
    m_stack->addWidget(m_labelsGrid);

    m_edit = Named(new QLineEdit(this), IdDescription);
    auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
    descriptionLabel->setBuddy(m_edit);

    // "OK|Next >": the wizard's step shows the second.
    const QString okText = QStringLiteral("OK|Next >").section(QLatin1Char('|'), wizard ? 1 : 0, wizard ? 1 : 0);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = Named(buttons->addButton(okText, QDialogButtonBox::AcceptRole), IDOK);
    m_ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);

    layout->addWidget(foldersLabel, 0, 0);
    layout->addWidget(m_tree, 1, 0);
    layout->addWidget(m_tabs, 0, 1);
    layout->addWidget(m_stack, 1, 1);
    layout->addWidget(descriptionLabel, 2, 0);
    layout->addWidget(m_edit, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    resize(620, 420);

    // The tree has to be built before the rest: it sets m_root, which the label delegate copies
    // below, and fills the map that TreeItemOf searches for the folders to tick.
    BuildTree();
    SetupSubjectGrid(m_checkedGrid);
    SetupSubjectGrid(m_selectedGrid);
    m_labelsGrid->setColumnCount(2);
    m_labelsGrid->setHorizontalHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Label")});
    m_labelsGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_labelsGrid->setColumnWidth(1, GetDialogBaseUnits().ToPixelsX(40));
    m_labelsGrid->setItemDelegateForColumn(1, new LabelDelegate(m_tree, m_root, m_labelsGrid));

    // A folder without a tree item still goes into m_checked, so accept writes it back and does
    // not lose it. Only the listed folders are ticked here, not their subfolders, because
    // OnTreeItemChanged is not connected yet.
    for (const CObjectID& folder : m_items.Included) {
        m_checked.insert(folder);
        if (QTreeWidgetItem* item = TreeItemOf(folder))
            item->setCheckState(0, Qt::Checked);
    }
    // Hand-made choices are loaded before UpdateSubjectStates runs, which leaves ByHand and
    // Excluded alone. An id in both lists ends up Excluded, as that loop runs second.
    for (const CObjectID& id : m_items.ThirdList)
        m_states[id] = ByHand;
    for (const CObjectID& id : m_items.WithCopies)
        m_states[id] = Excluded;
    for (const CObjectID& id : m_items.ChosenItems)
        m_noCopy.insert(id);
    for (const auto& label : m_items.Labels())
        m_labels[label.first] = label.second;
    UpdateSubjectStates();
    FillSelectedGrids();
    m_edit->setText(m_description);
    // The text counts as automatic if it equals what the ticked folders would give. This is set
    // after setText and before textChanged is connected, since that signal would clear it.
    m_autoDescription = BuiltDescription() == m_description;

    // The connections come last, so the filling above does not reach the handlers.
    connect(m_tree, &QTreeWidget::itemChanged, this, &CItemsSetDlg::OnTreeItemChanged);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { FillSelectedGrids(); });
    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    connect(m_checkedGrid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* cell) { OnGridItemChanged(m_checkedGrid, cell); });
    connect(m_selectedGrid, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* cell) { OnGridItemChanged(m_selectedGrid, cell); });
    connect(m_labelsGrid, &QTableWidget::itemChanged, this, &CItemsSetDlg::OnLabelChanged);
    // Any change of the box, the dialog's own writing included, ends the automatic text.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { m_autoDescription = false; });
    connect(buttons, &QDialogButtonBox::accepted, this, &CItemsSetDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CItemsSetDlg::SubjectState(const CObjectID& subject) const
{
    // Uses find and not the index operator, so that asking about a subject does not add an entry
    // for it.
    const auto found = m_states.find(subject);
    return found == m_states.end() ? NotIncluded : found->second;
}

QTreeWidgetItem* CItemsSetDlg::TreeItemOf(const CObjectID& folder) const
{
    const auto found = m_itemOfFolder.find(folder);
    return found == m_itemOfFolder.end() ? nullptr : found->second;
}

void CItemsSetDlg::BuildTree()
{
    ++m_busy;
    m_root = new QTreeWidgetItem(m_tree, QStringList{kAll});
    m_root->setCheckState(0, Qt::Unchecked);
    // The empty id stands for the root in both maps; SubjectsOf turns it into all the document's
    // subjects.
    m_itemOfFolder[CObjectID()] = m_root;
    m_folderOfItem[m_root] = CObjectID();
    InsertChildren(m_root, CObjectID());
    m_root->setExpanded(true);
    --m_busy;
}

void CItemsSetDlg::InsertChildren(QTreeWidgetItem* parent, const CObjectID& folder)
{
    for (const CObjectID& child : m_document->GetChildFolders(folder)) {
        auto* item = new CCollatedTreeItem(parent, QStringList{AsQString(m_document->GetFolderName(child))});
        item->setCheckState(0, Qt::Unchecked);
        m_itemOfFolder[child] = item;
        m_folderOfItem[item] = child;
        InsertChildren(item, child);
    }
    // Sorted once all the children are in, so the order in which the document lists its folders
    // does not show.
    parent->sortChildren(0, Qt::AscendingOrder);
}

void CItemsSetDlg::SetupSubjectGrid(QTableWidget* grid)
{
    grid->setColumnCount(1);
    grid->setHorizontalHeaderLabels({QStringLiteral("Include")});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(GetDialogBaseUnits().ToPixelsY(9));
    // This stops the names from being edited; the check boxes still work, because they depend on
    // the cell's ItemIsUserCheckable flag.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QList<CObjectID> CItemsSetDlg::SubjectsOf(const CObjectID& folder)
{
    return folder.IsEmpty() ? m_document->GetItems() : m_document->GetFolderItems(folder);
}

QString CItemsSetDlg::DisplayName(const CObjectID& subject)
{
    // Names are kept after the first request, since sorting asks for the same ones many times.
    auto found = m_names.find(subject);
    if (found == m_names.end())
        found = m_names.emplace(subject, AsQString(m_document->GetItemDisplayName(subject))).first;
    return found->second;
}

QList<CObjectID> CItemsSetDlg::SortedByName(QList<CObjectID> ids)
{
    // Sorting by id first gives the name sort a fixed start, so the same subjects come out in the
    // same order however they were passed in.
    std::sort(ids.begin(), ids.end());
    // A Shell sort that leaves equal names in id order most of the time, as the lists always
    // came out.
    const int n = ids.size();
    // For 10 names the gaps are 5, 2 and 1. The last pass is a plain insertion sort, which by
    // itself guarantees the name order; the wider passes only move names faster. Equal names are
    // not swapped with each other directly, but a wider gap can carry one past the other.
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            for (int j = i - gap; j >= 0; j -= gap) {
                if (DisplayName(ids[j]).compare(DisplayName(ids[j + gap]), Qt::CaseInsensitive) <= 0)
                    break;
                std::swap(ids[j], ids[j + gap]);
            }
        }
    }
    return ids;
}

void CItemsSetDlg::FillSubjectGrid(QTableWidget* grid, const QList<CObjectID>& ids, std::map<CObjectID, int>& rows)
{
    // m_busy is a counter and not a flag because these sections nest: FillSelectedGrids holds it
    // while FillLabelCell raises it again. Each increment needs its decrement, or the handlers
    // would stay silent.
    ++m_busy;
    grid->setUpdatesEnabled(false);
    grid->setRowCount(0);
    // The row map must be rebuilt together with the grid, as RefreshSubjectRows uses it to find
    // the cells.
    rows.clear();
    for (const CObjectID& id : SortedByName(ids)) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        auto* cell = new QTableWidgetItem(DisplayName(id));
        // The cell carries the subject's id because rows are in name order and names need not be
        // unique; the handlers read it back from here.
        cell->setData(kIdRole, id.toQString());
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const int state = SubjectState(id);
        // Excluded and NotIncluded look the same in the grid; the difference matters when folders
        // are ticked later.
        cell->setCheckState(state == ByFolder || state == ByHand ? Qt::Checked : Qt::Unchecked);
        grid->setItem(row, 0, cell);
        rows[id] = row;
    }
    grid->setUpdatesEnabled(true);
    --m_busy;
}

CObjectID CItemsSetDlg::SubjectOfRow(QTableWidget* grid, int row) const
{
    QTableWidgetItem* cell = grid->item(row, 0);
    return cell ? CObjectID(cell->data(kIdRole).toString()) : CObjectID();
}

void CItemsSetDlg::UpdateSubjectStates()
{
    // A set, so a subject that lies in several ticked folders is counted and listed once.
    std::set<CObjectID> included;
    for (const CObjectID& folder : m_checked)
        for (const CObjectID& subject : SubjectsOf(folder))
            included.insert(subject);
    // m_checkedRows still holds the subjects of the previous fill, so this loop must run before
    // FillSubjectGrid replaces it. A subject that no ticked folder holds any more loses its
    // ByFolder state, while ByHand and Excluded stay. Say a ticked folder holds s1 and s2, and s2
    // was unticked by hand: after unticking the folder s1 is NotIncluded and s2 still Excluded,
    // and ticking it again brings back only s1.
    for (const auto& row : m_checkedRows) {
        auto state = m_states.find(row.first);
        if (state != m_states.end() && state->second == ByFolder && !included.count(row.first))
            state->second = NotIncluded;
    }
    for (const CObjectID& subject : included) {
        int& state = m_states[subject];
        if (state == NotIncluded)
            state = ByFolder;
    }
    FillSubjectGrid(m_checkedGrid, QList<CObjectID>(included.begin(), included.end()), m_checkedRows);
}

void CItemsSetDlg::FillSelectedGrids()
{
    QList<CObjectID> subjects;
    // Without a current item the list stays empty, and both grids are cleared.
    if (QTreeWidgetItem* caret = m_tree->currentItem()) {
        const auto folder = m_folderOfItem.find(caret);
        if (folder != m_folderOfItem.end())
            subjects = SubjectsOf(folder->second);
    }
    FillSubjectGrid(m_selectedGrid, subjects, m_selectedRows);
    ++m_busy;
    m_labelsGrid->setRowCount(0);
    // The labels grid shows the same subjects in the same order as the selected grid, but has no
    // row map; its cells are found by row number.
    for (const CObjectID& id : SortedByName(subjects)) {
        const int row = m_labelsGrid->rowCount();
        m_labelsGrid->insertRow(row);
        auto* name = new QTableWidgetItem(DisplayName(id));
        name->setData(kIdRole, id.toQString());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_labelsGrid->setItem(row, 0, name);
        FillLabelCell(row);
    }
    --m_busy;
}

QString CItemsSetDlg::ProposedLabel(const CObjectID& subject)
{
    QStringList parts;
    const auto take = [&parts](const QString& text) {
        if (text.isEmpty())
            return;
        // Compares without regard to case and keeps the first spelling: the relationships "Son"
        // and "son" with the item label "Tim" give "Son" and "Tim", joined by kLabelJoin.
        for (const QString& taken : parts)
            if (taken.compare(text, Qt::CaseInsensitive) == 0)
                return;
        parts.append(text);
    };
    for (const CObjectID& folder : m_document->GetItemRelationships(subject)) {
        // Only relationships to ticked folders count, so the proposal changes with the ticks in
        // the tree, and OnTreeItemChanged refills the labels grid for that reason.
        if (m_checked.count(folder) && m_document->HasItemRelationship(subject, folder))
            take(AsQString(m_document->GetItemRelationship(subject, folder)));
    }
    take(AsQString(m_document->GetItemLabel(subject)));
    return parts.join(kLabelJoin);
}

void CItemsSetDlg::FillLabelCell(int row)
{
    ++m_busy;
    const CObjectID subject = SubjectOfRow(m_labelsGrid, row);
    auto* cell = new QTableWidgetItem;
    QFont font = m_labelsGrid->font();
    const auto label = m_labels.find(subject);
    // A label from m_labels is shown upright, a proposed one in italics. The proposal is not
    // stored, so it can follow later changes of the ticks.
    if (label != m_labels.end()) {
        cell->setText(label->second);
    } else {
        cell->setText(ProposedLabel(subject));
        font.setItalic(true);
    }
    cell->setFont(font);
    // setItem deletes the cell that was there before, so pointers to the old label cell are no
    // longer valid after this.
    m_labelsGrid->setItem(row, 1, cell);
    --m_busy;
}

void CItemsSetDlg::RefreshSubjectRows(const CObjectID& subject)
{
    ++m_busy;
    const int state = SubjectState(subject);
    const Qt::CheckState check = state == ByFolder || state == ByHand ? Qt::Checked : Qt::Unchecked;
    // A subject can be in both grids, in one or in neither, so a missing row is normal.
    const auto refresh = [&](QTableWidget* grid, const std::map<CObjectID, int>& rows) {
        const auto row = rows.find(subject);
        if (row != rows.end())
            if (QTableWidgetItem* cell = grid->item(row->second, 0))
                cell->setCheckState(check);
    };
    refresh(m_checkedGrid, m_checkedRows);
    refresh(m_selectedGrid, m_selectedRows);
    --m_busy;
}

void CItemsSetDlg::SetItemCheck(QTreeWidgetItem* item, bool checked)
{
    // Raising m_busy keeps OnTreeItemChanged out, so CheckItem and UncheckItem alone decide which
    // other boxes change.
    ++m_busy;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    --m_busy;
}

void CItemsSetDlg::CheckItem(QTreeWidgetItem* item)
{
    SetItemCheck(item, true);
    m_checked.insert(m_folderOfItem[item]);
    // Ticking a folder ticks everything below it as well, down to the last level.
    for (int i = 0; i < item->childCount(); ++i)
        CheckItem(item->child(i));
}

void CItemsSetDlg::UncheckItem(QTreeWidgetItem* item)
{
    // Unticking does not go down to the subfolders, but it does untick the root, since "All" no
    // longer holds. With all ticked and a folder A that holds B and C, unticking B clears B and
    // the root; A and C stay ticked. The inner call stops at once because its item is the root.
    if (item != m_root && m_root->checkState(0) == Qt::Checked)
        UncheckItem(m_root);
    SetItemCheck(item, false);
    m_checked.erase(m_folderOfItem[item]);
}

void CItemsSetDlg::SetFolderChecked(const CObjectID& folder, bool checked)
{
    // Does not raise m_busy, so the change goes through OnTreeItemChanged just as a click does,
    // with subfolders, states and grids following.
    if (QTreeWidgetItem* item = TreeItemOf(folder))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CItemsSetDlg::OnTreeItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_busy || column != 0)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    const auto folder = m_folderOfItem.find(item);
    // The signal also comes for changes other than a tick; comparing with m_checked lets through
    // only an item whose box differs from what is recorded.
    if (folder == m_folderOfItem.end() || checked == (m_checked.count(folder->second) != 0))
        return;
    if (checked)
        CheckItem(item);
    else
        UncheckItem(item);
    // The states come first, because FillSelectedGrids draws its check boxes from them.
    UpdateSubjectStates();
    FillSelectedGrids();
    // Setting the text clears m_autoDescription through textChanged, so after one rewrite later
    // ticks leave the box alone. If the built text is the same, nothing is written and it stays
    // automatic.
    if (m_autoDescription) {
        const QString built = BuiltDescription();
        if (built != m_edit->text())
            m_edit->setText(built);
    }
}

void CItemsSetDlg::AppendDescription(QTreeWidgetItem* item, QString& text) const
{
    // A folder without children is named if it is ticked. One with children is named if all its
    // direct children are ticked, whatever its own box says; otherwise only its children are
    // looked at. For A with B and C, ticking both gives "A", and ticking B alone gives "B". If
    // every top folder is ticked the text is just "All".
    bool whole = item->checkState(0) == Qt::Checked && item->childCount() == 0;
    if (!whole && item->childCount() > 0) {
        whole = true;
        for (int i = 0; i < item->childCount() && whole; ++i)
            whole = item->child(i)->checkState(0) == Qt::Checked;
    }
    if (whole) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += item->text(0);
        return;
    }
    for (int i = 0; i < item->childCount(); ++i)
        AppendDescription(item->child(i), text);
}

QString CItemsSetDlg::BuiltDescription() const
{
    QString text;
    AppendDescription(m_root, text);
    return text;
}

void CItemsSetDlg::OnGridItemChanged(QTableWidget* grid, QTableWidgetItem* cell)
{
    if (m_busy || cell->column() != 0)
        return;
    const CObjectID subject(cell->data(kIdRole).toString());
    const bool ticked = cell->checkState() == Qt::Checked;
    const int before = SubjectState(subject);
    // Nothing to do if the tick agrees with the state; this also drops changes of the cell that
    // are not about its tick.
    if ((before == ByFolder || before == ByHand) == ticked)
        return;
    // A tick in the checked grid restores ByFolder, as the subject is listed there because of a
    // ticked folder, and it goes when that folder is unticked. A tick in the selected grid is
    // ByHand and outlasts changes in the tree. Unticking in either grid gives Excluded, which a
    // ticked folder does not override.
    m_states[subject] = !ticked ? Excluded : grid == m_checkedGrid ? ByFolder : ByHand;
    RefreshSubjectRows(subject);
}

void CItemsSetDlg::OnLabelChanged(QTableWidgetItem* cell)
{
    if (m_busy || cell->column() != 1)
        return;
    const int row = cell->row();
    const CObjectID subject = SubjectOfRow(m_labelsGrid, row);
    const QString text = cell->text();
    // Clearing the cell removes the stored label, and the refill below then shows the proposed one
    // again in italics.
    if (text.isEmpty())
        m_labels.erase(subject);
    else
        m_labels[subject] = text;
    // Deferred: the cell is still the one whose change is being told.
    QMetaObject::invokeMethod(this, [this, row] { FillLabelCell(row); }, Qt::QueuedConnection);
}

void CItemsSetDlg::accept()
{
    m_description = m_edit->text();
    // Everything is cleared and written anew from the dialog's own containers. The ids of
    // ChosenItems are not shown in any grid, so they come back only because m_noCopy has held them
    // since the constructor.
    m_items.Clear();
    m_items.Included = QList<CObjectID>(m_checked.begin(), m_checked.end());
    // This mirrors the loading in the constructor: ThirdList takes ByHand and WithCopies takes
    // Excluded. ByFolder is not written, because UpdateSubjectStates derives it again from the
    // folders in Included.
    for (const auto& state : m_states) {
        if (state.second == ByHand)
            m_items.ThirdList.append(state.first);
        else if (state.second == Excluded)
            m_items.WithCopies.append(state.first);
    }
    for (const CObjectID& id : m_noCopy)
        m_items.ChosenItems.Insert(id);
    for (const auto& label : m_labels)
        m_items.SetText(label.first, label.second);
    m_items.CopiesFromOrders = false;
    m_items.ExtraCopies = 0;
    // Called last, so that m_description and m_items are complete when the dialog closes as
    // accepted.
    QDialog::accept();
}
