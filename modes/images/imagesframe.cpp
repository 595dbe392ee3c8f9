/*
 * Puts the Images mode together from a tool bar, a hidden import options panel, the view of the
 * job's individual images and a scrolled column with the correction and find panels. Menus and
 * tool bar hold mostly bare command ids, whose texts come from the rows that the constructor
 * registers with NameCommandsFrom, so the order of its steps matters. A command is answered by the
 * handlers of OwnCommands or by one of the panes of CommandPanes. The view decides what it shows
 * from the filter panel's settings and a retouch set of its own, and refills when an event can
 * change the result.
 */
#include "modes/images/imagesframe.h"

#include "controls/alphatoolbar.h"
#include "modes/images/chromakeytool.h"
#include "modes/common/panecommands.h"

#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "document/orders/orderevents.h"
#include "document/store/documentevents.h"
#include "document/store/imageevents.h"
#include "foundation/optionsevents.h"
#include "document/store/matchevents.h"
#include "document/store/selectedimages.h"
#include "foundation/myexception.h"
#include "modes/images/imagefilter.h"
#include "modes/images/imagecorrectdlg.h"
#include "modes/images/imagefacesdlg.h"
#include "modes/images/imagefilterdlg.h"
#include "modes/images/imagefinddlg.h"
#include "modes/images/imagesfromdiskdlg.h"
#include "modes/images/imagesfromhotdlg.h"
#include "modes/images/imagesimportpaneldlg.h"
#include "modes/images/imagespurgedlg.h"
#include "modes/images/imagepanelevents.h"
#include "document/ui/detailsfromimagessetupdlg.h"
#include "export/imagesexportdlg.h"
#include "faces/detailsfromimages.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Subjects, families and folders from the selected images, with their object kinds.
int DetailsKindOf(int command)
{
    // Any other id falls through to 1, folders, so pass only the three ids of the "Create from
    // selected images" submenu. FamiliesFromImages gives 4, for instance, which
    // CreateDetailsFromSelected turns into a call of CreateFamiliesFromImages.
    return command == ImagesCommand::SubjectsFromImages ? 2 : command == ImagesCommand::FamiliesFromImages ? 4 : 1;
}

// Menu 511 between File and Mode.
const CommandTable& ModePopups()
{
    // The view's, the find bar's and the chroma key tool's rows name their commands.
    static const CommandTable popups = {
        {"&Edit",
         {
             EditCommand::Delete, ImagesCommand::DeleteWithSubject,
             CommandSeparator(),
             EditCommand::Copy, EditCommand::Paste, EditCommand::SelectAll,
             CommandSeparator(),
             ImagesCommand::HeightSettings
         }},
        {"&Images",
         {
             ImagesCommand::ImportFromDisk, ImagesCommand::ImportFromHot, ImagesCommand::ImportOptionsPanel,
             CommandSeparator(),
             // The document's own command.
             {DocumentCommand::CheckImages, "&Check ...", {}},
             DocumentCommand::PurgeImages, DocumentCommand::ExportImages,
             {0, "Create from selected ima&ges",
              {ImagesCommand::SubjectsFromImages, ImagesCommand::FamiliesFromImages, ImagesCommand::FoldersFromImages}},
             CommandSeparator(),
             ImagesCommand::EditImage, ImagesCommand::Refresh, ImagesCommand::RenamedRefresh, ImagesCommand::Duplicate,
             {0, "R&otate",
              {ImagesCommand::RotateRight, ImagesCommand::RotateLeft, ImagesCommand::Rotate180,
               CommandSeparator(),
               ImagesCommand::SlightlyRight, ImagesCommand::SlightlyLeft}},
             {0, "Bac&kground",
              {ImagesCommand::BackgroundOn, ImagesCommand::BackgroundOff, ImagesCommand::BackgroundSet,
               ImagesCommand::BackgroundFromField}},
             {0, "&Mask",
              {ImagesCommand::MaskOn, ImagesCommand::MaskOff, ImagesCommand::MaskSet, ImagesCommand::MaskFromField}},
             CommandSeparator(),
             ImagesCommand::ShowFileNames, ImagesCommand::RecognizeFaces, ImagesCommand::ShowFaceLines,
             CommandSeparator(),
             ImagesCommand::ToolNone, ImagesCommand::ToolCrop, ImagesCommand::ToolHeights, ImagesCommand::ToolFaces
         }},
        {"Fi&nd",
         {
             FindCommand::Subject, FindCommand::Folder, FindCommand::Family,
             CommandSeparator(),
             FindCommand::Next, FindCommand::Previous
         }},
        {"C&hroma key",
         {
             ImagesCommand::ToolChromaKey,
             CommandSeparator(),
             ChromaKeyCommand::ViewUnkeyed, ChromaKeyCommand::ViewMatte, ChromaKeyCommand::ViewKeyed,
             ChromaKeyCommand::ViewOnBackground,
             CommandSeparator(),
             ChromaKeyCommand::AutoCompute, ChromaKeyCommand::SelectBackground, ChromaKeyCommand::CleanBackground,
             ChromaKeyCommand::CleanForeground, ChromaKeyCommand::SpillSponge, ChromaKeyCommand::MatteSponge,
             ChromaKeyCommand::FineTune, ChromaKeyCommand::MoreSpill, ChromaKeyCommand::LessSpill,
             ChromaKeyCommand::MoreMatte, ChromaKeyCommand::LessMatte, ChromaKeyCommand::MoreDetail,
             ChromaKeyCommand::LessDetail,
             {0, "Spill replacement",
              {ChromaKeyCommand::PickSolid, ChromaKeyCommand::SpillLastSolid,
               CommandSeparator(),
               ChromaKeyCommand::SpillSolid, ChromaKeyCommand::SpillComplement, ChromaKeyCommand::SpillDefocus}},
             CommandSeparator(),
             ChromaKeyCommand::SampleClick, ChromaKeyCommand::SampleContinuous, ChromaKeyCommand::SampleMarquee,
             CommandSeparator(),
             ChromaKeyCommand::ZoomIn, ChromaKeyCommand::ZoomOut, ChromaKeyCommand::ZoomReset
         }},
    };
    // The table is built at the first call and lives until the program ends, so the reference
    // stays good; Commands() returns a copy of it. An entry with id 0 only opens a submenu and
    // needs its text here, whereas a bare id relies on a registered row for its text.
    return popups;
}

