#pragma once

// The hot source: pictures handed over by capture programs through a local socket (see
// hotsourcehandover.h) and pictures put on the clipboard, taken into the open job one after
// the other as new individual images with the hot-source processing. A worker thread loads
// each picture and makes its thumbnail; the job is changed on the GUI thread only.
//
// The socket listens only while the devices are switched on, and only processes of the
// same user may connect. Nothing is taken while no job or a read-only job is open: the sender
// is answered 0 and the clipboard is left as it is. While importing is paused the senders'
// pictures are taken and wait, in order, until importing goes on (the clipboard is left as it
// is); past a bound of waiting bytes a picture is refused, and each refusal is counted and said.

#include "document/images/imageprocessing.h"
#include "foundation/event.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <thread>

class CTheDocument;
class QLocalServer;
class QLocalSocket;
class QTimer;

class CHotSourceIntake : public QObject, public EventSink {
    Q_OBJECT

public:
    explicit CHotSourceIntake(CTheDocument& document, QObject* parent = nullptr);
    ~CHotSourceIntake() override;

    // The socket to listen on; hotsource::DefaultServerName() unless set. A change takes
    // effect when the devices are next switched on.
    void SetServerName(const QString& name) { m_serverName = name; }
    QString ServerName() const { return m_serverName; }

    // The clipboard is polled once a second while it is on.
    void SetClipboardOn(bool on);
    // Listens while on; false when the socket could not be opened.
    bool SetDevicesOn(bool on);
    bool IsListening() const;

    // The two messages of a sender; 1 taken, 0 refused.
    int OnBitmapNumber(int number);
    int OnBitmap(const QByteArray& bitmap);
    // One look at the clipboard.
    void PollClipboard();
    // Drops the picture being loaded and every waiting one.
    void StopWorker();

    // The image number announced for the next picture; -1 for none.
    int PendingNumber() const { return m_pendingNumber; }
    // Pictures waiting, being loaded, or loaded and waiting for the pause to end.
    int PicturesInHand() const { return int(m_queue.size() + m_ready.size()) + (m_workerRunning ? 1 : 0); }
    // Pictures refused since the devices were switched on because too many were waiting.
    int PicturesRefused() const { return m_refused; }
    // The most bytes of senders' pictures that may wait while importing is paused.
    void SetWaitingBytesLimit(qint64 bytes) { m_waitingLimit = bytes; }
    // Whether a job is open that takes pictures.
    bool CanTakePictures();

    long OnEvent(EventSource* source, Event& event) override;

signals:
    // The thumbnail of the picture last given to the job, as it arrived.
    void LastImageChanged(const QImage& thumbnail);
    // A sender's picture was refused; the count since the devices were switched on.
    void PictureRefused(int refused);
    // A sender's picture was refused as damaged or of a kind not taken: the sentence names it.
    void PictureDamaged(const QString& sentence);
    // The pictures in hand (PicturesInHand) changed in number.
    void PicturesInHandChanged(int pictures);

private:
    struct Queued {
        QByteArray bitmap;
        int number = -1;
        int exifOrientation = 0; // of a JPEG file's bytes on the clipboard
    };
    struct Result;

    void Queue(QByteArray bitmap, int number, int exifOrientation = 0);
    void StartNextWorker();
    void OnWorkerDone(quint64 generation, const std::shared_ptr<Result>& result);
    void Deliver(const std::shared_ptr<Result>& result);
    void Resume();
    void TellPicturesInHand();
    qint64 WaitingBytes() const;
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    CImageProcessing CurrentProcessing() const;

    CTheDocument& m_document;
    QString m_serverName;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_received;
    QTimer* m_clipboardTimer = nullptr;
    int m_pendingNumber = -1;
    std::deque<Queued> m_queue;
    std::thread m_worker;
    bool m_workerRunning = false;
    // Moves on with every stop, so that a result of a stopped worker is dropped.
    quint64 m_generation = 0;
    // Loaded while importing was paused, in arrival order.
    std::deque<std::shared_ptr<Result>> m_ready;
    int m_refused = 0;
    int m_toldInHand = 0;
    qint64 m_waitingLimit;
};
