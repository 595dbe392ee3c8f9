#include "import/importfilethread.h"

#include "controls/imagereduction.h"
#include "imaging/bitmapsources.h"
#include "imaging/picture.h"
#include "imaging/picturereader.h"

#include <QImageReader>
#include <QMessageBox>

#include <algorithm>

namespace {

constexpr int kAbortRetryIgnore = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;

} // namespace

void RegisterImportFileThreadTypes()
{
    qRegisterMetaType<CObjectID>();
    qRegisterMetaType<QPair<int, CObjectID>>();
    qRegisterMetaType<QPair<int, CObjectID>>("QPair<int, db_id_t>");
    qRegisterMetaType<QMap<CObjectID, QVariant>>();
    qRegisterMetaType<QMap<CObjectID, QVariant>>("QMap<db_id_t, QVariant>");
}

ImportFileThread::ImportFileThread(QObject* parent) : QThread(parent) {}

ImportFileThread::~ImportFileThread()
{
    abort();
    std::lock_guard<std::mutex> lock(mutex);
    queue.clear();
}

void ImportFileThread::enqueue(const QList<ImageWorkItem>& images, int draftSize,
                               const QList<BackgroundFile>& backgrounds)
{
    bool startRun = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const BackgroundFile& background : backgrounds) {
            auto entry = std::make_shared<ImageWorkItem>();
            entry->backgroundFilename = background.filename;
            entry->backgroundName = background.name;
            entry->draftSize = draftSize;
            queue.append(std::move(entry));
        }
        for (const ImageWorkItem& image : images) {
            auto entry = std::make_shared<ImageWorkItem>(image);
            entry->draftSize = draftSize;
            queue.append(std::move(entry));
        }
        // A run still going takes the new entries itself: waiting for it here could wait for a
        // worker that waits for this (GUI) thread to answer a question.
        startRun = !runActive;
        runActive = true;
    }
    if (!startRun)
        return;
    // The run before has decided to end: only its return is left.
    wait();
    abortRequested = false;
    start();
}

void ImportFileThread::setAnswer(int code)
{
    if (code == 0)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    answer = code;
    answerPresent = true;
    answerReady.notify_one();
}

void ImportFileThread::abort()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        abortRequested = true;
        answer = 0;
        answerReady.notify_one();
    }
    wait();
    // Qt's join is invisible to the thread sanitizer; the run's last step is under this lock.
    std::lock_guard<std::mutex> lock(mutex);
}

void ImportFileThread::run()
{
    int total = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.isEmpty()) {
            runActive = false;
            return;
        }
        total = queue.size();
    }
    emit progressRange(1, total);
    int counter = 0;
    for (;;) {
        std::shared_ptr<ImageWorkItem> entry;
        int remaining = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            entry = queue.takeFirst();
            remaining = queue.size();
            ++counter;
            // Entries queued while this run went on widen its range.
            if (counter + remaining > total) {
                total = counter + remaining;
                emit progressRange(1, total);
            }
            emit progressValue(counter);
        }
        const bool carryOn = processEntry(*entry, remaining);
        entry.reset();
        std::lock_guard<std::mutex> lock(mutex);
        if (!carryOn || abortRequested || queue.isEmpty()) {
            runActive = false;
            return;
        }
    }
}

bool ImportFileThread::processEntry(const ImageWorkItem& item, int remaining)
{
    const bool isImage = !item.filename.isEmpty();
    const QString path = isImage ? item.filename : item.backgroundFilename;
    // An ignored background reference: counted, nothing to load.
    if (path.isEmpty())
        return true;
    const QString kind = isImage ? tr("image") : tr("background");

    QImage picture;
    for (;;) {
        ovuImage::BoundedImageReader bounded(path);
        QImageReader& reader = bounded.reader();
        // The header's size is checked before decoding: a damaged or hostile file could ask
        // for more memory than the machine has. The bound is the one pictures have in the
        // job, so nothing refused here could have been stored.
        const QSize size = bounded.TooManyPixels() ? bounded.ClaimedSize() : reader.size();
        const bool tooLarge = size.isValid() && qint64(size.width()) * size.height() > ovuImage::kMaxPicturePixels;
        if (!tooLarge && reader.read(&picture))
            break;
        const QString message =
            tooLarge ? tr("The %1 '%2' is %3 x %4 pixels; pictures of more than %5 million pixels are not imported.")
                           .arg(kind, path)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(ovuImage::kMaxPicturePixels / 1000000)
                     : tr("Unable to load %1 '%2'.").arg(kind, path);
        const int button = ask(message);
        if (button == QMessageBox::Retry)
            continue;
        if (button == QMessageBox::Ignore)
            return true;
        return false;
    }

    const QString hash = ImageContentKey(picture);
    const QImage draft = ShrinkImageToByteBudget(picture, quint32(std::max(item.draftSize, 0)), Qt::FastTransformation);
    picture = QImage();
    if (isImage && !abortRequested)
        emit acceptImage(qMakePair(item.objectType, item.objectId), item.filename, item.name, item.values, draft,
                         item.poses, item.primary, item.background, hash, remaining);
    // A background loaded while a stop came is still sent: images already stored may use it.
    if (!item.backgroundFilename.isEmpty())
        emit acceptBackground(item.backgroundFilename, item.backgroundName, draft, hash, remaining);
    return true;
}

int ImportFileThread::ask(const QString& message)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A stop that came while loading ends the run without a question nobody waits for.
        if (abortRequested)
            return 0;
        // Only an answer given after this question counts.
        answerPresent = false;
    }
    emit error(message, kAbortRetryIgnore);
    std::unique_lock<std::mutex> lock(mutex);
    answerReady.wait(lock, [this] { return answerPresent || abortRequested; });
    answerPresent = false;
    return abortRequested ? 0 : answer;
}
