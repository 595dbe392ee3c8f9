/*
 * Loads listed picture files on several cores ahead of need and gives them to the GUI thread one
 * at a time, in a fixed order. RunLoop or RunPairedLoop starts LoadAhead tasks; LoadWithRetry
 * announces a file, collects its result and asks about a failed load, and HandOver builds the
 * record and waits until the receiver has answered. The answer passes through m_answer and
 * m_replied under the mutex, so ResetReply has to come before the signal that asks. Stop cuts a
 * wait short and makes the loops return, after which run sends RunEnded.
 */
#include "import/imagesfromdiskworker.h"

#include "document/images/imageimport.h"
#include "foundation/comerror.h"
#include "foundation/pathhelpers.h"
#include "import/imagesimportoptions.h"
#include "imaging/bitmapsources.h"
#include "imaging/embeddedprofile.h"
#include "imaging/imagepages.h"
#include "imaging/maskpairing.h"
#include "imaging/picture.h"
#include "imaging/pictureorientation.h"
#include "imaging/picturereader.h"
#include "imaging/picturerefusal.h"
#include "platform/prompt.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <deque>
#include <future>

namespace {

// Files of at least this many bytes tell their load progress.
constexpr qint64 kProgressUnit = 32768;

// The size of a picture of `budget` bytes of 24-bit pixels in the proportions of `full`;
// the full size when it fits already.
QSize SizeForBudget(const QSize& full, DWORD budget)
{
    // Three bytes a pixel, reckoned in double so that a large picture does not overflow. 4000 by
    // 3000 is 36000000 bytes; with a budget of 9000000 the factor is the root of 0.25, and 2000 by
    // 1500 comes out.
    const double bytes = double(full.width()) * double(full.height()) * 3;
    if (budget == 0 || bytes <= budget)
        return full;
    const double factor = std::sqrt(double(budget) / bytes);
    // Rounded up, so that the reduced picture still covers the budget.
    return QSize(std::max(1, int(std::ceil(full.width() * factor))), std::max(1, int(std::ceil(full.height() * factor))));
}

qint64 Area(const QSize& size)
{
    // Widened to 64 bits before multiplying. An invalid size counts as 0, which LoadPage takes as
    // a reason to give up.
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

// A picture file read as a stream that tells the share read so far, by the furthest point
// reached: a decoder that seeks back does not turn the bar back.
class ProgressFileStream final : public IStream {
public:
    // The callback is kept by reference and called without a test for empty: the caller passes one
    // that is set and outlives the stream.
    ProgressFileStream(const QString& path, const ImportProgress& progress) : m_file(path), m_progress(progress) {}

    bool Open()
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        // Taken once; Stat, seeks from the end and the percentage all rest on this value.
        m_size = m_file.size();
        return true;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead)
            *pcbRead = 0;
        if (!pv)
            return STG_E_INVALIDPOINTER;
        // The end of the file is no error: the result is S_OK with a count below cb, down to 0, so
        // a caller has to look at pcbRead.
        const qint64 got = m_file.read(static_cast<char*>(pv), qint64(cb));
        if (got < 0)
            return STG_E_READFAULT;
        if (pcbRead)
            *pcbRead = ULONG(got);
        Report();
        return S_OK;
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override
    {
        qint64 base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = m_file.pos();
        else if (origin == STREAM_SEEK_END)
            base = m_size;
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        // The move is signed, so a target before the start is possible and is refused before the
        // file position changes.
        const qint64 target = base + move;
        if (target < 0 || !m_file.seek(target))
            return STG_E_SEEKERROR;
        if (newPosition)
            *newPosition = ULONGLONG(target);
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG();
        stat->type = STGTY_STREAM;
        stat->size = ULONGLONG(m_size);
        return S_OK;
    }

    // Read only.
    HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT SetSize(ULONGLONG) override { return STG_E_ACCESSDENIED; }
    HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }

private:
    void Report()
    {
        m_furthest = std::max(m_furthest, m_file.pos());
        // The product is 64-bit: 50000 bytes of 200000 give 25. The share is capped at the size,
        // and an empty file counts as fully read, which also avoids dividing by zero.
        const int percent = m_size > 0 ? int(std::min<qint64>(m_furthest, m_size) * 100 / m_size) : 100;
        // Many small reads fall within one percent; only a change is told. The start value of -1
        // lets a first 0 through.
        if (percent != m_percent) {
            m_percent = percent;
            m_progress(percent);
        }
    }

