#include "app/mainframe.h"

#include "app/appevents.h"
#include "app/recentfilelist.h"
#include "app/zelphapp.h"
#include "document/core/document.h"
#include "foundation/commandids.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "controls/windowplacement.h"
#include "modes/common/modeframe.h"
#include "platform/prompt.h"
#include "render/printwizard.h"
#include "resources/stringtable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <set>
#include <vector>

// A key of the window and the command it runs unless the current mode remaps it.
struct MainWindowKey {
    QKeySequence key;
    int id;
};

namespace {

const QString kAppTitle = QStringLiteral("Quillmar"); // 101
const QString kManualMissing = QStringLiteral(        // 1792
    "Cannot find the user manual file. Please download it from our web site and copy it to:\n\n%1");

using namespace WindowCommand;

// Menu 501, appended to every mode's menu bar: the modes' items in the order of their places.
CommandPopup ModePopup(std::vector<const ModeDescription*> modes)
{
    std::stable_sort(modes.begin(), modes.end(),
                     [](const ModeDescription* a, const ModeDescription* b) { return a->menuPlace < b->menuPlace; });
    CommandPopup popup = {"&Mode", {}};
    for (const ModeDescription* mode : modes) {
        if (mode->beginsMenuGroup && !popup.items.empty())
            popup.items.push_back(CommandSeparator());
        popup.items.push_back({mode->switchCommand, mode->menuItem, {}});
    }
    return popup;
}

// The window's keys: those its own items show (the File popup's), then the key of each mode's
// item in the Mode popup.
std::vector<MainWindowKey> MainWindowKeys(const std::vector<CommandItem>& fileItems,
                                          const std::vector<const ModeDescription*>& modes)
{
    std::vector<MainWindowKey> keys;
    for (const CommandItem& item : fileItems) {
        for (const CommandItem& shown : item.id == 0 ? item.items : std::vector<CommandItem>{item}) {
            const QKeySequence key = shown.text ? KeyShownInMenuText(QString::fromUtf8(shown.text)) : QKeySequence();
            if (!key.isEmpty())
                keys.push_back({key, shown.id});
        }
    }
    for (const ModeDescription* mode : modes) {
        const QKeySequence key = KeyShownInMenuText(QString::fromLatin1(mode->menuItem));
        if (!key.isEmpty())
            keys.push_back({key, mode->switchCommand});
    }
    return keys;
}

// The command a window key runs while the mode is current (none: of no mode); 0 for none.
int KeyCommand(const MainWindowKey& key, const ModeDescription* mode)
{
    if (mode) {
        for (const ModeKeyRemap& remap : mode->keyRemaps) {
            if (QKeySequence(QString::fromLatin1(remap.key)) == key.key)
                return remap.command;
        }
    }
    return key.id;
}

int CommandId(const QAction* action)
{
    return action->data().isValid() ? action->data().toInt() : 0;
}

// The window's own popups show the commands' prompts; their keys are the window's, bound when
// the menu bar is built.
MenuRules WindowMenuRules()
{
    MenuRules rules;
    rules.keysFromText = false;
    rules.prompts = true;
    return rules;
}

// Removes the commands in the set from the menu and its sub-popups; true when any went.
bool RemoveCommands(QMenu* menu, const std::set<int>& ids)
{
    bool removed = false;
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu()) {
            removed = RemoveCommands(popup, ids) || removed;
        } else if (ids.count(CommandId(action))) {
            menu->removeAction(action);
            delete action;
            removed = true;
        }
    }
    return removed;
}

void RemoveItem(QMenu* menu, QAction* action)
{
    menu->removeAction(action);
    if (QMenu* popup = action->menu())
        delete popup;
    else
        delete action;
}

