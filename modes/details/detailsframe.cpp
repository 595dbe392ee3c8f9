/*
 * Joins the folder tree, the grid of other details and the data view in one window and supplies
 * its menus, tool bar and order keys. Control runs from the tree outwards: a selected item reaches
 * OnItemSelected, which sets both other panes to the same object. SelectSubject goes the other
 * way, moving the tree first and then picking the subject in the pages that the move has filled.
 * Scans and selections made elsewhere arrive in OnEvent. While the mode is not active a selection
 * is held in m_pendingSubject, and the next OnModeActivate carries it out.
 */
#include "modes/details/detailsframe.h"
#include "modes/details/detailscommands.h"
#include "modes/details/detailssettings.h"

#include "controls/alphatoolbar.h"
#include "controls/splitters.h"
#include "document/core/document.h"
#include "document/core/selectobject.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/peopleevents.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"
#include "modes/details/detailsdatapages.h"
#include "modes/details/detailsdataview.h"
#include "modes/details/otherdetailsview.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>

namespace {

// Milliseconds between a scan that finds no single subject and the beep.
constexpr int kNothingFoundDelay = 200;

// What the Subjects, Families and Folders menus each offer for their own kind.
struct KindMenuIds {
    // Menus() fills these by position and they are all plain ints, so the compiler would not
    // notice two ids given in the wrong order.
    int exportText;
    int fromImages;
    int populate;
    int fieldCase;
};

// The kind's export, creation and field items after `before`; `middle` stands between the
// export and creation pair and the field pair.
std::vector<CommandItem> KindItems(std::vector<CommandItem> before, const KindMenuIds& ids,
                                   const std::vector<CommandItem>& middle = {})
{
    // `before` is taken by value and grows into the result. For Subjects it starts empty and
    // `middle` holds SetKeys, giving export, from images, set keys, populate, field case; Families
    // and Folders pass no `middle`, so their four items follow one another after the creation
    // commands and the separator.
    before.push_back(CommandRow(ids.exportText));
    before.push_back(CommandRow(ids.fromImages));
    before.insert(before.end(), middle.begin(), middle.end());
    before.push_back(CommandRow(ids.populate));
    before.push_back(CommandRow(ids.fieldCase));
    return before;
}

// The menus name the commands of the folder tree, the pages and the data view; the window's
// and the document's own commands are written here.
const CommandTable& Menus()
{
    // Built at the first call and shared from then on. Entries given by id alone get their wording
    // from the panes' rows, so a text is changed there and not here. A doubled ampersand in a text
    // shows as one; a single one marks the letter to underline.
    static const CommandTable menus = {
        {"&Edit",
         {EditCommand::Cut, EditCommand::Copy, EditCommand::Paste, EditCommand::SelectAll,
          CommandSeparator(),
          EditCommand::Delete, DetailsCommand::DeleteWithImages, EditCommand::Rename, DetailsCommand::Duplicate,
          DetailsCommand::DuplicateWithImages, DetailsCommand::CopyKey, DetailsCommand::SetHomeFolder,
          ImagesCommand::MarkRetouching,
          CommandSeparator(),
          DetailsCommand::Columns,
          {WindowCommand::Packages, "Packages ..."}}},
        {"&Subjects",
         KindItems({},
                   {DetailsCommand::ExportSubjects, DetailsCommand::SubjectsFromImages,
                    DetailsCommand::PopulateSubjectsField, DetailsCommand::SubjectsFieldCase},
                   {DetailsCommand::SetKeys})},
        {"F&amilies",
         KindItems({DetailsCommand::NewFamily,
                    DetailsCommand::NewFamilySet, DetailsCommand::SetResponsible, CommandSeparator()},
                   {DetailsCommand::ExportFamilies, DetailsCommand::FamiliesFromImages,
                    DetailsCommand::PopulateFamiliesField, DetailsCommand::FamiliesFieldCase})},
        {"F&olders",
         KindItems({DetailsCommand::NewFolder,
                    DetailsCommand::NewRootFolder, CommandSeparator()},
                   {DetailsCommand::ExportFolders, DetailsCommand::FoldersFromImages,
                    DetailsCommand::PopulateFoldersField, DetailsCommand::FoldersFieldCase})},
        {"&Reports",
         {{DocumentCommand::OrderStatistics, "Order &statistics ..."},
          {DocumentCommand::FolderOrders, "&Folder orders ..."},
          {DocumentCommand::Comments, "&Comments ..."},
          {DocumentCommand::GroupCount, "&Group count ..."},
          {DocumentCommand::CheckedAndDelivered, "Checked && &delivered ..."},
          CommandSeparator(),
          {DocumentCommand::UnphotographedSubjects, "&Unphotographed subjects ..."}}},
    };
    return menus;
}

// The mode's tool bar after the file buttons, named from the rows as the menus are.
const std::vector<CommandItem> kToolButtons = {
    EditCommand::Delete,
    CommandSeparator(),
    DetailsCommand::NewFolder, DetailsCommand::NewRootFolder, DetailsCommand::SetHomeFolder, DetailsCommand::NewFamily,
    CommandSeparator(),
    DocumentCommand::ImportSubjectDetails, DetailsCommand::ExportSubjects,
    CommandSeparator(),
    OrderCommand::ProcessRawOrders
};

// The order commands, which have no menu item here: the details window reaches them by the
// keys their rows show, as the Orders mode's menu does.
const int kOrderCommands[] = {OrderCommand::AddOrder, OrderCommand::RemoveOrder, OrderCommand::MarkPaid,
                              OrderCommand::MarkUnpaid, OrderCommand::EnterComment};

} // namespace


