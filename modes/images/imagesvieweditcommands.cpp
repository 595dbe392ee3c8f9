// The images view's commands that bring pictures in from outside the job, edit them in
// another program, or copy chroma keys between images: edit image, background and mask from
// a file, face lines on and off, and the chroma-key copy, paste, undo and redo of the Edit menu.

#include "modes/images/imagesview.h"

#include "document/core/document.h"
#include "document/store/documentguards.h"
#include "document/ui/editimage.h"
#include "foundation/myexception.h"
#include "foundation/options.h"
#include "imaging/ovuimage.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString kFileFilter =
    QStringLiteral("Bitmap Files (*.bmp *.png *.jpg *.tif);;All Files (*.*)");

// The folder of the background and mask file dialogs, shared by both for the run.
QString& LastGraphicFolder()
{
    static QString folder;
    return folder;
}

} // namespace

std::optional<bool> CImagesView::OnUpdateEditCommand(int id)
{
    const bool writable = m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly();
    switch (id) {
    case ImagesCommand::EditImage: return writable && CEditImage::IsEditorSet() && HasSelection();
    case ImagesCommand::BackgroundSet:
    case ImagesCommand::MaskSet: return writable && HasSelection();
    case EditCommand::Copy:
    case EditCommand::Paste: return m_tool == ToolChromaKey && HasSelection();
    case ImagesCommand::ShowFaceLines: return true;
    case EditCommand::Undo: return m_tool == ToolChromaKey && m_document.CanUndo();
    case EditCommand::Redo: return m_tool == ToolChromaKey && m_document.CanRedo();
    default: return std::nullopt;
    }
}

bool CImagesView::OnEditCommand(int id)
{
    switch (id) {
    case ImagesCommand::EditImage:
        if (!IsReadOnly())
            EditImages(m_document, GetSelectedImages(), this);
        return true;
    case ImagesCommand::BackgroundSet:
    case ImagesCommand::MaskSet: {
        if (IsReadOnly())
            return true;
        const QString path = QFileDialog::getOpenFileName(this, QString(), LastGraphicFolder(), kFileFilter);
        if (path.isEmpty())
            return true;
        LastGraphicFolder() = path.left(path.size() - QFileInfo(path).fileName().size());
        SetFromFile(id == ImagesCommand::MaskSet, path);
        return true;
    }
    case ImagesCommand::ShowFaceLines:
        GetOptions().FaceLinesOn = !GetOptions().FaceLinesOn;
        InvalidateAllImages();
        return true;
    case EditCommand::Copy:
    case EditCommand::Paste:
        if (m_tool != ToolChromaKey || !HasSelection()) {
            QApplication::beep();
        } else if (id == EditCommand::Copy) {
            m_chromaKey = m_document.GetImageChromaKey(GetSelectedImages().first());
        } else {
            PasteChromaKey();
        }
        return true;
    case EditCommand::Undo:
    case EditCommand::Redo: {
        const bool undo = id == EditCommand::Undo;
        if (m_tool != ToolChromaKey || !(undo ? m_document.CanUndo() : m_document.CanRedo()))
            QApplication::beep();
        else if (undo)
            m_document.Undo();
        else
            m_document.Redo();
        return true;
    }
    default: return false;
    }
}

bool CImagesView::SetFromFile(bool mask, const QString& path)
{
    if (IsReadOnly())
        return false;
    // A file that does not load changes no image.
    const CObjectID id = AddGraphicFile(mask, path);
    if (id.IsEmpty())
        return false;
    const WaitCursor wait;
    ForEachSelected([&](const CObjectID& image) { GiveGraphic(mask, image, id); });
    return true;
}

CObjectID CImagesView::AddGraphicFile(bool mask, const QString& path)
{
    ovuImage::ImagePtr picture;
    if (ovuImage::CreateImage(&picture) != S_OK || !picture)
        THROW_HR(E_POINTER);
    if (picture->LoadFile(path, 0) != S_OK)
        return CObjectID();
    const CStringW name = QFileInfo(path).fileName().toStdU16String();
    return mask ? m_document.AddMask(picture, name) : m_document.AddBackground(picture, name, nullptr);
}

void CImagesView::GiveGraphic(bool mask, const CObjectID& image, const CObjectID& graphic)
{
    if (mask) {
        m_document.SetImageMask(image, graphic);
        m_document.SetImageMaskOn(image, true);
    } else {
        m_document.SetImageBackground(image, graphic);
        m_document.SetImageBackgroundOn(image, true);
    }
}

void CImagesView::PasteChromaKey()
{
    ForEachSelected([&](const CObjectID& image) {
        const ChromaKey own = m_document.GetImageChromaKey(image);
        ChromaKey key = m_chromaKey;
        key.Opaque = own.Opaque;
        key.Garbage = own.Garbage;
        m_document.SetImageChromaKey(image, key);
    });
    m_document.CommitUndoStep();
}
