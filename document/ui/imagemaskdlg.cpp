/*
 * Lets the user load, generate or transform a mask picture and see the result at once. The buttons
 * share one path: each click calls OnCommand with the button's id, which replaces or alters
 * m_mask, after which the preview is repainted and the buttons are refreshed. A null m_mask means
 * no mask. InstallImageMaskDialog hands the dialog to the graphic dialog's services as a function,
 * so that code needs no knowledge of this class.
 */
#include "document/ui/imagemaskdlg.h"

#include "controls/numberbox.h"
#include "document/ui/graphicdlg.h"

#include "foundation/comerror.h"
#include "foundation/geometry.h"
#include "foundation/myexception.h"
#include "foundation/pathsettings.h"
#include "imaging/bitmapsources.h"
#include "platform/prompt.h"
#include "platform/safearray.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

void Check(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr, ovuImage::IID_IImage);
}

ovuImage::ImagePtr NewImage()
{
    ovuImage::ImagePtr image;
    Check(ovuImage::CreateImage(&image));
    return image;
}

// The preview rectangle: the area shrunk by a twentieth on each side, the picture fitted.
QRect PreviewRect(const QRect& area, const QSize& picture)
{
    const QRect inner = area.adjusted(area.width() / 20, area.height() / 20, -(area.width() / 20), -(area.height() / 20));
    return ScaleToFit(inner, picture.width(), picture.height());
}

} // namespace

// Makes a mask of a single grey pixel; percent must lie within 0 to 100. 0 gives 255 (white), 100
// gives 0 (black), and 50 gives 255 - 127 = 128, because the division drops the fraction. The
// pixel takes the way through a temporary file so that the image can be read with LoadFile; the
// directory is removed when the function returns.
ovuImage::ImagePtr MakeUniformMask(int percent)
{
    const int grey = 255 - percent * 255 / 100;
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(QColor(grey, grey, grey));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mask.png"));
    if (!pixel.save(file))
        ThrowComError(E_FAIL, ovuImage::IID_IImage);
    ovuImage::ImagePtr mask = NewImage();
    Check(mask->LoadFile(file, 24));
    return mask;
}

class CImageMaskDlg::Preview : public QWidget {
public:
    Preview(CImageMaskDlg* dialog) : QWidget(dialog), m_dialog(dialog) { setMinimumSize(160, 160); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(192, 192, 192));
        // Converting the mask can throw, and exceptions must not travel through Qt's event
        // handling.
        RunCommand([&] {
            const ovuImage::ImagePtr mask = m_dialog->m_mask;
            if (!mask)
                return;
            const QImage picture = BitmapToQImage(mask);
            if (!picture.isNull())
                painter.drawImage(PreviewRect(rect(), picture.size()), picture);
        });
    }

private:
    CImageMaskDlg* m_dialog;
};

// Returns a reference to the stored setting, so assigning to the result remembers a new folder.
QString& CImageMaskDlg::RememberedFolder()
{
    return LastFolder(LastUsedFolder::ImageMasks);
}