const ModeDescription& DetailsMode()
{
    // Made at the first call and kept until the program ends, so callers may hold the reference.
    static const ModeDescription mode = DescribeMode<CDetailsFrame>(1, DetailsCommand::ShowMode, "&Details\tF4", 1);
    return mode;
}

CDetailsFrame::CDetailsFrame(const ModeContext& context, QWidget* parent)
    : CModeFrame(parent, context.router),
      m_document(context.document),
      m_splitters(*this, DetailsSettings::FrameSection())
{
    // The tree and the grid are children of the inner splitter and the data view of the outer one,
    // so Qt deletes them with their parents and the frame holds plain pointers.
    m_tree = new CDetailsFoldersView(m_document, this, context.appEvents, &m_splitters.Inner());
    m_other = new COtherDetailsView(m_document, &m_splitters.Inner());
    m_dataView = new CDetailsDataView(m_document, context.appEvents, &m_splitters.Outer());
    m_splitters.SetPanes(m_tree, m_other, m_dataView);
    // The rows must be known before the tool bar is made and before TakeTexts below, since both
    // look up by id what the panes' rows say.
    NameCommandsFrom(m_tree->Rows());
    for (const CommandHandlers* rows : m_dataView->Rows())
        NameCommandsFrom(*rows);
    MakeToolBar(kToolButtons);

    CommandPopup orderKeys{"", {}};
    for (const int id : kOrderCommands)
        orderKeys.items.push_back(id);
    // The items were added as bare ids; their texts are filled in here, and the loop below reads
    // each shortcut out of the text.
    TakeTexts(orderKeys.items);
    for (const CommandItem& item : orderKeys.items) {
        const QKeySequence keys = KeyShownInMenuText(QString::fromUtf8(item.text));
        // A row without a key would leave its order command out of reach in this window, so
        // building the frame fails at once rather than dropping the command silently.
        if (keys.isEmpty())
            throw std::logic_error("Order command " + std::to_string(item.id) + " shows no key.");
        auto* action = new QAction(this);
        action->setData(item.id);
        action->setShortcut(keys);
        // The key works while the focus is in this frame or one of its children, which leaves the
        // same key free for other windows.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The id is copied into the handler because `item` belongs to the local orderKeys, which
        // is gone by the time a key is pressed.
        connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
        addAction(action);
    }
    RouteKeypadKeys(KeypadKeysOf({orderKeys}));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(GetToolBar());
    // The stretch of 1 gives the splitters all the height the tool bar does not need.
    layout->addWidget(&m_splitters.Outer(), 1);

    // The application's event source is optional; without it the frame still hears the document.
    if (context.appEvents)
        context.appEvents->Subscribe(this);
    m_document.Subscribe(this);
}

// Modes
// -----

void CDetailsFrame::OnModeActivate()
{
    // The data view is made active before a waiting subject is selected, so the selection lands in
    // pages that are already in use.
    m_dataView->SetActive(true);
    // The buttons show what their commands allow now, as the menu items do.
    FollowCommands(true);
    if (!m_pendingSubject.IsEmpty()) {
        // The id is copied and the member emptied before the selection runs. A selection that
        // fails is therefore not tried again each time the mode is entered.
        const CObjectID subject = m_pendingSubject;
        m_pendingSubject = CObjectID();
        RunCommand([&] { SelectSubject(subject); });
    }
}

void CDetailsFrame::OnModeDeactivate()
{
    FollowCommands(false);
    RunCommand([&] { m_dataView->SetActive(false); });
}

CommandTable CDetailsFrame::Commands() const
{
    return Menus();
}

std::vector<CommandHandler> CDetailsFrame::OwnCommands()
{
    // The import belongs to the document; the tool bar hands it on.
    const int import = DocumentCommand::ImportSubjectDetails;
    // Whether the button is enabled is asked of the document each time, and window() is looked up
    // when the command runs, so the import gets the top-level window the frame is in at that
    // moment.
    return {CommandHandler{import, "Import text file", [this, import] { m_document.OnCommand(import, window()); },
                           [this, import] { return m_document.CanRunCommand(import); }}
                .Picture(":/icons/24/file_import")};
}

