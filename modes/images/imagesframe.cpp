#include "modes/images/imagesframe.h"

#include "controls/alphatoolbar.h"
#include "modes/images/chromakeytool.h"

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
#include <vector>

namespace {

// Subjects, families and folders from the selected images, with their object kinds.
int DetailsKindOf(int command)
{
    return command == ImagesCommand::SubjectsFromImages ? 2 : command == ImagesCommand::FamiliesFromImages ? 4 : 1;
}

// Menu 511 between File and Mode.
const CommandTable& ModePopups()
{
    static const CommandTable popups = {
        {"&Edit",
         {
             {EditCommand::Delete, "&Delete\tDel", {}},
             {ImagesCommand::DeleteWithSubject, "Delete along with subject\tAlt+Del", {}},
             CommandSeparator(),
             {EditCommand::Copy, "&Copy\tCtrl+Ins", {}},
             {EditCommand::Paste, "&Paste\tShift+Ins", {}},
             {EditCommand::SelectAll, "&Select all\tCtrl+A", {}},
             CommandSeparator(),
             {ImagesCommand::HeightSettings, "&Height settings ...", {}},
         }},
        {"&Images",
         {
             CommandRow(ImagesCommand::ImportFromDisk),
             CommandRow(ImagesCommand::ImportFromHot),
             CommandRow(ImagesCommand::ImportOptionsPanel),
             CommandSeparator(),
             {DocumentCommand::CheckImages, "&Check ...", {}},
             CommandRow(ImagesCommand::PurgeImages),
             CommandRow(ImagesCommand::ExportImages),
             {0, "Create from selected ima&ges",
              {CommandRow(ImagesCommand::SubjectsFromImages), CommandRow(ImagesCommand::FamiliesFromImages),
               CommandRow(ImagesCommand::FoldersFromImages)}},
             CommandSeparator(),
             {ImagesCommand::EditImage, "&Edit image ...\tCtrl+E", {}},
             {ImagesCommand::Refresh, "&Refresh\tCtrl+F3", {}},
             {ImagesCommand::RenamedRefresh, "Re&named refresh\tShift+Ctrl+F3", {}},
             {ImagesCommand::Duplicate, "&Duplicate\tCtrl+D", {}},
             {0, "R&otate",
              {{ImagesCommand::RotateRight, "90° &right (CW)\tShift+Ctrl+R", {}},
               {ImagesCommand::RotateLeft, "90° &left (CCW)\tShift+Ctrl+L", {}},
               {ImagesCommand::Rotate180, "&180°\tShift+Ctrl+U", {}},
               CommandSeparator(),
               {ImagesCommand::SlightlyRight, "Slightly right (CW)\tShift+Ctrl+Right", {}},
               {ImagesCommand::SlightlyLeft, "Slightly left (CCW)\tShift+Ctrl+Left", {}}}},
             {0, "Bac&kground",
              {{ImagesCommand::BackgroundOn, "&On\tShift+Ctrl+K", {}},
               {ImagesCommand::BackgroundOff, "O&ff\tShift+Alt+K", {}},
               {ImagesCommand::BackgroundSet, "&Set ...\tCtrl+K", {}},
               {ImagesCommand::BackgroundFromField, "S&et from field ...\tCtrl+Alt+K", {}}}},
             {0, "&Mask",
              {{ImagesCommand::MaskOn, "&On\tShift+Ctrl+M", {}},
               {ImagesCommand::MaskOff, "O&ff\tShift+Alt+M", {}},
               {ImagesCommand::MaskSet, "&Set ...\tCtrl+M", {}},
               {ImagesCommand::MaskFromField, "S&et from field ...\tCtrl+Alt+M", {}}}},
             CommandSeparator(),
             {ImagesCommand::ShowFileNames, "Show &filenames\tAlt+Shift+F", {}},
             {ImagesCommand::RecognizeFaces, "Recogni&ze faces\tCtrl+F5", {}},
             {ImagesCommand::ShowFaceLines, "Show face lines\tCtrl+Alt+F5", {}},
             CommandSeparator(),
             {ImagesCommand::ToolNone, "No image tool", {}},
             {ImagesCommand::ToolCrop, "Select crop && &scale image tool", {}},
             {ImagesCommand::ToolHeights, "Select image hei&ght tool", {}},
             {ImagesCommand::ToolFaces, "Select f&aces tool", {}},
         }},
        {"Fi&nd",
         {
             // The find bar's rows.
             CommandRow(FindCommand::Subject),
             CommandRow(FindCommand::Folder),
             CommandRow(FindCommand::Family),
             CommandSeparator(),
             CommandRow(FindCommand::Next),
             CommandRow(FindCommand::Previous),
         }},
        {"C&hroma key",
         {
             {ImagesCommand::ToolChromaKey, "Select c&hroma key tool", {}},
             CommandSeparator(),
             {ChromaKeyCommand::ViewUnkeyed, "View &unkeyed image\tCtrl+Alt+1", {}},
             {ChromaKeyCommand::ViewMatte, "View &matte\tCtrl+Alt+2", {}},
             {ChromaKeyCommand::ViewKeyed, "View &keyed image\tCtrl+Alt+3", {}},
             {ChromaKeyCommand::ViewOnBackground, "&View image on background\tCtrl+Alt+4", {}},
             CommandSeparator(),
             {ChromaKeyCommand::AutoCompute, "&Auto compute\tCtrl+Alt+A", {}},
             {ChromaKeyCommand::SelectBackground, "&Select background color\tCtrl+Alt+S", {}},
             {ChromaKeyCommand::CleanBackground, "Clean &background\tCtrl+Alt+B", {}},
             {ChromaKeyCommand::CleanForeground, "Clean &foreground\tCtrl+Alt+F", {}},
             {ChromaKeyCommand::SpillSponge, "Spill sponge", {}},
             {ChromaKeyCommand::MatteSponge, "Matte sponge", {}},
             {ChromaKeyCommand::FineTune, "Fine &tune", {}},
             {ChromaKeyCommand::MoreSpill, "Spill plus", {}},
             {ChromaKeyCommand::LessSpill, "Spill minus", {}},
             {ChromaKeyCommand::MoreMatte, "Matte plus", {}},
             {ChromaKeyCommand::LessMatte, "Matte minus", {}},
             {ChromaKeyCommand::MoreDetail, "Detail plus", {}},
             {ChromaKeyCommand::LessDetail, "Detail minus", {}},
             {0, "Spill replacement",
              {CommandRow(ChromaKeyCommand::PickSolid), CommandRow(ChromaKeyCommand::SpillLastSolid),
               CommandSeparator(), CommandRow(ChromaKeyCommand::SpillSolid),
               CommandRow(ChromaKeyCommand::SpillComplement), CommandRow(ChromaKeyCommand::SpillDefocus)}},
             CommandSeparator(),
             {ChromaKeyCommand::SampleClick, "&Click\tCtrl+Alt+Num-", {}},
             {ChromaKeyCommand::SampleContinuous, "C&ontinuous\tCtrl+Alt+Num+", {}},
             {ChromaKeyCommand::SampleMarquee, "&Marquee\tCtrl+Alt+Num*", {}},
             CommandSeparator(),
             {ChromaKeyCommand::ZoomIn, "Zoom &in\tAlt+PgDn", {}},
             {ChromaKeyCommand::ZoomOut, "Zoom &out\tAlt+PgUp", {}},
             {ChromaKeyCommand::ZoomReset, "&Zoom reset\tAlt+Home", {}},
         }},
    };
    return popups;
}

// The mode's tool bar: the job's file buttons, then the images' own.
std::vector<CommandItem> ToolButtons()
{
    return AfterFileButtons({
        CommandSeparator(),
        CommandItem{EditCommand::Delete, "Delete"}.Picture(":/symbol/delete"),
        CommandSeparator(),
        CommandRow(ImagesCommand::ImportFromDisk),
        CommandRow(ImagesCommand::ExportImages),
        // The view's commands.
        CommandItem{ImagesCommand::EditImage, "Edit image"}.Picture(":/symbol/edit"),
        CommandSeparator(),
        CommandItem{ImagesCommand::ToolNone, "No tool"}.Picture(":/icons/24/cursor"),
        CommandItem{ImagesCommand::ToolCrop, "Crop"}.Picture(":/icons/24/cursor_crop"),
        CommandItem{ImagesCommand::ToolChromaKey, "Chroma key"}.Picture(":/icons/24/cursor_chromakey"),
        CommandItem{ImagesCommand::ToolHeights, "Heights"}.Picture(":/icons/24/image_heights"),
        CommandItem{ImagesCommand::ToolFaces, "Faces"}.Picture(":/icons/24/subject"),
    });
}

} // namespace