// The mode's tool bar after the file buttons, named from the rows of the frame and of the
// view.
std::vector<CommandItem> ToolButtons()
{
    // Only ImportFromDisk and ExportImages are commands of OwnCommands. The other ids take their
    // names from elsewhere, which is why the constructor registers the view's rows before it makes
    // the bar from this list.
    return {
        EditCommand::Delete,
        CommandSeparator(),
        ImagesCommand::ImportFromDisk, DocumentCommand::ExportImages, ImagesCommand::EditImage,
        CommandSeparator(),
        ImagesCommand::ToolNone, ImagesCommand::ToolCrop, ImagesCommand::ToolChromaKey, ImagesCommand::ToolHeights,
        ImagesCommand::ToolFaces
    };
}

} // namespace

CIndividualImagesView::CIndividualImagesView(CTheDocument& document, QWidget* parent) : CImagesView(document, parent)
{
}

QList<CObjectID> CIndividualImagesView::GetImageIds()
{
    // The ids keep the order in which the document lists its individual images. IsImageShown
    // fetches the filter settings again for each image, so a slow step added there is paid once
    // per image of the job.
    QList<CObjectID> shown;
    for (const CObjectID& image : GetDocument().GetImagesOfType(ImageTypeIndividual)) {
        if (IsImageShown(image))
            shown << image;
    }
    return shown;
}

bool CIndividualImagesView::IsImageShown(const CObjectID& image)
{
    // The settings are copied into a local so that the pointer to this view's retouch set can be
    // added without touching the panel's own. The set is a member of the view and outlives the
    // call that uses the pointer.
    ImageFilterSettings filter = GetFilterPanel()->GetFilter();
    filter.retouch = &m_retouch;
    return IsImageShownByFilter(GetDocument(), image, filter);
}