// No two separators in a row and no empty sub-popup. Removing a popup steps back one
// place, since the items on both sides of it now meet.
void TidyMenu(QMenu* menu)
{
    int at = 0;
    while (at < menu->actions().size()) {
        const QList<QAction*> actions = menu->actions();
        QAction* action = actions.at(at);
        if (action->isSeparator() && at + 1 < actions.size() && actions.at(at + 1)->isSeparator()) {
            RemoveItem(menu, action);
        } else if (action->menu() && action->menu()->actions().isEmpty()) {
            RemoveItem(menu, action);
            at = std::max(0, at - 1);
        } else {
            ++at;
        }
    }
}

void CollectCommands(QMenu* menu, std::map<int, QAction*>& commands)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu())
            CollectCommands(popup, commands);
        else if (const int id = CommandId(action))
            commands[id] = action;
    }
}

// A key text the parser did not know ("PgDn") leaves an unknown key behind, which no press
// ever matches.
bool HasReadableShortcut(const QAction* action)
{
    for (const QKeySequence& key : action->shortcuts()) {
        if (!key.isEmpty() && (key[0] & ~Qt::KeyboardModifierMask) != Qt::Key_unknown)
            return true;
    }
    return false;
}

// An item that shows a key its mode left unbound gets that key, unless the key is one of the
// window's keys (which a mode may leave unbound on purpose) or another item's already.
void BindShownKeys(const std::map<int, QAction*>& commands, const std::vector<MainWindowKey>& windowKeys)
{
    std::set<QKeySequence> taken;
    for (const MainWindowKey& key : windowKeys)
        taken.insert(key.key);
    for (const auto& entry : commands) {
        for (const QKeySequence& key : entry.second->shortcuts())
            taken.insert(key);
    }
    for (const auto& [id, action] : commands) {
        const QKeySequence key = KeyShownInMenuText(action->text());
        if (key.isEmpty() || HasReadableShortcut(action) || taken.count(key))
            continue;
        action->setShortcut(key);
        taken.insert(key);
    }
}

// A key shown in an item's text that does not run that item (the mode gave it to another)
// comes off the text, so a key shows only beside the item it runs.
void DropKeysShownElsewhere(const std::map<int, QAction*>& commands)
{
    for (const auto& [id, action] : commands) {
        const QKeySequence key = KeyShownInMenuText(action->text());
        if (!key.isEmpty() && !action->shortcuts().contains(key))
            action->setText(action->text().section(QLatin1Char('\t'), 0, 0));
    }
}

QString EscapeAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void ApplyFileMenuRules(QMenu* fileMenu, int jobTypes)
{
    static const std::set<int> onlyBoth = {NewJobFile, OpenJobFile, ImportJobFile, NewSqlJob,
                                           OpenSqlJob, MergeJobFile, MergeSqlJob};
    std::set<int> ids;
    switch (jobTypes) {
    case 0:
        ids = {NewSqlJob, OpenSqlJob, Merge};
        break;
    case 1:
        ids = {NewJobFile, OpenJobFile, ImportJobFile, Merge};
        break;
    case 2:
        ids = onlyBoth;
        break;
    case 3:
        ids = onlyBoth;
        ids.insert({LookupSubject, LookupImage});
        break;
    default:
        break;
    }
    ids.insert(SendToLab);
    if (RemoveCommands(fileMenu, ids))
        TidyMenu(fileMenu);
}

// Answers the application's question whether the program may end (the job is saved or
// the user chose not to), and keeps the menu items current while the program is idle.
class CMainFrame_Data::ExitSink : public EventSink {
public:
    explicit ExitSink(CMainFrame_Data& frame) : m_frame(frame) {}

    long OnEvent(EventSource*, Event& event) override
    {
        if (ExitingEvent* exiting = EventCast<ExitingEvent>(event)) {
            // A save that fails keeps the program running rather than losing the job.
            const bool saved = RunCommand([&] {
                if (m_frame.m_document.HasStore() && !m_frame.m_document.SaveModified())
                    exiting->veto = true;
            });
            if (!saved)
                exiting->veto = true;
            for (const ModeSlot* mode : m_frame.ModesByNumber()) {
                if (mode->frame && !mode->frame->QueryExit())
                    exiting->veto = true;
            }
        } else if (auto* param = EventCast<CmdLineParamEvent>(event)) {
            for (const ModeSlot* mode : m_frame.ModesByNumber()) {
                if (mode->frame)
                    mode->frame->OnCommandLineSwitch(param->param);
            }
        } else if (IsEvent<IdleTimeEvent>(event)) {
            m_frame.UpdateCommands();
        }
        return 0;
    }

private:
    CMainFrame_Data& m_frame;
};