std::vector<CModeFrame::CommandPane> CDetailsFrame::CommandPanes()
{
    const CommandPane tree = PaneOf(*m_tree);
    const CommandPane data = PaneOf(*m_dataView);
    // Delete, Rename and Delete with images mean something in the tree and in the pages alike, so
    // they form a joint entry ahead of the two panes' own.
    return {HeardByAll({EditCommand::Delete, EditCommand::Rename, DetailsCommand::DeleteWithImages}, {tree, data}), tree,
            data};
}

// The tree's selection
// --------------------

void CDetailsFrame::OnItemSelected(int kind, const CObjectID& id)
{
    // The roots and the family sets list nothing of their own.
    switch (kind) {
    // Each case sets both panes, so that the grid describes the very object whose contents the
    // pages list. A new kind of item needs both calls as well.
    case CDetailsFoldersView::KindAll:
        m_dataView->Show(CDetailsDataPage::ScopeAll);
        m_other->Show(COtherDetailsView::ShowsJob);
        break;
    case CDetailsFoldersView::KindFolder:
        m_dataView->Show(CDetailsDataPage::ScopeFolder, id);
        m_other->Show(COtherDetailsView::ShowsFolder, id);
        break;
    case CDetailsFoldersView::KindFamily:
        m_dataView->Show(CDetailsDataPage::ScopeFamily, id);
        m_other->Show(COtherDetailsView::ShowsFamily, id);
        break;
    // Both panes are emptied here, otherwise they would go on showing the item selected before.
    default:
        m_dataView->Show(CDetailsDataPage::ScopeNone);
        m_other->Show(COtherDetailsView::ShowsNothing);
        break;
    }
}

// Subjects
// --------

void CDetailsFrame::SelectSubject(const CObjectID& subject)
{
    // When "All" is selected the tree stays there, because that list covers the subject too; a
    // subject without a folder also goes to "All". Otherwise its folder is selected: with folder A
    // selected and a subject of folder B, the tree moves to B.
    const CObjectID folder = m_document.GetItemFolder(subject);
    QTreeWidget& tree = m_tree->Tree();
    QTreeWidgetItem* selected = tree.selectedItems().isEmpty() ? nullptr : tree.selectedItems().first();
    QTreeWidgetItem* target = selected == m_tree->AllItem() || folder.IsEmpty() ? m_tree->AllItem() : m_tree->FolderItem(folder);
    // The target is null when the tree has no item for the folder; the tree's selection is then
    // left as it is.
    if (target && target != selected)
        tree.setCurrentItem(target);
    // This has to come after the tree's change, which makes the pages list the target through
    // OnItemSelected; a subject picked earlier would be picked in the old list.
    m_dataView->SelectObject(subject);
}

// Shows a scanned subject here first and then announces it together with its image. An empty id is
// still passed to SelectSubject, but nothing is announced for it.
void CDetailsFrame::SelectSubjectFromScan(const CObjectID& subject)
{
    SelectSubject(subject);
    if (subject.IsEmpty())
        return;
    FireSelectionWithImage(m_document, {COrderObject::Subject, subject}, 3);
}

void CDetailsFrame::NothingFound()
{
    // The timer lets the event handler return at once instead of waiting for the beep. The lambda
    // captures nothing, so it may run even after the frame is gone.
    QTimer::singleShot(kNothingFoundDelay, [] { QApplication::beep(); });
}

long CDetailsFrame::OnEvent(EventSource*, Event& event)
{
    // A `return` within the lambda ends only the handling of the event; OnEvent answers 0 whatever
    // happened.
    RunCommand([&] {
        if (IsEvent<FileClosingEvent>(event)) {
            // A remembered id belongs to the job being closed and must not be looked up in the
            // next one.
            m_pendingSubject = CObjectID();
        } else if (auto* scan = EventCast<BCSubjectEvent>(event)) {
            // Scans count only while this mode is active; unlike selections they are not
            // remembered for later.
            if (!IsActive())
                return;
            // The text of an id can match several items, and only a single match is accepted: two
            // matches beep just as none does.
            const QList<CObjectID> found = m_document.FindItemByIdText(scan->text);
            if (found.size() == 1)
                SelectSubjectFromScan(found.first());
            else
                NothingFound();
        } else if (auto* key = EventCast<BCKeyEvent>(event)) {
            if (!IsActive())
                return;
            // The search by key gives one id, empty when no item has the key, so there is no count
            // to check.
            const CObjectID found = m_document.FindItemByKey(key->text);
            if (!found.IsEmpty())
                SelectSubjectFromScan(found);
            else
                NothingFound();
        } else if (auto* select = EventCast<ItemSelectEvent>(event)) {
            // Only selections with a mode other than 0 and a flag of 0 are followed.
            if (select->mode == 0 || select->flag != 0)
                return;
            // Only one subject is remembered while the mode is inactive, so of several selections
            // the last one wins.
            if (IsActive())
                SelectSubject(select->id);
            else
                m_pendingSubject = select->id;
        } else if (auto* removed = EventCast<RemoveItemEvent>(event)) {
            // Without this the next activation would try to select a subject that no longer
            // exists.
            if (removed->id == m_pendingSubject)
                m_pendingSubject = CObjectID();
        }
    });
    return 0;
}
