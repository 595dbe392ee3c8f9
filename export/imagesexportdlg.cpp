/*
 * Exports a document's pictures to a folder, either by copying the original files or by composing
 * new ones with mask, background and crop. OnStart guards against a second run, and RunExport
 * picks the images, hands them to CopyOriginalFiles or ExportPlanned, and then builds the result
 * text. In a planned export, ExportEntries has StartImage queue the decoding, composing and
 * encoding on pool threads, while FinishImage writes the files on the dialog's thread in plan
 * order. Worker and dialog meet only in the shared Pending::State, whose fields may be read once
 * done is true. Events are pumped throughout, so Stop and close requests arrive in mid-run and are
 * passed on through m_stopFlag.
 */
#include "export/imagesexportdlg.h"

#include "controls/browsefolder.h"
#include "document/core/document.h"
#include "document/images/imageoperations.h"
#include "document/images/imageprocessing.h"
#include "document/images/imagetypes.h"
#include "document/store/onerror.h"
#include "export/exportedimage.h"
#include "export/exportpreview.h"
#include "export/exportrun.h"
#include "export/exportto.h"
#include "export/imageexportnames.h"
#include "export/imageexportsettings.h"
#include "export/imagesexportsetupdlg.h"
#include "foundation/myexception.h"
#include "foundation/pathhelpers.h"
#include "imaging/bitmapsources.h"
#include "imaging/icm/pictureprofile.h"
#include "imaging/imagetools.h"
#include "platform/prompt.h"
#include "platform/widetext.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

QString Arg(const char* text, const QString& value)
{
    return QString::fromUtf8(text).arg(value);
}

// Either separator counts as already present, so "C:\out\" stays as it is and "C:/out" becomes
// "C:/out/". An empty folder would become "/", the root, so callers have to rule that out first.
QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')) ? folder
                                                                                      : folder + QLatin1Char('/');
}

// Copies beside the target and renames onto it, so the target is the whole copy or what was
// there before. A source that is the target itself is not copied.
bool CopyFileOver(const QString& source, const QString& target)
{
    // canonicalFilePath is empty for a file that does not exist, so a new target differs from an
    // existing source and the copy goes ahead. A missing source with a missing target compares
    // equal and also ends in false.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return false;
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a partial file left by an interrupted run would block
    // each later copy to this name.
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    // Compares sizes so that a copy cut short, by a full disk for example, does not take the
    // target's name.
    if (QFileInfo(partial).size() != QFileInfo(source).size()) {
        QFile::remove(partial);
        return false;
    }
    // QFile::rename does not replace an existing file, so the old target has to go before the new
    // one can take its name.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace

// One picture between StartImage and FinishImage. Besides the path and format it keeps the inputs
// of the composition, because FinishImage composes on the dialog's thread when the worker
// delivered no picture.
struct CImagesExportDlg::Pending {
    // Shared by the worker and the dialog through a shared_ptr, so it outlives whichever lets go
    // first. The plain fields have no lock of their own: the worker fills them before it sets
    // done, and the dialog reads them after it has seen done.
    struct State {
        std::atomic<bool> done{false};
        std::mutex lock;
        std::condition_variable finished;
        // Sets done under the lock so that it cannot fall between WaitForImage's check of the
        // predicate and its going to sleep, which would lose the notification. The notification
        // comes after the lock is released, so the woken thread does not run straight into it.
        void MarkDone()
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                done = true;
            }
            finished.notify_all();
        }
        // The worker could not read the final picture: it is loaded here in its turn, where
        // the user is asked about a missing file.
        bool unread = false;
        // True once the file is on disk under its final name; this is what the exported count goes
        // by.
        bool written = false;
        // Kept after encoding too, since a retry after a failed write encodes again from these
        // pixels.
        ComposedExportImage composed;
        // The file's bytes made on the worker, written here in order: a picture is never on
        // disk before the ones ahead of it are settled.
        QByteArray bytes;
    };
    QString path;
    int type = 10;
    int bits = 24;
    CObjectID image;
    ovuImage::ImagePtr mask;
    ovuImage::ImagePtr background;
    CCropScale crop;
    ExportComposeOptions options;
    std::shared_ptr<State> state;
};

