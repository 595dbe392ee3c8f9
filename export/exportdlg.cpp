/*
 * Drives an export run from inside a modal window and keeps the counts for the message after it.
 * Showing the window queues the run, which works on the window's own thread and reports back
 * through hooks that fill the labels, bars and counters. Since the run occupies that thread, Abort
 * gets through when the progress hook processes events, and it then sets a flag that the run is
 * given. When the run ends the window closes itself, and the summary can be built from the members
 * it left behind.
 */
#include "export/exportdlg.h"

#include "document/core/document.h"
#include "export/exportpreview.h"
#include "export/exportto.h"
#include "foundation/myexception.h"
#include "imaging/bitmapsources.h"
#include "imaging/icm/pictureprofile.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

CExportDlg::CExportDlg(CTheDocument& document, CExportTo& writer, const ExportRunPlan& plan, QWidget* parent)
    : CExportDlg(document, writer, ExportRunView(), parent)
{
    // With the plan set here, the run skips its own planning and the empty view given to the other
    // constructor is not used.
    m_plan = plan;
}

CExportDlg::CExportDlg(CTheDocument& document, CExportTo& writer, const ExportRunView& view, QWidget* parent)
    : QDialog(parent), m_document(document), m_writer(writer), m_view(view)
{
    setWindowTitle(QStringLiteral("Export"));
    m_file = new QLabel(QStringLiteral("File"), this);
    m_subjectBar = new QProgressBar(this);
    m_status = new QLabel(this);
    m_runBar = new QProgressBar(this);
    m_previous = new QLabel(QStringLiteral("Previous"), this);
    m_preview = new QLabel(this);
    m_preview->setFixedSize(180, 220);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_abort = new QPushButton(QStringLiteral("Abort"), this);

    auto* current = new QGroupBox(QStringLiteral("Current subject"), this);
    auto* currentLayout = new QVBoxLayout(current);
    currentLayout->addWidget(m_file);
    currentLayout->addWidget(m_subjectBar);
    auto* status = new QGroupBox(QStringLiteral("Export Status"), this);
    auto* statusLayout = new QVBoxLayout(status);
    statusLayout->addWidget(m_status);
    statusLayout->addWidget(m_runBar);
    statusLayout->addWidget(m_previous);
    auto* last = new QGroupBox(QStringLiteral("Last Image"), this);
    auto* lastLayout = new QVBoxLayout(last);
    lastLayout->addWidget(m_preview);

    auto* left = new QVBoxLayout;
    left->addWidget(current);
    left->addWidget(status);
    left->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_abort);
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(last);
    setMinimumWidth(520);
    connect(m_abort, &QPushButton::clicked, this, &CExportDlg::reject);
}

void CExportDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being hidden; the flag keeps the run
    // to a single start.
    if (m_started)
        return;
    m_started = true;
    // The run starts after the window is up, so the user sees it from the first subject.
    QTimer::singleShot(0, this, &CExportDlg::Run);
}

void CExportDlg::reject()
{
    // Abort and Escape only ask the run to stop; the window closes when it has.
    if (m_running)
        m_stop = true;
    else if (!m_started)
        QDialog::reject();
}

// Moves the picture's rectangle by the crop and then shrinks or grows it about its centre. For 400
// x 600 with CropX 0.25, CropY 0 and Scale 0.5, the shift is 100 to the right and the insets are
// 100 and 150, so the cut starts at (200, 150) and measures 200 x 300.
QImage CExportDlg::PreviewCut(const QImage& picture, const CCropScale& crop)
{
    const int width = picture.width();
    const int height = picture.height();
    if (width == 0 || height == 0)
        return QImage();
    if (crop.CropX == 0 && crop.CropY == 0 && crop.Scale == 1.0 && !crop.HasTrim)
        return picture;
    QRect cut(0, 0, width, height);
    cut.translate(int(width * crop.CropX), int(height * crop.CropY));
    // A scale above 1 makes these negative and the cut larger than the picture: 1.5 on a width of
    // 400 gives -100 and a cut 600 wide.
    const int dx = int(width * (1 - crop.Scale) * 0.5);
    const int dy = int(height * (1 - crop.Scale) * 0.5);
    cut.adjust(dx, dy, -dx, -dy);
    if (cut.width() <= 0 || cut.height() <= 0)
        return QImage();
    if (crop.HasTrim && crop.TrimX > 0 && crop.TrimY > 0) {
        // The fixed aspect, turned to the picture's orientation, centred in the cut.
        const long longer = std::max(crop.TrimX, crop.TrimY);
        // A trim of 8 x 10 on a portrait picture gives the aspect 0.8, so a 200 x 300 cut becomes
        // 200 x 250. On a landscape one it gives 1.25, and a 300 x 200 cut, which would need a
        // height of 240, becomes 250 x 200. A square picture counts as portrait.
        const long shorter = std::min(crop.TrimX, crop.TrimY);
        const double aspect = width > height ? double(longer) / shorter : double(shorter) / longer;
        QSize size(cut.width(), int(std::lround(cut.width() / aspect)));
        if (size.height() > cut.height())
            size = QSize(int(std::lround(cut.height() * aspect)), cut.height());
        cut = QRect(cut.center() - QPoint(size.width() / 2, size.height() / 2), size);
    }
    // Outside the picture shows white.
    QImage result(cut.size(), QImage::Format_RGB32);
    // A new image's pixels are uninitialised, so the fill must come before the drawing.
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(QPoint(-cut.left(), -cut.top()), picture);
    return result;
}

