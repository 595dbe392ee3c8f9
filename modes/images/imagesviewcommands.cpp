// The commands of the images view, their enabled states and the operations they share.

#include "modes/images/imagesview.h"

#include "document/core/document.h"
#include "document/images/imageprocessing.h"
#include "document/details/details.h"
#include "document/store/documentguards.h"
#include "document/ui/selectfielddlg.h"
#include "foundation/myexception.h"
#include "modes/common/selectedcells.h"
#include "modes/images/chromakeytool.h"
#include "modes/images/graphicnames.h"
#include "modes/images/heightsdlgs.h"
#include "modes/images/heightstool.h"
#include "modes/images/imagefacesdlg.h"
#include "modes/images/imagefacetools.h"
#include "modes/common/celllayout.h"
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
    int onId;
    int offId;
    void (CTheDocument::*set)(const CObjectID& image, bool on);
    bool guarded;
};

constexpr ImageSwitch kImageSwitches[] = {
    {ImagesCommand::ImagesOff, ImagesCommand::ImagesOn, &CTheDocument::SetImageOff, false},
    {ImagesCommand::Tag, ImagesCommand::Untag, &CTheDocument::SetImageTagged, false},
    {ImagesCommand::BackgroundOn, ImagesCommand::BackgroundOff, &CTheDocument::SetImageBackgroundOn, true},
    {ImagesCommand::MaskOn, ImagesCommand::MaskOff, &CTheDocument::SetImageMaskOn, true},
};

// The commands that choose a tool: always enabled, checked while their tool is the one on.
constexpr std::pair<int, int> kToolCommands[] = {
    {ImagesCommand::ToolNone, CImagesView::ToolNone},       {ImagesCommand::ToolCrop, CImagesView::ToolCrop},
    {ImagesCommand::ToolSingle, CImagesView::ToolSingle},   {ImagesCommand::ToolHeights, CImagesView::ToolHeights},
    {ImagesCommand::ToolChromaKey, CImagesView::ToolChromaKey}, {ImagesCommand::ToolFaces, CImagesView::ToolFaces},
};

// The tool a command chooses; none for another command.
std::optional<int> ToolOfCommand(int id)
{
    for (const auto& [command, tool] : kToolCommands) {
        if (command == id)
            return tool;
    }
    return std::nullopt;
}

} // namespace

bool CImagesView::CanChangeSelection()
{
    return m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly() && HasSelection();
}

std::optional<bool> CImagesView::OnUpdateCommand(int id)
{
    const bool open = m_document.HasStore() && m_document.IsOpen();
    const bool writable = open && !m_document.IsReadOnly();
    const auto anySelected = [this](auto test) {
        for (const CObjectID& image : GetSelectedImages()) {
            if (test(image))
                return true;
        }
        return false;
    };
    if (std::optional<bool> edit = OnUpdateEditCommand(id))
        return edit;
    if (std::optional<bool> chroma = m_chromaTool->OnUpdateCommand(id))
        return chroma;
    if (ToolOfCommand(id))
        return true;
    switch (id) {
    case ImagesCommand::Refill:
    case ImagesCommand::Activate:
    case ImagesCommand::ShowFileNames:
    case ImagesCommand::ShowTagged:
        return true;
    case ImagesCommand::DetectHeights: return open && m_tool == ToolHeights && HasSelection();
    case ImagesCommand::HeightSettings: return writable;
    case EditCommand::Delete:
    case ImagesCommand::Remove:
        return writable && HasSelection() && m_list->hasFocus();
    case ImagesCommand::InsertBlank:
        return writable && !m_document.HasIndexedImages(ImageTypeIndividual) && HasSelection();
    case ImagesCommand::AddBlank:
        return writable && !m_document.HasIndexedImages(ImageTypeIndividual);
    case ImagesCommand::ImagesOff:
        return open && anySelected([this](const CObjectID& image) { return !m_document.IsImageOff(image); });
    case ImagesCommand::ImagesOn:
        return open && anySelected([this](const CObjectID& image) { return m_document.IsImageOff(image); });
    case ImagesCommand::Tag:
        return open && anySelected([this](const CObjectID& image) { return !m_document.IsImageTagged(image); });
    case ImagesCommand::Untag:
        return open && anySelected([this](const CObjectID& image) { return m_document.IsImageTagged(image); });
    case ImagesCommand::ArrangeOff:
    case ImagesCommand::ArrangeOn:
        return m_tool != ToolSingle;
    case ImagesCommand::CellSize:
        return m_tool != ToolSingle && !m_cellArrange.IsLocked;
    case ImagesCommand::LockCellSize:
        return m_tool != ToolSingle && (m_cellArrange.IsLocked || !rect().isEmpty());
    case ImagesCommand::DeleteWithSubject:
    case ImagesCommand::Refresh:
    case ImagesCommand::RenamedRefresh:
    case ImagesCommand::RotateLeft:
    case ImagesCommand::RotateRight:
    case ImagesCommand::Rotate180:
    case ImagesCommand::SlightlyRight:
    case ImagesCommand::SlightlyLeft:
        return writable && HasSelection();
    case ImagesCommand::Duplicate:
    case ImagesCommand::BackgroundFromField:
    case ImagesCommand::MaskFromField:
    case ImagesCommand::BackgroundOn:
    case ImagesCommand::BackgroundOff:
    case ImagesCommand::MaskOn:
    case ImagesCommand::MaskOff:
        return open && !m_document.IsReadOnly() && HasSelection();
    case EditCommand::SelectAll:
        return m_list->GetCellCount() > 0;
    case FacesBarCommand::RedrawLines:
        return true;
    case ImagesCommand::RecognizeFaces:
    case FacesBarCommand::Detect:
        return HasSelection();
    case FacesBarCommand::DetectAndCrop: return (m_tool == ToolNone || m_tool == ToolCrop) && HasSelection();
    case FacesBarCommand::Compare: return m_list->GetSelectedCount() == 1 || m_list->GetSelectedCount() == 2;
    default:
        return std::nullopt;
    }
}