CImagesExportDlg::CImagesExportDlg(CTheDocument& document, const ImagesExportViewState& state, QWidget* parent)
    : QDialog(parent), m_document(document), m_listMode(false), m_state(state)
{
    Build();
    const CImageExportSettings& settings = GetImageExportSettings();
    m_path->setText(settings.Path);
    // Filtered wins if both flags are stored, and a stored Selected falls back to All when nothing
    // is selected, because that button is disabled then.
    int choice = ChooseAll;
    if (settings.DoFiltered)
        choice = ChooseFiltered;
    else if (settings.DoSelected && !m_state.selected.isEmpty())
        choice = ChooseSelected;
    ChoiceButton(choice)->setChecked(true);
    m_includeOff->setChecked(settings.DoOff);
    m_copyOriginals->setChecked(settings.CopyOriginals);
    m_useDrafts->setChecked(settings.UseDrafts);
    m_mask->setChecked(settings.WithMask);
    m_background->setChecked(settings.WithBackground);
    // Has to follow the setChecked calls: it reads the copy box, and setChecked does not emit the
    // clicked signal that would otherwise trigger it.
    UpdateControlStates(false);
}

CImagesExportDlg::CImagesExportDlg(CTheDocument& document, const QList<CObjectID>& images, QWidget* parent)
    : QDialog(parent), m_document(document), m_listMode(true), m_list(images)
{
    Build();
    // List mode has a path setting of its own, PathEdit, so it neither shows nor changes the
    // folder of the normal export.
    m_path->setText(GetImageExportSettings().PathEdit);
    // In list mode UpdateControlStates leaves these controls alone, so what is disabled here stays
    // disabled through and after a run.
    for (QWidget* locked : std::initializer_list<QWidget*>{ChoiceButton(ChooseAll), ChoiceButton(ChooseSelected),
                                                          ChoiceButton(ChooseFiltered), m_includeOff, m_copyOriginals,
                                                          m_useDrafts, m_exportWith, m_mask, m_background, m_setup})
        locked->setEnabled(false);
    // For display only: in list mode RunExport takes m_list and does not look at the choice.
    ChoiceButton(ChooseSelected)->setChecked(true);
    m_copyOriginals->setChecked(true);
    UpdateControlStates(false);
}

CImagesExportDlg::~CImagesExportDlg() = default;

void CImagesExportDlg::Build()
{
    setWindowTitle(QStringLiteral("Export images"));
    auto* layout = new QVBoxLayout(this);

    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = new QLabel(QStringLiteral("&Path:"), this);
    m_path = new QLineEdit(this);
    pathLabel->setBuddy(m_path);
    m_browse = new QPushButton(QStringLiteral("B&rowse..."), this);
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);
    layout->addLayout(pathRow);

    auto* choices = new QHBoxLayout;
    m_choice = new QButtonGroup(this);
    // The Selected text carries a second form after "|" that this dialog does not show.
    const QString selected = QStringLiteral("S&elected|&Primary").section(QLatin1Char('|'), 0, 0);
    const QString texts[] = {QStringLiteral("&All"), selected, QStringLiteral("&Filtered")};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(texts[i], this);
        // The id is the position in texts, and ChoiceButton and checkedId work with the Choose
        // constants, so the order of texts has to match the values of those constants.
        m_choice->addButton(radio, i);
        choices->addWidget(radio);
    }
    m_includeOff = new QCheckBox(QStringLiteral("I&nclude off"), this);
    // Hidden, but still in effect: it is loaded from DoOff, decides in RunExport whether pictures
    // that are off are skipped, and is stored again on closing.
    m_includeOff->setVisible(false);
    choices->addWidget(m_includeOff);
    choices->addStretch(1);
    layout->addLayout(choices);

    m_copyOriginals = new QCheckBox(QStringLiteral("Copy &original image files (unadorned, same filename)"), this);
    m_useDrafts = new QCheckBox(QStringLiteral("Use &internal (thumbnail) images"), this);
    layout->addWidget(m_copyOriginals);
    layout->addWidget(m_useDrafts);
    auto* withRow = new QHBoxLayout;
    m_exportWith = new QLabel(QStringLiteral("Export with:"), this);
    m_mask = new QCheckBox(QStringLiteral("&Mask"), this);
    m_background = new QCheckBox(QStringLiteral("&Background"), this);
    m_setup = new QPushButton(QStringLiteral("Set&up..."), this);
    withRow->addWidget(m_exportWith);
    withRow->addWidget(m_mask);
    withRow->addWidget(m_background);
    withRow->addStretch(1);
    withRow->addWidget(m_setup);
    layout->addLayout(withRow);

    auto* progress = new QGridLayout;
    m_file = new QLabel(QStringLiteral("File"), this);
    m_fileBar = new QProgressBar(this);
    m_fileBar->setRange(0, 100);
    m_fileBar->setValue(0);
    m_status = new QLabel(QString(), this);
    m_runBar = new QProgressBar(this);
    m_runBar->setRange(0, 100);
    m_runBar->setValue(0);
    progress->addWidget(m_file, 0, 0);
    progress->addWidget(m_fileBar, 1, 0);
    progress->addWidget(m_status, 2, 0);
    progress->addWidget(new QLabel(QStringLiteral("Export Status"), this), 3, 0);
    progress->addWidget(m_runBar, 4, 0);
    auto* last = new QGroupBox(QStringLiteral("Last Image"), this);
    auto* lastLayout = new QVBoxLayout(last);
    m_preview = new QLabel(last);
    m_preview->setMinimumSize(160, 160);
    m_preview->setAlignment(Qt::AlignCenter);
    lastLayout->addWidget(m_preview);
    progress->addWidget(last, 0, 1, 5, 1);
    layout->addLayout(progress);

    m_result = new QLabel(QString(), this);
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    auto* buttons = new QHBoxLayout;
    m_start = new QPushButton(QStringLiteral("&Start"), this);
    m_start->setDefault(true);
    m_stop = new QPushButton(QStringLiteral("S&top"), this);
    m_exit = new QPushButton(QStringLiteral("Exit"), this);
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_exit);
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, [this] {
        m_path->setText(BrowseForFolder(this, m_path->text(), QStringLiteral("Path to export images to")));
    });
    // The clicked signal comes from the user and not from setChecked, which is why both
    // constructors call UpdateControlStates themselves.
    connect(m_copyOriginals, &QCheckBox::clicked, this, [this] { UpdateControlStates(false); });
    connect(m_setup, &QPushButton::clicked, this, [this] {
        CImagesExportSetupDlg setup(m_document, this);
        setup.exec();
    });
    connect(m_start, &QPushButton::clicked, this, &CImagesExportDlg::OnStart);
    connect(m_stop, &QPushButton::clicked, this, &CImagesExportDlg::OnStop);
    // reject ends in done, so leaving by Exit stores the choices as well; there is no way out that
    // discards them.
    connect(m_exit, &QPushButton::clicked, this, &CImagesExportDlg::reject);
}

