// The commands of the images view, their enabled states and the operations they share.

#include "modes/images/imagesview.h"

#include "document/core/document.h"
#include "document/images/imageprocessing.h"
#include "document/details/details.h"
#include "document/store/documentguards.h"
#include "document/ui/selectfielddlg.h"
#include "foundation/myexception.h"
#include "modes/common/panecommands.h"
#include "modes/common/selectedcells.h"
#include "modes/images/chromakeytool.h"
#include "modes/images/graphicnames.h"
#include "modes/images/heightsdlgs.h"
#include "modes/images/heightstool.h"
#include "modes/images/imagefacesdlg.h"
#include "modes/images/imagefacetools.h"
#include "modes/common/celllayoutrows.h"
#include "foundation/options.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>

namespace {

const QString kConfirmDelete = QStringLiteral("Are you sure you want to delete these images?");

// The switches set on or off on every selected image by a pair of commands. A guarded switch
// does nothing on a read-only job and shows the wait cursor; the store decides for the others.
struct ImageSwitch {
    // The command that passes true to the setter, which for the first switch is ImagesOff: there
    // the flag itself means off, so ImagesOn is the one that passes false.
    int onId;
    int offId;
    void (CTheDocument::*set)(const CObjectID& image, bool on);
    bool guarded;
    // What the switch shows of an image, where the commands follow it; none: they follow the
    // job's writability.
    bool (CTheDocument::*is)(const CObjectID& image);
};

constexpr ImageSwitch kImageSwitches[] = {
    {ImagesCommand::ImagesOff, ImagesCommand::ImagesOn, &CTheDocument::SetImageOff, false, &CTheDocument::IsImageOff},
    {ImagesCommand::Tag, ImagesCommand::Untag, &CTheDocument::SetImageTagged, false, &CTheDocument::IsImageTagged},
    {ImagesCommand::BackgroundOn, ImagesCommand::BackgroundOff, &CTheDocument::SetImageBackgroundOn, true, nullptr},
    {ImagesCommand::MaskOn, ImagesCommand::MaskOff, &CTheDocument::SetImageMaskOn, true, nullptr},
};

// The commands that choose a tool: always enabled, checked while their tool is the one on.
constexpr std::pair<int, int> kToolCommands[] = {
    {ImagesCommand::ToolNone, CImagesView::ToolNone},       {ImagesCommand::ToolCrop, CImagesView::ToolCrop},
    {ImagesCommand::ToolSingle, CImagesView::ToolSingle},   {ImagesCommand::ToolHeights, CImagesView::ToolHeights},
    {ImagesCommand::ToolChromaKey, CImagesView::ToolChromaKey}, {ImagesCommand::ToolFaces, CImagesView::ToolFaces},
};

} // namespace

// The store is asked for first, since the document is queried only once there is one. The same
// condition guards most of the changing commands in ViewCommands, there under the name
// changesSelected.
bool CImagesView::CanChangeSelection()
{
    return m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly() && HasSelection();
}

