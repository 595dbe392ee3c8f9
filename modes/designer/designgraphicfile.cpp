/*
 * Turns a picture file into a frame object that a design can hold, either a vector frame or a
 * bitmap frame. A chosen path is tried as a vector picture first and as a bitmap second. A bitmap
 * then passes through the mask dialog, and the transparency chosen there is worked into its pixels
 * before a frame is made around it. Loaders answer null for "not this kind", so that the next kind
 * can be tried, and raise an error for other failures.
 */
#include "modes/designer/designgraphicfile.h"

#include "document/ui/bitmapmaskdlg.h"
#include "document/ui/filedialogs.h"
#include "foundation/comerror.h"
#include "foundation/pathsettings.h"
#include "imaging/imagetools.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

using namespace ovuImage;

namespace {

// The one failure of LoadFile that is turned into null instead of an exception.
const HRESULT kNotThisKind = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

QStringList GraphicFilters()
{
    return {QStringLiteral("Graphic Files") + QStringLiteral(" (*.bmp *.png *.jpg *.tif *.wmf *.emf)"), // 579
            QStringLiteral("Bitmap Files") + QStringLiteral(" (*.bmp *.png *.jpg *.tif)"),               // 580
            QStringLiteral("Vector Files") + QStringLiteral(" (*.wmf *.emf)"),                           // 581
            QStringLiteral("All Files") + QStringLiteral(" (*)")};                                       // 576
}

ImageObjectPtr NewObject(LONG kind)
{
    ImageObjectPtr object;
    ThrowIfFailed(CreateImageObject(kind, &object));
    return object;
}

// A new frame object of the kind, holding the picture.
template <class Frame, class Picture>
ImageObjectPtr FrameHolding(LONG kind, const Picture& picture)
{
    // The kind and the Frame type must belong together: an object of the kind that does not offer
    // Frame ends in E_NOINTERFACE.
    const ImageObjectPtr object = NewObject(kind);
    auto frame = std::dynamic_pointer_cast<Frame>(object);
    if (!frame)
        ThrowComError(E_NOINTERFACE);
    ThrowIfFailed(frame->SetImage(picture));
    return object;
}

} // namespace

QString GraphicFolder()
{
    return LastFolder(LastUsedFolder::DesignGraphics);
}

void SetGraphicFolder(const QString& folder)
{
    LastFolder(LastUsedFolder::DesignGraphics) = folder;
}

ImageObjectPtr LoadVectorGraphic(const QString& path)
{
    VectorImagePtr picture;
    ThrowIfFailed(CreateVectorImage(&picture));
    const HRESULT hr = picture->LoadFile(path);
    if (hr == kNotThisKind)
        return nullptr;
    ThrowIfFailed(hr);
    return FrameHolding<IVectorFrame>(KIND_VECTOR_FRAME, picture);
}

// Works in place on the image passed in, and leaves it untouched when it has neither a mask colour
// nor a mask image.
void ApplyBitmapMask(const ImagePtr& image)
{
    COLORREF color = NO_COLOR;
    ImagePtr mask;
    ThrowIfFailed(image->GetMaskColor(&color));
    ThrowIfFailed(image->GetMaskImage(&mask));
    if (color == NO_COLOR && !mask)
        return;
    LONG width = 0, height = 0;
    ThrowIfFailed(image->GetWidth(&width));
    ThrowIfFailed(image->GetHeight(&height));
    std::shared_ptr<IBitmapDrawObject> draw;
    ThrowIfFailed(CreateBitmapDrawObject(&draw));
    ThrowIfFailed(draw->SetImage(image));
    // The engine draws the picture with its mask; at its own size that is the masked pixels.
    QImage pixels(int(width), int(height), QImage::Format_ARGB32);
    // A new QImage has undefined contents, so whatever the masked drawing leaves out must be made
    // transparent first.
    pixels.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read below.
        QPainter painter(&pixels);
        ThrowIfFailed(std::dynamic_pointer_cast<IDrawObject>(draw)->Draw(&painter, QRectF(pixels.rect())));
    }
    ImagePtr masked;
    ThrowIfFailed(CreateImageFromPixels(pixels, &masked));
    // The image is overwritten rather than exchanged, so the caller's pointer now leads to the
    // masked picture.
    ThrowIfFailed(image->CopyFrom(masked.get()));
}

namespace {

// The file as a bitmap; null when it is none.
ImagePtr LoadBitmap(const QString& path)
{
    ImagePtr image;
    ThrowIfFailed(CreateImage(&image));
    const HRESULT hr = image->LoadFile(path, 24);
    if (hr == kNotThisKind)
        return nullptr;
    ThrowIfFailed(hr);
    return image;
}

// The mask must be applied before the frame is made; a cancelled dialog leaves the pixels as
// loaded and gives null.
ImageObjectPtr MaskedBitmapFrame(const ImagePtr& image, QWidget* parent)
{
    CBitmapMaskDlg dialog(image, parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    ApplyBitmapMask(image);
    return FrameHolding<IBitmapFrame>(KIND_BITMAP_FRAME, image);
}

} // namespace

ImageObjectPtr LoadBitmapGraphic(const QString& path, QWidget* parent)
{
    const ImagePtr image = LoadBitmap(path);
    return image ? MaskedBitmapFrame(image, parent) : nullptr;
}

ImageObjectPtr LoadGraphicFile(const QString& path, QWidget* parent)
{
    if (ImageObjectPtr vector = LoadVectorGraphic(path))
        return vector;
    // LoadBitmapGraphic would not do here: it gives null both for a file that is no bitmap and for
    // a cancelled dialog, and only the first may bring up the message.
    const ImagePtr image = LoadBitmap(path);
    if (!image) {
        AfxMessageBox(QStringLiteral("The file %1 is neither a vector picture nor a bitmap that can be read.")
                          .arg(QDir::toNativeSeparators(path)),
                      MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return MaskedBitmapFrame(image, parent);
}

ImageObjectPtr ChooseGraphicFile(QWidget* parent)
{
    CFileDialogBase dialog(QStringLiteral("Open"), GraphicFolder(), parent, GraphicFilters());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return nullptr;
    const QString path = dialog.selectedFiles().first();
    // Stored before loading, so the folder is remembered even when the file proves unreadable or
    // the mask dialog is cancelled.
    SetGraphicFolder(QFileInfo(path).absolutePath());
    return LoadGraphicFile(path, parent);
}