QRadioButton* CImagesExportDlg::ChoiceButton(int choice) const
{
    // The cast holds because Build puts nothing but radio buttons into the group. An id that is
    // not in the group gives null.
    return static_cast<QRadioButton*>(m_choice->button(choice));
}

QString CImagesExportDlg::StatusText() const
{
    return m_status->text();
}

QString CImagesExportDlg::ResultText() const
{
    return m_result->text();
}

int CImagesExportDlg::RunProgress() const
{
    return m_runBar->value();
}

// Called with true when a run starts and with false when it ends, and again when the copy box is
// clicked. In list mode just the path controls and the three run buttons follow the state.
void CImagesExportDlg::UpdateControlStates(bool running)
{
    const bool idle = !running;
    if (!m_listMode) {
        for (QWidget* control : std::initializer_list<QWidget*>{m_path, m_browse, ChoiceButton(ChooseAll),
                                                               ChoiceButton(ChooseFiltered), m_includeOff,
                                                               m_copyOriginals})
            control->setEnabled(idle);
        ChoiceButton(ChooseSelected)->setEnabled(idle && !m_state.selected.isEmpty());
        // Drafts, mask, background and setup affect composed pictures alone, so they are disabled
        // while originals are to be copied.
        const bool composing = idle && !m_copyOriginals->isChecked();
        for (QWidget* control : std::initializer_list<QWidget*>{m_setup, m_useDrafts, m_exportWith, m_mask, m_background})
            control->setEnabled(composing);
    } else {
        m_path->setEnabled(idle);
        m_browse->setEnabled(idle);
    }
    m_start->setEnabled(idle);
    m_exit->setEnabled(idle);
    m_stop->setEnabled(running);
}