    QFile m_file;
    const ImportProgress& m_progress;
    qint64 m_size = 0;
    qint64 m_furthest = 0;
    int m_percent = -1;
};

// One page of a file of several pages, handed to the engine as the lossless picture file
// it decodes.
ovuImage::ImagePtr LoadPage(const QString& path, int page, DWORD budget)
{
    ovuImage::BoundedImageReader bounded(path);
    QImageReader& reader = bounded.reader();
    reader.setDecideFormatFromContent(true);
    // The page stays as stored. Its EXIF turn goes into the processing settings later, and turning
    // the pixels here too would apply it twice.
    reader.setAutoTransform(false);
    if (!reader.jumpToImage(page))
        return nullptr;
    const QSize size = reader.size();
    // Checked before the pixels are read, so that an oversized page is turned down without
    // decoding it.
    if (Area(size) == 0 || Area(size) > ovuImage::kMaxPicturePixels)
        return nullptr;
    const QSize wanted = SizeForBudget(size, budget);
    if (wanted != size)
        reader.setScaledSize(wanted);
    const QImage pixels = reader.read();
    if (pixels.isNull())
        return nullptr;
    QByteArray bytes;
    {
        // The inner block ends the writer and the buffer before the bytes are decoded again.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(100); // stored, not compressed: it is decoded again at once
        if (!writer.write(pixels))
            return nullptr;
    }
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(ovuImage::QueryInterface(picture, &extended)))
        return nullptr;
    CBytes_IStream stream(&bytes);
    return SUCCEEDED(extended->LoadEncodedFromStream(&stream, 0)) ? picture : nullptr;
}

} // namespace

ovuImage::ImagePtr LoadImportPicture(const QString& path, DWORD budget, const ImportProgress& progress,
                                     QString* reason)
{
    // Shared exit of the failing paths: turns the result code into words, stores them if the
    // caller wants them, and gives null.
    const auto refused = [&](HRESULT hr) -> ovuImage::ImagePtr {
        const ovuImage::PictureRefusal refusal = ovuImage::TakePictureRefusal(hr, path);
        if (reason)
            *reason = refusal.reason;
        return nullptr;
    };
    // What the thread's error information holds after a failure is this load's.
    SetErrorInfo(nullptr);
    {
        // This reader only counts the pages and finds the largest; LoadPage opens a reader of its
        // own. The block closes this one before the engine turns to the file.
        ovuImage::BoundedImageReader bounded(path);
        QImageReader& pages = bounded.reader();
        pages.setDecideFormatFromContent(true);
        if (pages.imageCount() >= 2) {
            ovuImage::ImagePtr page = LoadPage(path, SeekLargestPage(pages), budget);
            return page ? page : refused(E_FAIL);
        }
    }
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)))
        return refused(E_OUTOFMEMORY);
    std::shared_ptr<ovuImage::IImageExtended> extended;
    HRESULT hr = E_FAIL;
    // Without the extended interface, or when it does not initialize, the picture is loaded whole
    // by the plain call below, with neither budget nor progress.
    if (SUCCEEDED(ovuImage::QueryInterface(picture, &extended)) && SUCCEEDED(extended->Initialize(0))) {
        const ovuImage::SizeChooser chooser = [budget](const QSize& full) { return SizeForBudget(full, budget); };
        // Smaller files skip the progress stream: 32767 bytes divide to 0, 32768 to 1. The stream
        // path also serves a budget of 0, since the chooser then answers with the full size.
        if (progress && QFileInfo(path).size() / kProgressUnit >= 1) {
            ProgressFileStream stream(path, progress);
            hr = stream.Open() ? extended->LoadFromStreamReduced(&stream, chooser) : E_ACCESSDENIED;
        } else {
            hr = budget ? extended->LoadFileReduced(path, chooser) : picture->LoadFile(path, 24);
        }
    } else {
        hr = picture->LoadFile(path, 24);
    }
    return SUCCEEDED(hr) ? picture : refused(hr);
}