// Builds the table in which each row joins a command id to its action, its enabled test and, for
// options and tools, a checked test. The tests are closures evaluated when asked, so they follow
// the current tool, selection and document. They hold this view's pointer, so the table must not
// outlive the view.
CommandHandlers CImagesView::ViewCommands()
{
    // The order matters: IsOpen is reached only when HasStore is true.
    const auto open = [this] { return m_document.HasStore() && m_document.IsOpen(); };
    const auto writable = [this, open] { return open() && !m_document.IsReadOnly(); };
    const auto selected = [this] { return HasSelection(); };
    const auto changesSelected = [writable, selected] { return writable() && selected(); };
    const auto always = [] { return true; };
    // A change to every selected image: nothing in a read-only job, under the wait cursor.
    const auto each = [this](auto change) {
        // The returned closure copies the member pointer, because it is run long after this
        // builder has returned.
        return [this, change] {
            if (IsReadOnly())
                return;
            const WaitCursor wait;
            ForEachSelected([&](const CObjectID& image) { (m_document.*change)(image); });
        };
    };
    // Like the helper above, for a change that also needs an angle. The commands below give it -5
    // for the clockwise step and 5 for the counterclockwise one.
    const auto turned = [this](int degrees) {
        return [this, degrees] {
            if (IsReadOnly())
                return;
            const WaitCursor wait;
            ForEachSelected([&](const CObjectID& image) { m_document.SetImageRotation(image, degrees); });
        };
    };
    // Only adds the wait cursor. It tests neither the job's writability nor the selection, so that
    // is left to the enabled state of the row or to the work itself.
    const auto busy = [](std::function<void()> work) {
        return [work = std::move(work)] {
            const WaitCursor wait;
            work();
        };
    };
    std::vector<CommandHandler> rows = EditCommands();
    // The qualified call runs this class's own Refill even if a derived view overrides it.
    rows.push_back({ImagesCommand::Refill, [this] { CImagesView::Refill(); }, always});
    rows.push_back({ImagesCommand::Activate, [this] { m_list->setFocus(); }, always});
    // Two options of the cells' texts, shown with a mark while on.
    const std::pair<int, bool COptions::*> textOptions[] = {{ImagesCommand::ShowFileNames, &COptions::ViewImageTags},
                                                          {ImagesCommand::ShowTagged, &COptions::ViewImageTagged}};
    for (const auto& [id, option] : textOptions) {
        // The name bound by the loop is copied into each closure under the same name, as a
        // structured binding cannot be captured directly in C++17 and the pair must not be needed
        // after the loop.
        rows.push_back({id,
                        [this, option = option] {
                            // A reference into the shared options, so the flip on the next line
                            // changes the option itself; the redraw then shows the cells with the
                            // new setting.
                            bool& on = GetOptions().*option;
                            on = !on;
                            m_list->Redraw();
                        },
                        always, [option = option] { return GetOptions().*option; }});
    }
    for (const auto& [id, tool] : kToolCommands)
        rows.push_back({id, [this, tool = tool] { SetTool(tool); }, always, [this, tool = tool] { return m_tool == tool; }});
    // Needs the heights tool to be on as well as a selection, since the work is done by that
    // tool's object on the selected images.
    rows.push_back({ImagesCommand::DetectHeights, busy([this] { m_heights->DetectSelectedHeights(); }),
                    [this, open] { return open() && m_tool == ToolHeights && HasSelection(); }});
    rows.push_back({ImagesCommand::HeightSettings,
                    [this] {
                        // Tested again at run time, apart from the enabled state, so that no
                        // dialog opens for settings that could not be stored.
                        if (IsReadOnly())
                            return;
                        CHeightSettingsDlg dialog(m_document.GetHeightSettings(), this);
                        if (dialog.exec() == QDialog::Accepted)
                            m_document.SetHeightSettings(dialog.GetSettings());
                    },
                    writable});
    // Delete removes the images only while the list has the focus.
    for (const int id : {int(EditCommand::Delete), int(ImagesCommand::Remove)}) {
        // The focus is part of the enabled state here and is tested once more in RemoveSelected.
        // Both places have to agree, or an enabled command would do nothing.
        CommandHandler row{id, [this] { RemoveSelected(false); },
                           [this, changesSelected] { return changesSelected() && m_list->hasFocus(); }};
        // Both ids share one behaviour, but only the general Delete goes through SharedLook. The
        // row is moved in either case and must not be used after this line.
        rows.push_back(id == EditCommand::Delete ? SharedLook(std::move(row)) : std::move(row));
    }
    rows.push_back({ImagesCommand::DeleteWithSubject, [this] { RemoveSelected(true); }, changesSelected});
    // Blank images stand only among images that are not numbered by an index.
    const auto unindexed = [this, writable] { return writable() && !m_document.HasIndexedImages(ImageTypeIndividual); };
    // Needs a selection because the selected cells give the positions of the blanks; AddBlank
    // below needs none.
    rows.push_back({ImagesCommand::InsertBlank, [this] { InsertBlankImages(); },
                    [unindexed, selected] { return unindexed() && selected(); }});
    rows.push_back({ImagesCommand::AddBlank, [this] { AddBlankImage(); }, unindexed});
    // The switches set on or off on every selected image: a guarded one does nothing on a
    // read-only job and shows the wait cursor; the store decides for the others. The Off and
    // On of images and the tags are enabled while a selected image is not yet as they set it.
    for (const ImageSwitch& flag : kImageSwitches) {
        // Each switch yields two rows. For Tag and Untag, the pass with true makes Tag call
        // SetImageTagged(image, true), and the pass with false makes Untag call it with false.
        for (const bool on : {true, false}) {
            const auto set = [this, flag, on] {
                const auto change = [&](const CObjectID& image) { (m_document.*flag.set)(image, on); };
                if (!flag.guarded) {
                    ForEachSelected(change);
                } else if (!IsReadOnly()) {
                    const WaitCursor wait;
                    ForEachSelected(change);
                }
            };
            // Stays in force for the switches without a getter, here background and mask, whose
            // two commands are therefore enabled and disabled together.
            std::function<bool()> enabled = changesSelected;
            if (flag.is) {
                // Asks for an open job, not a writable one. With three images selected and one of
                // them tagged, Tag is enabled because of the other two and Untag because of the
                // one. With nothing selected any_of gives false, so both are disabled.
                enabled = [this, open, flag, on] {
                    const QList<CObjectID> images = GetSelectedImages();
                    return open() && std::any_of(images.begin(), images.end(), [&](const CObjectID& image) {
                               return (m_document.*flag.is)(image) != on;
                           });
                };
            }
            rows.push_back({on ? flag.onId : flag.offId, set, enabled});
        }
    }
    rows.push_back({ImagesCommand::Refresh, each(&CTheDocument::RefreshImage), changesSelected});
    rows.push_back({ImagesCommand::RenamedRefresh, each(&CTheDocument::RefreshRenamedImage), changesSelected});
    rows.push_back({ImagesCommand::RotateRight, each(&CTheDocument::RotateImageRight), changesSelected});
    rows.push_back({ImagesCommand::RotateLeft, each(&CTheDocument::RotateImageLeft), changesSelected});
    rows.push_back({ImagesCommand::Rotate180, each(&CTheDocument::RotateImage180), changesSelected});
    rows.push_back({ImagesCommand::SlightlyRight, turned(-5), changesSelected});
    rows.push_back({ImagesCommand::SlightlyLeft, turned(5), changesSelected});
    rows.push_back({ImagesCommand::Duplicate, [this] { DuplicateSelected(); }, changesSelected});
    rows.push_back({EditCommand::SelectAll, [this] { SelectAll(); }, [this] { return m_list->GetCellCount() > 0; }});
    for (const bool mask : {false, true}) {
        rows.push_back({mask ? ImagesCommand::MaskFromField : ImagesCommand::BackgroundFromField,
                        [this, mask] { AskFieldOfGraphic(mask); }, changesSelected});
    }
    // The faces.
    rows.push_back({FacesBarCommand::RedrawLines, [this] { InvalidateAllImages(); }, always});
    // Two ids, one from the images menu and one from the faces bar, start the same detection.
    for (const int id : {int(ImagesCommand::RecognizeFaces), int(FacesBarCommand::Detect)})
        rows.push_back({id, busy([this] { ImageFaceTools::DetectFaces(*this); }), selected});
    // Restricted to no tool or the crop tool, in addition to the selection.
    rows.push_back({FacesBarCommand::DetectAndCrop, busy([this] { ImageFaceTools::AutoCropByFace(*this); }),
                    [this] { return (m_tool == ToolNone || m_tool == ToolCrop) && HasSelection(); }});
    rows.push_back({FacesBarCommand::Compare,
                    [this] {
                        // One image shows its own face information, two are compared with each
                        // other in the order of the selection list. Any other number does nothing,
                        // which matches the enabled test below.
                        const QList<CObjectID> images = GetSelectedImages();
                        if (images.size() == 1)
                            ImageFaceTools::ShowFaceInfo(m_document, images[0]);
                        else if (images.size() == 2)
                            ImageFaceTools::CompareFaces(m_document, images[0], images[1]);
                    },
                    [this] { return m_list->GetSelectedCount() == 1 || m_list->GetSelectedCount() == 2; }});
    // The cells' layout; arranging is not for the single-image tool.
    for (CommandHandler& row : CellLayoutRows(kImageCellLayout, *this, m_list, m_cellArrange, CellGridStart::Arranged,
                                              [this] { ApplyCellLayout(); }, [this] { SaveCellArrange(); },
                                              [this] { return m_tool != ToolSingle; }))
        rows.push_back(std::move(row));
    // The view's items of the mode's Edit and Images menus, and its buttons.
    GiveLooks(rows, {
        {ImagesCommand::DeleteWithSubject, "Delete along with subject\tAlt+Del"},
        {EditCommand::Copy, "&Copy\tCtrl+Ins"},
        {EditCommand::Paste, "&Paste\tShift+Ins"},
        {EditCommand::SelectAll, "&Select all\tCtrl+A"},
        {ImagesCommand::HeightSettings, "&Height settings ..."},
        {ImagesCommand::Refresh, "&Refresh\tCtrl+F3"},
        {ImagesCommand::RenamedRefresh, "Re&named refresh\tShift+Ctrl+F3"},
        {ImagesCommand::Duplicate, "&Duplicate\tCtrl+D"},
        {ImagesCommand::RotateRight, "90° &right (CW)\tShift+Ctrl+R"},
        {ImagesCommand::RotateLeft, "90° &left (CCW)\tShift+Ctrl+L"},
        {ImagesCommand::Rotate180, "&180°\tShift+Ctrl+U"},
        {ImagesCommand::SlightlyRight, "Slightly right (CW)\tShift+Ctrl+Right"},
        {ImagesCommand::SlightlyLeft, "Slightly left (CCW)\tShift+Ctrl+Left"},
        {ImagesCommand::BackgroundOn, "&On\tShift+Ctrl+K"},
        {ImagesCommand::BackgroundOff, "O&ff\tShift+Alt+K"},
        {ImagesCommand::BackgroundSet, "&Set ...\tCtrl+K"},
        {ImagesCommand::BackgroundFromField, "S&et from field ...\tCtrl+Alt+K"},
        {ImagesCommand::MaskOn, "&On\tShift+Ctrl+M"},
        {ImagesCommand::MaskOff, "O&ff\tShift+Alt+M"},
        {ImagesCommand::MaskSet, "&Set ...\tCtrl+M"},
        {ImagesCommand::MaskFromField, "S&et from field ...\tCtrl+Alt+M"},
        {ImagesCommand::ShowFileNames, "Show &filenames\tAlt+Shift+F"},
        {ImagesCommand::RecognizeFaces, "Recogni&ze faces\tCtrl+F5"},
        {ImagesCommand::ShowFaceLines, "Show face lines\tCtrl+Alt+F5"},
        {ImagesCommand::ToolNone, "No image tool", "No tool", ":/icons/24/cursor"},
        {ImagesCommand::ToolCrop, "Select crop && &scale image tool", "Crop", ":/icons/24/cursor_crop"},
        {ImagesCommand::ToolHeights, "Select image hei&ght tool", "Heights", ":/icons/24/image_heights"},
        {ImagesCommand::ToolFaces, "Select f&aces tool", "Faces", ":/icons/24/subject"},
        {ImagesCommand::ToolChromaKey, "Select c&hroma key tool", "Chroma key", ":/icons/24/cursor_chromakey"},
    });
    return CommandHandlers(std::move(rows));
}

