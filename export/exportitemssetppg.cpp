/*
 * Fills a wizard page with a tree of folders and two lists of subjects, and keeps one state per
 * subject that both lists show. Ticking folders recomputes which subjects they bring in and
 * rebuilds the first list, while selecting a folder fills the second. A tick changed by hand in
 * either list overrides what the folders say and outlives later folder changes. Leaving the page
 * turns the ticked folders and the hand-made exceptions into the export's items set. A shared flag
 * keeps the page's own changes to boxes from being taken for the user's clicks.
 */
#include "export/exportitemssetppg.h"

#include "controls/collatedtreeitem.h"
#include "document/core/document.h"
#include "export/exportsettings.h"
#include "export/exportwizardpages.h"
#include "foundation/collation.h"
#include "platform/widetext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kFolderRole = Qt::UserRole;

CObjectID FolderOf(const QTreeWidgetItem* item)
{
    return CObjectID(item->data(0, kFolderRole).toString());
}

bool IsTicked(const QTreeWidgetItem* item)
{
    return item->checkState(0) == Qt::Checked;
}

void TickAll(QTreeWidgetItem* item)
{
    item->setCheckState(0, Qt::Checked);
    for (int i = 0; i < item->childCount(); ++i)
        TickAll(item->child(i));
}

// Parents come before their children, and a ticked folder does not stand for those below it: every
// ticked item is listed by its own ID.
void CollectTicked(const QTreeWidgetItem* item, QList<CObjectID>& ticked)
{
    if (IsTicked(item))
        ticked << FolderOf(item);
    for (int i = 0; i < item->childCount(); ++i)
        CollectTicked(item->child(i), ticked);
}

} // namespace

QWizardPage* MakeExportItemsSetPage(CExportWizard& wizard)
{
    return new CExportItemsSetPpg(wizard);
}

CExportItemsSetPpg::CExportItemsSetPpg(CExportWizard& wizard) : PAGE(wizard, 773)
{
    setTitle(QStringLiteral("Export groups (grades)"));
    setSubTitle(QStringLiteral("Select the subjects to export"));
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tabs = new QTabWidget(this);
    // Both tab titles whole: the page is as wide as they need.
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setUsesScrollButtons(false);
    for (int i = 0; i < 2; ++i) {
        m_grids[i] = new QListWidget(this);
        m_tabs->addTab(m_grids[i], i == 0 ? QStringLiteral("Checked Folder(s)") : QStringLiteral("Selected Folder"));
    }
    auto* layout = new QHBoxLayout(this);
    auto* folders = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Folders"), this);
    // The label's mnemonic, Alt+F, moves the focus to the tree.
    label->setBuddy(m_tree);
    folders->addWidget(label);
    folders->addWidget(m_tree);
    layout->addLayout(folders, 1);
    auto* subjects = new QVBoxLayout;
    subjects->addWidget(new QLabel(QStringLiteral("Include"), this));
    subjects->addWidget(m_tabs);
    layout->addLayout(subjects, 1);

    auto* root = new QTreeWidgetItem(m_tree, QStringList{QStringLiteral("All")});
    root->setData(0, kFolderRole, QString());
    root->setCheckState(0, Qt::Unchecked);
    AddChildren(root, CObjectID());
    m_tree->expandItem(root);
    // The root was just left unticked, so this toggle ticks the whole tree: the page starts with
    // all folders ticked and the first list filled.
    ToggleFolder(root);

    // Connected only after the tree is built and first ticked, so that building it does not run
    // the handler.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_filling)
            return;
        // The box shows the click already; the toggle works from the state before it.
        m_filling = true;
        item->setCheckState(0, IsTicked(item) ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
        ToggleFolder(item);
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            FillGrid(1, SubjectsOf(FolderOf(item)));
    });
    for (int i = 0; i < 2; ++i)
        connect(m_grids[i], &QListWidget::itemChanged, this, [this, i](QListWidgetItem* item) { OnGridChanged(i, item); });
}

void CExportItemsSetPpg::AddChildren(QTreeWidgetItem* parent, const CObjectID& folder)
{
    CTheDocument& document = Wizard().Document();
    for (const CObjectID& child : document.GetChildFolders(folder)) {
        auto* item = new CCollatedTreeItem(parent, QStringList{AsQString(document.GetFolderName(child))});
        item->setData(0, kFolderRole, child.toQString());
        item->setCheckState(0, Qt::Unchecked);
        AddChildren(item, child);
    }
    parent->sortChildren(0, Qt::AscendingOrder);
}

