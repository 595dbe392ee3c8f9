/*
 * Edits a working copy of one graphic value and leaves it to the caller to fetch the result.
 * m_kind says which of the picture fields counts; the others may hold leftovers. Transparency is
 * kept apart from the bitmap as either m_color or m_mask, while the bitmap itself also carries it
 * so that the preview can show it. The button handlers and the preview click run inside
 * RunCommand, change these fields and end in ShowChanged, which repaints, enables OK and refreshes
 * the other controls.
 */
#include "document/ui/graphicdlg.h"

#include "controls/dialogunits.h"
#include "document/ui/bitmapdraw.h"
#include "document/resources/graphicsettings.h"
#include "document/store/documentguards.h"
#include "document/ui/controlid.h"
#include "document/ui/editimage.h"
#include "document/ui/filedialogs.h"
#include "foundation/comerror.h"
#include "foundation/geometry.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "platform/widetext.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

namespace {

const QString kCaption = QStringLiteral("Graphic value");
const QString kOpenGraphic = QStringLiteral("Open Graphic");

const QColor kPreviewBackground(204, 204, 204);
const QColor kHatch(192, 192, 192);

// Throws on a failed HRESULT, so its callers have to run inside RunCommand.
void Check(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

ovuImage::ImagePtr NewImage()
{
    ovuImage::ImagePtr image;
    if (FAILED(ovuImage::CreateImage(&image)))
        return nullptr;
    return image;
}

// A copy of the picture, or null when none can be made.
ovuImage::ImagePtr CopyOf(const ovuImage::ImagePtr& source)
{
    if (!source)
        return nullptr;
    ovuImage::ImagePtr copy = NewImage();
    if (!copy || FAILED(copy->CopyFrom(source.get())))
        return nullptr;
    return copy;
}

// The static inside the function is built on first use, so a dialog can be installed however early
// that happens. It starts empty, which stands for no mask dialog.
std::function<bool(QWidget*, ovuImage::ImagePtr&)>& InstalledMaskDialog()
{
    static std::function<bool(QWidget*, ovuImage::ImagePtr&)> dialog;
    return dialog;
}

// A path takes precedence over the bitmap. The picture goes in and comes out under the same empty
// name, so the two calls must agree on it. Null means that the editor did not take the bitmap,
// that DoIt returned false or that there is no edited image.
ovuImage::ImagePtr EditInEditor(QWidget* parent, const QString& path, const ovuImage::ImagePtr& bitmap)
{
    CEditImage editor;
    if (!path.isEmpty())
        editor.AddFile(QString(), path);
    else if (!editor.AddImage(QString(), bitmap))
        return nullptr;
    if (!editor.DoIt(parent))
        return nullptr;
    return editor.GetEditedImage(QString());
}

} // namespace

CGraphicDlgServices CGraphicDlgServices::Program()
{
    CGraphicDlgServices services;
    services.chooseFile = [](QWidget* parent, const QString& folder) {
        CFileGraphicOpenDlg dialog(kOpenGraphic, folder, parent);
        // value(0) gives an empty string for an empty list, so an accepted dialog without a file
        // counts as cancelled.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // This copies the function installed at this moment; services made earlier do not see a later
    // InstallMaskDialog.
    services.chooseMask = InstalledMaskDialog();
    services.edit = EditInEditor;
    return services;
}

void CGraphicDlgServices::InstallMaskDialog(std::function<bool(QWidget*, ovuImage::ImagePtr&)> dialog)
{
    InstalledMaskDialog() = std::move(dialog);
}

CGraphicDlg::CGraphicDlg(const CGraphicNamedValue& named, QWidget* parent, CGraphicDlgServices services)
    : QDialog(parent), m_services(std::move(services)), m_path(named.Path), m_source(named.Source)
{
    const CGraphicValue& value = named.value;
    // The bitmap is copied because picking a colour, setting a mask and accepting all alter it in
    // place, which must not reach the caller's value. When the copy fails, m_kind stays Empty and
    // the dialog opens without a picture.
    if (value.kind == CGraphicValue::Bitmap) {
        m_bitmap = CopyOf(value.bitmap);
        if (m_bitmap) {
            m_kind = CGraphicValue::Bitmap;
            m_color = value.transparencyColor;
            m_mask = value.mask;
        }
    } else if (value.kind == CGraphicValue::Vector && value.vectorImage) {
        // Only a picture that copies is taken; the value's own is held as it is.
        ovuImage::VectorImagePtr check;
        if (SUCCEEDED(ovuImage::CreateVectorImage(&check)) && check
            && SUCCEEDED(check->CopyFrom(value.vectorImage.get()))) {
            m_kind = CGraphicValue::Vector;
            m_vector = value.vectorImage;
        }
    }

    setWindowTitle(kCaption);
    const DialogUnits du(font());
    setFixedSize(du.x(247), du.y(199));
    // Positions are given in dialog units and converted with the dialog's font, as is the fixed
    // size of the dialog.
    const auto place = [&](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(du.rect(x, y, w, h));
        widget->setProperty("controlId", id);
    };
    const auto button = [&](const QString& text, int id, int x, int y) {
        auto* b = new QPushButton(text, this);
        place(b, id, x, y, 50, 14);
        return b;
    };
    m_ok = button(tr("OK"), 1, 190, 160);
    m_ok->setDefault(true);
    m_cancel = button(tr("Cancel"), 2, 190, 179);
    m_selectFile = button(tr("&Select file ..."), IDC_SELECT_FILE, 7, 7);
    m_sourceText = new QLabel(this);
    place(m_sourceText, IDC_SOURCE, 62, 10, 177, 8);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(du.rect(7, 26, 233, 1).adjusted(0, 0, 0, 1));
    m_pickText = new QLabel(tr("Click on the bitmap to pick color for transparency mask"), this);
    place(m_pickText, IDC_PICK_TEXT, 7, 33, 233, 8);
    m_preview = new COwnerCtl(this);
    m_preview->Create(WS_VISIBLE, du.rect(7, 44, 177, 148), this, IDC_PREVIEW);
    m_maskFile = button(tr("Mask &file ..."), IDC_MASK_FILE, 190, 44);
    m_noMask = button(tr("&No mask"), IDC_NO_MASK, 190, 64);
    m_edit = button(tr("E&dit"), IDC_EDIT, 190, 120);
    m_empty = button(tr("&Empty"), IDC_EMPTY, 190, 140);

    connect(m_ok, &QPushButton::clicked, this, &CGraphicDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CGraphicDlg::reject);
    connect(m_selectFile, &QPushButton::clicked, this, [this] { RunCommand([this] { OnSelectFile(); }); });
    connect(m_maskFile, &QPushButton::clicked, this, [this] { RunCommand([this] { OnMaskFile(); }); });
    connect(m_noMask, &QPushButton::clicked, this, [this] { RunCommand([this] { OnNoMask(); }); });
    connect(m_edit, &QPushButton::clicked, this, [this] { RunCommand([this] { OnEdit(); }); });
    connect(m_empty, &QPushButton::clicked, this, [this] { RunCommand([this] { OnEmpty(); }); });

    // m_changed is still false here, so UpdateControls starts with OK disabled.
    m_sourceText->setText(AsQString(m_source));
    UpdateControls();
}

CGraphicDlg::~CGraphicDlg() = default;

QWidget* CGraphicDlg::control(int id) const { return ControlById(*this, id); }

// A colour wins over a mask. The handlers keep at most one of them set: picking a colour drops the
// mask, and choosing a mask resets the colour.
CGraphicValue CGraphicDlg::GetGraphicValue() const
{
    const GraphicKey noKey = {};
    switch (m_kind) {
    case CGraphicValue::Bitmap:
        if (m_color != ovuImage::NO_COLOR)
            return CGraphicValue(m_bitmap, m_color, noKey);
        if (m_mask)
            return CGraphicValue(m_bitmap, m_mask, noKey);
        return CGraphicValue(m_bitmap, noKey);
    case CGraphicValue::Vector:
        return CGraphicValue(m_vector, noKey);
    default:
        return CGraphicValue();
    }
}

void CGraphicDlg::UpdateControls()
{
    const bool bitmap = m_kind == CGraphicValue::Bitmap;
    m_empty->setEnabled(m_kind != CGraphicValue::Empty);
    // Edit needs something to hand over: a bitmap that has no source, or a source whose file path
    // is known. A source without a path leaves the button disabled.
    m_edit->setEnabled((bitmap && m_source.empty()) || (!m_source.empty() && !m_path.empty()));
    m_pickText->setEnabled(bitmap);
    // chooseMask counts as false while no function is set, which also disables the button.
    m_maskFile->setEnabled(bitmap && m_services.chooseMask);
    m_noMask->setEnabled(bitmap && (m_color != ovuImage::NO_COLOR || m_mask));
    m_ok->setEnabled(m_changed);
}

// Stays 0 by 0 when there is no picture to ask.
QSize CGraphicDlg::PictureSize() const
{
    LONG width = 0;
    LONG height = 0;
    if (m_kind == CGraphicValue::Bitmap && m_bitmap) {
        m_bitmap->GetWidth(&width);
        m_bitmap->GetHeight(&height);
    } else if (m_kind == CGraphicValue::Vector && m_vector) {
        m_vector->GetWidth(&width);
        m_vector->GetHeight(&height);
    }
    return QSize(width, height);
}

// Leaves a twentieth of the control free on each side before fitting the picture. A client area
// 200 pixels wide gives dx = 10 and leaves 180 for the picture. Painting and clicking both use
// this rectangle, so a click lands on the pixel that was drawn there.
QRect CGraphicDlg::PreviewRect() const
{
    if (m_kind == CGraphicValue::Empty)
        return QRect();
    const QRect client = m_preview->ClientRect();
    const int dx = client.width() / 20;
    const int dy = client.height() / 20;
    const QSize size = PictureSize();
    return ScaleToFit(client.adjusted(dx, dy, -dx, -dy), size.width(), size.height());
}

void CGraphicDlg::OnCtlPaint(COwnerCtl*, QPainter& dc, const QRect&, const QRect& update)
{
    dc.fillRect(update, kPreviewBackground);
    if (m_kind == CGraphicValue::Empty)
        return;
    const QRect target = PreviewRect();
    // The white and the hatch go below the picture, so they show through wherever it is
    // transparent.
    dc.fillRect(target, Qt::white);
    dc.fillRect(target, QBrush(kHatch, Qt::DiagCrossPattern));
    if (m_kind == CGraphicValue::Bitmap)
        DrawBitmap(dc, m_bitmap, target);
    else if (m_vector)
        m_vector->Draw(&dc, QRectF(target));
}

// Builds the image from which clicked colours are read and keeps it for later clicks. It has the
// size of the preview rectangle, so a position in the preview maps to a pixel without scaling.
// Code that replaces m_bitmap must reset m_pickCopy, or clicks would read colours of the old
// picture.
bool CGraphicDlg::MakePickCopy()
{
    if (!m_pickCopy.isNull())
        return true;
    const QRect target = PreviewRect();
    ovuImage::ImagePtr copy = CopyOf(m_bitmap);
    if (!copy || target.isEmpty())
        return false;
    // The colour under the pointer is the picture's own, whatever shows transparent now.
    Check(copy->ClearMask());
    // Works on the copy, so the bitmap itself keeps its resolution.
    Check(copy->ResampleAlt(target.width(), target.height(), 24));
    QImage pixels(target.size(), QImage::Format_RGB32);
    pixels.fill(Qt::white);
    QPainter painter(&pixels);
    DrawBitmap(painter, copy, pixels.rect());
    // Ended before the image is assigned, because a QImage that is still being painted on cannot
    // simply be shared.
    painter.end();
    m_pickCopy = pixels;
    return true;
}

void CGraphicDlg::OnCtlLButtonDown(COwnerCtl*, UINT, int x, int y)
{
    RunCommand([&] {
        if (m_kind != CGraphicValue::Bitmap || !MakePickCopy())
            return;
        // Clicks in the margin around the picture are ignored.
        const QRect target = PreviewRect();
        if (!target.contains(x, y))
            return;
        m_mask.reset();
        // With the target's left edge at 10, a click at x = 25 reads column 15. The upper limits
        // keep the index within the copy.
        const QRgb pixel = m_pickCopy.pixel(std::min(x - target.left(), m_pickCopy.width() - 1),
                                            std::min(y - target.top(), m_pickCopy.height() - 1));
        // Red goes into the lowest byte, unlike in QRgb. Red 255, green 128, blue 0 gives 255 +
        // 128 * 256 = 33023, or 0x0080FF.
        const DWORD color = DWORD(qRed(pixel)) | DWORD(qGreen(pixel)) << 8 | DWORD(qBlue(pixel)) << 16;
        WaitCursor wait;
        // m_color follows only after the bitmap has taken the colour, since Check leaves here on
        // failure.
        Check(m_bitmap->SetMaskColor(color));
        m_color = color;
        ShowChanged();
    });
}

// Tries the file as a bitmap first and as a vector picture second. The dialog's fields change only
// after one of the two has loaded, so a file that is neither leaves the current picture in place.
void CGraphicDlg::OnSelectFile()
{
    GraphicSettings& settings = GraphicSettings::Current();
    const QString path = m_services.chooseFile ? m_services.chooseFile(this, settings.Path) : QString();
    if (path.isEmpty())
        return;
    WaitCursor wait;
    // Remembered before loading, so the next file dialog starts in this folder even when the file
    // turns out to be unusable.
    settings.Path = GetPathFolder(path);

    ovuImage::ImagePtr image = NewImage();
    if (!image)
        return;
    std::shared_ptr<ovuImage::IImageFileInfo> info;
    // Asked for before the load, but read only after it has succeeded. Without this interface the
    // file counts as having no transparency.
    ovuImage::QueryInterface(image, &info);
    image->SetOption(0);
    image->SetStreamOptions(1, 0);
    if (FAILED(image->LoadFile(path, 24))) {
        ovuImage::VectorImagePtr vector;
        if (FAILED(ovuImage::CreateVectorImage(&vector)) || !vector || FAILED(vector->LoadFile(path)))
            return; // neither a bitmap nor a vector picture: nothing changes
        // A vector picture is always kept whole in the job.
        m_kind = CGraphicValue::Vector;
        m_vector = vector;
        m_bitmap.reset();
        m_mask.reset();
        m_color = ovuImage::NO_COLOR;
        m_pickCopy = QImage();
        m_source.clear();
        m_path.clear();
    } else {
        DWORD color = ovuImage::NO_COLOR;
        ovuImage::ImagePtr mask;
        LONG transparency = ovuImage::TRANSPARENCY_NONE;
        if (info) {
            info->GetTransparencyKind(&transparency);
            if (transparency == ovuImage::TRANSPARENCY_COLOR) {
                info->GetTransparencyColor(&color);
                // A file may announce a colour or a mask and then not deliver one; it is then
                // treated as having none, so that the mask is cleared below.
                if (color == ovuImage::NO_COLOR)
                    transparency = ovuImage::TRANSPARENCY_NONE;
            } else if (transparency == ovuImage::TRANSPARENCY_MASK) {
                info->GetTransparencyMask(&mask);
                if (!mask)
                    transparency = ovuImage::TRANSPARENCY_NONE;
            }
        }
        if (transparency == ovuImage::TRANSPARENCY_NONE)
            Check(image->ClearMask());
        m_kind = CGraphicValue::Bitmap;
        m_bitmap = image;
        m_color = color;
        m_mask = mask;
        m_vector.reset();
        m_pickCopy = QImage();
        // When files are referenced, m_path keeps the full path for the editor, while m_source
        // holds what is shown and returned. For art/logo.png with KeepPath off, the source is just
        // logo.png. Otherwise both are cleared, and Edit works on the bitmap itself.
        if (settings.Reference) {
            m_path = AsCString(path);
            m_source = settings.KeepPath ? AsCString(path) : AsCString(GetPathFileName(path));
        } else {
            m_path.clear();
            m_source.clear();
        }
    }
    m_sourceText->setText(AsQString(m_source));
    ShowChanged();
}

void CGraphicDlg::OnMaskFile()
{
    // The dialog gets its own pointer, so Cancel leaves m_mask as it was.
    ovuImage::ImagePtr mask = m_mask;
    if (!m_services.chooseMask || !m_services.chooseMask(this, mask))
        return;
    m_color = ovuImage::NO_COLOR;
    m_mask = mask;
    WaitCursor wait;
    // An accepted dialog may return null, which removes the transparency just as OnNoMask does.
    Check(mask ? m_bitmap->SetMaskImage(mask.get()) : m_bitmap->ClearMask());
    ShowChanged();
}

void CGraphicDlg::ShowChanged()
{
    m_preview->Redraw();
    // Set before UpdateControls, which takes the state of OK from it.
    m_changed = true;
    UpdateControls();
}

void CGraphicDlg::OnNoMask()
{
    m_color = ovuImage::NO_COLOR;
    m_mask.reset();
    Check(m_bitmap->ClearMask());
    ShowChanged();
}

// The colour and mask stay in the dialog's fields; the edited picture does not take them.
void CGraphicDlg::OnEdit()
{
    if (!m_services.edit)
        return;
    // A null result leaves the dialog untouched, including m_changed.
    const ovuImage::ImagePtr edited = m_services.edit(this, AsQString(m_path), m_bitmap);
    if (!edited)
        return;
    m_bitmap = edited;
    m_pickCopy = QImage();
    ShowChanged();
}

void CGraphicDlg::OnEmpty()
{
    // Only the kind decides from here on; a bitmap still held is neither drawn nor returned.
    // Clearing the path also turns Edit off, because m_source is kept and a source with a path
    // would enable it.
    m_kind = CGraphicValue::Empty;
    m_path.clear();
    m_sourceText->clear();
    ShowChanged();
}

// The transparency shown lives on in the dialog's fields and leaves with GetGraphicValue.
void CGraphicDlg::accept()
{
    // The bitmap goes out without its mask, since colour and mask travel separately in the value.
    // If clearing fails, the dialog stays open.
    if (!RunCommand([this] {
            if (m_kind == CGraphicValue::Bitmap && m_bitmap)
                Check(m_bitmap->ClearMask());
        }))
        return;
    QDialog::accept();
}
