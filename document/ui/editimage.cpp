#include "document/ui/editimage.h"

#include "document/core/document.h"
#include "document/store/documentguards.h"
#include "document/ui/waitdlg.h"
#include "foundation/options.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <unistd.h>

namespace {

const QString kWaitText = QStringLiteral("Editing image(s) ... when finished click on Continue");
const QString kStartFailed = QStringLiteral("Application: %1\nError: %2");
const QString kTemporaryTemplate = QStringLiteral("~ovXXXXXX.tif");

// The TIFF file of a picture handed to the editor: as the picture is, default quality.
constexpr LONG kTiffFile = ovuImage::FILETYPE_TIFF;
constexpr LONG kBitsAsThePictureIs = 0;
constexpr LONG kDefaultQuality = -1;
constexpr LONG kLoadFlags = 24;

QDateTime ModifiedTime(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() ? info.lastModified() : QDateTime();
}

// A detached start does not say why it failed; the usual reasons (no such program, not
// executable) are the system's answer for the program file itself.
QString StartFailureText(const QString& program, const QString& fallback)
{
    if (program.isEmpty())
        return fallback;
    QString file = program;
    if (!program.contains(QLatin1Char('/'))) {
        file = QStandardPaths::findExecutable(program);
        if (file.isEmpty())
            return qt_error_string(ENOENT);
    }
    if (::access(QFile::encodeName(file).constData(), X_OK) != 0)
        return qt_error_string(errno);
    if (QFileInfo(file).isDir())
        return qt_error_string(EACCES);
    return fallback;
}

// Disables a window for the scope; enables it again unless it was disabled before.
class DisabledWindow {
public:
    explicit DisabledWindow(QWidget* window)
        : m_window(window), m_wasDisabled(window && window->testAttribute(Qt::WA_ForceDisabled))
    {
        if (m_window)
            m_window->setEnabled(false);
    }
    ~DisabledWindow()
    {
        if (m_window && !m_wasDisabled)
            m_window->setEnabled(true);
    }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;

private:
    QWidget* m_window;
    bool m_wasDisabled;
};

// Shows the wait box over the parent and runs the events until the user ends the wait. The
// box is a window of its own, since a disabled parent would disable its children; it stays
// above the parent, and is not blocked by it when the parent is a modal dialog, as its
// transient child.
void WaitForContinue(QWidget* parent)
{
    CWaitDlg wait(kWaitText);
    if (parent) {
        QWidget* window = parent->window();
        wait.winId();
        if (window->windowHandle())
            wait.windowHandle()->setTransientParent(window->windowHandle());
    }
    QEventLoop loop;
    QObject::connect(&wait, &CWaitDlg::continued, &loop, &QEventLoop::quit);
    wait.show();
    // Centred once shown, when the size of its frame is known.
    if (parent) {
        QRect frame = wait.frameGeometry();
        frame.moveCenter(parent->window()->frameGeometry().center());
        wait.move(frame.topLeft());
    }
    loop.exec();
}

} // namespace

CEditImage::CEditImage() = default;

CEditImage::~CEditImage()
{
    for (const auto& [key, entry] : m_entries) {
        if (entry.temporary && !entry.path.isEmpty())
            QFile::remove(entry.path);
    }
}

bool CEditImage::IsEditorSet()
{
    return !GetOptions().EditImageEXE.isEmpty();
}

void CEditImage::AddFile(const QString& key, const QString& path)
{
    Entry& entry = m_entries[key];
    if (entry.temporary && !entry.path.isEmpty())
        QFile::remove(entry.path);
    entry = Entry{false, path, {}, {}};
}

bool CEditImage::AddImage(const QString& key, const ovuImage::ImagePtr& image)
{
    AddFile(key, QString());
    Entry& entry = m_entries[key];
    entry.temporary = true;
    if (!image)
        return false;
    // The unique name is taken by creating the file, so no other program can take it before
    // the picture is written.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(kTemporaryTemplate));
    file.setAutoRemove(false);
    if (!file.open())
        return false;
    entry.path = file.fileName();
    file.close();
    const WaitCursor busy;
    return SUCCEEDED(image->SaveFile(entry.path, kTiffFile, kBitsAsThePictureIs, kDefaultQuality));
}

bool CEditImage::Contains(const QString& key) const
{
    return m_entries.count(key) != 0;
}

QStringList CEditImage::GetKeys() const
{
    QStringList keys;
    for (const auto& [key, entry] : m_entries)
        keys << key;
    return keys;
}

bool CEditImage::DoIt(QWidget* parent)
{
    QStringList arguments;
    for (auto& [key, entry] : m_entries) {
        entry.modifiedBefore = ModifiedTime(entry.path);
        arguments << entry.path;
    }
    // Each path is an argument of its own, never parsed by a shell.
    const QString program = GetOptions().EditImageEXE;
    QProcess editor;
    editor.setProgram(program);
    editor.setArguments(arguments);
    const QString folder = QCoreApplication::applicationDirPath();
    if (!folder.isEmpty())
        editor.setWorkingDirectory(QDir(folder).absolutePath());
    if (!editor.startDetached()) {
        AfxMessageBox(kStartFailed.arg(program, StartFailureText(program, editor.errorString())), MB_OK | MB_ICONERROR);
        return false;
    }

    {
        const DisabledWindow disabled(parent);
        WaitForContinue(parent);
        if (parent) {
            parent->window()->raise();
            parent->window()->activateWindow();
            parent->update();
        }
        for (auto& [key, entry] : m_entries)
            entry.modifiedAfter = ModifiedTime(entry.path);
    }
    m_finished = true;
    return true;
}

ovuImage::ImagePtr CEditImage::GetEditedImage(const QString& key) const
{
    const auto found = m_entries.find(key);
    if (!m_finished || found == m_entries.end() || found->second.modifiedAfter == found->second.modifiedBefore)
        return nullptr;
    const WaitCursor busy;
    ovuImage::ImagePtr image;
    if (FAILED(ovuImage::CreateImage(&image)) || !image)
        return nullptr;
    image->SetOption(0);
    image->SetStreamOptions(0, 0);
    if (FAILED(image->LoadFile(found->second.path, kLoadFlags)))
        return nullptr;
    return image;
}

bool EditImages(CTheDocument& document, const QList<CObjectID>& images, QWidget* parent)
{
    CEditImage edit;
    for (const CObjectID& image : images) {
        const QString key = image.toQString();
        if (document.IsLinkedImage(image)) {
            const CStringW file = document.GetLinkedImageFile(image);
            if (file.empty()) {
                AfxMessageBox(QStringLiteral("Cannot find bitmap image file %1")
                                  .arg(QString::fromStdU16String(document.GetImagePath(image))),
                              MB_OK | MB_ICONWARNING);
                return false;
            }
            edit.AddFile(key, QString::fromStdU16String(file));
        } else {
            edit.AddImage(key, document.GetFinalBitmap(image));
        }
    }
    if (!edit.DoIt(parent))
        return false;
    bool changed = false;
    for (const CObjectID& image : images) {
        const ovuImage::ImagePtr edited = edit.GetEditedImage(image.toQString());
        if (!edited)
            continue;
        document.ReplaceImageBitmaps(image, edited);
        document.AddImageRetouch(image);
        changed = true;
    }
    return changed;
}