void CExportDlg::ShowSubject(const CObjectID& subject)
{
    // A subject without pictures empties the preview, so that the picture of an earlier subject is
    // not taken for this one's.
    if (m_document.GetItemMatchedImages(subject).isEmpty()) {
        m_preview->clear();
        return;
    }
    const CObjectID image = m_document.GetItemPrimaryImage(subject);
    const ovuImage::ImagePtr picture = m_document.GetDraftBitmap(image, 4);
    const QImage draft = BitmapToQImage(picture);
    if (draft.isNull())
        return; // the picture shown before stays
    // The crop is the one stored for the writer's image view, so the preview is framed for this
    // export.
    const QImage cut = PreviewCut(draft, m_document.GetImageCropScale(image, CObjectID(m_writer.GetImageViewCode())));
    if (cut.isNull())
        return;
    m_preview->setPixmap(ExportPreviewPixmap(m_document, cut, IsSrgbFromOwnProfile(picture), *m_preview));
}

void CExportDlg::Run()
{
    m_preview->clear();
    m_status->clear();
    m_previous->clear();
    m_runBar->setValue(0);
    // Must be set before any events are processed, or Abort would not reach the branch that asks
    // for the stop.
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ExportRunHooks hooks;
    m_subjectsDone = m_subjectCount = m_picturesWritten = 0;
    m_leftOutMasks.clear();
    ExportPreviewPace pace;
    // Both locals are captured by reference in the subject hook, so the hooks must not be kept
    // beyond this function.
    CObjectID notShown;
    hooks.subject = [this, &pace, &notShown](int n, int count, const CObjectID& subject, const QString& name) {
        m_subjectCount = count;
        m_subjectBar->setValue(0);
        m_status->setText(QStringLiteral("Subject %1 of %2").arg(n).arg(count));
        m_file->setText(name);
        // The window is drawn at once as often as the preview; between, the texts and bars
        // are drawn with the other events after each subject.
        notShown = subject;
        // When subject 7 is drawn and 8 and 9 follow too soon, 9 stays in notShown and is drawn
        // after the run.
        if (pace.Due()) {
            ShowSubject(subject);
            notShown = CObjectID();
            repaint();
        }
    };
    // The count is a divisor and must be above zero. A picture that was not written still moves
    // the bar: 3 of 8 gives 37.
    hooks.picture = [this](int done, int count, bool written) {
        m_picturesWritten += written ? 1 : 0;
        m_subjectBar->setValue(done * 100 / count);
    };
    hooks.maskLeftOut = [this](const QString& leftOut) {
        if (!m_leftOutMasks.contains(leftOut))
            m_leftOutMasks << leftOut;
    };
    hooks.progress = [this](int percent) {
        ++m_subjectsDone;
        m_runBar->setValue(percent);
        // A click on Abort is handled here, after the subject has been counted as done.
        QApplication::processEvents();
    };
    // Reached without a plan when the window was made from a view. If planning throws, the plan
    // stays empty, the run below is skipped and the window ends rejected.
    if (!m_plan) {
        try {
            m_plan = PlanExportRun(m_document, m_writer, m_view);
        } catch (...) {
            ReportCurrentException();
        }
    }
    m_completed = m_plan && RunExportWriter(m_document, m_writer, *m_plan, m_stop, hooks);
    if (!notShown.IsEmpty()) {
        try {
            ShowSubject(notShown);
        } catch (...) {
            // The run has reported whatever its pictures met; the preview alone stays as it was.
        }
    }
    QApplication::restoreOverrideCursor();
    m_running = false;
    // After a stop, the name and bar of the subject last worked on are left as they are.
    if (!m_stop) {
        m_file->clear();
        m_subjectBar->setValue(100);
    }
    // A run that failed is not reported done, as a stopped one is not.
    done(m_completed ? QDialog::Accepted : QDialog::Rejected);
}

QString CExportDlg::Summary() const
{
    // Without a plan the count comes from the subject hook, and is 0 if that was not called.
    const int chosen = m_plan ? m_plan->chosen : m_subjectCount;
    QString done = QStringLiteral("%1 of %2 chosen subjects exported, %3 pictures written.")
                       .arg(m_subjectsDone)
                       .arg(chosen)
                       .arg(m_picturesWritten);
    if (m_plan) {
        // A picture the user chose to pass over when its file was missing is said too.
        const int unread = m_completed ? m_plan->PictureCount() - m_picturesWritten : 0;
        if (unread > 0)
            done += QStringLiteral("\n%1 of the pictures could not be read and were passed over.").arg(unread);
        // If the reasons cannot be built, the error is reported and the summary goes on without
        // them.
        try {
            const QString leftOut = m_plan->LeftOutText(m_document);
            if (!leftOut.isEmpty())
                done += QStringLiteral("\n") + leftOut;
        } catch (...) {
            ReportCurrentException();
        }
    }
    for (const QString& leftOut : m_leftOutMasks)
        done += QStringLiteral("\n") + leftOut;
    // Completion is tested before the stop flag, so an Abort that came too late to cut the run
    // short still reads as finished.
    if (m_completed)
        return QStringLiteral("The export finished: ") + done;
    if (m_stop)
        return QStringLiteral("The export was stopped: ") + done;
    return QStringLiteral("The export did not finish: ") + done;
}