// What one LoadAhead call found out. A failed load is told by a null image, and exists then
// separates a missing file from one that could not be read.
struct CImagesFromDiskWorker::Loaded {
    bool exists = false;
    ovuImage::ImagePtr image;
    ovuImage::ImagePtr preview;
    ImportKey key;
    int exifOrientation = 0;
    bool ownProfile = false;
    QString failure; // a failure of the engine while making the preview
    QString refusal; // why the picture reader did not load the file, as it says
};

CImagesFromDiskWorker::CImagesFromDiskWorker(ImportRun run, QObject* parent) : QThread(parent), m_run(std::move(run))
{
    // Queued signals between threads can carry the record only once its type is registered.
    qRegisterMetaType<ImportedImagePtr>();
}

CImagesFromDiskWorker::~CImagesFromDiskWorker()
{
    // The thread uses the members of this object, so it has to end before they go. Without Stop, a
    // worker waiting for an answer could keep wait from returning.
    Stop();
    wait();
}

void CImagesFromDiskWorker::Stop()
{
    {
        // The flag is atomic, yet it is set under the mutex: otherwise it could change between the
        // waiter's test and its sleep, and the wake-up would be lost.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

void CImagesFromDiskWorker::Reply(int answer)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = answer;
        m_replied = true;
    }
    m_wake.notify_all();
}

void CImagesFromDiskWorker::ResetReply()
{
    // Call this before emitting the signal that asks. Done afterwards, it could wipe out a quick
    // answer and leave the worker waiting.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_replied = false;
}

CImagesFromDiskWorker::WaitResult CImagesFromDiskWorker::WaitForReply(int* answer)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before sleeping, so a reply that came before the wait is not missed.
    // It stays set afterwards, hence the reset before the next question.
    m_wake.wait(lock, [this] { return m_stop || m_replied; });
    // Stop wins when both came.
    if (m_stop)
        return WaitResult::Stopped;
    if (answer)
        *answer = m_answer;
    return WaitResult::Answered;
}

CImagesFromDiskWorker::LoadedPtr CImagesFromDiskWorker::LoadAhead(int position, bool withKey)
{
    // Runs on a task's thread when reading ahead and on the worker's own thread for a retry. It
    // gives back a record in either case, never null.
    auto loaded = std::make_shared<Loaded>();
    const QString& path = m_run.entries[size_t(position)].path;
    loaded->exists = QFileInfo::exists(path);
    if (!loaded->exists)
        return loaded;
    const ImagesImportOptions& options = GetImagesImportOptions();
    KeyReading reading;
    reading.useBarcode = options.UseBarcode;
    reading.useExif = options.UseExif;
    reading.matchTessolux = options.MatchTessolux;
    // A barcode is read from the whole picture: reduced, its bars may merge. A mask is read
    // as large as its picture.
    const DWORD budget = m_run.linked && !reading.useBarcode ? m_run.draftBudget : 0;
    // Several files load at once; only the one announced last may move the bar.
    const ImportProgress progress = [this, position](int percent) {
        if (m_shown == position)
            emit FileProgress(percent);
    };
    loaded->image = LoadImportPicture(path, budget, progress, &loaded->refusal);
    // A mask brings no key and is not shown.
    if (!loaded->image || !withKey)
        return loaded;
    loaded->exifOrientation = ReadExifOrientation(path);
    loaded->ownProfile = !EmbeddedProfileOfFile(path).isEmpty();
    try {
        // The picture is converted for the barcode reader only when barcodes are in use; otherwise
        // an empty image goes in.
        loaded->key = ReadImportKey(path, reading.useBarcode ? BitmapToQImage(loaded->image) : QImage(), reading);
        loaded->preview = MakeImportThumbnail(loaded->image);
        if (loaded->preview) {
            CImageProcessing shown =
                WithFileOrientation(m_run.processing, OrientationOfExifValue(loaded->exifOrientation));
            // Only this copy of the settings loses its sharpening, for the preview; the record
            // gets settings built afresh from the run's in HandOver.
            shown.Sharpen.On = false;
            ApplyImageProcessing(loaded->preview, shown);
        }
    } catch (const std::exception& error) {
        loaded->failure = QString::fromLocal8Bit(error.what());
    }
    return loaded;
}

