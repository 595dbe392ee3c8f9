#include "modes/poses/posesframe.h"

#include "controls/alphatoolbar.h"
#include "controls/splitters.h"
#include "document/core/document.h"
#include "document/store/barcodeevents.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "document/store/peopleevents.h"
#include "document/store/selectevents.h"
#include "foundation/myexception.h"
#include "modes/common/beeper.h"
#include "modes/poses/poses.h"
#include "modes/poses/posesetsdlg.h"
#include "modes/poses/posestoolsdlg.h"
#include "modes/poses/posessettings.h"
#include "platform/widetext.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Menu 720 without its File popup. Its items take their texts from the rows of the panes
// that run them.
const CommandTable& Menus()
{
    static const CommandTable menus = {
        {"&Edit",
         {EditCommand::Undo,
          CommandSeparator(),
          ImagesCommand::MarkRetouching, ImagesCommand::EditImage, PosesCommand::AutoAssign,
          CommandSeparator(),
          PosesCommand::RemovePose, PosesCommand::RemoveObjectPoses, PosesCommand::RemoveAllPoses,
          CommandSeparator(),
          PosesCommand::PoseSets}},
        {"&View",
         {PosesCommand::PreviousSubject, PosesCommand::NextSubject,
          CommandSeparator(),
          PosesCommand::ImageNumbers, PosesCommand::ImageTags}},
    };
    return menus;
}