std::optional<bool> CImagesView::OnUpdateCommand(int id)
{
    // The test is for the presence of an answer, not its value: a row that is disabled returns
    // false from here and does not fall through to the chroma key tool.
    if (std::optional<bool> own = m_commands.Update(id))
        return own;
    return m_chromaTool->OnUpdateCommand(id);
}

bool CImagesView::IsCommandChecked(int id)
{
    // As with the enabled state, an unchecked command of the view's own ends here with false; only
    // ids without an answer go on to the tool.
    if (const std::optional<bool> own = m_commands.Checked(id))
        return *own;
    return m_chromaTool->IsCommandChecked(id);
}

bool CImagesView::OnCommand(int id)
{
    // The chroma key tool is offered the command only if the view's table did not take it, so an
    // id present in both is run by the view.
    return m_commands.Run(id) || m_chromaTool->OnCommand(id);
}

void CImagesView::RunEnabled(int id)
{
    // The state comes from OnUpdateCommand, so commands of the chroma key tool are covered as well
    // as the view's own.
    RunIfEnabled(OnUpdateCommand(id), [&] { OnCommand(id); });
}

void CImagesView::AskFieldOfGraphic(bool mask)
{
    if (IsReadOnly())
        return;
    // Remembered for the run of the program, one field for backgrounds and one for masks.
    static QString backgroundField;
    static QString maskField;
    // A reference to one of the two statics, so that the assignment after the dialog stores the
    // choice for the next call. Cancelling leaves the earlier choice as it was.
    QString& remembered = mask ? maskField : backgroundField;
    CSelectFieldDlg dialog(m_document.GetItemDetailFields(), QStringLiteral("Set Background From Field"), QString(),
                           remembered, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    remembered = dialog.GetFieldName();
    SetFromField(mask, remembered);
}

// Removes the selected images after a confirmation, either alone or together with the item or
// family each is matched to. Removing images alone also requires the list to have the focus;
// removing with subjects does not.
void CImagesView::RemoveSelected(bool withSubjects)
{
    if (IsReadOnly() || (!withSubjects && !m_list->hasFocus()))
        return;
    // Collected before anything is removed, since the removals change what the list holds. An
    // empty selection returns without asking.
    const QList<CObjectID> images = GetSelectedImages();
    if (images.isEmpty() || AfxMessageBox(kConfirmDelete, MB_YESNO) != IDYES)
        return;
    if (!withSubjects) {
        m_document.RemoveImages(images);
    } else {
        for (const CObjectID& image : images) {
            // Looked up anew for each image, because the removal of an earlier image's subject may
            // have changed the matches.
            const CObjectID entry = m_document.GetImageMatchEntry(image);
            if (!entry.IsEmpty()) {
                if (m_document.IsMatchedToItem(entry))
                    m_document.RemoveItem(m_document.GetMatchItem(entry));
                else if (m_document.IsMatchedToFamily(entry))
                    m_document.RemoveFamily(m_document.GetMatchFamily(entry));
                // The match entry goes after its subject, as the item or family is found through
                // the entry.
                m_document.RemoveMatchObject(entry);
                m_document.RemoveBlankMatch(entry);
            }
            // Removing the subject or the match may already have taken the image along, so it is
            // removed only if it still exists.
            if (m_document.ImageExists(image))
                m_document.RemoveImage(image);
        }
    }
    FireSelectionChange();
}

void CImagesView::InsertBlankImages()
{
    if (IsReadOnly())
        return;
    const std::vector<COwnerCellCtl::CellId> cells = SelectedCells(*m_list);
    const CImageProcessing processing;
    // Adding i makes up for the blanks inserted before this one: selected cells 2 and 5 give
    // positions 2 and 6, as the first blank moves the old cell 5 to 6. This relies on the cells
    // coming in ascending order.
    for (size_t i = 0; i < cells.size(); ++i)
        m_document.AddImage(ImageTypeIndividual, cells[i].index + int(i), CNewImageInfo(), 0, &processing);
}

void CImagesView::AddBlankImage()
{
    if (IsReadOnly())
        return;
    const CImageProcessing processing;
    // Passes -1 in place of a position, so no selected cell is needed.
    m_document.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, &processing);
}

