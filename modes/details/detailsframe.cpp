#include "modes/details/detailsframe.h"

#include "controls/alphatoolbar.h"
#include "controls/splitters.h"
#include "document/core/document.h"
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

namespace {

const QString kOuterSection = QStringLiteral("Details Frame\\Split 1");
const QString kInnerSection = QStringLiteral("Details Frame\\Split 2");
constexpr int kNothingFoundDelay = 200;

struct MenuItem {
    int id; // 0: a separator
    const char* text;
};

struct Popup {
    const char* text;
    std::vector<MenuItem> items;
};

const std::vector<Popup>& Menus()
{
    static const std::vector<Popup> menus = {
        {"&Edit",
         {{57635, "Cut\tCtrl+X"},
          {57634, "Copy\tCtrl+C"},
          {57637, "Paste\tCtrl+V"},
          {57642, "Select &all\tCtrl+A"},
          {0, nullptr},
          {32811, "&Delete\tDel"},
          {34007, "Delete along with image(s)\tAlt+Del"},
          {32815, "Re&name"},
          {34008, "D&uplicate ...\tCtrl+D"},
          {34009, "Duplicate including &image(s)\tShift+Ctrl+D"},
          {34922, "Copy &Key\tCtrl+K"},
          {34003, "Set &home folder\tCtrl+H"},
          {35249, "Mark/unmark &retouching\tCtrl+R"},
          {0, nullptr},
          {32818, "Columns ..."},
          {34401, "Packages ..."}}},
        {"&Subjects",
         {{34004, "&Export text file ..."},
          {34005, "Create for &unmatched images ..."},
          {35402, "Set &keys"},
          {35447, "&Populate field ..."},
          {35450, "Change field &case ..."}}},
        {"F&amilies",
         {{33504, "New famil&y\tCtrl+G"},
          {33507, "New family set"},
          {34010, "Set &responsible for family\tCtrl+M"},
          {0, nullptr},
          {34011, "&Export text file ..."},
          {34012, "Create for &unmatched images ..."},
          {35448, "&Populate field ..."},
          {35451, "Change field &case ..."}}},
        {"F&olders",
         {{33501, "New &folder\tCtrl+F"},
          {34921, "New root &folder\tShift+Ctrl+F"},
          {0, nullptr},
          {34013, "&Export text file ..."},
          {34014, "Create for &unmatched images ..."},
          {35449, "&Populate field ..."},
          {35452, "Change field &case ..."}}},
        {"&Reports",
         {{34501, "Order &statistics ..."},
          {34502, "&Folder orders ..."},
          {34503, "&Comments ..."},
          {34505, "&Group count ..."},
          {34504, "Checked && &delivered ..."},
          {0, nullptr},
          {35247, "&Unphotographed subjects ..."}}},
    };
    return menus;
}

struct ToolButton {
    int id;
    const char* text;
};

// Tool bar 507 without the file buttons, which the main window's File menu carries.
const ToolButton kToolButtons[] = {
    {32811, "Delete"},      {0, nullptr},       {33501, "New folder"}, {34921, "New root folder"},
    {34003, "Set home folder"}, {33504, "New family"}, {0, nullptr}, {34002, "Import text file"}, {34004, "Export text file"},
    {0, nullptr},           {34407, "Process any raw orders"},
};

const std::pair<int, QKeySequence> kOrderKeys[] = {
    {35285, QKeySequence(Qt::Key_F3)},
    {34006, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F3)},
    {34404, QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus)},
    {34405, QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus)},
    {34406, QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Asterisk)},
};

} // namespace

CDetailsFrame::CDetailsFrame(CTheDocument& document, EventSource* appEvents, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    auto* toolBar = new CAlphaToolBar(this);
    toolBar->setWindowTitle(QStringLiteral("Control Bar"));
    ToolBarDescription bar{1, 16, 16, {}};
    for (const ToolButton& button : kToolButtons)
        bar.commands.push_back(uint16_t(button.id));
    toolBar->LoadButtons(bar);
    for (const ToolButton& button : kToolButtons) {
        QAction* action = button.text ? toolBar->CommandAction(button.id) : nullptr;
        if (!action)
            continue;
        action->setText(QString::fromLatin1(button.text));
        connect(action, &QAction::triggered, this, [this, id = button.id] { OnCommand(id); });
    }
    m_toolBar = toolBar;
    // The order commands have no menu item here: the details window reaches them by key.
    for (const auto& [id, keys] : kOrderKeys) {
        auto* action = new QAction(this);
        action->setData(id);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
        addAction(action);
    }
    m_outer = new CMySplitterWnd(Qt::Horizontal, this);
    m_inner = new CMySplitterWnd(Qt::Vertical, m_outer);
    m_tree = new CDetailsFoldersView(document, this, appEvents, m_inner);
    m_other = new COtherDetailsView(document, m_inner);
    m_inner->addWidget(m_tree);
    m_inner->addWidget(m_other);
    m_dataView = new CDetailsDataView(document, appEvents, m_outer);
    m_outer->addWidget(m_inner);
    m_outer->addWidget(m_dataView);
    m_outer->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_outer, 1);

    if (appEvents)
        appEvents->Subscribe(this);
    m_document.Subscribe(this);
}

CDetailsFrame::~CDetailsFrame()
{
    if (m_layoutRestored)
        SaveLayout();
}

void CDetailsFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_layoutRestored && width() > 0 && height() > 0)
        RestoreLayout();
}

void CDetailsFrame::RestoreLayout()
{
    m_layoutRestored = true;
    layout()->activate();
    RestoreFrameSplitters(*m_outer, *m_inner, kOuterSection, kInnerSection);
}

void CDetailsFrame::SaveLayout() const
{
    m_outer->SaveState(kOuterSection);
    m_inner->SaveState(kInnerSection);
}