// The keys of table 720 that no menu item of the mode carries.
const std::vector<std::pair<int, QKeySequence>>& ExtraKeys()
{
    static const std::vector<std::pair<int, QKeySequence>> keys = {
        {EditCommand::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {EditCommand::Undo, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
    };
    return keys;
}

} // namespace


const ModeDescription& PosesMode()
{
    // The pose tools stay at hand while a long task runs; hidden, the mode takes no commands.
    static const ModeDescription mode =
        DescribeMode<CPosesFrame>(4, PosesCommand::ShowMode, "&Poses\tF6", 5).StayUsableWhileBusy().AskOnlyWhileCurrent();
    return mode;
}

CPosesFrame::CPosesFrame(const ModeContext& context, QWidget* parent)
    : CModeFrame(parent, context.router),
      m_document(context.document),
      m_splitters(*this, PosesSettings::FrameSection())
{
    for (const auto& [id, keys] : ExtraKeys()) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this,
                [this, id = id] { RunIfEnabled(OnUpdateCommand(id), [&] { OnCommand(id); }); });
        addAction(action);
    }

    m_tools = new CPosesToolsDlg(m_document, context.appEvents, this);
    m_folders = new CPosesFoldersView(m_document, context.appEvents, this, &m_splitters.Inner());
    m_items = new CPosesItemsView(m_document, context.appEvents, this, &m_splitters.Inner());
    m_images = new CPosesImagesView(m_document, context.appEvents, this, &m_splitters.Outer());
    m_splitters.SetPanes(m_folders, m_items, m_images);
    // Get next runs after the click that finished the object, once the strip is painted.
    m_images->SetPostCommand([this](int id) {
        QTimer::singleShot(0, this, [this, id] {
            TRY_COMMAND
            {
                RunIfEnabled(OnUpdateCommand(id), [&] { OnCommand(id); });
            }
            CATCH_COMMAND
        });
    });
    connect(&m_tools->GetNextButton(), &QPushButton::clicked, this, [this] {
        TRY_COMMAND
        {
            RunIfEnabled(OnUpdateCommand(PosesCommand::GetNext), [&] { OnCommand(PosesCommand::GetNext); });
        }
        CATCH_COMMAND
    });

    // The subjects view's and the strip's rows name the items and buttons.
    NameCommandsFrom(m_items->Rows());
    NameCommandsFrom(m_images->Rows());
    QToolBar* toolBar = MakeToolBar({ImagesCommand::EditImage});

    // The bars dock in a window of their own: the tools bar docks on the left only, floats
    // and hides; the tool bar stays on top.
    m_bars = new QMainWindow(this);
    // A main window is always built as a window; this one is a part of the frame.
    m_bars->setWindowFlags(Qt::Widget);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    m_bars->addToolBar(Qt::TopToolBarArea, toolBar);
    m_toolsBar = new QDockWidget(QStringLiteral("Tools"), m_bars);
    m_toolsBar->setObjectName(QStringLiteral("ToolsBar"));
    m_toolsBar->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_toolsBar->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                            QDockWidget::DockWidgetFloatable);
    auto* toolsHolder = new QWidget(m_toolsBar);
    auto* toolsLayout = new QVBoxLayout(toolsHolder);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->addWidget(m_tools);
    toolsLayout->addStretch(1);
    m_toolsBar->setWidget(toolsHolder);
    m_bars->addDockWidget(Qt::LeftDockWidgetArea, m_toolsBar);
    m_bars->setCentralWidget(&m_splitters.Outer());
    m_splitters.KeepWith(m_bars, [this] { SaveBarState(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bars, 1);
    RestoreBarState();

    if (context.appEvents)
        context.appEvents->Subscribe(this);
    m_document.Subscribe(this);
}

void CPosesFrame::SaveBarState() const
{
    // A floating tools bar put away with the mode is still shown as far as the user is concerned.
    if (m_toolsHiddenWithMode)
        m_toolsBar->show();
    PosesSettings{m_bars->saveState()}.Save();
    if (m_toolsHiddenWithMode)
        m_toolsBar->hide();
}

void CPosesFrame::RestoreBarState()
{
    // A damaged or missing state leaves the bars where they are built; a refused state may
    // have been half applied, so the built one goes back.
    PosesSettings settings;
    settings.Load();
    if (!settings.Bars)
        return;
    const QByteArray built = m_bars->saveState();
    if (!m_bars->restoreState(*settings.Bars))
        m_bars->restoreState(built);
}

CommandTable CPosesFrame::Commands() const
{
    return Menus();
}

MenuRules CPosesFrame::CommandRules()
{
    MenuRules rules;
    rules.checked = [this](int id) { return m_images->IsCommandChecked(id); };
    rules.marksWhenBuilt = true;
    return rules;
}

std::vector<CommandHandler> CPosesFrame::OwnCommands()
{
    return {{PosesCommand::PoseSets, "Pose &sets ...", [this] { OnPoseSets(); }}};
}

std::vector<CModeFrame::CommandPane> CPosesFrame::CommandPanes()
{
    // The subjects view runs only the commands it answers; the strip answers for its own.
    CommandPane items = PaneOf(*m_items);
    items.run = [this](int id) { return m_items->OnUpdateCommand(id) && m_items->OnCommand(id); };
    return {items, PaneOf(*m_images)};
}

void CPosesFrame::OnPoseSets()
{
    CPoseSetsDlg dialog(CPoses::Get(), this);
    dialog.exec();
}

void CPosesFrame::OnModeActivate()
{
    if (m_toolsHiddenWithMode) {
        m_toolsHiddenWithMode = false;
        m_toolsBar->show();
    }
    FollowCommands(true);
    m_folders->SetActive(true);
    m_items->SetActive(true);
    m_images->SetActive(true);
    if (m_pendingObject.kind != 0 && !m_pendingObject.key.IsEmpty()) {
        const CObjectRef pending = m_pendingObject;
        m_pendingObject.key = CObjectID();
        SelectObject(pending);
    }
    if (!m_pendingImage.IsEmpty()) {
        const CObjectID pending = m_pendingImage;
        m_pendingImage = CObjectID();
        SelectImage(pending);
    }
}

void CPosesFrame::OnModeDeactivate()
{
    FollowCommands(false);
    // A floating tools bar is a window of its own: it goes and comes back with the mode.
    if (m_toolsBar->isFloating() && m_toolsBar->isVisible()) {
        m_toolsHiddenWithMode = true;
        m_toolsBar->hide();
    }
    m_folders->SetActive(false);
    m_items->SetActive(false);
    m_images->SetActive(false);
}

// The tree chooses the object's own folder: a subject's folder, a family's home folder, a
// folder's parent. With All chosen, or no folder, All it is.
void CPosesFrame::SelectObject(const CObjectRef& object)
{
    const CObjectRef current = m_items->GetCurrentObject();
    if (current == object)
        return;
    const CObjectID folder = m_document.GetObjectFolder(object);
    if (m_folders->IsAllChosen() || folder.IsEmpty())
        m_folders->ChooseAll();
    else
        m_folders->ChooseFolder(folder);
    m_items->SelectObject(object, true);
}

void CPosesFrame::SelectImage(const CObjectID& image)
{
    if (m_images->GetSelectedImage() != image)
        m_images->SelectImage(image);
}

void CPosesFrame::OnAllFolders()
{
    m_images->ClearObject();
    m_items->ShowAll();
}

void CPosesFrame::OnFoldersChosen(const QList<CObjectID>& folders)
{
    m_images->ClearObject();
    m_items->ShowFolders(folders);
}

void CPosesFrame::OnNoCurrentObject()
{
    m_images->ClearObject();
    m_shown.key = CObjectID();
}

void CPosesFrame::OnCurrentObject(const CObjectRef& object)
{
    m_shown = object;
    m_images->ShowObject(object);
}

void CPosesFrame::OnShowObject(const CObjectRef& object)
{
    m_shown = object;
    m_items->SelectObject(object, false);
}

void CPosesFrame::OnSubjectScanned(const CStringW& code)
{
    if (!IsActive())
        return;
    const QList<CObjectID> found = m_document.FindItemByIdText(code);
    if (found.size() != 1) {
        CBeeper::Sound(true);
        return;
    }
    const CObjectID subject = found.first();
    SelectObject(CObjectRef(COrderObject::Subject, subject));
    if (!subject.IsEmpty()) {
        m_document.FireEvent(ItemSelectEvent(subject, 3));
        const CObjectID primary = m_document.GetItemPrimaryImage(subject);
        if (!primary.IsEmpty())
            m_document.FireEvent(ImageSelectEvent(primary, 2));
    }
}

void CPosesFrame::OnObjectSelected(const CObjectRef& object, bool requested)
{
    if (!IsActive())
        m_pendingObject = object;
    else if (requested)
        SelectObject(object);
}

void CPosesFrame::ForgetPendingObject(const CObjectRef& removed)
{
    if (m_pendingObject == removed)
        m_pendingObject.key = CObjectID();
}

void CPosesFrame::OnImageSelected(const CObjectID& image, bool requested)
{
    if (!IsActive())
        m_pendingImage = image;
    else if (requested)
        SelectImage(image);
}

long CPosesFrame::OnEvent(EventSource*, Event& event)
{
    RunCommand([&] {
        if (IsEvent<FileClosingEvent>(event)) {
            m_shown.key = CObjectID();
            m_pendingObject.key = CObjectID();
            m_pendingImage = CObjectID();
        } else if (auto* scanned = EventCast<BCSubjectEvent>(event)) {
            OnSubjectScanned(scanned->text);
        } else if (auto* removed = EventCast<RemoveItemEvent>(event)) {
            ForgetPendingObject(CObjectRef(COrderObject::Subject, removed->id));
        } else if (auto* item = EventCast<ItemSelectEvent>(event)) {
            if (!item->flag)
                OnObjectSelected(CObjectRef(COrderObject::Subject, item->id), item->mode == 2);
        } else if (auto* family = EventCast<RemoveFamilyEvent>(event)) {
            ForgetPendingObject(CObjectRef(COrderObject::Family, family->id));
        } else if (auto* selected = EventCast<FamilySelectEvent>(event)) {
            if (!selected->flag)
                OnObjectSelected(CObjectRef(COrderObject::Family, selected->id), selected->mode == 2);
        } else if (auto* gone = EventCast<ImageRemovedEvent>(event)) {
            if (m_pendingImage == gone->image)
                m_pendingImage = CObjectID();
        } else if (auto* image = EventCast<ImageSelectEvent>(event)) {
            if (!image->flag)
                OnImageSelected(image->id, image->mode == 1);
        } else if (IsEvent<ImageSelectionChangeEvent>(event)) {
            ImageSelectionRequestEvent request;
            m_document.FireEvent(request);
            if (request.answer == 1) {
                if (IsActive())
                    SelectImage(request.image);
                else
                    m_pendingImage = request.image;
            }
        }
    });
    return 0;
}
