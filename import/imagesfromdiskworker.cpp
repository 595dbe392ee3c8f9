#include "import/imagesfromdiskworker.h"

#include "document/images/imageimport.h"
#include "foundation/comerror.h"
#include "foundation/pathhelpers.h"
#include "import/imagesimportoptions.h"
#include "imaging/bitmapsources.h"
#include "platform/prompt.h"

#include <QFileInfo>

#include <cmath>
#include <deque>
#include <future>

namespace {

// The size of a picture of `budget` bytes of 24-bit pixels in the proportions of `full`;
// the full size when it fits already.
QSize SizeForBudget(const QSize& full, DWORD budget)
{
    const double bytes = double(full.width()) * double(full.height()) * 3;
    if (budget == 0 || bytes <= budget)
        return full;
    const double factor = std::sqrt(double(budget) / bytes);
    return QSize(std::max(1, int(std::ceil(full.width() * factor))), std::max(1, int(std::ceil(full.height() * factor))));
}

} // namespace

ovuImage::ImagePtr LoadImportPicture(const QString& path, DWORD budget)
{
    ovuImage::ImagePtr picture;
    if (FAILED(ovuImage::CreateImage(&picture)))
        return nullptr;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (SUCCEEDED(ovuImage::QueryInterface(picture, &extended)) && SUCCEEDED(extended->Initialize(0))) {
        const ovuImage::SizeChooser chooser = [budget](const QSize& full) { return SizeForBudget(full, budget); };
        const HRESULT hr = budget ? extended->LoadFileReduced(path, chooser) : picture->LoadFile(path, 24);
        return SUCCEEDED(hr) ? picture : nullptr;
    }
    return SUCCEEDED(picture->LoadFile(path, 24)) ? picture : nullptr;
}

struct CImagesFromDiskWorker::Loaded {
    bool exists = false;
    ovuImage::ImagePtr image;
    ovuImage::ImagePtr preview;
    ImportKey key;
    QString failure; // a failure of the engine while making the preview
};

CImagesFromDiskWorker::CImagesFromDiskWorker(ImportRun run, QObject* parent) : QThread(parent), m_run(std::move(run))
{
    qRegisterMetaType<ImportedImagePtr>();
}

CImagesFromDiskWorker::~CImagesFromDiskWorker()
{
    Stop();
    wait();
}

void CImagesFromDiskWorker::Stop()
{
    {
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
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_replied = false;
}

CImagesFromDiskWorker::WaitResult CImagesFromDiskWorker::WaitForReply(int* answer)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stop || m_replied; });
    // Stop wins when both came.
    if (m_stop)
        return WaitResult::Stopped;
    if (answer)
        *answer = m_answer;
    return WaitResult::Answered;
}

std::shared_ptr<CImagesFromDiskWorker::Loaded> CImagesFromDiskWorker::LoadAhead(int position)
{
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
    // A barcode is read from the whole picture: reduced, its bars may merge.
    const DWORD budget = m_run.linked && !reading.useBarcode ? m_run.draftBudget : 0;
    loaded->image = LoadImportPicture(path, budget);
    if (!loaded->image)
        return loaded;
    try {
        loaded->key = ReadImportKey(path, reading.useBarcode ? BitmapToQImage(loaded->image) : QImage(), reading);
        loaded->preview = MakeImportThumbnail(loaded->image);
        if (loaded->preview) {
            CImageProcessing shown = m_run.processing;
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
        finished = RunLoop();
    } catch (const std::exception& error) {
        emit Failed(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        emit Failed(QStringLiteral("Unexpected error while importing images"));
    }
    emit RunEnded(finished, m_imported);
}

bool CImagesFromDiskWorker::RunLoop()
{
    const int count = int(m_run.entries.size());
    // Files are read ahead on other cores while the GUI thread adds the one before.
    const int ahead = std::max(1, QThread::idealThreadCount());
    std::deque<std::future<std::shared_ptr<Loaded>>> pending;
    int queued = 0;
    BarcodeRule barcodes;

    for (int position = 0; position < count; ++position) {
        if (m_stop)
            return false;
        while (queued < count && queued < position + ahead) {
            pending.push_back(std::async(std::launch::async, [this, at = queued] { return LoadAhead(at); }));
            ++queued;
        }
        const ImportFileEntry& entry = m_run.entries[size_t(position)];
        emit FileStarted(entry.path, position, count);
        emit FileProgress(0);
        std::shared_ptr<Loaded> loaded = pending.front().get();
        pending.pop_front();
        if (!loaded->failure.isEmpty())
            throw std::runtime_error(loaded->failure.toStdString());

        while (!loaded->image) {
            ResetReply();
            emit Question(entry.path, loaded->exists ? FileNotLoaded : FileMissing);
            int answer = 0;
            if (WaitForReply(&answer) == WaitResult::Stopped || answer == IDABORT)
                return false;
            if (answer != IDRETRY)
                break;
            loaded = LoadAhead(position);
        }
        if (m_stop)
            return false;
        if (loaded->image)
            emit FileProgress(100);
        emit FileDone(entry.path, position, count);
        if (!loaded->image)
            continue;

        if (m_run.indexed && entry.number < 1) {
            ResetReply();
            emit Question(entry.path, InvalidImageNumber);
            int answer = 0;
            if (WaitForReply(&answer) == WaitResult::Stopped || answer == IDCANCEL)
                return false;
            continue;
        }
        if (m_stop)
            return false;

        auto record = std::make_shared<ImportedImageRecord>();
        record->path = entry.path;
        record->number = entry.number;
        record->position = position;
        record->image = loaded->image;
        record->preview = loaded->preview;
        record->linked = m_run.linked;
        record->keepPath = m_run.keepPath;
        record->processing = m_run.processing;
        record->match.key = loaded->key.key;
        record->match.codes = loaded->key.codes;
        const ImagesImportOptions& options = GetImagesImportOptions();
        if (options.UseBarcode) {
            const BarcodeRuling ruling = barcodes.Apply(record->match.key, options.BarcodeMode,
                                                        options.BarcodeLeadImport, options.BarcodeLeadImportOff);
            record->import = ruling.import;
            record->match.doNotMatch = ruling.doNotMatch;
            record->match.hasBarcode = ruling.hasBarcode;
        }
        ResetReply();
        emit ImageReady(record);
        if (WaitForReply(nullptr) == WaitResult::Stopped)
            return false;
        if (record->import)
            ++m_imported;
    }
    return true;
}
