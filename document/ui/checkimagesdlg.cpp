/*
 * Runs the check as a loop on the GUI thread, started from the event queue once the dialog is
 * first shown. Each round loads a picture into the preview, asks the document whether the image is
 * readable, adds a grid row on failure and then handles pending events. Those events are what let
 * the Stop button set m_stop and the window repaint. As they could also close the dialog or start
 * a second run in mid-loop, m_running blocks both until the loop has ended.
 */
#include "document/ui/checkimagesdlg.h"

#include "controls/dialogunits.h"
#include "controls/frameedge.h"
#include "controls/gridctrl.h"
#include "controls/namedcontrol.h"
#include "document/core/document.h"
#include "document/images/imagetypes.h"
#include "foundation/comerror.h"
#include "foundation/geometry.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "imaging/bitmapsources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

namespace {

const QString kColumns = QStringLiteral("Image|Matched to|Error");

// A raised or sunken one-pixel frame in the palette's light and dark colours.
void DrawFrame(QPainter& p, const QRect& r, const QPalette& palette, bool raised)
{
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    DrawFrameEdge(p, r, raised ? light : dark, raised ? dark : light);
}

} // namespace

void CCheckImagesDlg::CImageCtl::SetPicture(const ovuImage::ImagePtr& picture)
{
    // Converts the picture at once, so painting needs nothing but the QImage. A null picture
    // empties the preview, and paintEvent then draws just the background and the outer frame.
    m_picture = picture ? BitmapToQImage(picture) : QImage();
    update();
}

void CCheckImagesDlg::CImageCtl::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Button));
    DrawFrame(p, rect(), palette(), true);
    if (m_picture.isNull())
        return;
    const QRect inside = rect().adjusted(width() / 15, height() / 15, -(width() / 15), -(height() / 15));
    const QRect target = ScaleToFit(inside, m_picture.width(), m_picture.height());
    p.drawImage(target, m_picture);
    // Drawn after the picture, because the sunken frame uses the same rectangle and would
    // otherwise be covered.
    DrawFrame(p, target, palette(), false);
}

CCheckImagesDlg::CCheckImagesDlg(CTheDocument& document, QWidget* parent) : QDialog(parent), m_document(document)
{
    setWindowTitle(QStringLiteral("Check images"));
    const DialogUnits units(font());
    setFixedSize(units.x(385), units.y(157));

    auto* group = new QGroupBox(QStringLiteral("Checking"), this);
    group->setGeometry(units.rect(7, 7, 371, 122));
    m_image = Named(new CImageCtl(group), IdImage);
    m_image->setGeometry(units.rect(6, 12, 100, 80));
    m_status = Named(new QLabel(group), IdStatus);
    m_status->setGeometry(units.rect(6, 96, 100, 9));
    m_progress = Named(new QProgressBar(group), IdProgress);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(units.rect(6, 107, 100, 9));

    m_grid = Named(new CGridCtrl(group, IdGrid), IdGrid);
    m_grid->setGeometry(units.rect(112, 12, 253, 104));
    m_grid->SetColumnCount(3);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(0);
    m_grid->SetRowHeight(0, units.base.y * 9 / 8);
    const QStringList titles = kColumns.split(QLatin1Char('|'));
    // The grid is not laid out yet: its client width from its geometry.
    const int width = m_grid->width() - 2 * m_grid->frameWidth() - m_grid->verticalScrollBar()->sizeHint().width();
    // Shares of the usable width. Whole-number division may leave a few pixels over: a width of
    // 333 gives 116, 166 and 49, which is 331.
    const int percents[] = {35, 50, 15};
    for (int column = 0; column < 3; ++column) {
        m_grid->SetItemText(0, column, titles.value(column));
        m_grid->SetColumnWidth(column, width * percents[column] / 100);
    }
    m_grid->SetFillColumn(1);
    m_grid->setEnabled(true);

    m_exit = new QPushButton(QStringLiteral("Exit"), this);
    m_exit->setGeometry(units.rect(328, 136, 50, 14));
    m_stopButton = Named(new QPushButton(QStringLiteral("Stop"), this), IdStop);
    m_stopButton->setGeometry(units.rect(272, 136, 50, 14));
    m_stopButton->setEnabled(false);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_stopButton, &QPushButton::clicked, this, [this] { Stop(); });
}

void CCheckImagesDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for instance after being hidden; the check starts by
    // itself only the first time.
    if (m_started)
        return;
    m_started = true;
    // Shown first, so that the dialog is seen while the check runs.
    QMetaObject::invokeMethod(this, [this] { RunCheck(); }, Qt::QueuedConnection);
}

void CCheckImagesDlg::reject()
{
    // Esc and the close box wait for the check, as Exit does.
    if (!m_running)
        QDialog::reject();
}