CMainFrame_Data::CMainFrame_Data(CTheDocument& document, const std::vector<const ModeDescription*>& modes,
                                 QWidget* parent)
    : QMainWindow(parent),
      m_document(document),
      m_exitSink(std::make_unique<ExitSink>(*this)),
      m_modePopup(ModePopup(modes)),
      m_handlers(OwnCommands()),
      m_windowKeys(MainWindowKeys(FileMenuItems(), modes))
{
    if (CZelphApp* app = GetApp())
        app->Subscribe(m_exitSink.get());
    // The print run needs the modes' views, so the window hands it to the document.
    CTheDocument::SetCommandHandler(WindowCommand::Print, OnPrintCommand);
    for (const ModeDescription* mode : modes)
        m_modes.push_back({mode});

    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString folder = program.absolutePath() + QLatin1Char('/');
    m_quickStartPath = folder + program.completeBaseName() + QStringLiteral("QuickStart.hlp");
    m_manualPath = folder + QStringLiteral("Manual") + program.completeBaseName() + QStringLiteral(".pdf");

    m_client = new QWidget(this);
    auto* layout = new QGridLayout(m_client);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_client);
    statusBar()->setSizeGripEnabled(true);
    resize(1024, 768);
}

CMainFrame_Data::~CMainFrame_Data() = default;

void CMainFrame_Data::CreateModeFrames(EventSource* appEvents)
{
    const ModeContext context(m_document, appEvents,
                              {[this](int id) { return OnCmdMsg(id); }, [this](int id) { return IsCommandEnabled(id); }});
    for (const ModeSlot& mode : m_modes)
        RegisterModeFrame(mode.description->number, mode.description->create(context));
}

void CMainFrame_Data::RegisterModeFrame(int mode, CModeFrame* frame)
{
    ModeSlot* slot = FindMode(mode);
    if (!slot || !frame || mode == m_mode)
        return;
    delete slot->frame;
    slot->frame = frame;
    frame->setParent(m_client);
    frame->hide();
    // A frame made elsewhere reaches this window's commands too.
    frame->SetCommandRouter([this](int id) { return OnCmdMsg(id); }, [this](int id) { return IsCommandEnabled(id); });
    static_cast<QGridLayout*>(m_client->layout())->addWidget(frame, 0, 0);
    if (m_busy && !slot->description->usableWhileBusy)
        frame->setEnabled(false);
    UpdateCommands();
}

CModeFrame* CMainFrame_Data::GetModeFrame(int mode) const
{
    const ModeSlot* slot = FindMode(mode);
    return slot ? slot->frame : nullptr;
}

CMainFrame_Data::ModeSlot* CMainFrame_Data::FindMode(int mode)
{
    for (ModeSlot& slot : m_modes) {
        if (slot.description->number == mode)
            return &slot;
    }
    return nullptr;
}

const CMainFrame_Data::ModeSlot* CMainFrame_Data::FindMode(int mode) const
{
    return const_cast<CMainFrame_Data*>(this)->FindMode(mode);
}

const CMainFrame_Data::ModeSlot* CMainFrame_Data::ModeOfCommand(int id) const
{
    for (const ModeSlot& slot : m_modes) {
        if (slot.description->switchCommand == id)
            return &slot;
    }
    return nullptr;
}