void CImagesExportDlg::OnStart()
{
    // The run pumps events, so a start could be triggered again from inside RunExport; a nested
    // run would share its counters and flags.
    if (m_running)
        return;
    CImageExportSettings& settings = GetImageExportSettings();
    // The run reads these two from the settings and not from the boxes, so they are stored before
    // it starts. List mode leaves them out, since its copy box is checked by force and would
    // overwrite the user's own choice.
    if (!m_listMode) {
        settings.CopyOriginals = m_copyOriginals->isChecked();
        settings.UseDrafts = m_useDrafts->isChecked();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_running = true;
    UpdateControlStates(true);
    // No exception may get past this point: m_running would stay true, which makes done refuse to
    // close the dialog, and the wait cursor would stay on the override stack.
    try {
        RunExport();
    } catch (...) {
        ReportCurrentException();
    }
    m_running = false;
    UpdateControlStates(false);
    QApplication::restoreOverrideCursor();
}

void CImagesExportDlg::OnStop()
{
    // Takes effect at the next check in the loops. Pictures already handed to the workers are
    // still finished and written.
    m_stopFlag = true;
}

void CImagesExportDlg::PumpMessages()
{
    // Input events are included, which is what lets a click on Stop through while the run holds
    // this thread. It also means that any slot of the dialog may run inside this call.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CImagesExportDlg::ShowPreview(const QImage& image, bool srgbFromOwnProfile)
{
    if (image.isNull()) {
        m_preview->clear();
        return;
    }
    m_preview->setPixmap(ExportPreviewPixmap(m_document, image, srgbFromOwnProfile, *m_preview));
}

// Validates the folder, resets what the last run left, collects the images, runs one of the two
// exports and reports. It relies on OnStart for the running flag, the cursor and the exceptions
// thrown before the inner try.
void CImagesExportDlg::RunExport()
{
    const QString root = m_path->text().trimmed();
    if (root.isEmpty() || !CreateDirectoryPath(root)) {
        AfxMessageBox(Arg("Unable to create directory %1", root), MB_OK | MB_ICONWARNING);
        return;
    }
    ShowPreview(QImage(), false);
    m_previewPace = ExportPreviewPace();
    m_status->clear();
    m_result->clear();
    m_runBar->setValue(0);
    // The dialog can run more than once, so the flags and counts start afresh; a leftover stop
    // flag would end the loops before their first picture.
    m_stopFlag = false;
    m_abortedUnread = false;
    m_leftOut = LeftOut();

    QList<CObjectID> images;
    if (m_listMode) {
        images = m_list;
    } else {
        QList<CObjectID> chosen;
        switch (m_choice->checkedId()) {
        case ChooseSelected:
            chosen = m_state.selected;
            break;
        case ChooseFiltered:
            chosen = m_state.filtered;
            break;
        default:
            chosen = m_document.GetImagesOfType(ImageTypeIndividual);
            // Groups are counted just for All, so the result can explain why it holds fewer
            // pictures than the user may expect.
            m_leftOut.groups = int(m_document.GetImagesOfType(ImageTypeGroup).size());
            break;
        }
        for (const CObjectID& image : chosen) {
            // Tested before the off state, so a picture that is both blank and off is counted
            // once, as blank.
            if (m_document.IsBlankImage(image)) {
                ++m_leftOut.blank;
                continue;
            }
            if (!m_includeOff->isChecked() && m_document.IsImageOff(image)) {
                ++m_leftOut.off;
                continue;
            }
            images << image;
        }
    }

    // Counted as files are written, so a failure that ends the run still says how many were.
    int exported = 0;
    bool failed = false;
    // Caught here and not left to OnStart, so that the result line below is still written with the
    // number reached.
    try {
        if (m_listMode || GetImageExportSettings().CopyOriginals) {
            CopyOriginalFiles(images, exported);
            if (m_listMode)
                m_listComplete = exported == images.size();
        } else if (!ExportPlanned(root, images, exported)) {
            return; // a directory could not be made; reported
        }
    } catch (...) {
        ReportCurrentException();
        failed = true;
    }
    m_file->clear();
    m_fileBar->setValue(100);
    // A failure takes precedence over a stop. With 12 files written and two pictures off, the text
    // reads "Finished, 12 exported", a full stop, and on the next line "Left out: 2 pictures
    // turned off."
    QString result = (failed       ? QStringLiteral("Ended by the failure shown, %1 exported")
                      : m_stopFlag ? QStringLiteral("Stopped, %1 exported")
                                   : QStringLiteral("Finished, %1 exported"))
                         .arg(exported);
    if (const QString leftOut = LeftOutText(m_leftOut); !leftOut.isEmpty())
        result += QStringLiteral(".\n") + leftOut;
    m_result->setText(result);
}

QString CImagesExportDlg::LeftOutText(const LeftOut& leftOut)
{
    // What was left out of a run, a reason a row: how many, as what ("%1" the count and
    // its noun), and why.
    static const struct {
        // A pointer to the member that holds the count, so that one loop serves all the reasons. A
        // count added to LeftOut shows up in the text once it has a row here, and the rows set the
        // order.
        int LeftOut::*count;
        bool files;
        const char* why;
    } kReasons[] = {
        {&LeftOut::withoutOwner, false,
         "%1 matched to no subject, family or folder, which names the file (match them in Match mode)"},
        {&LeftOut::off, false, "%1 turned off"},
        {&LeftOut::blank, false, "%1 without a picture (blank)"},
        {&LeftOut::unreferenced, false, "%1 kept in the job with no original file to copy"},
        {&LeftOut::groups, false, "%1 of groups (\"All\" takes the individual pictures)"},
        {&LeftOut::unread, false, "%1 whose file could not be read"},
        {&LeftOut::notWritten, true, "%1 that could not be written"},
    };
    QStringList said;
    for (const auto& reason : kReasons) {
        const int count = leftOut.*reason.count;
        if (count <= 0)
            continue;
        const QString noun = reason.files ? (count == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                                          : (count == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"));
        // The inner arg calls build the count and noun, such as "1 file" or "3 pictures", and the
        // outer one puts them in place of the reason's own "%1".
        said << QString::fromLatin1(reason.why).arg(QStringLiteral("%1 %2").arg(count).arg(noun));
    }
    QStringList lines;
    if (!said.isEmpty())
        lines << QStringLiteral("Left out: ") + said.join(QStringLiteral("; ")) + QLatin1Char('.');
    return (lines + leftOut.masks).join(QLatin1Char('\n'));
}

// Does nothing when a mask was found. StartImage may call it twice for one picture, for the full
// mask and the draft's, so words already noted are not added again.
void CImagesExportDlg::NoteLeftOutMask(const CObjectID& image, const ovuImage::ImagePtr& mask)
{
    if (mask)
        return;
    const QString words = m_document.GetImageMaskLeftOut(image);
    if (!words.isEmpty() && !m_leftOut.masks.contains(words))
        m_leftOut.masks << words;
}

// Returns false just when a directory could not be made, which has then been reported. Pictures
// that fail do not change the result; they show in the counts.
bool CImagesExportDlg::ExportPlanned(const QString& root, const QList<CObjectID>& images, int& exported)
{
    const CImageExportSettings& settings = GetImageExportSettings();
    const ImageExportPlan plan = PlanImageExport(m_document, settings, images);
    m_leftOut.withoutOwner = int(plan.withoutOwner.size());
    const QString base = WithSlash(root);
    if (settings.Folder != HomeFolderNone) {
        // All directories are made before the first picture, so a failure here ends the run with
        // nothing exported. Those already made stay.
        for (const QString& directory : plan.directories) {
            if (!directory.isEmpty() && !CreateDirectoryPath(base + directory)) {
                AfxMessageBox(Arg("Unable to create directory %1", base + directory), MB_OK | MB_ICONWARNING);
                return false;
            }
        }
    }

    std::deque<Pending> inFlight;
    const auto finishOldest = [&] {
        // Taken out of the queue before it is finished, so if FinishImage throws, the handler
        // below meets just the pictures behind it.
        Pending pending = std::move(inFlight.front());
        inFlight.pop_front();
        if (FinishImage(pending))
            ++exported;
    };
    try {
        ExportEntries(plan, base, inFlight, finishOldest);
    } catch (...) {
        // The pictures still being composed are written all the same: wait for them and count
        // what reached its file before the failure is reported.
        for (Pending& pending : inFlight) {
            WaitForImage(pending);
            // Writes what the workers have encoded but asks nothing: a picture that was not read,
            // or whose write fails here, simply goes uncounted. After an abort nothing more is
            // written.
            if (!m_abortedUnread)
                WriteMadeFile(pending);
            exported += pending.state->written ? 1 : 0;
        }
        throw;
    }
    // Runs after a stop as well, so pictures that were in flight when the user pressed Stop still
    // reach their files.
    while (!inFlight.empty())
        finishOldest();
    // Found by subtraction: 10 entries with 7 exported and 1 unread leave 2 not written, among
    // them those StartImage turned down. After a stop the figure would include pictures that were
    // not started, so it is left at zero.
    if (!m_stopFlag)
        m_leftOut.notWritten = int(plan.entries.size()) - exported - m_leftOut.unread;
    return true;
}

void CImagesExportDlg::ExportEntries(const ImageExportPlan& plan, const QString& base, std::deque<Pending>& inFlight,
                                     const std::function<void()>& finishOldest)
{
    const int total = int(plan.entries.size());
    // Twice the cores in flight: the workers stay busy while this thread writes and waits
    // for the oldest; with as many as the cores they idled a third of the run.
    const int window = std::max(1, 2 * QThread::idealThreadCount());
    for (int index = 0; index < total && !m_stopFlag; ++index) {
        const ImageExportEntry& entry = plan.entries[index];
        const QString directory = entry.directory.isEmpty() ? base : WithSlash(base + entry.directory);
        m_file->setText(entry.fileName);
        m_status->setText(QStringLiteral("Image %1 of %2").arg(index + 1).arg(total));
        Pending pending;
        // The last picture is previewed whatever the pace, so the dialog ends on it.
        const bool preview = m_previewPace.Due() || index + 1 == total;
        if (StartImage(entry.image, directory + entry.fileName, preview, pending))
            inFlight.push_back(std::move(pending));
        // Waits for the oldest once the window is full: with 8 cores the 16th picture pushed makes
        // one finish, which leaves 15. Short of that it takes whatever is ready at the front. A
        // picture done out of turn stays queued, which keeps the files in plan order.
        while (int(inFlight.size()) >= window || (!inFlight.empty() && inFlight.front().state->done))
            finishOldest();
        if (m_afterImage)
            m_afterImage(index);
        // Counts pictures started, not written, so the bar can stand at 100 while the last ones
        // are still in flight. For the third of eight it shows 37, rounded down.
        m_runBar->setValue((index + 1) * 100 / total);
        PumpMessages();
    }
}

// Does nothing for a picture already written or one without encoded bytes. QSaveFile writes to a
// temporary file and puts it in place on commit, so a failed write leaves an existing file as it
// was and written stays false.
void CImagesExportDlg::WriteMadeFile(Pending& pending)
{
    const QByteArray& bytes = pending.state->bytes;
    if (pending.state->written || bytes.isEmpty())
        return;
    QSaveFile file(pending.path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        pending.state->written = file.commit();
    else
        file.cancelWriting();
}

void CImagesExportDlg::WaitForImage(const Pending& pending)
{
    // The window is kept alive while waiting, and the wait ends the moment the worker is done.
    while (!pending.state->done) {
        // Lets Stop and repaint events through for up to 20 ms, then sleeps at most 10 ms on the
        // condition, so the window stays responsive even if the worker takes long.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::unique_lock<std::mutex> guard(pending.state->lock);
        pending.state->finished.wait_for(guard, std::chrono::milliseconds(10), [&] { return pending.state->done.load(); });
    }
}

// Gathers on this thread what the composition needs from the document, then queues the work.
// Returns false when there is nothing to finish, after a stop or without a draft to write;
// otherwise pending has a state that is, or will be, marked done.
bool CImagesExportDlg::StartImage(const CObjectID& image, const QString& path, bool preview, Pending& pending)
{
    const CImageExportSettings& settings = GetImageExportSettings();
    ovuImage::ImagePtr mask;
    ovuImage::ImagePtr background;
    if (m_mask->isChecked()) {
        mask = m_document.GetImageMaskBitmap(image, true);
        NoteLeftOutMask(image, mask);
    }
    if (m_background->isChecked()) {
        OnErrorAbortRetryIgnore policy(&m_stopFlag);
        background = m_document.GetImageCachedBackgroundBitmap(image, policy);
    }
    // The background lookup was given m_stopFlag for its error policy, so an abort during it is
    // caught here, before any work is queued.
    if (m_stopFlag)
        return false;
    const CCropScale crop = m_document.GetImageCropScale(image, m_state.view);

    ExportComposeOptions options;
    options.sameSize = settings.SameSize;
    options.width = settings.SizeX;
    options.height = settings.SizeY;
    options.dpi = settings.DPI;
    options.transparencyUse = settings.TransparencyUse;
    options.transparencyColor = ColorRefToRgb(settings.TransparencyColor);
    const ChromaKey key = m_document.GetImageChromaKey(image);
    options.fill = ExportFillColour(key);

    // The draft's picture is made where it is the file's or the preview draws it.
    ComposedExportImage draft;
    ovuImage::ImagePtr draftPicture;
    // Without a draft the preview keeps the previous picture, and the export of the final picture
    // goes on.
    if (settings.UseDrafts || preview)
        draftPicture = m_document.GetDraftBitmap(image, 4);
    if (draftPicture) {
        // The draft gets a mask of its own, requested with false where the final picture's was
        // requested with true.
        const ovuImage::ImagePtr draftMask = m_mask->isChecked() ? m_document.GetImageMaskBitmap(image, false) : nullptr;
        if (m_mask->isChecked())
            NoteLeftOutMask(image, draftMask);
        const ovuImage::ImagePtr draftBackground =
            m_background->isChecked() ? m_document.GetImageBackgroundBitmap(image) : nullptr;
        // Composed before the LUT and the export's sharpening are put into the options, so neither
        // the preview nor an exported draft carries them.
        draft = ComposeExportImage(draftPicture, draftMask, draftBackground, crop, options);
        if (preview)
            ShowPreview(draft.pixels, IsSrgbFromOwnProfile(draftPicture));
    }

    pending.path = path;
    pending.type = settings.Type;
    pending.bits = settings.Bits;
    pending.state = std::make_shared<Pending::State>();
    if (settings.UseDrafts) {
        if (draft.IsNull())
            return false;
        pending.state->composed = draft;
        // Drafts are written at once on this thread. A failed write still goes through
        // FinishImage, which offers a retry from the composed picture kept above.
        pending.state->written = SaveExportImage(path, draft, pending.type, pending.bits);
        // Set directly and without MarkDone, since no worker shares this state and nobody waits on
        // it yet.
        pending.state->done = true;
        return true;
    }

    // An id that is no longer among the LUTs is passed over, and the picture is composed without
    // one.
    if (settings.LUT.size())
        if (const CLUTEntry entry = settings.LUTs.Find(CObjectID(settings.LUT)); !entry.ID.IsEmpty())
            options.lut = entry;
    options.sharpen = settings.Sharpen;
    pending.image = image;
    pending.mask = mask;
    pending.background = background;
    pending.crop = crop;
    // Copied after the LUT and sharpening are set, so a picture that FinishImage composes itself
    // gets the same treatment as one from the worker.
    pending.options = options;

    // The final picture is decoded on the worker, reduced to what the file's size needs.
    // Sharpening depends on the scale it runs at, so a sharpened picture is read whole.
    CFinalPictureReader reader;
    try {
        // With the picture's own sharpening on, the reader stays empty. The picture then takes the
        // unread route below and is loaded by FinishImage, although its file may be perfectly
        // readable.
        if (!m_document.GetImageAdjustments(image).Sharpen.On)
            reader = m_document.GetFinalPictureReader(image);
    } catch (...) {
        reader = nullptr; // met again, and asked about, when the picture is loaded in its turn
    }
    // A default QSize carries no limit. It is used when the file keeps the picture's size and when
    // the export itself sharpens.
    const QSize box = options.sameSize || options.sharpen.On
                          ? QSize()
                          : ExportDecodeBox(ShownDraftSize(m_document, image), crop, QSize(options.width, options.height));
    std::shared_ptr<Pending::State> state = pending.state;
    if (!reader) {
        state->unread = true;
        state->done = true;
        return true;
    }
    // Captures by value and without this, so the task does not touch the dialog or settings that
    // change later. The copied state pointer keeps the results alive until the task ends.
    QThreadPool::globalInstance()->start([state, reader, box, mask, background, crop, options,
                                          type = pending.type, bits = pending.bits, keyed = key.IsOn] {
        try {
            ovuImage::ImagePtr picture;
            const QImage pixels = reader(box);
            // A keyed picture's alpha is its matte, kept for the composition.
            if (pixels.isNull() || FAILED(ovuImage::CreateImageFromKeyedPixels(pixels, keyed, &picture))) {
                // Not counted as a failure yet: FinishImage loads the picture again in its turn
                // and can ask the user.
                state->unread = true;
            } else {
                state->composed = ComposeExportImage(picture, mask, background, crop, options);
                if (!state->composed.IsNull()) {
                    QBuffer buffer(&state->bytes);
                    buffer.open(QIODevice::WriteOnly);
                    // Drops a half-made encoding so that WriteMadeFile does not put it on disk.
                    // The composed picture remains, so the user is asked about the file.
                    if (!EncodeExportImage(buffer, state->composed, type, bits))
                        state->bytes.clear();
                }
            }
        } catch (...) {
            state->written = false; // an engine failure leaves the image unwritten; the run goes on
        }
        // Placed after the handler so that it is reached on failure too; otherwise WaitForImage
        // would loop without end.
        state->MarkDone();
    });
    return true;
}

// Returns true when the file was written. Called for the oldest picture in the queue, so questions
// to the user come in plan order too.
bool CImagesExportDlg::FinishImage(Pending& pending)
{
    WaitForImage(pending);
    // After Abort for a picture that could not be read, the later ones are not written.
    if (m_abortedUnread)
        return false;
    if (pending.state->unread) {
        // Reached for unreadable files and for pictures that had no reader. Loading, composing and
        // writing then all happen on this thread.
        const ovuImage::ImagePtr picture = LoadFinalBitmapAsking(m_document, pending.image, m_stopFlag);
        if (!picture) {
            // No picture with the stop flag set means abort, so later pictures are dropped even if
            // they are ready. Without the flag the user chose to go on, and the picture counts as
            // unread.
            m_abortedUnread = m_stopFlag;
            m_leftOut.unread += m_stopFlag ? 0 : 1;
            return false;
        }
        pending.state->composed =
            ComposeExportImage(picture, pending.mask, pending.background, pending.crop, pending.options);
        pending.state->written = !pending.state->composed.IsNull() &&
                                 SaveExportImage(pending.path, pending.state->composed, pending.type, pending.bits);
    } else {
        WriteMadeFile(pending);
    }
    m_fileBar->setValue(100);
    if (pending.state->written)
        return true;
    if (pending.state->composed.IsNull())
        return false; // nothing to write
    // Asks until the file is written or given up. Ignore needs no count here, since ExportPlanned
    // gets it by subtraction.
    for (;;) {
        const int answer =
            AfxMessageBox(Arg("Unable to write file %1", pending.path), MB_ABORTRETRYIGNORE | MB_ICONWARNING);
        if (answer == IDRETRY) {
            if (SaveExportImage(pending.path, pending.state->composed, pending.type, pending.bits,
                                [this](int value) { m_fileBar->setValue(value); }))
                return true;
            continue;
        }
        // Unlike an abort over an unreadable picture, this stops new pictures from starting but
        // leaves those in flight to be written.
        if (answer == IDABORT)
            m_stopFlag = true;
        return false;
    }
}

// Copies the linked files under their own names, one after another on this thread. The count rises
// with each finished copy, so the caller has it even if an exception ends the loop.
void CImagesExportDlg::CopyOriginalFiles(const QList<CObjectID>& images, int& count)
{
    const QString destination = WithSlash(m_path->text().trimmed());
    m_file->clear();
    // Names used in this run, in lower case, because file systems such as Windows' treat "A.jpg"
    // and "a.jpg" as one file. Files from earlier runs are not in it, so they are replaced and not
    // numbered around.
    QSet<QString> taken;
    for (int position = 0; position < images.size() && !m_stopFlag; ++position) {
        const CObjectID& image = images[position];
        bool aborted = false;
        if (m_document.IsLinkedImage(image)) {
            for (;;) {
                // Asked for again on each retry, so a link mended in the meantime is picked up.
                const QString source = AsQString(m_document.GetLinkedImageFile(image));
                QString fileName = MakeFileNameSafe(GetPathFileName(source));
                // Two originals of one name in a run: the later gets a number, never the
                // earlier copy's place.
                const QString title = QFileInfo(fileName).completeBaseName();
                const QString suffix = QFileInfo(fileName).suffix();
                // A second "scan.v2.jpg" becomes "scan.v2(1).jpg" and a third "scan.v2(2).jpg":
                // completeBaseName cuts at the last dot, so the number goes before the extension.
                for (int n = 1; taken.contains(fileName.toLower()); ++n)
                    fileName = title + QStringLiteral("(%1)").arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
                m_file->setText(fileName);
                if (m_previewPace.Due() || position + 1 == images.size())
                    if (ovuImage::ImagePtr draft = m_document.GetDraftBitmap(image, 4))
                        ShowPreview(BitmapToQImage(draft), IsSrgbFromOwnProfile(draft));
                QString message;
                if (source.isEmpty())
                    message = QStringLiteral("Cannot find bitmap image file %1");
                else if (CopyFileOver(source, destination + fileName)) {
                    // Entered after a successful copy, so a retry gets the same name again and not
                    // the next number.
                    taken.insert(fileName.toLower());
                    ++count;
                } else
                    message = QStringLiteral("Unable to copy image file %1.");
                // An empty message stands for success; both failures leave a text with a "%1" for
                // the image's path in the document.
                if (message.isEmpty())
                    break;
                const int answer = AfxMessageBox(message.arg(AsQString(m_document.GetImagePath(image))),
                                                 MB_ABORTRETRYIGNORE | MB_ICONWARNING);
                if (answer == IDRETRY)
                    continue;
                if (answer == IDABORT) {
                    m_stopFlag = true;
                    aborted = true;
                } else {
                    ++m_leftOut.notWritten;
                }
                break;
            }
            // The break above leaves just the retry loop; this one leaves the run without counting
            // the aborted picture as progress.
            if (aborted)
                break;
            m_status->setText(QStringLiteral("Image %1 of %2").arg(position + 1).arg(images.size()));
            m_runBar->setValue((position + 1) * 100 / int(images.size()));
            if (m_afterImage)
                m_afterImage(position);
            PumpMessages();
        } else if (AfxMessageBox(Arg("Image file %1 is not referenced. Continue?", AsQString(m_document.GetImagePath(image))),
                                 MB_YESNO | MB_ICONWARNING) == IDNO) {
            m_stopFlag = true;
        } else {
            ++m_leftOut.unreferenced;
        }
    }
}

void CImagesExportDlg::StoreChoices()
{
    CImageExportSettings& settings = GetImageExportSettings();
    // The other controls are locked at forced values in list mode, so storing them would overwrite
    // the choices made in the normal dialog.
    if (m_listMode) {
        settings.PathEdit = m_path->text();
        return;
    }
    settings.Path = m_path->text();
    // All has no flag of its own: it is stored as both of these false, which the constructor reads
    // back as ChooseAll.
    settings.DoSelected = m_choice->checkedId() == ChooseSelected;
    settings.DoFiltered = m_choice->checkedId() == ChooseFiltered;
    settings.DoOff = m_includeOff->isChecked();
    settings.CopyOriginals = m_copyOriginals->isChecked();
    settings.UseDrafts = m_useDrafts->isChecked();
    settings.WithMask = m_mask->isChecked();
    settings.WithBackground = m_background->isChecked();
}

// Exit, Escape and the window's close box all end up here through reject, so this is the one place
// that stores the choices.
void CImagesExportDlg::done(int result)
{
    if (m_running) {
        // The request to close is dropped, not postponed: the dialog stays open with the result of
        // the stopped run and has to be closed again.
        m_stopFlag = true; // closing while running stops the run first
        return;
    }
    StoreChoices();
    QDialog::done(result);
}