bool CImagesView::IsCommandChecked(int id)
{
    if (const std::optional<bool> layout = CellLayoutChecked(kImageCellLayout, m_cellArrange, id))
        return *layout;
    if (const std::optional<int> tool = ToolOfCommand(id))
        return m_tool == *tool;
    switch (id) {
    case ImagesCommand::ShowFileNames: return GetOptions().ViewImageTags;
    case ImagesCommand::ShowTagged: return GetOptions().ViewImageTagged;
    case ImagesCommand::ShowFaceLines: return GetOptions().FaceLinesOn;
    default: return m_chromaTool->IsCommandChecked(id);
    }
}

bool CImagesView::OnCommand(int id)
{
    const auto each = [this](auto work) {
        if (IsReadOnly())
            return;
        const WaitCursor wait;
        ForEachSelected(work);
    };
    if (OnEditCommand(id) || m_chromaTool->OnCommand(id))
        return true;
    if (RunCellLayoutCommand(id, kImageCellLayout, *this, *m_list, m_cellArrange, CellGridStart::Arranged,
                             [this] { ApplyCellLayout(); }, [this] { SaveCellArrange(); }))
        return true;
    for (const ImageSwitch& flag : kImageSwitches) {
        if (id != flag.onId && id != flag.offId)
            continue;
        const auto set = [&](const CObjectID& image) { (m_document.*flag.set)(image, id == flag.onId); };
        if (flag.guarded)
            each(set);
        else
            ForEachSelected(set);
        return true;
    }
    if (const std::optional<int> tool = ToolOfCommand(id)) {
        SetTool(*tool);
        return true;
    }
    switch (id) {
    case ImagesCommand::Refill: CImagesView::Refill(); return true;
    case ImagesCommand::Activate: m_list->setFocus(); return true;
    case ImagesCommand::RecognizeFaces:
    case FacesBarCommand::Detect: {
        const WaitCursor wait;
        ImageFaceTools::DetectFaces(*this);
        return true;
    }
    case FacesBarCommand::DetectAndCrop: {
        const WaitCursor wait;
        ImageFaceTools::AutoCropByFace(*this);
        return true;
    }
    case FacesBarCommand::RedrawLines: InvalidateAllImages(); return true;
    case FacesBarCommand::Compare: {
        const QList<CObjectID> selected = GetSelectedImages();
        if (selected.size() == 1)
            ImageFaceTools::ShowFaceInfo(m_document, selected[0]);
        else if (selected.size() == 2)
            ImageFaceTools::CompareFaces(m_document, selected[0], selected[1]);
        return true;
    }
    case ImagesCommand::DetectHeights: {
        const WaitCursor wait;
        m_heights->DetectSelectedHeights();
        return true;
    }
    case ImagesCommand::HeightSettings: {
        if (IsReadOnly())
            return true;
        CHeightSettingsDlg dialog(m_document.GetHeightSettings(), this);
        if (dialog.exec() == QDialog::Accepted)
            m_document.SetHeightSettings(dialog.GetSettings());
        return true;
    }
    case EditCommand::Delete:
    case ImagesCommand::Remove: RemoveSelected(false); return true;
    case ImagesCommand::DeleteWithSubject: RemoveSelected(true); return true;
    case ImagesCommand::InsertBlank: InsertBlankImages(); return true;
    case ImagesCommand::AddBlank: AddBlankImage(); return true;
    case ImagesCommand::ShowFileNames:
    case ImagesCommand::ShowTagged: {
        bool& shown = id == ImagesCommand::ShowFileNames ? GetOptions().ViewImageTags : GetOptions().ViewImageTagged;
        shown = !shown;
        m_list->Redraw();
        return true;
    }
    case ImagesCommand::Refresh: each([this](const CObjectID& image) { m_document.RefreshImage(image); }); return true;
    case ImagesCommand::RenamedRefresh: each([this](const CObjectID& image) { m_document.RefreshRenamedImage(image); }); return true;
    case ImagesCommand::RotateRight: each([this](const CObjectID& image) { m_document.RotateImageRight(image); }); return true;
    case ImagesCommand::RotateLeft: each([this](const CObjectID& image) { m_document.RotateImageLeft(image); }); return true;
    case ImagesCommand::Rotate180: each([this](const CObjectID& image) { m_document.RotateImage180(image); }); return true;
    case ImagesCommand::SlightlyRight: each([this](const CObjectID& image) { m_document.SetImageRotation(image, -5); }); return true;
    case ImagesCommand::SlightlyLeft: each([this](const CObjectID& image) { m_document.SetImageRotation(image, 5); }); return true;
    case ImagesCommand::Duplicate: DuplicateSelected(); return true;
    case EditCommand::SelectAll: SelectAll(); return true;
    case ImagesCommand::BackgroundFromField:
    case ImagesCommand::MaskFromField: {
        if (IsReadOnly())
            return true;
        // Remembered for the run of the program, one field for backgrounds and one for masks.
        static QString backgroundField;
        static QString maskField;
        QString& remembered = id == ImagesCommand::MaskFromField ? maskField : backgroundField;
        CSelectFieldDlg dialog(m_document.GetItemDetailFields(), QStringLiteral("Set Background From Field"), QString(),
                               remembered, this);
        if (dialog.exec() != QDialog::Accepted)
            return true;
        remembered = dialog.GetFieldName();
        SetFromField(id == ImagesCommand::MaskFromField, remembered);
        return true;
    }
    default: return false;
    }
}