bool CMainFrame_Data::Start()
{
    GetWindowPlacement().ApplyTo(this);
    BuildMenuBar(nullptr);
    if (!SwitchMode(GetWindowPlacement().LastMode)) {
        for (const ModeSlot& mode : m_modes) {
            if (mode.description->shownFirst && SwitchMode(mode.description->number))
                break;
        }
    }
    UpdateCaption();
    UpdateCommands();
    return true;
}

bool CMainFrame_Data::SwitchMode(int mode)
{
    const ModeSlot* slot = FindMode(mode);
    CModeFrame* frame = slot ? slot->frame : nullptr;
    if (!frame)
        return false;
    if (mode == m_mode) {
        // The mode chosen again shows the job afresh: an SQL job is read again, with what
        // other workstations changed since it was read.
        RunCommand([&] {
            if (m_document.IsOpen())
                m_document.Impl().Refresh();
        });
        frame->OnSelectedAgain();
        return true;
    }
    m_mode = mode;
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    if (m_active)
        m_active->Deactivate();
    // The designer titles the window with its design; the other modes show the job.
    UpdateCaption();
    BuildMenuBar(slot);
    m_active = frame;
    frame->Activate();
    if (!focusWidget())
        frame->setFocus();
    UpdateCommands();
    return true;
}

void CMainFrame_Data::EnableFrame(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    for (QAction* popup : menuBar()->actions())
        popup->setEnabled(!busy);
    for (const ModeSlot& mode : m_modes) {
        if (mode.frame && !mode.description->usableWhileBusy)
            mode.frame->setEnabled(!busy);
    }
    UpdateCommands();
}

std::vector<const CMainFrame_Data::ModeSlot*> CMainFrame_Data::ModesByNumber() const
{
    std::vector<const ModeSlot*> modes;
    for (const ModeSlot& mode : m_modes)
        modes.push_back(&mode);
    std::sort(modes.begin(), modes.end(),
              [](const ModeSlot* a, const ModeSlot* b) { return a->description->number < b->description->number; });
    return modes;
}

std::vector<CModeFrame*> CMainFrame_Data::OtherFrames() const
{
    std::vector<CModeFrame*> frames;
    for (const ModeSlot* mode : ModesByNumber()) {
        if (mode->frame && mode->frame != m_active && mode->description->askedWhileInactive)
            frames.push_back(mode->frame);
    }
    return frames;
}

std::optional<bool> CMainFrame_Data::RouteUpdate(int id)
{
    if (std::optional<bool> answer = OnUpdateFrameCommand(id))
        return answer;
    if (m_active) {
        if (std::optional<bool> answer = m_active->OnUpdateCommand(id))
            return answer;
    }
    if (std::optional<bool> answer = m_document.OnUpdateFileCommand(UINT(id)))
        return answer;
    if (std::optional<bool> answer = m_document.UpdateCommand(id))
        return *answer && m_document.HasCommandHandler(id);
    for (CModeFrame* frame : OtherFrames()) {
        if (std::optional<bool> answer = frame->OnUpdateCommand(id))
            return answer;
    }
    return std::nullopt;
}

bool CMainFrame_Data::IsCommandEnabled(int id)
{
    return !m_busy && RouteUpdate(id).value_or(false);
}

bool CMainFrame_Data::OnCmdMsg(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    if (OnFrameCommand(id))
        return true;
    if (m_active && m_active->OnCommand(id))
        return true;
    if (m_document.OnFileCommand(UINT(id)) || m_document.OnCommand(id, this))
        return true;
    for (CModeFrame* frame : OtherFrames()) {
        if (frame->OnCommand(id))
            return true;
    }
    return false;
}

std::optional<bool> CMainFrame_Data::OnUpdateFrameCommand(int id)
{
    if (const ModeSlot* mode = ModeOfCommand(id))
        return mode->frame != nullptr;
    if (id >= RecentFileFirst && id <= RecentFileLast) {
        CZelphApp* app = GetApp();
        const int index = id - RecentFileFirst;
        return app && index < app->GetRecentFileList().GetSize() && !app->GetRecentFileList()[index].isEmpty();
    }
    return m_handlers.Update(id);
}