void CImagesView::DuplicateSelected()
{
    if (IsReadOnly())
        return;
    const WaitCursor wait;
    // The copies are gathered first and selected only after the loop, so the selection being
    // copied from stays unchanged meanwhile. Afterwards the copies are selected, ready for the
    // next command.
    QList<CObjectID> copies;
    for (const CObjectID& image : GetSelectedImages())
        copies << m_document.DuplicateImage(image, true);
    SelectImages(copies);
}

void CImagesView::SelectAll()
{
    // Lowered while the cells are set one by one, so that a thousand cells lead to one
    // notification at the end and not to one for each cell. It has to be raised again on every way
    // out.
    m_notifySelection = false;
    for (int index = 0; index < m_list->GetCellCount(); ++index)
        m_list->SetSelected(index, true);
    m_notifySelection = true;
    FireSelectionChange();
}


// Gives the display text of a named detail of the item or family an image is matched to. The text
// is empty if the image has no match, the entry is matched to neither, or the subject's kind has
// no field of that name; SetFromField skips such images.
CStringW CImagesView::GetMatchedDetailText(const CObjectID& image, const QString& fieldName)
{
    if (!m_document.HasImageMatchEntry(image))
        return CStringW();
    const CObjectID entry = m_document.GetImageMatchEntry(image);
    if (entry.IsEmpty())
        return CStringW();
    if (m_document.IsMatchedToItem(entry)) {
        // An unknown name comes back as a field with an empty Name, which is tested before its Id
        // is used.
        const CDetailsField& field = m_document.GetItemDetailFields().GetByName(fieldName);
        if (field.Name.isEmpty())
            return CStringW();
        return VariantToDisplayText(m_document.GetItemDetailValue(m_document.GetMatchItem(entry), field.Id)).toStdU16String();
    }
    if (m_document.IsMatchedToFamily(entry)) {
        // Families have their own field list, so the same name is looked up again here and may
        // lead to another Id than for items.
        const CDetailsField& field = m_document.GetFamilyDetailFields().GetByName(fieldName);
        if (field.Name.isEmpty())
            return CStringW();
        return VariantToDisplayText(m_document.GetFamilyDetailValue(m_document.GetMatchFamily(entry), field.Id))
            .toStdU16String();
    }
    return CStringW();
}

