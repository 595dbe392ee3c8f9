/*
 * Turns clicks and button presses into a mask on m_preview and a mode in m_mode, which accept then
 * replays on m_picture. PreviewArea is the shared geometry: painting, hit-testing and the colour
 * sample use the same rectangle, so a click lands on the pixel seen there. The colour comes from
 * m_sample, which is made from m_picture rather than from the preview, so a mask already being
 * tried out does not change what a click picks.
 */
#include "document/ui/bitmapmaskdlg.h"

#include "document/store/documentguards.h"
#include "document/ui/bitmapdraw.h"
#include "document/ui/imagemaskdlg.h"
#include "foundation/comerror.h"
#include "foundation/geometry.h"
#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void Check(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

} // namespace

// The drawing surface of the dialog. Being a nested class, it reads the dialog's private preview
// directly and hands left clicks back to PickAt in its own coordinates, the ones PreviewArea uses.
class CBitmapMaskDlg::Control : public QWidget {
public:
    explicit Control(CBitmapMaskDlg* dialog) : QWidget(dialog), m_dialog(dialog) { setMinimumSize(320, 220); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QRect area = m_dialog->PreviewArea();
        // Transparent parts show as hatching: the picture's own alpha as well as the mask.
        painter.fillRect(area, QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::DiagCrossPattern));
        RunCommand([&] {
            if (m_dialog->m_preview)
                DrawBitmap(painter, m_dialog->m_preview, area);
        });
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            RunCommand([&] { m_dialog->PickAt(event->pos()); });
    }

private:
    CBitmapMaskDlg* m_dialog;
};

CBitmapMaskDlg::CBitmapMaskDlg(ovuImage::ImagePtr picture, QWidget* parent) : QDialog(parent), m_picture(std::move(picture))
{
    setWindowTitle(QStringLiteral("Set Bitmap Mask"));
    // The chosen mask is copied out only after OK, so a cancelled dialog leaves the caller's mask
    // as it was.
    m_chooseMask = [](ovuImage::ImagePtr& mask, QWidget* owner) {
        CImageMaskDlg dialog(mask, owner);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        mask = dialog.GetMask();
        return true;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Click on the bitmap to pick color for transparency mask"), this));
    m_control = new Control(this);
    layout->addWidget(m_control, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* fromFile = buttons->addButton(QStringLiteral("From &file ..."), QDialogButtonBox::ActionRole);
    auto* reset = buttons->addButton(QStringLiteral("&Reset"), QDialogButtonBox::ActionRole);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(fromFile, &QPushButton::clicked, this, [this] { RunCommand([this] { ChooseFromFile(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { RunCommand([this] { ResetMask(); }); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 320);

    if (!m_picture)
        return;
    try {
        Check(ovuImage::CreateImage(&m_preview));
        Check(m_preview->CopyFrom(m_picture.get()));
        m_valid = true;
    } catch (const _com_error&) {
        // A picture that cannot be copied ends the dialog when it runs.
        m_preview.reset();
    }
}

QWidget* CBitmapMaskDlg::PreviewControl() const
{
    return m_control;
}

QRect CBitmapMaskDlg::PreviewArea() const
{
    // Leaves a twentieth free on each side: a control of 400 x 300 gives margins of 20 and 15 and
    // an inner area of 360 x 270, into which the picture is fitted.
    const QRect client = m_control->rect();
    const QRect inner = client.adjusted(client.width() / 20, client.height() / 20, -(client.width() / 20),
                                        -(client.height() / 20));
    LONG width = 0, height = 0;
    if (m_picture) {
        m_picture->GetWidth(&width);
        m_picture->GetHeight(&height);
    }
    return ScaleToFit(inner, int(width), int(height));
}

void CBitmapMaskDlg::MakeSampleBitmap()
{
    const QRect area = PreviewArea();
    ovuImage::ImagePtr sample;
    Check(ovuImage::CreateImage(&sample));
    Check(sample->CopyFrom(m_picture.get()));
    // The sample gets the size of the preview area, so one screen pixel matches one sample pixel
    // and PickAt needs no scaling. The lower bound of 1 keeps an area without extent from asking
    // for an empty picture.
    Check(sample->ResampleAlt(std::max(1, area.width()), std::max(1, area.height()), 24));
    m_sample = BitmapToQImage(sample);
}

int CBitmapMaskDlg::exec()
{
    if (!m_valid)
        return QDialog::Rejected;
    return QDialog::exec();
}

void CBitmapMaskDlg::PickAt(const QPoint& point)
{
    const QRect area = PreviewArea();
    // QRect::contains takes the right and bottom pixels; the area ends before them.
    if (point.x() < area.left() || point.y() < area.top() || point.x() >= area.left() + area.width() ||
        point.y() >= area.top() + area.height())
        return;
    // The sample is made on the first click and again after the area has changed its size; a mere
    // move of the area does not matter, as the lookup is relative to its corner.
    if (m_sample.size() != area.size())
        MakeSampleBitmap();
    const QRgb pixel = m_sample.pixel(point.x() - area.left(), point.y() - area.top());
    // Red goes into the lowest byte: red 0x12, green 0x34 and blue 0x56 give 0x563412.
    m_maskColor = ovuImage::COLORREF(qRed(pixel)) | ovuImage::COLORREF(qGreen(pixel)) << 8 |
                  ovuImage::COLORREF(qBlue(pixel)) << 16;
    m_mode = Colour;
    const WaitCursor wait;
    Check(m_preview->SetMaskColor(m_maskColor));
    m_control->update();
    m_ok->setEnabled(true);
}

void CBitmapMaskDlg::ChooseFromFile()
{
    // The chooser works on a copy of the pointer, so m_maskPicture changes only after the choice
    // is confirmed. An accepted null mask is a valid answer and clears the mask.
    ovuImage::ImagePtr mask = m_maskPicture;
    if (!m_chooseMask(mask, this))
        return;
    m_maskPicture = mask;
    {
        const WaitCursor wait;
        Check(m_maskPicture ? m_preview->SetMaskImage(m_maskPicture.get()) : m_preview->ClearMask());
    }
    m_control->update();
    m_mode = FromFile;
    m_ok->setEnabled(true);
}

void CBitmapMaskDlg::ResetMask()
{
    // m_maskPicture is kept, so a later "From file" starts with the mask chosen before.
    m_mode = Reset;
    Check(m_preview->ClearMask());
    m_control->update();
    m_ok->setEnabled(true);
}

void CBitmapMaskDlg::accept()
{
    // The dialog closes only when the mask was set; after a failure it stays open with the choice
    // intact. Mode Nothing leaves the picture untouched and closes too.
    const bool ok = RunCommand([this] {
        const WaitCursor wait;
        switch (m_mode) {
        case Colour: Check(m_picture->SetMaskColor(m_maskColor)); break;
        // No mask chosen in the file dialog leaves the picture without one.
        case FromFile: Check(m_maskPicture ? m_picture->SetMaskImage(m_maskPicture.get()) : m_picture->ClearMask()); break;
        case Reset: Check(m_picture->ClearMask()); break;
        default: break;
        }
    });
    if (ok)
        QDialog::accept();
}