bool CMainFrame_Data::OnFrameCommand(int id)
{
    if (const ModeSlot* mode = ModeOfCommand(id)) {
        SwitchMode(mode->description->number);
        return true;
    }
    if (id >= RecentFileFirst && id <= RecentFileLast) {
        CZelphApp* app = GetApp();
        const int index = id - RecentFileFirst;
        const QString path = app->GetRecentFileList()[index];
        // An entry that no longer opens leaves the list; one whose server could not be
        // reached stays for when it can.
        if (!app->OpenDocumentFile(path) && !app->OpenLackedServer())
            app->GetRecentFileList().Remove(index);
        UpdateRecentFiles();
        return true;
    }
    return m_handlers.Run(id);
}

void CMainFrame_Data::OpenManual()
{
    if (QFileInfo::exists(m_manualPath))
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_manualPath));
    else
        AfxMessageBox(kManualMissing.arg(m_manualPath), MB_OK | MB_ICONWARNING);
}

void CMainFrame_Data::SetHelpPaths(const QString& quickStart, const QString& manual)
{
    m_quickStartPath = quickStart;
    m_manualPath = manual;
    RemoveMissingQuickStart();
}

bool CMainFrame_Data::IsCommandEnabledNow(int id)
{
    try {
        return IsCommandEnabled(id);
    } catch (...) {
        // The states are refreshed on every idle tick: a failing state shows the item grey
        // rather than a box every tick.
        return false;
    }
}

QAction* CMainFrame_Data::FindCommand(int id) const
{
    const auto found = m_commands.find(id);
    return found == m_commands.end() ? nullptr : found->second;
}

void CMainFrame_Data::UpdateCommands()
{
    for (const auto& [id, action] : m_commands) {
        action->setEnabled(IsCommandEnabledNow(id));
        if (const ModeSlot* mode = ModeOfCommand(id)) {
            // Only the current mode carries a mark; the others show none, not an empty box.
            const bool current = mode->description->number == m_mode;
            action->setCheckable(current);
            action->setChecked(current);
        }
    }
}

void CMainFrame_Data::UpdateMenu(QMenu* menu)
{
    if (menu == m_helpMenu)
        RemoveMissingQuickStart();
    for (QAction* action : menu->actions()) {
        if (const int id = CommandId(action)) {
            action->setEnabled(IsCommandEnabledNow(id));
        }
    }
}

void CMainFrame_Data::RemoveMissingQuickStart()
{
    if (!m_helpMenu || QFileInfo::exists(m_quickStartPath))
        return;
    QAction* quickStart = FindCommand(QuickStart);
    if (!quickStart)
        return;
    m_commands.erase(QuickStart);
    m_helpMenu->removeAction(quickStart);
    delete quickStart;
    const QList<QAction*> rest = m_helpMenu->actions();
    if (!rest.isEmpty() && rest.first()->isSeparator())
        RemoveItem(m_helpMenu, rest.first());
}

void CMainFrame_Data::ConnectMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu()) {
            ConnectMenu(popup);
        } else if (const int id = CommandId(action)) {
            connect(action, &QAction::triggered, this, [this, id] {
                TRY_COMMAND
                {
                    OnCmdMsg(id);
                }
                CATCH_COMMAND
                UpdateCommands();
            });
        }
    }
}

