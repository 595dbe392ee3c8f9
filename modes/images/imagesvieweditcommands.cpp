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
#include "modes/common/panecommands.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Builds the command rows whose handlers read picture files into the document and hand them to the
// selected images, and which carry one chroma key between images through m_chromaKey. Each row
// pairs a handler with a test of whether it can run. A picked file passes through SetFromFile,
// where AddGraphicFile loads and adds it once and GiveGraphic attaches the resulting id to the
// selected images. Copy must have filled m_chromaKey before Paste has that key to spread.
const QString kFileFilter =
    QStringLiteral("Bitmap Files (*.bmp *.png *.jpg *.tif);;All Files (*.*)");

// The folder of the background and mask file dialogs, shared by both for the run.
QString& LastGraphicFolder()
{
    // Constructed on the first call and kept until the program ends, so the first dialog opens
    // with an empty folder. Callers assign through the returned reference.
    static QString folder;
    return folder;
}

} // namespace

std::vector<CommandHandler> CImagesView::EditCommands()
{
    // The store and open tests short-circuit, so the read-only state is asked only of an open
    // document.
    const auto writable = [this] { return m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly(); };
    const auto keying = [this] { return m_tool == ToolChromaKey; };
    std::vector<CommandHandler> rows = {
        SharedLook({ImagesCommand::EditImage, "&Edit image ...\tCtrl+E",
                    [this] {
                        // Tested here as well as in the enable test, so the handler does nothing
                        // on a read-only view whichever way it is run.
                        if (!IsReadOnly())
                            EditImages(m_document, GetSelectedImages(), this);
                    },
                    [this, writable] { return writable() && CEditImage::IsEditorSet() && HasSelection(); }}),
        {ImagesCommand::ShowFaceLines,
         [this] {
             // The flag sits in the options rather than in one image, hence the redraw of all
             // images and not just the selected ones.
             GetOptions().FaceLinesOn = !GetOptions().FaceLinesOn;
             InvalidateAllImages();
         },
         [] { return true; }, [] { return GetOptions().FaceLinesOn; }},
    };
    // Adds two rows, background first and then mask. The handlers capture mask by value because
    // they run long after the loop variable is gone.
    for (const bool mask : {false, true}) {
        rows.push_back({mask ? ImagesCommand::MaskSet : ImagesCommand::BackgroundSet,
                        [this, mask] {
                            if (IsReadOnly())
                                return;
                            const QString path =
                                QFileDialog::getOpenFileName(this, QString(), LastGraphicFolder(), kFileFilter);
                            // Cancelling the dialog gives an empty path, and the remembered folder
                            // then stays as it was.
                            if (path.isEmpty())
                                return;
                            // Cuts the file name off and keeps the separator: "C:/pics/a.png" has
                            // 13 characters, less 5 leaves "C:/pics/". This happens before
                            // loading, so the folder is remembered even when the file turns out
                            // unreadable.
                            LastGraphicFolder() = path.left(path.size() - QFileInfo(path).fileName().size());
                            SetFromFile(mask, path);
                        },
                        [this, writable] { return writable() && HasSelection(); }});
    }
    // The chroma keys' copy and paste, undo and redo, for the chroma key tool only: elsewhere
    // the keys beep.
    const auto keyed = [keying](int id, std::function<bool()> can, std::function<void()> run) {
        // The lambdas hold copies of keying, can and run, since the row outlives this call.
        // Through keying and can they also hold the view's pointer, so the rows must not be used
        // after the view is gone.
        return CommandHandler{id,
                              [keying, can, run] {
                                  if (keying() && can())
                                      run();
                                  else
                                      QApplication::beep();
                              },
                              [keying, can] { return keying() && can(); }};
    };
    const auto selected = [this] { return HasSelection(); };
    // Only the first selected image gives its key. The selected test has to pass beforehand,
    // because first() needs a list that is not empty.
    rows.push_back(keyed(EditCommand::Copy, selected,
                         [this] { m_chromaKey = m_document.GetImageChromaKey(GetSelectedImages().first()); }));
    rows.push_back(keyed(EditCommand::Paste, selected, [this] { PasteChromaKey(); }));
    rows.push_back(keyed(EditCommand::Undo, [this] { return m_document.CanUndo(); }, [this] { m_document.Undo(); }));
    rows.push_back(keyed(EditCommand::Redo, [this] { return m_document.CanRedo(); }, [this] { m_document.Redo(); }));
    return rows;
}

bool CImagesView::SetFromFile(bool mask, const QString& path)
{
    // Refused before the file is read, because AddGraphicFile already changes the document by
    // adding the graphic.
    if (IsReadOnly())
        return false;
    // A file that does not load changes no image.
    const CObjectID id = AddGraphicFile(mask, path);
    if (id.IsEmpty())
        return false;
    const WaitCursor wait;
    // The selected images share the one id, so the file is added once however many of them there
    // are.
    ForEachSelected([&](const CObjectID& image) { GiveGraphic(mask, image, id); });
    return true;
}

CObjectID CImagesView::AddGraphicFile(bool mask, const QString& path)
{
    ovuImage::ImagePtr picture;
    // A picture object that cannot be created is thrown as an error, which keeps the empty id
    // below for the ordinary case of a file that does not load.
    if (ovuImage::CreateImage(&picture) != S_OK || !picture)
        THROW_HR(E_POINTER);
    if (picture->LoadFile(path, 0) != S_OK)
        return CObjectID();
    // The folder is dropped: "C:/pics/sky.png" is added under the name "sky.png".
    const CStringW name = QFileInfo(path).fileName().toStdU16String();
    return mask ? m_document.AddMask(picture, name) : m_document.AddBackground(picture, name, nullptr);
}

void CImagesView::GiveGraphic(bool mask, const CObjectID& image, const CObjectID& graphic)
{
    // Both kinds of graphic use the same id type, so the caller must pass the same mask value here
    // as to AddGraphicFile. The graphic is assigned first and switched on after, so an image whose
    // mask or background was off shows the new one.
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
    // Each image keeps its own Opaque and Garbage; the other members come from the copied key.
    ForEachSelected([&](const CObjectID& image) {
        const ChromaKey own = m_document.GetImageChromaKey(image);
        ChromaKey key = m_chromaKey;
        key.Opaque = own.Opaque;
        key.Garbage = own.Garbage;
        m_document.SetImageChromaKey(image, key);
    });
    // Committed once after the loop, so pasting to five images closes one undo step and not five.
    m_document.CommitUndoStep();
}