CImageMaskDlg::CImageMaskDlg(ovuImage::ImagePtr mask, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Set Mask"));
    // Inverting, turning and flipping alter the mask in place, so the dialog works on a copy and
    // the caller's mask survives Cancel.
    if (mask) {
        m_mask = NewImage();
        Check(m_mask->CopyFrom(mask.get()));
    }
    m_chooseFile = [this](const QString& folder, QString& path) {
        path = QFileDialog::getOpenFileName(this, QString(), folder,
                                            QStringLiteral("Bitmap Files (*.bmp *.png *.jpg *.tif);;All Files (*.*)"));
        return !path.isEmpty();
    };
    auto* layout = new QHBoxLayout(this);
    m_preview = new Preview(this);
    layout->addWidget(m_preview, 1);
    auto* column = new QVBoxLayout;
    layout->addLayout(column);
    // Each button is entered in m_buttons under its command id, which Button and UpdateButtons
    // look up.
    const auto button = [&](int id, const char* text) {
        auto* push = new QPushButton(QString::fromUtf8(text), this);
        m_buttons[id] = push;
        connect(push, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        return push;
    };
    column->addWidget(button(Load, "&Load"));
    auto* makeRow = new QHBoxLayout;
    m_percent = new QLineEdit(QStringLiteral("50"), this);
    m_percent->setMaximumWidth(50);
    makeRow->addWidget(m_percent);
    makeRow->addWidget(new QLabel(QStringLiteral("%"), this));
    makeRow->addWidget(button(Make, "&Make"));
    column->addLayout(makeRow);
    column->addWidget(button(None, "&None"));
    column->addWidget(button(Invert, "&Invert"));
    column->addWidget(button(RotateCW, "&Rotate CW"));
    column->addWidget(button(RotateCCW, "Rotate &CCW"));
    column->addWidget(button(FlipX, "Flip &X"));
    column->addWidget(button(FlipY, "Flip &Y"));
    column->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Must come after all buttons are made, since UpdateButtons uses the entries without checking
    // them.
    UpdateButtons();
}

// Uses find, as an id without a button should give null and not add an entry.
QPushButton* CImageMaskDlg::Button(int command) const
{
    const auto found = m_buttons.find(command);
    return found == m_buttons.end() ? nullptr : found->second;
}

void CImageMaskDlg::UpdateButtons()
{
    // These commands need a mask to work on; Load and Make stay enabled because they create one.
    for (int id : {None, Invert, RotateCW, RotateCCW, FlipX, FlipY})
        m_buttons[id]->setEnabled(m_mask != nullptr);
}

void CImageMaskDlg::OnCommand(int command)
{
    TRY_COMMAND
    {
        switch (command) {
        case Load: {
            QString path;
            if (!m_chooseFile(RememberedFolder(), path))
                break;
            RememberedFolder() = QFileInfo(path).absolutePath();
            m_mask = NewImage();
            Check(m_mask->LoadFile(path, 0));
            break;
        }
        case Make: {
            int percent = 0;
            // An entry that is not accepted leaves the current mask alone. The range 0 to 100 is
            // what MakeUniformMask needs.
            if (!ReadWholeNumberBox(m_percent, percent, QStringLiteral("Make (%)"), 0, 100))
                break;
            m_mask = MakeUniformMask(percent);
            break;
        }
        case None: m_mask.reset(); break;
        case Invert: {
            if (!m_mask)
                break;
            std::shared_ptr<ovuImage::IImageAdjust> adjust;
            Check(ovuImage::QueryInterface(m_mask, &adjust));
            // The first dimension of a SAFEARRAY varies fastest in memory, so the 256 entries of
            // one row lie together and row * 256 + i addresses them.
            SAFEARRAYBOUND bounds[2] = {{256, 0}, {4, 0}};
            VARIANT table;
            table.vt = VT_ARRAY | VT_UI1;
            table.parray = SafeArrayCreate(VT_UI1, 2, bounds);
            BYTE* bytes = nullptr;
            Check(SafeArrayAccessData(table.parray, reinterpret_cast<void**>(&bytes)));
            for (int row = 0; row < 4; ++row) {
                // Row 0 reverses the values, so 0 becomes 255 and 200 becomes 55. The other three
                // rows map each value to itself and change nothing.
                for (int i = 0; i < 256; ++i)
                    bytes[row * 256 + i] = BYTE(row == 0 ? 255 - i : i);
            }
            SafeArrayUnaccessData(table.parray);
            Check(adjust->Adjust(table));
            break;
        }
        // The engine turns clockwise by a fraction of a turn.
        case RotateCW:
            if (m_mask)
                Check(m_mask->Rotate(0.25f));
            break;
        case RotateCCW:
            // Three quarters of a turn clockwise end where one quarter counterclockwise does.
            if (m_mask)
                Check(m_mask->Rotate(0.75f));
            break;
        case FlipX:
        case FlipY: {
            std::shared_ptr<ovuImage::IImageProcessing> processing;
            // A mask without this interface is left as it is, whereas Invert raises an error in
            // the same case.
            if (!m_mask || FAILED(ovuImage::QueryInterface(m_mask, &processing)))
                break;
            Check(command == FlipX ? processing->FlipHorizontal() : processing->FlipVertical());
            break;
        }
        default: break;
        }
    }
    CATCH_COMMAND
    m_preview->update();
    // A command can create or drop the mask, which decides whether the transforming buttons are
    // usable.
    UpdateButtons();
}

// Has to run before CGraphicDlgServices::Program is called for a dialog, because Program copies
// the function installed at that time.
void InstallImageMaskDialog()
{
    CGraphicDlgServices::InstallMaskDialog([](QWidget* parent, ovuImage::ImagePtr& mask) {
        CImageMaskDlg dialog(mask, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Written only after OK, so on Cancel the caller's mask pointer stays the same.
        mask = dialog.GetMask();
        return true;
    });
}