void CImagesFromDiskWorker::run()
{
    bool finished = false;
    try {
        finished = m_run.useMasks ? RunPairedLoop() : RunLoop();
    } catch (const std::exception& error) {
        // True only when the pairing queue had already run dry. RunLoop does not set the flag, so
        // a failure there gives an unfinished run.
        finished = m_exhausted;
        emit Failed(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        finished = m_exhausted;
        emit Failed(QStringLiteral("Unexpected error while importing images"));
    }
    emit RunEnded(finished, m_imported);
}

bool CImagesFromDiskWorker::RunLoop()
{
    // The task at the front of pending belongs to the current position. With 4 cores and position
    // 2, files up to index 5 have been started. At least one is read ahead, so the front exists.
    // Leaving early still waits for the started tasks, because the futures of std::async block
    // when destroyed; the tasks can therefore go on using this object until then.
    const int count = int(m_run.entries.size());
    // Files are read ahead on other cores while the GUI thread adds the one before.
    const int ahead = std::max(1, QThread::idealThreadCount());
    std::deque<std::future<LoadedPtr>> pending;
    int queued = 0;

    for (int position = 0; position < count; ++position) {
        if (m_stop)
            return false;
        while (queued < count && queued < position + ahead) {
            // The index is captured by value, since queued moves on while the task runs.
            pending.push_back(std::async(std::launch::async, [this, at = queued] { return LoadAhead(at, true); }));
            ++queued;
        }
        LoadedPtr loaded;
        std::future<LoadedPtr> next = std::move(pending.front());
        pending.pop_front();
        if (LoadWithRetry(position, std::move(next), true, &loaded) == Step::Stop)
            return false;
        // A file the user chose to ignore has no image and is passed over.
        if (loaded->image && HandOver(position, *loaded, -1, nullptr) == Step::Stop)
            return false;
    }
    return true;
}

// The files go into the pairing queue in list order; a picture comes out with its mask,
// and a file left single is not imported.
bool CImagesFromDiskWorker::RunPairedLoop()
{
    const int count = int(m_run.entries.size());
    const int ahead = std::max(1, QThread::idealThreadCount());
    // What the queue reads of a file is read ahead on other cores.
    std::deque<std::future<MaskPairingReading>> readings;
    int read = 0;
    int given = 0;
    CMaskPairingQueue queue;
    for (;;) {
        if (m_stop)
            return false;
        while (read < count && read < given + ahead) {
            readings.push_back(std::async(std::launch::async, [path = m_run.entries[size_t(read)].path] {
                return ReadMaskPairingValues(path);
            }));
            ++read;
        }
        WORD answer = 0;
        VARIANT colour, mask, single;
        // The last argument tells the queue whether more files are still to come.
        queue.Next(answer, colour, mask, single, given < count);
        if (answer & CMaskPairingQueue::Decided) {
            if (colour.vt != VT_INT || mask.vt != VT_INT)
                continue;
            const int picture = colour.intVal;
            const int maskPosition = mask.intVal;
            // The mask starts loading before the picture is asked for, so the two load side by
            // side. Its answer is collected second, which keeps the questions in a fixed order.
            std::future<LoadedPtr> loadingMask =
                std::async(std::launch::async, [this, maskPosition] { return LoadAhead(maskPosition, false); });
            LoadedPtr image;
            if (LoadWithRetry(picture, std::async(std::launch::async, [this, picture] { return LoadAhead(picture, true); }),
                              true, &image) == Step::Stop)
                return false;
            LoadedPtr maskLoaded;
            if (LoadWithRetry(maskPosition, std::move(loadingMask), false, &maskLoaded) == Step::Stop)
                return false;
            // Without the picture the pair is dropped; without the mask the picture is still
            // handed over, alone.
            if (image->image &&
                HandOver(picture, *image, maskPosition, maskLoaded->image ? maskLoaded.get() : nullptr) == Step::Stop)
                return false;
            continue;
        }
        if (answer & CMaskPairingQueue::MoreWanted) {
            if (m_stop)
                return false;
            VARIANT key;
            key.vt = VT_INT;
            // The key is the file's position in the list; the queue's answers are read back as
            // such positions above.
            key.intVal = given;
            queue.Add(readings.front().get(), key);
            readings.pop_front();
            ++given;
            continue;
        }
        // Neither a decision nor a wish for more: the pairing is over.
        m_exhausted = true;
        return true;
    }
}

CImagesFromDiskWorker::Step CImagesFromDiskWorker::LoadWithRetry(int position, std::future<LoadedPtr> pending,
                                                                 bool withKey, LoadedPtr* loaded)
{
    const int count = int(m_run.entries.size());
    const ImportFileEntry& entry = m_run.entries[size_t(position)];
    // Set before waiting, so that the progress of a load already under way gets through from here
    // on.
    m_shown = position;
    emit FileStarted(entry.path, position, count);
    emit FileProgress(0);
    *loaded = pending.get();
    // Thrown here, on the worker's thread, it reaches the handler in run, which tells it through
    // Failed and ends the run.
    if (!(*loaded)->failure.isEmpty())
        throw std::runtime_error((*loaded)->failure.toStdString());
    // Retry loads the file again on this thread and asks again if that fails. Abort ends the run;
    // another answer leaves the image null and returns Next, so callers test for it.
    while (!(*loaded)->image) {
        ResetReply();
        emit Question(entry.path, (*loaded)->exists ? FileNotLoaded : FileMissing, (*loaded)->refusal);
        int answer = 0;
        if (WaitForReply(&answer) == WaitResult::Stopped || answer == IDABORT)
            return Step::Stop;
        if (answer != IDRETRY)
            break;
        *loaded = LoadAhead(position, withKey);
    }
    if (m_stop)
        return Step::Stop;
    if ((*loaded)->image)
        emit FileProgress(100);
    emit FileDone(entry.path, position, count);
    return Step::Next;
}

CImagesFromDiskWorker::Step CImagesFromDiskWorker::HandOver(int position, const Loaded& image, int maskPosition,
                                                            const Loaded* mask)
{
    const ImportFileEntry& entry = m_run.entries[size_t(position)];
    // Numbers start at 1 in an indexed job. Cancel ends the run; otherwise just this file is left
    // out.
    if (m_run.indexed && entry.number < 1) {
        ResetReply();
        emit Question(entry.path, InvalidImageNumber, QString());
        int answer = 0;
        if (WaitForReply(&answer) == WaitResult::Stopped || answer == IDCANCEL)
            return Step::Stop;
        return Step::Next;
    }
    if (m_stop)
        return Step::Stop;

    // The worker keeps its own hold on the record, because it still reads the import flag after
    // the receiver has answered.
    auto record = std::make_shared<ImportedImageRecord>();
    record->path = entry.path;
    record->number = entry.number;
    record->position = position;
    record->image = image.image;
    record->preview = image.preview;
    if (mask) {
        record->maskPath = m_run.entries[size_t(maskPosition)].path;
        record->mask = mask->image;
    }
    record->linked = m_run.linked;
    record->keepPath = m_run.keepPath;
    // The picture keeps its pixels as stored; the tag's turn goes into its settings, under the
    // run's own.
    record->processing = WithFileOrientation(m_run.processing, OrientationOfExifValue(image.exifOrientation));
    record->exifOrientation = image.exifOrientation;
    record->ownProfile = image.ownProfile;
    record->match.key = image.key.key;
    record->match.source = image.key.source;
    record->match.codes = image.key.codes;
    const ImagesImportOptions& options = GetImagesImportOptions();
    // With every picture said to carry a barcode, one without is a barcode not read too.
    if (image.key.barcodeUnreadable ||
        (options.UseBarcode && options.BarcodeMode == 1 && image.key.source != ImportKeySource::Barcode))
        ++m_unreadableBarcodes;
    if (options.UseBarcode) {
        // The rule object lives as long as the worker and carries a lead's barcode over to later
        // pictures, so it has to see each picture once and in order. It may change the key passed
        // in.
        const BarcodeRuling ruling = m_barcodes.Apply(record->match.key, options.BarcodeMode, options.BarcodeLeadImport,
                                                      options.BarcodeLeadImportOff);
        // A picture after a lead image goes by the lead's barcode.
        if (record->match.key != image.key.key)
            record->match.source = ImportKeySource::Barcode;
        record->import = ruling.import;
        record->match.doNotMatch = ruling.doNotMatch;
        record->match.hasBarcode = ruling.hasBarcode;
    }
    ResetReply();
    // Sent even when the rule says not to import; the receiver finds that in the record.
    emit ImageReady(record);
    if (WaitForReply(nullptr) == WaitResult::Stopped)
        return Step::Stop;
    // Counted only after the reply, whose value is not looked at. A stop during the wait leaves
    // the picture uncounted, even if a reply came as well.
    if (record->import)
        ++m_imported;
    return Step::Next;
}