// Modes
// -----

void CDetailsFrame::OnModeActivate()
{
    m_modeActive = true;
    m_dataView->SetActive(true);
    if (!m_pendingSubject.IsEmpty()) {
        const CObjectID subject = m_pendingSubject;
        m_pendingSubject = CObjectID();
        RunCommand([&] { SelectSubject(subject); });
    }
}

void CDetailsFrame::OnModeDeactivate()
{
    m_modeActive = false;
    RunCommand([&] { m_dataView->SetActive(false); });
}

QList<QMenu*> CDetailsFrame::CreateMenus(QWidget* parent)
{
    QList<QMenu*> menus;
    for (const Popup& popup : Menus()) {
        auto* menu = new QMenu(QString::fromUtf8(popup.text), parent);
        for (const MenuItem& item : popup.items) {
            if (!item.text) {
                menu->addSeparator();
                continue;
            }
            const QString text = QString::fromUtf8(item.text);
            QAction* action = menu->addAction(text);
            action->setData(item.id);
            const int tab = text.indexOf(QLatin1Char('\t'));
            if (tab >= 0)
                action->setShortcut(QKeySequence(text.mid(tab + 1).replace(QLatin1String("Del"), QLatin1String("Delete"))));
        }
        menus << menu;
    }
    return menus;
}

std::optional<bool> CDetailsFrame::OnUpdateCommand(int id)
{
    if (id == 32811 || id == 32815 || id == 34007) {
        std::optional<bool> answer;
        for (std::optional<bool> each : {m_tree->OnUpdateCommand(id), m_dataView->OnUpdateCommand(id)})
            if (each)
                answer = answer.value_or(false) || *each;
        return answer;
    }
    if (std::optional<bool> answer = m_tree->OnUpdateCommand(id))
        return answer;
    return m_dataView->OnUpdateCommand(id);
}

bool CDetailsFrame::OnCommand(int id)
{
    bool handled = false;
    RunCommand([&] {
        // The import belongs to the document; the tool bar hands it on.
        if (id == 34002) {
            handled = m_document.OnCommand(id, window());
            return;
        }
        if (id == 32811 || id == 32815 || id == 34007) {
            // Every pane hears these; each acts only where it has the focus or a selection.
            m_tree->OnCommand(id);
            m_dataView->OnCommand(id);
            handled = true;
            return;
        }
        handled = m_tree->OnCommand(id) || m_dataView->OnCommand(id);
    });
    return handled;
}

// The tree's selection
// --------------------

void CDetailsFrame::OnAllSelected()
{
    m_dataView->ShowAll();
    m_other->ShowJob();
}

void CDetailsFrame::OnUnfiledSelected()
{
    m_dataView->ShowUnfiled();
    m_other->ShowNothing();
}

void CDetailsFrame::OnFoldersRootSelected()
{
    m_dataView->ShowNone();
    m_other->ShowNothing();
}

void CDetailsFrame::OnFolderSelected(const CObjectID& folder)
{
    m_dataView->ShowFolder(folder);
    m_other->ShowFolder(folder);
}

void CDetailsFrame::OnFamilySetSelected(const CObjectID&)
{
    m_dataView->ShowNone();
    m_other->ShowNothing();
}

void CDetailsFrame::OnFamilySelected(const CObjectID& family)
{
    m_dataView->ShowFamily(family);
    m_other->ShowFamily(family);
}

// Subjects
// --------

void CDetailsFrame::SelectSubject(const CObjectID& subject)
{
    const CObjectID folder = m_document.GetItemFolder(subject);
    QTreeWidget& tree = m_tree->Tree();
    QTreeWidgetItem* selected = tree.selectedItems().isEmpty() ? nullptr : tree.selectedItems().first();
    QTreeWidgetItem* target = selected == m_tree->AllItem() || folder.IsEmpty() ? m_tree->AllItem() : m_tree->FolderItem(folder);
    if (target && target != selected)
        tree.setCurrentItem(target);
    m_dataView->SelectObject(subject);
}

void CDetailsFrame::SelectSubjectFromScan(const CObjectID& subject)
{
    SelectSubject(subject);
    if (subject.IsEmpty())
        return;
    m_document.FireEvent(ItemSelectEvent(subject, 3));
    const CObjectID image = m_document.GetItemPrimaryImage(subject);
    if (!image.IsEmpty())
        m_document.FireEvent(ImageSelectEvent(image, 2));
}

void CDetailsFrame::NothingFound()
{
    QTimer::singleShot(kNothingFoundDelay, [] { QApplication::beep(); });
}

long CDetailsFrame::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (IsEvent<FileClosingEvent>(event)) {
            m_pendingSubject = CObjectID();
        } else if (auto* scan = EventCast<BCSubjectEvent>(event)) {
            if (!m_modeActive)
                return;
            const QList<CObjectID> found = m_document.FindItemByIdText(scan->text);
            if (found.size() == 1)
                SelectSubjectFromScan(found.first());
            else
                NothingFound();
        } else if (auto* key = EventCast<BCKeyEvent>(event)) {
            if (!m_modeActive)
                return;
            const CObjectID found = m_document.FindItemByKey(key->text);
            if (!found.IsEmpty())
                SelectSubjectFromScan(found);
            else
                NothingFound();
        } else if (auto* select = EventCast<ItemSelectEvent>(event)) {
            if (select->mode == 0 || select->flag != 0)
                return;
            if (m_modeActive)
                SelectSubject(select->id);
            else
                m_pendingSubject = select->id;
        } else if (auto* removed = EventCast<RemoveItemEvent>(event)) {
            if (removed->id == m_pendingSubject)
                m_pendingSubject = CObjectID();
        }
    });
    return 0;
}