long CIndividualImagesView::OnEvent(EventSource* source, Event& event)
{
    // This runs before the base class gets the event, so the retouch set and the list are up to
    // date by the time CImagesView handles it. The base class gets the event whether or not
    // anything was refilled.
    RunCommand([&] {
        // The retouch set is invalidated whatever the filter mode is, because the user may switch
        // to the retouch filter later. It also has to happen before the refill below, or the
        // filter would be asked with the old set.
        const bool retouchChanged = EventCast<ObjectRetouchChangeEvent>(event) != nullptr;
        if (retouchChanged || EventCast<FileCloseEvent>(event) || EventCast<ProcessOrdersEndEvent>(event) ||
            EventCast<UnprocessOrdersEndEvent>(event) || EventCast<ImageRetouchedEvent>(event))
            m_retouch.Invalidate();
        // The range test relies on the enumerators from Matched to Pose standing next to each
        // other. A filter mode put between them would count as a match mode and refill on match
        // events.
        const int mode = GetFilterPanel()->GetFilter().mode;
        const bool matchMode = mode >= ImageFilterSettings::Matched && mode <= ImageFilterSettings::Pose;
        // A refill is done only when the event can change what the current filter lets through.
        // With the filter on Ordered, a MatchAddedEvent leaves the list alone while a
        // QueuesSelectedEvent refills it; an ImageFolderEvent refills under any mode.
        if ((matchMode && (EventCast<MatchAddedEvent>(event) || EventCast<MatchChangedEvent>(event) ||
                           EventCast<MatchRemovedEvent>(event))) ||
            (mode == ImageFilterSettings::Ordered &&
             (EventCast<QueuesSelectedEvent>(event) || EventCast<OptionsChange>(event))) ||
            (mode == ImageFilterSettings::Retouch && retouchChanged) || EventCast<ImageFolderEvent>(event))
            Refill();
    });
    return CImagesView::OnEvent(source, event);
}

bool CIndividualImagesView::CreateDetailsFromSelected(int kind)
{
    // The dialog is modal and comes first, so a cancel leaves the document as it was.
    CDetailsFromImagesSetupDlg dialog(GetDocument(), kind, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The selection is copied into a list before anything is created, so the images repainted at
    // the end are the ones the details were made from, even if the selection changes on the way.
    const QList<CObjectID> images = GetSelectedImages();
    DetailsFromImagesManager manager(GetDocument().Impl());
    // A kind other than 2 or 4 makes folders, the same fallback that DetailsKindOf has.
    if (kind == 2)
        manager.CreateItemsFromImages(CObjectID(), images);
    else if (kind == 4)
        manager.CreateFamiliesFromImages(CObjectID(), images);
    else
        manager.CreateFoldersFromImages(CObjectID(), images);
    // The source images are invalidated so that the view does not go on showing them as they were
    // before the details were made.
    for (const CObjectID& image : images)
        InvalidateImage(image);
    return true;
}


const ModeDescription& ImagesMode()
{
    // The mode a first run shows.
    static const ModeDescription mode = DescribeMode<CImagesFrame>(3, ImagesCommand::ShowMode, "&Images\tF5", 3).ShowFirst();
    // The description is made once and lives as long as the program, since callers get a reference
    // to it.
    return mode;
}

CImagesFrame::CImagesFrame(const ModeContext& context, QWidget* parent)
    : CToolBarModeFrame(parent, context.router), m_document(context.document)
{
    CTheDocument& document = m_document;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The view carries the rows its buttons are named from; it joins the frame after the tool
    // bar, where the frame's order of bars and focus has it.
    auto view = std::make_unique<CIndividualImagesView>(document, nullptr);
    // This has to come before MakeToolBar: the buttons are given as bare ids and need rows that
    // name them. Until it is released below, the unique_ptr would also delete the view if one of
    // these steps threw.
    NameCommandsFrom(view->Rows());
    layout->addWidget(MakeToolBar(ToolButtons()));
    m_importPanel = new CImagesImportPanelDlg(document, this);
    // The panel starts hidden and takes no room in the layout until the ImportOptionsPanel command
    // shows it.
    m_importPanel->hide();
    layout->addWidget(m_importPanel);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The stretch of 1 gives the spare height to the body, so the tool bar and the import panel
    // keep their natural height.
    layout->addLayout(body, 1);
    // The view has no parent up to here. The body layout already belongs to the frame's layout, so
    // adding the widget makes it a child of the frame, which from then on deletes it.
    m_view = view.release();
    body->addWidget(m_view, 1);
    // The correction and find panels stand docked on the right, one above the other.
    auto* panels = new QWidget(this);
    auto* column = new QVBoxLayout(panels);
    column->setContentsMargins(0, 0, 0, 0);
    m_correctPanel = new CImageCorrectDlg(document, panels);
    m_findPanel = new CImageFindDlg(document, panels);
    // These two sets of rows name the commands of the Find and Chroma key menus. The chroma key
    // tool is reached through the view, so m_view must be set by now.
    NameCommandsFrom(m_findPanel->Rows());
    NameCommandsFrom(m_view->GetChromaKeyTool().Rows());
    column->addWidget(m_correctPanel);
    column->addWidget(m_findPanel);
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(panels);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width is taken from the size hint, so the panels have to be in the column already. The
    // horizontal scroll bar is switched off, and a narrower area would cut off the right edge of
    // the panels with no way to reach it.
    scroll->setFixedWidth(panels->sizeHint().width() + 20);
    body->addWidget(scroll);
    // Focus given to the frame goes on to the view, so its keys work without a click into it.
    setFocusProxy(m_view);
    // The view's keys post the panel's "apply to rest" commands to the main window.
    for (int id : {int(CorrectionCommand::CropRest), int(CorrectionCommand::ColorRest)}) {
        auto* action = new QAction(this);
        // The action has neither text nor shortcut and can be told apart only by the id in its
        // data. When triggered it calls the correction panel directly and does not go through the
        // frame's OnCommand.
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand([&] { m_correctPanel->OnCommand(id); }); });
        addAction(action);
    }

    // Keys of the mode's accelerator table that no menu item carries.
    const std::pair<int, const char*> accelerators[] = {
        {EditCommand::Undo, "Ctrl+Z"},           {EditCommand::Undo, "Alt+Backspace"},
        {EditCommand::Redo, "Ctrl+Shift+Z"},     {ChromaKeyCommand::PanLeft, "Alt+Left"},
        {ChromaKeyCommand::PanRight, "Alt+Right"}, {ChromaKeyCommand::PanUp, "Alt+Up"},
        {ChromaKeyCommand::PanDown, "Alt+Down"},
    };
    // Each key gets an action of its own, which is why Undo stands in the table twice. The capture
    // is written "id = id" because a structured binding cannot be captured by its plain name
    // before C++20.
    for (const auto& [id, keys] : accelerators) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        connect(action, &QAction::triggered, this, [this, id = id] {
            // These actions are not greyed when their command is unavailable, so the state is
            // asked at the moment the key is pressed. A command for which OnUpdateCommand has no
            // answer counts as disabled, and the key then does nothing.
            RunCommand([&] {
                if (OnUpdateCommand(id).value_or(false))
                    OnCommand(id);
            });
        });
        addAction(action);
    }
}