CIndividualImagesView::CIndividualImagesView(CTheDocument& document, QWidget* parent) : CImagesView(document, parent)
{
}

QList<CObjectID> CIndividualImagesView::GetImageIds()
{
    QList<CObjectID> shown;
    for (const CObjectID& image : GetDocument().GetImagesOfType(ImageTypeIndividual)) {
        if (IsImageShown(image))
            shown << image;
    }
    return shown;
}

bool CIndividualImagesView::IsImageShown(const CObjectID& image)
{
    ImageFilterSettings filter = GetFilterPanel()->GetFilter();
    filter.retouch = &m_retouch;
    return IsImageShownByFilter(GetDocument(), image, filter);
}

long CIndividualImagesView::OnEvent(EventSource* source, Event& event)
{
    RunCommand([&] {
        const bool retouchChanged = EventCast<ObjectRetouchChangeEvent>(event) != nullptr;
        if (retouchChanged || EventCast<FileCloseEvent>(event) || EventCast<ProcessOrdersEndEvent>(event) ||
            EventCast<UnprocessOrdersEndEvent>(event) || EventCast<ImageRetouchedEvent>(event))
            m_retouch.Invalidate();
        const int mode = GetFilterPanel()->GetFilter().mode;
        const bool matchMode = mode >= ImageFilterSettings::Matched && mode <= ImageFilterSettings::Pose;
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
    CDetailsFromImagesSetupDlg dialog(GetDocument(), kind, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QList<CObjectID> images = GetSelectedImages();
    DetailsFromImagesManager manager(GetDocument().Impl());
    if (kind == 2)
        manager.CreateItemsFromImages(CObjectID(), images);
    else if (kind == 4)
        manager.CreateFamiliesFromImages(CObjectID(), images);
    else
        manager.CreateFoldersFromImages(CObjectID(), images);
    for (const CObjectID& image : images)
        InvalidateImage(image);
    return true;
}


const ModeDescription& ImagesMode()
{
    // The mode a first run shows.
    static const ModeDescription mode = DescribeMode<CImagesFrame>(3, 33203, "&Images\tF5", 3).ShowFirst();
    return mode;
}

CImagesFrame::CImagesFrame(const ModeContext& context, QWidget* parent)
    : CToolBarModeFrame(parent, context.router), m_document(context.document)
{
    CTheDocument& document = m_document;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MakeToolBar(ToolButtons()));
    m_importPanel = new CImagesImportPanelDlg(document, this);
    m_importPanel->hide();
    layout->addWidget(m_importPanel);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body, 1);
    m_view = new CIndividualImagesView(document, this);
    body->addWidget(m_view, 1);
    // The correction and find panels stand docked on the right, one above the other.
    auto* panels = new QWidget(this);
    auto* column = new QVBoxLayout(panels);
    column->setContentsMargins(0, 0, 0, 0);
    m_correctPanel = new CImageCorrectDlg(document, panels);
    m_findPanel = new CImageFindDlg(document, panels);
    column->addWidget(m_correctPanel);
    column->addWidget(m_findPanel);
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(panels);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(panels->sizeHint().width() + 20);
    body->addWidget(scroll);
    setFocusProxy(m_view);
    // The view's keys post the panel's "apply to rest" commands to the main window.
    for (int id : {int(CorrectionCommand::CropRest), int(CorrectionCommand::ColorRest)}) {
        auto* action = new QAction(this);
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
    for (const auto& [id, keys] : accelerators) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        connect(action, &QAction::triggered, this, [this, id = id] {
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

std::vector<CModeFrame::CommandPane> CImagesFrame::CommandPanes()
{
    // The correction panel runs the commands its menus post, which it enables itself.
    return {PaneOf(*m_view), PaneOf(*m_findPanel), {{}, [this](int id) { return m_correctPanel->OnCommand(id); }}};
}

std::vector<CommandHandler> CImagesFrame::OwnCommands()
{
    const auto open = [this] { return m_document.HasStore() && m_document.IsOpen(); };
    const auto writable = [this, open] { return open() && !m_document.IsReadOnly(); };
    const auto toggle = [](QWidget& window) { window.setVisible(!window.isVisible()); };
    std::vector<CommandHandler> handlers = {
        CommandHandler{ImagesCommand::ImportFromDisk, "&Import from disk ...\tF3",
                       [this, toggle] { toggle(GetImportFromDiskDlg()); }}
            .Button("Import from disk")
            .Picture(":/icons/24/images_add"),
        {ImagesCommand::ImportFromHot, "Import from hot source ...", [this, toggle] { toggle(GetImportFromHotDlg()); }},
        {ImagesCommand::ImportOptionsPanel, "Import options panel ...",
         [this] { m_importPanel->setVisible(m_importPanel->isHidden()); }},
        {ImagesCommand::PurgeImages, "&Purge ...",
         [this] {
             RunImagesPurge(m_document, window());
         },
         writable},
        CommandHandler{ImagesCommand::ExportImages, "E&xport images ...\tShift+Ctrl+E", [this] { ExportImages(); },
                       open}
            .Button("Export images")
            .Picture(":/icons/24/file_export"),
        // No film scanner is driven: grey.
        {ImagesCommand::FilmScanner, [] {}, [] { return false; }},
    };
    const std::pair<int, const char*> fromImages[] = {{ImagesCommand::SubjectsFromImages, "&Subjects ..."},
                                                      {ImagesCommand::FamiliesFromImages, "F&amilies ..."},
                                                      {ImagesCommand::FoldersFromImages, "F&olders ..."}};
    for (const auto& [id, text] : fromImages)
        handlers.push_back({id, text, [this, id = id] { m_view->CreateDetailsFromSelected(DetailsKindOf(id)); },
                            [this, writable] { return writable() && m_view->HasSelection(); }});
    return handlers;
}

bool CImagesFrame::IsCommandChecked(int id)
{
    if (id == ImagesCommand::ImportFromDisk)
        return m_importFromDisk && m_importFromDisk->isVisible();
    if (id == ImagesCommand::ImportFromHot)
        return m_importFromHot && m_importFromHot->isVisible();
    if (id == ImagesCommand::ImportOptionsPanel)
        return !m_importPanel->isHidden();
    return m_view->IsCommandChecked(id);
}

CImagesFromDiskDlg& CImagesFrame::GetImportFromDiskDlg()
{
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
    ImagesExportViewState state;
    state.selected = RequestSelectedImages(m_document);
    ImageSetRequestEvent shown(ImageSetRequestEvent::All);
    m_document.FireEvent(shown);
    if (shown.answer)
        state.filtered = shown.images;
    ImageViewRequestEvent view;
    m_document.FireEvent(view);
    state.view = view.view;
    CImagesExportDlg dialog(m_document, state, window());
    dialog.exec();
}

CommandTable CImagesFrame::Commands() const
{
    // The find panel's and the chroma key tool's rows name their commands, as their panels do.
    CommandTable table = ModePopups();
    TakeRowTexts(table, m_findPanel->Rows());
    TakeRowTexts(table, m_view->GetChromaKeyTool().Rows());
    return table;
}

CImageFacesDlg& CImagesFrame::GetFacesBar() const
{
    return *m_view->GetFacesPanel();
}