// Gives each selected image the background or mask whose file is named by a detail of its subject,
// and returns how many images received one. The name must exist among the item fields, even when
// the selected images belong to families.
int CImagesView::SetFromField(bool mask, const QString& fieldName)
{
    if (IsReadOnly() || m_document.GetItemDetailFields().GetByName(fieldName).Name.isEmpty())
        return 0;
    const WaitCursor wait;
    const QStringList folders = GraphicFolders();
    // Graphics already added in this run, by field text, so that images sharing a value share one
    // graphic. For the values A, A, empty, B and A, where B leads to no file, A is added once and
    // the result is 3.
    std::map<CStringW, CObjectID> loaded;
    int set = 0;
    for (const CObjectID& image : GetSelectedImages()) {
        const CStringW value = GetMatchedDetailText(image, fieldName);
        if (value.empty())
            continue;
        CObjectID id;
        const auto found = loaded.find(value);
        if (found != loaded.end()) {
            id = found->second;
        } else {
            // A value without a file is skipped and not remembered, so it is resolved again for
            // the next image that has it.
            const CStringW path = ResolveGraphicName(m_document, value, folders);
            if (path.empty())
                continue;
            id = AddGraphicFile(mask, QString::fromStdU16String(path));
            if (id.IsEmpty())
                continue;
            // Stored only after the graphic was added successfully, so the map never holds an
            // empty id.
            loaded[value] = id;
        }
        GiveGraphic(mask, image, id);
        ++set;
    }
    return set;
}