CImagesFrame::~CImagesFrame() = default;

void CImagesFrame::OnModeActivate()
{
    // The find panel and the view are activated before the frame starts to follow commands, and
    // the focus comes last, when the view is ready for keys. OnModeDeactivate must switch off each
    // thing that is switched on here.
    m_findPanel->SetActive(true);
    m_view->SetActive(true);
    FollowCommands(true);
    m_view->setFocus();
}

void CImagesFrame::OnModeDeactivate()
{
    m_findPanel->SetActive(false);
    m_view->SetActive(false);
    FollowCommands(false);
}

void CImagesFrame::OnSelectedAgain()
{
    m_view->setFocus();
}

void CImagesFrame::OnCommandLineSwitch(const QString& param)
{
    m_view->OnCommandLineSwitch(param);
}

// The third pane is written by hand: its first part is empty, so it brings no rows to the frame,
// and its function returns the correction panel's own answer for the id.
std::vector<CModeFrame::CommandPane> CImagesFrame::CommandPanes()
{
    // The correction panel runs the commands its menus post, which it enables itself.
    return {PaneOf(*m_view), PaneOf(*m_findPanel), {{}, [this](int id) { return m_correctPanel->OnCommand(id); }}};
}

std::vector<CommandHandler> CImagesFrame::OwnCommands()
{
    // The conditions are functions and not values, so they follow the document as it is opened,
    // closed or made read-only. The handlers keep them after this method has returned; that is why
    // the lambdas capture one another by copy and never by reference. HasStore is tested first, so
    // IsOpen is not asked without a store.
    const auto open = [this] { return m_document.HasStore() && m_document.IsOpen(); };
    const auto writable = [this, open] { return open() && !m_document.IsReadOnly(); };
    // The window passed in comes from a getter that makes it at first use. A new window is not
    // visible yet, so the first command shows it and the next one hides it. Hiding does not
    // destroy it, and the hot source window therefore goes on taking pictures.
    const auto toggle = [](QWidget& window) { window.setVisible(!window.isVisible()); };
    // The two import windows and the options panel carry no condition of their own. The disk
    // window looks after itself by enabling its Start button only for an open, writable job.
    std::vector<CommandHandler> handlers = {
        CommandHandler{ImagesCommand::ImportFromDisk, "&Import from disk ...\tF3",
                       [this, toggle] { toggle(GetImportFromDiskDlg()); }}
            .Button("Import from disk")
            .Picture(":/icons/24/images_add"),
        {ImagesCommand::ImportFromHot, "Import from hot source ...", [this, toggle] { toggle(GetImportFromHotDlg()); }},
        {ImagesCommand::ImportOptionsPanel, "Import options panel ...",
         [this] { m_importPanel->setVisible(m_importPanel->isHidden()); }},
        {DocumentCommand::PurgeImages, "&Purge ...",
         [this] {
             RunImagesPurge(m_document, window());
         },
         writable},
        SharedLook({DocumentCommand::ExportImages, "E&xport images ...\tShift+Ctrl+E", [this] { ExportImages(); }, open}),
        // No film scanner is driven: grey.
        {ImagesCommand::FilmScanner, [] {}, [] { return false; }},
    };
    const std::pair<int, const char*> fromImages[] = {{ImagesCommand::SubjectsFromImages, "&Subjects ..."},
                                                      {ImagesCommand::FamiliesFromImages, "F&amilies ..."},
                                                      {ImagesCommand::FoldersFromImages, "F&olders ..."}};
    // Each of these rows needs a writable job and a selection. The id is copied into the handler
    // and turned into a kind only when the command runs; a cancelled dialog needs no further
    // action here, so the result is dropped.
    for (const auto& [id, text] : fromImages)
        handlers.push_back({id, text, [this, id = id] { m_view->CreateDetailsFromSelected(DetailsKindOf(id)); },
                            [this, writable] { return writable() && m_view->HasSelection(); }});
    return handlers;
}