void CCheckImagesDlg::RunCheck()
{
    // Event handling inside the loop can lead back here, and a second pass would mix its rows and
    // progress with those of the first.
    if (m_running)
        return;
    m_running = true;
    m_stop = false;
    m_exit->setEnabled(false);
    m_stopButton->setEnabled(true);
    // The list is gathered before the loop, so the total in the status text and the progress stays
    // fixed. Blank images are left out, as they are not to be tested.
    QList<CObjectID> images;
    for (const CObjectID& image : m_document.GetImagesOfType(ImageTypeIndividual)) {
        if (!m_document.IsBlankImage(image))
            images << image;
    }
    const int count = images.size();
    for (int i = 0; i < count; ++i) {
        // A stop takes effect between images: the one in hand is finished and, if it failed, still
        // listed.
        if (m_stop)
            break;
        const CObjectID& image = images.at(i);
        m_status->setText(QStringLiteral("Image %1 of %2").arg(i + 1).arg(count));
        HRESULT result = S_OK;
        try {
            // The preview is loaded first. If that throws, the readability question is skipped and
            // the image counts as one that cannot be opened; otherwise the document's own answer
            // decides, which can tell a missing file from an invalid one.
            m_image->SetPicture(m_document.GetDraftBitmap(image, 4));
            result = m_document.IsImageReadable(image);
        } catch (const CMyException&) {
            // A stored picture that no longer decodes is what the check is for: it is listed,
            // and the check goes on.
            m_image->SetPicture(nullptr);
            result = E_CANNOT_OPEN_IMAGE_FILE;
        } catch (const _com_error&) {
            m_image->SetPicture(nullptr);
            result = E_CANNOT_OPEN_IMAGE_FILE;
        }
        if (FAILED(result))
            AddFailure(image, result);
        // Counts finished images: the third of 8 gives 300 / 8 = 37, the last one 100. With no
        // images the loop is not entered, so there is no division by zero.
        m_progress->setValue((i + 1) * 100 / count);
        // Without this the Stop click would stay in the queue and the preview would not repaint
        // until the loop was over.
        QCoreApplication::processEvents();
    }
    // After a stop the last picture stays in view; a full run ends with an empty preview.
    if (!m_stop)
        m_image->SetPicture(nullptr);
    m_exit->setEnabled(true);
    m_stopButton->setEnabled(false);
    m_running = false;
}

// Adds one row for a failed image. Only a linked image has a file name to show, so for others the
// first cell is empty. Failure codes other than the two known ones read "Unknown".
void CCheckImagesDlg::AddFailure(const CObjectID& image, HRESULT result)
{
    QString name;
    if (m_document.IsLinkedImage(image))
        name = GetPathFileName(QString::fromStdU16String(m_document.GetImagePath(image))).replace(QLatin1Char('\t'), QLatin1Char(' '));
    QString error = QStringLiteral("Unknown");
    if (result == E_CANNOT_FIND_IMAGE_FILE)
        error = QStringLiteral("Missing");
    else if (result == E_CANNOT_OPEN_IMAGE_FILE)
        error = QStringLiteral("Invalid");
    const int row = m_grid->InsertRow(name);
    m_grid->SetItemText(row, 0, name);
    m_grid->SetItemText(row, 1, MatchedTo(image));
    m_grid->SetItemText(row, 2, error);
}

// Follows the image's match entry to the name of what it is matched to. The result is empty when
// there is no entry, when the entry is of none of the four kinds, or when its item, folder or
// family no longer exists.
QString CCheckImagesDlg::MatchedTo(const CObjectID& image)
{
    if (!m_document.HasImageMatchEntry(image))
        return QString();
    const CObjectID entry = m_document.GetImageMatchEntry(image);
    if (entry.IsEmpty())
        return QString();
    CStringW text;
    // Existence is tested before the name is asked for, since an entry can outlast the thing it
    // points to. Free text is held by the entry itself and needs no such test.
    if (m_document.IsMatchedToItem(entry)) {
        const CObjectID item = m_document.GetMatchItem(entry);
        if (m_document.ItemExists(item))
            text = m_document.GetItemDisplayName(item);
    } else if (m_document.IsMatchedToFolder(entry)) {
        const CObjectID folder = m_document.GetMatchFolder(entry);
        if (m_document.FolderExists(folder))
            text = m_document.GetFolderDisplayName(folder);
    } else if (m_document.IsMatchedToFamily(entry)) {
        const CObjectID family = m_document.GetMatchFamily(entry);
        if (m_document.FamilyExists(family))
            text = m_document.GetFamilyDisplayName(family);
    } else if (m_document.IsMatchedToMiscellaneous(entry)) {
        text = m_document.GetMatchText(entry);
    }
    return QString::fromStdU16String(text);
}