// The two directions differ: ticking takes the whole subtree along, unticking clears only this
// item and the root. With A and its child B ticked, unticking A leaves B ticked.
void CExportItemsSetPpg::ToggleFolder(QTreeWidgetItem* item)
{
    m_filling = true;
    if (IsTicked(item)) {
        item->setCheckState(0, Qt::Unchecked);
        QTreeWidgetItem* root = m_tree->topLevelItem(0);
        if (item != root && IsTicked(root))
            root->setCheckState(0, Qt::Unchecked);
    } else {
        TickAll(item);
    }
    // The flag is a plain bool, not a counter. RebuildTicked and RefreshChecks set and clear it
    // themselves, so it is released before they run.
    m_filling = false;
    RebuildTicked();
    // The rebuild refills only the first list; the second may show some of the same subjects and
    // needs its boxes brought up to date.
    RefreshChecks();
}

QList<CObjectID> CExportItemsSetPpg::SubjectsOf(const CObjectID& folder)
{
    // An empty ID, which the root carries, means all items of the document rather than those of
    // one folder.
    CTheDocument& document = Wizard().Document();
    return folder.IsEmpty() ? document.GetItems() : document.GetFolderItems(folder);
}

QString CExportItemsSetPpg::DisplayName(const CObjectID& subject)
{
    // Names are kept for the life of the page, so a subject is looked up in the document only once
    // however often the lists are refilled.
    auto found = m_names.find(subject);
    if (found == m_names.end())
        found = m_names.emplace(subject, AsQString(Wizard().Document().GetItemDisplayName(subject))).first;
    return found->second;
}

CExportItemsSetPpg::State CExportItemsSetPpg::StateOf(const CObjectID& subject) const
{
    // A lookup that adds nothing to the map; a subject not yet met counts as NotTicked.
    const auto found = m_states.find(subject);
    return found == m_states.end() ? NotTicked : found->second;
}

void CExportItemsSetPpg::RebuildTicked()
{
    QList<CObjectID> ticked;
    CollectTicked(m_tree->topLevelItem(0), ticked);
    // A set, so a subject found in several ticked folders gets one row.
    std::set<CObjectID> collected;
    for (const CObjectID& folder : ticked)
        for (const CObjectID& subject : SubjectsOf(folder))
            collected.insert(subject);
    // The old rows are read before FillGrid replaces them. Ticked is given only to subjects of
    // this list, so its rows cover all that may have to fall back. A subject in folders A and B
    // stays Ticked when only A is unticked.
    QListWidget* grid = m_grids[0];
    for (int row = 0; row < grid->count(); ++row) {
        const CObjectID subject(grid->item(row)->data(Qt::UserRole).toString());
        if (StateOf(subject) == Ticked && collected.count(subject) == 0)
            m_states[subject] = NotTicked;
    }
    // Only NotTicked is raised: a subject Removed by hand stays out even when its folder is ticked
    // again, and an Added one stays Added.
    for (const CObjectID& subject : collected) {
        if (StateOf(subject) == NotTicked)
            m_states[subject] = Ticked;
    }
    FillGrid(0, QList<CObjectID>(collected.begin(), collected.end()));
}

void CExportItemsSetPpg::FillGrid(int index, const QList<CObjectID>& subjects)
{
    std::vector<std::pair<QString, CObjectID>> rows;
    for (const CObjectID& subject : subjects)
        rows.emplace_back(DisplayName(subject), subject);
    // Stable, so subjects whose names collate as equal keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return CollatesBefore(a.first, b.first); });
    m_filling = true;
    QListWidget* grid = m_grids[index];
    grid->clear();
    for (const auto& [name, subject] : rows) {
        auto* item = new QListWidgetItem(name, grid);
        item->setData(Qt::UserRole, subject.toQString());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const State state = StateOf(subject);
        item->setCheckState(state == Ticked || state == Added ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void CExportItemsSetPpg::RefreshChecks()
{
    m_filling = true;
    for (QListWidget* grid : m_grids) {
        for (int row = 0; row < grid->count(); ++row) {
            QListWidgetItem* item = grid->item(row);
            const State state = StateOf(CObjectID(item->data(Qt::UserRole).toString()));
            item->setCheckState(state == Ticked || state == Added ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_filling = false;
}

void CExportItemsSetPpg::OnGridChanged(int index, QListWidgetItem* item)
{
    if (m_filling)
        return;
    const CObjectID subject(item->data(Qt::UserRole).toString());
    const bool on = item->checkState() == Qt::Checked;
    // The list decides what a tick means: in the first a ticked folder already brings the subject
    // in, so it returns to Ticked; in the second it becomes Added, which holds without any folder.
    m_states[subject] = !on ? Removed : index == 0 ? Ticked : Added;
    RefreshChecks();
}

void CExportItemsSetPpg::OnKillActive()
{
    CItemsSet set;
    set.Clear();
    CollectTicked(m_tree->topLevelItem(0), set.Included);
    // Subjects that are merely Ticked are not stored, since their folders in Included bring them
    // in; only the exceptions made by hand are listed.
    for (const auto& [subject, state] : m_states) {
        if (state == Added)
            set.ThirdList << subject;
        else if (state == Removed)
            set.WithCopies << subject;
    }
    Wizard().Export().itemsSet = set;
}