void CMainFrame_Data::BuildMenuBar(const ModeSlot* mode)
{
    CModeFrame* frame = mode ? mode->frame : nullptr;
    QMenuBar* bar = menuBar();
    bar->clear();
    // Later: this may run inside a signal of one of the old menu's items.
    for (QMenu* menu : bar->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menu->deleteLater();
    m_commands.clear();

    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    FillMenu(m_fileMenu, FileMenuItems(), WindowMenuRules());
    ApplyFileMenuRules(m_fileMenu, GetOptions().JobTypes);
    RemoveCommands(m_fileMenu, {PrintSetup});
    std::vector<QMenu*> menus = {m_fileMenu};
    if (frame) {
        for (QMenu* popup : frame->CreateMenus(bar)) {
            bar->addMenu(popup);
            menus.push_back(popup);
        }
    }
    QMenu* modeMenu = BuildMenu(m_modePopup, bar, WindowMenuRules());
    bar->addMenu(modeMenu);
    m_helpMenu = BuildMenu(HelpPopup(), bar, WindowMenuRules());
    bar->addMenu(m_helpMenu);

    menus.push_back(modeMenu);
    menus.push_back(m_helpMenu);
    for (QMenu* menu : menus) {
        CollectCommands(menu, m_commands);
        ConnectMenu(menu);
        menu->menuAction()->setEnabled(!m_busy);
    }
    for (const MainWindowKey& key : m_windowKeys) {
        if (QAction* action = FindCommand(KeyCommand(key, mode ? mode->description : nullptr)))
            action->setShortcut(key.key);
    }
    BindShownKeys(m_commands, m_windowKeys);
    DropKeysShownElsewhere(m_commands);

    // The recent files take the place of their placeholder, before what follows it.
    const QList<QAction*> fileItems = m_fileMenu->actions();
    const int placeholder = fileItems.indexOf(FindCommand(RecentFileFirst));
    m_recentAnchor = placeholder >= 0 && placeholder + 1 < fileItems.size() ? fileItems.at(placeholder + 1) : nullptr;
    UpdateRecentFiles();
    RemoveMissingQuickStart();
}

void CMainFrame_Data::UpdateRecentFiles()
{
    if (!m_fileMenu)
        return;
    for (QAction* action : m_fileMenu->actions()) {
        const int id = CommandId(action);
        if (id >= RecentFileFirst && id <= RecentFileLast) {
            m_commands.erase(id);
            m_fileMenu->removeAction(action);
            action->deleteLater();
        }
    }
    std::vector<QAction*> added;
    CZelphApp* app = GetApp();
    const CMyRecentFileList* list = app ? &app->GetRecentFileList() : nullptr;
    for (int i = 0; list && i < list->GetSize() && i <= RecentFileLast - RecentFileFirst; ++i) {
        if ((*list)[i].isEmpty())
            continue;
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(EscapeAmpersands(list->GetDisplayName(i))),
                                   m_fileMenu);
        action->setData(RecentFileFirst + i);
        added.push_back(action);
    }
    if (added.empty()) {
        // As the list shows when it is empty: its placeholder, grey.
        auto* placeholder = new QAction(QStringLiteral("Recent files"), m_fileMenu);
        placeholder->setData(RecentFileFirst);
        placeholder->setEnabled(false);
        added.push_back(placeholder);
    }
    for (QAction* action : added) {
        m_fileMenu->insertAction(m_recentAnchor, action);
        const int id = CommandId(action);
        m_commands[id] = action;
        connect(action, &QAction::triggered, this, [this, id] {
            TRY_COMMAND
            {
                OnCmdMsg(id);
            }
            CATCH_COMMAND
        });
    }
}

void CMainFrame_Data::UpdateCaption()
{
    QString title;
    RunCommand([&] {
        if (m_document.HasStore())
            title = QString::fromStdU16String(m_document.GetTitle());
    });
    setWindowTitle(title.isEmpty() ? GetAppTitle() : GetAppTitle() + QStringLiteral(" - ") + title);
}

QString CMainFrame_Data::GetAppTitle()
{
    return kAppTitle;
}

void CMainFrame_Data::closeEvent(QCloseEvent* event)
{
    event->ignore();
    TRY_COMMAND
    {
        if (m_busy || m_document.IsBusy())
            return;
        CZelphApp* app = GetApp();
        if (app ? !app->QueryExit() : (m_document.HasStore() && !m_document.SaveModified()))
            return;
        if (m_document.HasStore())
            m_document.CloseFile();
        UpdateCaption();
        GetWindowPlacement().StoreFrom(this, m_mode);
        event->accept();
    }
    CATCH_COMMAND
}