void CImagesView::RemoveSelected(bool withSubjects)
{
    if (IsReadOnly() || (!withSubjects && !m_list->hasFocus()))
        return;
    const QList<CObjectID> images = GetSelectedImages();
    if (images.isEmpty() || AfxMessageBox(kConfirmDelete, MB_YESNO) != IDYES)
        return;
    if (!withSubjects) {
        m_document.RemoveImages(images);
    } else {
        for (const CObjectID& image : images) {
            const CObjectID entry = m_document.GetImageMatchEntry(image);
            if (!entry.IsEmpty()) {
                if (m_document.IsMatchedToItem(entry))
                    m_document.RemoveItem(m_document.GetMatchItem(entry));
                else if (m_document.IsMatchedToFamily(entry))
                    m_document.RemoveFamily(m_document.GetMatchFamily(entry));
                m_document.RemoveMatchObject(entry);
                m_document.RemoveBlankMatch(entry);
            }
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
    for (size_t i = 0; i < cells.size(); ++i)
        m_document.AddImage(ImageTypeIndividual, cells[i].index + int(i), CNewImageInfo(), 0, &processing);
}

void CImagesView::AddBlankImage()
{
    if (IsReadOnly())
        return;
    const CImageProcessing processing;
    m_document.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, &processing);
}

void CImagesView::DuplicateSelected()
{
    if (IsReadOnly())
        return;
    const WaitCursor wait;
    QList<CObjectID> copies;
    for (const CObjectID& image : GetSelectedImages())
        copies << m_document.DuplicateImage(image, true);
    SelectImages(copies);
}

void CImagesView::SelectAll()
{
    m_notifySelection = false;
    for (int index = 0; index < m_list->GetCellCount(); ++index)
        m_list->SetSelected(index, true);
    m_notifySelection = true;
    FireSelectionChange();
}


CStringW CImagesView::GetMatchedDetailText(const CObjectID& image, const QString& fieldName)
{
    if (!m_document.HasImageMatchEntry(image))
        return CStringW();
    const CObjectID entry = m_document.GetImageMatchEntry(image);
    if (entry.IsEmpty())
        return CStringW();
    if (m_document.IsMatchedToItem(entry)) {
        const CDetailsField& field = m_document.GetItemDetailFields().GetByName(fieldName);
        if (field.Name.isEmpty())
            return CStringW();
        return VariantToDisplayText(m_document.GetItemDetailValue(m_document.GetMatchItem(entry), field.Id)).toStdU16String();
    }
    if (m_document.IsMatchedToFamily(entry)) {
        const CDetailsField& field = m_document.GetFamilyDetailFields().GetByName(fieldName);
        if (field.Name.isEmpty())
            return CStringW();
        return VariantToDisplayText(m_document.GetFamilyDetailValue(m_document.GetMatchFamily(entry), field.Id))
            .toStdU16String();
    }
    return CStringW();
}

int CImagesView::SetFromField(bool mask, const QString& fieldName)
{
    if (IsReadOnly() || m_document.GetItemDetailFields().GetByName(fieldName).Name.isEmpty())
        return 0;
    const WaitCursor wait;
    const QStringList folders = GraphicFolders();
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
            const CStringW path = ResolveGraphicName(m_document, value, folders);
            if (path.empty())
                continue;
            id = AddGraphicFile(mask, QString::fromStdU16String(path));
            if (id.IsEmpty())
                continue;
            loaded[value] = id;
        }
        GiveGraphic(mask, image, id);
        ++set;
    }
    return set;
}