bool CImagesFrame::IsCommandChecked(int id)
{
    // The members are tested directly and not through the getters, because asking for a check mark
    // must not create the window.
    if (id == ImagesCommand::ImportFromDisk)
        return m_importFromDisk && m_importFromDisk->isVisible();
    if (id == ImagesCommand::ImportFromHot)
        return m_importFromHot && m_importFromHot->isVisible();
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // whole frame is off screen, and the mark would then be lost although the panel is switched
    // on.
    if (id == ImagesCommand::ImportOptionsPanel)
        return !m_importPanel->isHidden();
    return m_view->IsCommandChecked(id);
}

CImagesFromDiskDlg& CImagesFrame::GetImportFromDiskDlg()
{
    // The QPointer goes back to null if the window is destroyed, and the next call then makes a
    // new one. The frame is the parent and deletes the window with itself.
    if (!m_importFromDisk)
        m_importFromDisk = new CImagesFromDiskDlg(m_document, this);
    return *m_importFromDisk;
}

CImagesFromHotDlg& CImagesFrame::GetImportFromHotDlg()
{
    if (!m_importFromHot)
        m_importFromHot = new CImagesFromHotDlg(m_document, this);
    return *m_importFromHot;
}

void CImagesFrame::ExportImages()
{
    // The frame does not ask its panels directly: requests are fired through the document and
    // whoever can answer fills them in before FireEvent returns, so the results can be read on the
    // next line.
    ImagesExportViewState state;
    state.selected = RequestSelectedImages(m_document);
    ImageSetRequestEvent shown(ImageSetRequestEvent::All);
    m_document.FireEvent(shown);
    // Without an answer the filtered list keeps its initial state and is not filled from a request
    // that nobody wrote to.
    if (shown.answer)
        state.filtered = shown.images;
    // This request has no such flag. If nobody answers, the value the event was made with is
    // passed on.
    ImageViewRequestEvent view;
    m_document.FireEvent(view);
    state.view = view.view;
    // The dialog gets the state gathered above, which is declared before it and so outlives it.
    // The parent is the top-level window, which the modal dialog then blocks.
    CImagesExportDlg dialog(m_document, state, window());
    dialog.exec();
}

CommandTable CImagesFrame::Commands() const
{
    return ModePopups();
}

CImageFacesDlg& CImagesFrame::GetFacesBar() const
{
    return *m_view->GetFacesPanel();
}
