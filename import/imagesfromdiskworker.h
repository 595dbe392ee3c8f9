#pragma once

// The worker of the import from disk: a thread that loads the listed files one after the
// other, reads each one's key and codes, applies the barcode rule, makes a processed
// preview, and hands each image to the GUI thread, waiting there for the answer. Every
// change to the job is made on the GUI thread by whoever receives the signals.
//
// Signals are queued and carry values the receiver owns (an image comes as a shared
// record), so nothing points into the worker. Two of them ask and wait: `Question` and
// `ImageReady`; the worker goes on only once Reply is called, or Stop. `RunEnded` is the
// last signal of a run, whatever ended it.

#include "document/images/imageprocessing.h"
#include "import/importkeys.h"
#include "import/importmatcher.h"
#include "imaging/ovuimage.h"

#include <QMetaType>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

// One checked row of the list, as the worker takes it.
struct ImportFileEntry {
    QString path;
    int number = 0;
};

// One loaded file on its way to the job.
struct ImportedImageRecord {
    QString path;
    QString maskPath;
    int number = 0;
    int position = 0; // in the worker's list
    ovuImage::ImagePtr image;
    ovuImage::ImagePtr preview;
    ovuImage::ImagePtr mask;
    bool import = true;
    bool linked = false;
    bool keepPath = true;
    // The run's settings after the turns and mirrors the file's EXIF orientation asks for.
    CImageProcessing processing;
    int exifOrientation = 0; // 1 to 8; 0 when the file has none
    bool ownProfile = false;  // the file carries its own colour profile
    ImportMatchInput match;

    // The file's tag turned or mirrored the picture.
    bool TurnedByTag() const { return !OrientationOfExifValue(exifOrientation).IsUpright(); }
};
using ImportedImagePtr = std::shared_ptr<const ImportedImageRecord>;
Q_DECLARE_METATYPE(ImportedImagePtr)

// Why a file came to nothing (the question's reason).
enum ImportFileProblem : int { FileMissing = 0, FileNotLoaded = 1, InvalidImageNumber = 2 };

struct ImportRun {
    std::vector<ImportFileEntry> entries;
    bool indexed = false;  // the job has indexed individual images
    bool linked = false;   // images are kept as references to their files
    bool keepPath = true;
    // The job keeps linked images only as drafts of this many bytes: the worker decodes
    // such files at the smallest scale that still covers it. 0: decode whole.
    DWORD draftBudget = 0;
    // What is applied to every image ("Image From Disk").
    CImageProcessing processing;
    // How many files are read ahead of the one handed over (at least 1).
    int readAhead = 1;
    // The files come as pictures and their masks, paired by the mask pairing queue; a file
    // it does not pair is left out.
    bool useMasks = false;
};

class CImagesFromDiskWorker : public QThread {
    Q_OBJECT

public:
    explicit CImagesFromDiskWorker(ImportRun run, QObject* parent = nullptr);
    ~CImagesFromDiskWorker() override;

    // Any thread. The worker ends as stopped at its next step; a wait is cut short.
    void Stop();
    // The answer to the pending Question or ImageReady (an ID* value).
    void Reply(int answer);
    bool IsStopping() const { return m_stop; }
    // The images counted as imported so far.
    int ImportedCount() const { return m_imported; }
    // The pictures handed over so far whose barcode could not be read: the reader failed on
    // them, or every picture was to carry one and they came without. They came in without a
    // barcode.
    int UnreadableBarcodeCount() const { return m_unreadableBarcodes; }

signals:
    void FileStarted(const QString& path, int position, int count);
    void FileProgress(int percent);
    // Abort, Retry or Ignore for a missing file; Ignore alone for one that did not load; OK
    // or Cancel for an invalid image number. `reason` says why a file did not load, about
    // the file as "it".
    void Question(const QString& path, int problem, const QString& reason);
    void ImageReady(ImportedImagePtr record);
    void FileDone(const QString& path, int position, int count);
    // The run ends because of a failure; RunEnded follows.
    void Failed(const QString& message);
    void RunEnded(bool finished, int imported);

protected:
    void run() override;

private:
    struct Loaded;
    using LoadedPtr = std::shared_ptr<Loaded>;
    enum class WaitResult { Stopped, Answered };
    enum class Step { Next, Stop };

    bool RunLoop();
    bool RunPairedLoop();
    LoadedPtr LoadAhead(int position, bool withKey);
    // Announces the file, takes what was loaded ahead and asks about a file that came to
    // nothing (Retry loads it again).
    Step LoadWithRetry(int position, std::future<LoadedPtr> pending, bool withKey, LoadedPtr* loaded);
    // Hands the loaded picture (and its mask, when there is one) to the GUI thread.
    Step HandOver(int position, const Loaded& image, int maskPosition, const Loaded* mask);
    WaitResult WaitForReply(int* answer);
    void ResetReply();

    ImportRun m_run;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_imported{0};
    std::atomic<int> m_unreadableBarcodes{0};
    // The file announced last: only its load progress is told.
    std::atomic<int> m_shown{-1};
    // The mask pairing queue has nothing left: a failure now still ends a finished run.
    bool m_exhausted = false;
    BarcodeRule m_barcodes;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_replied = false;
    int m_answer = 0;
};

// Told the share of a file read so far, in percent.
using ImportProgress = std::function<void(int percent)>;

// Loads a picture file for the import: whole, or reduced so that it still covers a picture
// of `budget` bytes of 24-bit pixels (0: whole). A file of several pages loads its largest
// page (the first of equal ones). A file of at least 32768 bytes tells its progress as it
// is read. Null when the file does not load; then `reason` says why, about the file as "it"
// ("it is damaged: it ends before its last row of pixels").
ovuImage::ImagePtr LoadImportPicture(const QString& path, DWORD budget, const ImportProgress& progress = {},
                                     QString* reason = nullptr);
