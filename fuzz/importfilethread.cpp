// The text import's picture loader as a whole: a background and an image entry over one
// file holding the input bytes (after the first), run to its end on its own thread, every
// question answered as a user would. The first byte picks the answers (Ignore; Retry, then
// Ignore; Abort) and the name's extension. A file that loads is sent once as the background
// and once as the image, both within the byte budget and of one content key; a file that
// does not is asked about once per try of each entry, and nothing of it is sent.

#include "fuzzjob.h"
#include "import/importfilethread.h"
#include "imaging/picturereader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QThread>

#include <cstdint>

namespace {

constexpr qint64 kWaitMs = 60000;
constexpr int kDraftBytes = 3000;

struct Sent {
    QImage image;
    QString hash;
    int remaining = -1;
};

// Within the budget (but for the one extra column or row the reduction keeps for shape), or
// the whole picture when a side cannot get smaller.
bool WithinBudget(const QImage& draft, const QSize& whole)
{
    if (draft.width() > whole.width() || draft.height() > whole.height())
        return false;
    const qint64 bytesPerPixel = draft.depth() >= 24 ? 3 : 1;
    return (qint64(draft.width()) - 1) * (draft.height() - 1) * bytesPerPixel <= kDraftBytes || draft.size() == whole;
}

} // namespace

// The offscreen platform's screen objects live until exit, held where the leak checker
// does not look; so do the font configuration's caches that drawing text fills.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    RegisterImportFileThreadTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    enum { Ignore, RetryThenIgnore, Abort };
    const int answers = data[0] % 3;
    static const char* const kExtensions[] = {".jpg", ".png", ".bmp", ".tif"};
    const QString extension = QString::fromLatin1(kExtensions[(data[0] / 3) % 4]);

    QTemporaryDir dir;
    if (!dir.isValid())
        fuzz::FuzzJob::Fail("no temporary folder");
    const QString path = dir.filePath(QStringLiteral("picture") + extension);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1)) != qint64(size - 1))
            fuzz::FuzzJob::Fail("the picture file does not write");
    }

    ImportFileThread thread;
    QObject context;
    QList<Sent> images, backgrounds;
    int questions = 0;
    bool retried = false;
    bool finished = false;
    QObject::connect(&thread, &ImportFileThread::acceptImage, &context,
                     [&](QPair<int, CObjectID>, const QString& filename, const QString&, const QMap<CObjectID, QVariant>&,
                         const QImage& image, const QStringList&, bool, const QString&, const QString& hash,
                         int remaining) {
                         if (filename != path)
                             fuzz::FuzzJob::Fail("an image is sent under another file");
                         images << Sent{image, hash, remaining};
                     });
    QObject::connect(&thread, &ImportFileThread::acceptBackground, &context,
                     [&](const QString& filename, const QString& name, const QImage& image, const QString& hash,
                         int remaining) {
                         if (filename != path || name != QStringLiteral("back"))
                             fuzz::FuzzJob::Fail("a background is sent under another file or name");
                         backgrounds << Sent{image, hash, remaining};
                     });
    QObject::connect(&thread, &ImportFileThread::error, &context, [&](const QString& message, int) {
        ++questions;
        if (message.isEmpty())
            fuzz::FuzzJob::Fail("a question without a text");
        int button = QMessageBox::Ignore;
        if (answers == Abort) {
            button = QMessageBox::Abort;
        } else if (answers == RetryThenIgnore && !retried) {
            button = QMessageBox::Retry;
            retried = true;
        } else {
            retried = false;
        }
        thread.setAnswer(button);
    });
    QObject::connect(&thread, &QThread::finished, &context, [&] { finished = true; });

    ImageWorkItem item;
    item.filename = path;
    item.name = QStringLiteral("Ann");
    item.objectType = 3;
    thread.enqueue({item}, kDraftBytes, {BackgroundFile{path, QStringLiteral("back")}});

    QElapsedTimer clock;
    clock.start();
    while (!finished) {
        if (clock.elapsed() > kWaitMs)
            fuzz::FuzzJob::Fail("the loader does not end");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }

    if (images.size() != backgrounds.size() || images.size() > 1)
        fuzz::FuzzJob::Fail("the file is not sent once as each entry");
    if (images.size() == 1) {
        if (questions != 0)
            fuzz::FuzzJob::Fail("a file that loads is asked about");
        if (backgrounds[0].remaining != 1 || images[0].remaining != 0)
            fuzz::FuzzJob::Fail("the entries left are miscounted");
        if (images[0].hash.size() != 22 || images[0].hash != backgrounds[0].hash)
            fuzz::FuzzJob::Fail("the content keys differ");
        const QSize whole = ovuImage::BoundedImageReader(path)->read().size();
        for (const Sent& sent : {images[0], backgrounds[0]})
            if (sent.image.isNull() || !WithinBudget(sent.image, whole))
                fuzz::FuzzJob::Fail("a picture is sent over its budget");
        return 0;
    }
    const int asked = answers == Abort ? 1 : answers == RetryThenIgnore ? 4 : 2;
    if (questions != asked)
        fuzz::FuzzJob::Fail("a file that does not load is not asked about once per try");
    return 0;
}
