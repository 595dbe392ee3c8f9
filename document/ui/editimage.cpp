#include "document/ui/editimage.h"

#include "foundation/options.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kPollMilliseconds = 100;

struct FileStamp {
    QDateTime modified;
    qint64 size = -1;
};

FileStamp StampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified(), info.size()};
}

} // namespace

CEditImage::CEditImage() : m_program(GetOptions().EditImageEXE) {}
CEditImage::~CEditImage() = default;

void CEditImage::AddFile(const QString& name, const QString& path)
{
    m_items.append(Item{name, path, {}, -1});
}

bool CEditImage::AddImage(const QString& name, const ovuImage::ImagePtr& image)
{
    if (!image)
        return false;
    if (!m_temporary) {
        m_temporary = std::make_unique<QTemporaryDir>();
        if (!m_temporary->isValid())
            return false;
    }
    const QString path = m_temporary->filePath(QStringLiteral("edit%1.png").arg(m_items.size()));
    if (FAILED(image->SaveFile(path, ovuImage::FILETYPE_PNG, 24, 0)))
        return false;
    AddFile(name, path);
    return true;
}

bool CEditImage::DoIt(QWidget* parent)
{
    if (m_program.isEmpty() || m_items.isEmpty())
        return false;
    QStringList files;
    for (Item& item : m_items) {
        const FileStamp stamp = StampOf(item.path);
        item.modified = stamp.modified;
        item.size = stamp.size;
        files << item.path;
    }
    QProcess editor;
    editor.setProgram(m_program);
    editor.setArguments(files);
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start();
    if (!editor.waitForStarted())
        return false;

    // The program keeps painting while it waits, but takes no input in the window.
    const bool wasEnabled = parent && parent->isEnabled();
    if (parent)
        parent->setEnabled(false);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (editor.state() == QProcess::NotRunning)
            loop.quit();
    });
    QObject::connect(&editor, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    poll.start(kPollMilliseconds);
    if (editor.state() != QProcess::NotRunning)
        loop.exec();
    if (parent && wasEnabled)
        parent->setEnabled(true);
    return true;
}

ovuImage::ImagePtr CEditImage::GetResult(const QString& name) const
{
    for (const Item& item : m_items) {
        if (item.name != name)
            continue;
        const FileStamp now = StampOf(item.path);
        if (now.size < 0 || (now.modified == item.modified && now.size == item.size))
            return nullptr;
        ovuImage::ImagePtr image;
        if (FAILED(ovuImage::CreateImage(&image)) || !image)
            return nullptr;
        image->SetOption(0);
        image->SetStreamOptions(0, 0);
        if (FAILED(image->LoadFile(item.path, 24)))
            return nullptr;
        return image;
    }
    return nullptr;
}
