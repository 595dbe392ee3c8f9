#pragma once

// The worker of the text import's image step: it loads the picture files the step found,
// keys and reduces them, and hands each result to the GUI thread through queued signals.
// It never touches the job; a file that does not load is asked about on the GUI thread
// (Abort, Retry, Ignore) while the worker waits for the answer.

#include "foundation/objectid.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// Queued signals carry identifiers inside pairs and maps.
Q_DECLARE_METATYPE(CObjectID)

// A background file the image step found: its canonical path and its file name (with
// extension), which becomes the background's code. Both empty for a reference the user
// chose to ignore.
struct BackgroundFile {
    QString filename;
    QString name;
};

// One queue entry: an image entry (filename set), a background entry (backgroundFilename
// set) or, for an ignored background reference, neither.
struct ImageWorkItem {
    QString filename;
    QString name;
    // The owner's kind: 2 folder, 3 subject, 4 family, 0 none.
    int objectType = 0;
    CObjectID objectId;
    QMap<CObjectID, QVariant> values;
    QStringList poses;
    bool primary = false;
    QString background;
    QString backgroundFilename;
    QString backgroundName;
    // The byte budget of the picture sent back.
    int draftSize = 0;
};

class ImportFileThread : public QThread {
    Q_OBJECT

public:
    explicit ImportFileThread(QObject* parent = nullptr);
    // Stops and joins the thread.
    ~ImportFileThread() override;

    // Queues the backgrounds before the images and starts the thread. GUI thread.
    void enqueue(const QList<ImageWorkItem>& images, int draftSize, const QList<BackgroundFile>& backgrounds);
    // The user's answer to the last error question: a QMessageBox::StandardButton code; 0 is
    // not stored. GUI thread.
    void setAnswer(int answer);

public slots:
    // Ends the run after the current entry and waits for it; a worker waiting for an answer
    // reads 0 and ends. GUI thread.
    void abort();

signals:
    void progressRange(int minimim, int maximum);
    void progressValue(int progress);
    void acceptImage(QPair<int, CObjectID> object_id, const QString& filename, const QString& name,
                     const QMap<CObjectID, QVariant>& values, const QImage& image, const QStringList& poses,
                     bool primary, const QString& background, const QString& hash, int remaining);
    void acceptBackground(const QString& filename, const QString& name, const QImage& image, const QString& hash,
                          int remaining);
    void error(const QString& message, int respond = 0);

protected:
    void run() override;

private:
    // Loads, keys, reduces and sends one entry; false when the run must end.
    bool processEntry(const ImageWorkItem& item, int remaining);
    // Asks the GUI thread about `message` and waits for the button; 0 after a stop request.
    int ask(const QString& message);

    // The standard mutex and condition rather than Qt's: the thread sanitizer sees their
    // ordering, so its runs over the worker check the real hand-overs.
    std::atomic<bool> abortRequested{false};
    std::mutex mutex;
    int answer = 0;
    bool answerPresent = false;
    std::condition_variable answerReady;
    QList<std::shared_ptr<ImageWorkItem>> queue;
    // A run is going or about to start and will take what is appended; cleared under `mutex`
    // by the run when it decides to end. Guarded by `mutex`.
    bool runActive = false;
};

// Registers the signal argument types under the import's names ("QPair<int, db_id_t>",
// "QMap<db_id_t, QVariant>") and their own, so that queued connections carry them.
void RegisterImportFileThreadTypes();
