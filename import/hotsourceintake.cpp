/*
 * Takes pictures from a local socket and from the clipboard and feeds them to the document one at
 * a time. Both ways end in Queue; StartNextWorker hands the front entry to a thread, which decodes
 * it and posts the result back to OnWorkerDone on this object's thread. From there it goes to the
 * document through Deliver, or into m_ready while importing is paused, until Resume empties that
 * list. The queues and flags are touched on this object's thread only, so there are no locks.
 * StopWorker raises m_generation to make results still under way worthless.
 */
#include "import/hotsourceintake.h"

#include "document/core/document.h"
#include "document/images/imageimport.h"
#include "document/images/imagetypes.h"
#include "document/store/documentevents.h"
#include "foundation/myexception.h"
#include "import/hotsourcehandover.h"
#include "import/imagesimportoptions.h"
#include "imaging/bitmapsources.h"
#include "imaging/ovuimage.h"
#include "imaging/pictureorientation.h"
#include "platform/storage/bytestreams.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QTime>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kClipboardPollMs = 1000;
// What a paused import may hold of senders' pictures: a few hundred studio frames.
constexpr qint64 kWaitingBytesLimit = qint64(4) << 30;

// Only processes of the user who runs the program may hand pictures over.
bool IsOwnersProcess(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel supplies the peer's user id, so the sender has no say in it. A failed or short
    // answer counts as a foreign process.
    return getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof credentials && credentials.uid == getuid();
}

// A new engine picture of the pixels, through a BMP file's bytes (lossless, and quick to
// write and read).
ovuImage::ImagePtr PictureOf(const QImage& pixels)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "bmp").write(pixels))
        return nullptr;
    buffer.close();
    ovuImage::ImagePtr picture;
    std::shared_ptr<ovuImage::IImageExtended> extended;
    if (FAILED(ovuImage::CreateImage(&picture)) || FAILED(ovuImage::QueryInterface(picture, &extended)) ||
        FAILED(extended->Initialize(0)))
        return nullptr;
    CBytes_IStream stream(&bytes);
    return SUCCEEDED(extended->LoadEncodedFromStream(&stream, 0)) ? picture : nullptr;
}

} // namespace

// The number, processing and byte count are set before the thread starts, the rest by the worker.
// The worker posts it as its last step, so the two threads do not use it at the same time.
struct CHotSourceIntake::Result {
    int number = -1;
    ovuImage::ImagePtr image;
    QImage thumbnail;
    CImageProcessing processing;
    qint64 bytes = 0; // the picture as it was handed over
    // An exception caught on the worker, carried over to be thrown again in Deliver.
    std::exception_ptr failure;
};

CHotSourceIntake::CHotSourceIntake(CTheDocument& document, QObject* parent)
    : QObject(parent), m_document(document), m_serverName(hotsource::DefaultServerName()),
      m_waitingLimit(kWaitingBytesLimit)
{
    m_clipboardTimer = new QTimer(this);
    m_clipboardTimer->setInterval(kClipboardPollMs);
    connect(m_clipboardTimer, &QTimer::timeout, this, [this] { RunCommand([&] { PollClipboard(); }); });
    m_document.Subscribe(this);
}

CHotSourceIntake::~CHotSourceIntake()
{
    // Whoever listens may be going with it.
    blockSignals(true);
    // The order matters: the devices go off first so that no sender adds pictures, then the worker
    // is joined, since its thread uses this object and a std::thread destroyed while joinable ends
    // the program.
    SetDevicesOn(false);
    StopWorker();
    m_document.Unsubscribe(this);
}

void CHotSourceIntake::SetClipboardOn(bool on)
{
    if (on)
        m_clipboardTimer->start();
    else
        m_clipboardTimer->stop();
}

bool CHotSourceIntake::SetDevicesOn(bool on)
{
    if (!on) {
        if (m_server) {
            // Runs over a copy of the keys, because abort can emit disconnected, whose handler
            // removes the socket from m_received.
            for (QLocalSocket* socket : m_received.keys())
                socket->abort();
            m_received.clear();
            // The sockets are children of the server and go with it.
            delete m_server;
            m_server = nullptr;
        }
        return true;
    }
    // The count starts anew even when the server is already listening; its connections are then
    // left alone.
    m_refused = 0;
    if (m_server)
        return true;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        // A socket left by a program that ended is taken over; one that answers is not.
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        // The order of the tests decides: an answer within 200 ms means another program owns the
        // socket, and its name must not be removed. Only without an answer is the name cleared and
        // listening tried a second time.
        if (probe.waitForConnected(200) || !QLocalServer::removeServer(m_serverName) || !server->listen(m_serverName)) {
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &CHotSourceIntake::OnNewConnection);
    return true;
}

bool CHotSourceIntake::IsListening() const
{
    return m_server && m_server->isListening();
}

void CHotSourceIntake::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!IsOwnersProcess(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The entry holds the bytes not yet read as messages, and also marks the socket as live:
        // OnReadyRead ignores a socket that has none.
        m_received.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_received.remove(socket);
            // Deleted later, not at once, as this can run from inside a call on the same socket,
            // such as the disconnect in OnReadyRead.
            socket->deleteLater();
        });
    }
}

void CHotSourceIntake::OnReadyRead(QLocalSocket* socket)
{
    auto found = m_received.find(socket);
    if (found == m_received.end())
        return;
    found->append(socket->readAll());
    // One arrival may hold part of a message or several. Complete ones are taken in turn, and a
    // remainder stays in the buffer for the next arrival.
    for (;;) {
        hotsource::Message message;
        qint64 used = 0;
        const hotsource::ReadResult read = hotsource::ReadMessage(found->constData(), found->size(), &message, &used);
        if (read == hotsource::ReadResult::NeedMore)
            return;
        if (read == hotsource::ReadResult::Refused) {
            socket->write("\0", 1);
            socket->flush();
            // Erased before the disconnect, whose handler removes the same entry and would leave
            // the iterator dangling. After a refusal the start of the next message is unknown, so
            // the connection ends.
            m_received.erase(found);
            socket->disconnectFromServer();
            return;
        }
        // Cut out before the handler runs: should that let other events in, a nested read of this
        // socket must not find the same message again.
        found->remove(0, int(used));
        // Stays 0, refused, if the handler ends without giving an answer.
        int answer = 0;
        RunCommand([&] {
            answer = message.kind == hotsource::Message::BitmapNo ? OnBitmapNumber(message.number)
                                                                  : OnBitmap(message.bitmap);
        });
        const char reply = char(answer);
        socket->write(&reply, 1);
        socket->flush();
        // The handlers may have let other events run: the socket may be gone.
        found = m_received.find(socket);
        if (found == m_received.end())
            return;
    }
}

bool CHotSourceIntake::CanTakePictures()
{
    return m_document.HasStore() && m_document.IsOpen() && !m_document.IsReadOnly();
}

int CHotSourceIntake::OnBitmapNumber(int number)
{
    if (!IsListening() || !CanTakePictures())
        return 0;
    // A later number replaces one that no picture has used yet.
    m_pendingNumber = number;
    return 1;
}

int CHotSourceIntake::OnBitmap(const QByteArray& bitmap)
{
    if (!IsListening() || !CanTakePictures())
        return 0;
    // With indexed images a picture is taken only after a number above 0 was announced for it.
    if (m_document.HasIndexedImages(ImageTypeIndividual) && m_pendingNumber <= 0)
        return 0;
    hotsource::BitmapLayout layout;
    const auto* data = reinterpret_cast<const uchar*>(bitmap.constData());
    if (!hotsource::ReadBitmapLayout(data, bitmap.size(), &layout)) {
        const QString picture = m_pendingNumber > 0 ? QStringLiteral("The picture handed over for image %1").arg(m_pendingNumber)
                                                    : QStringLiteral("The picture handed over at %1")
                                                          .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        emit PictureDamaged(QStringLiteral("%1 %2.").arg(picture, hotsource::BitmapRefusal(data, bitmap.size())));
        return 0;
    }
    // The bound holds only during a pause; otherwise the queue is being worked off. With 4 GiB
    // allowed and 10 MB of it left, a 20 MB picture is refused while a 5 MB one is still taken.
    if (!ImportGo() && WaitingBytes() + qint64(layout.size) > m_waitingLimit) {
        emit PictureRefused(++m_refused);
        return 0;
    }
    // The bytes past the bitmap (a sender's larger block) are not kept.
    Queue(bitmap.left(int(layout.size)), m_pendingNumber);
    // Used up only by a picture that was taken. The refusals above leave it, so the sender can
    // hand the picture over again under the same number.
    m_pendingNumber = -1;
    // The answer means queued: decoding and import come later, and their failure no longer reaches
    // the sender.
    return 1;
}

void CHotSourceIntake::PollClipboard()
{
    // Clipboard pictures come without a number of their own, so a job with indexed images leaves
    // them alone.
    if (!ImportGo() || !CanTakePictures() || m_document.HasIndexedImages(ImageTypeIndividual))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // A picture the hand-over would refuse stays on the clipboard.
    if (image.isNull() || image.width() > hotsource::kMaxSide || image.height() > hotsource::kMaxSide ||
        qint64(image.width()) * image.height() > hotsource::kMaxPixels)
        return;
    // Packed into the senders' format, so that both ways share one queue and one decoder.
    const QByteArray bitmap = hotsource::PackBitmap(image);
    // Pixels decoded from a JPEG file's bytes are as the file stores them: its orientation
    // tag says how they show upright. A PNG offered beside it was made upright by the sender.
    const QString jpeg = QStringLiteral("image/jpeg");
    const bool fromJpeg = data->hasFormat(jpeg) && !data->hasFormat(QStringLiteral("image/png"));
    const int orientation = fromJpeg ? ReadExifOrientation(data->data(jpeg)) : 0;
    // Cleared only after the pixels and the orientation have been read, as the mime data belongs
    // to the clipboard. Without clearing, the next poll would take the same picture again.
    clipboard->clear();
    // The announced number stays for the next hand-over.
    Queue(bitmap, m_pendingNumber, orientation);
}

void CHotSourceIntake::Queue(QByteArray bitmap, int number, int exifOrientation)
{
    m_queue.push_back({std::move(bitmap), number, exifOrientation});
    // Started before the count is told: an entry moving from the queue to the worker leaves the
    // sum unchanged, so listeners hear of one change and not two.
    StartNextWorker();
    TellPicturesInHand();
}

void CHotSourceIntake::TellPicturesInHand()
{
    const int pictures = PicturesInHand();
    if (pictures != m_toldInHand) {
        // Noted before the signal, so that a slot leading back here compares with the new count.
        m_toldInHand = pictures;
        emit PicturesInHandChanged(pictures);
    }
}

CImageProcessing CHotSourceIntake::CurrentProcessing() const
{
    const CHotSourceSettings& settings = GetHotSourceSettings();
    CImageProcessing processing;
    // A stored turn outside 0 to 3 counts as none.
    processing.Rotate = settings.Rotate >= 0 && settings.Rotate <= 3 ? settings.Rotate : 0;
    processing.FlipVertical = settings.FlipVertical;
    processing.FlipHorizontal = settings.FlipHorizontal;
    if (!settings.LUT.isEmpty())
        processing.LUT = settings.Luts.Find(CObjectID(settings.LUT));
    processing.Sharpen = settings.Sharpen;
    return processing;
}

// The picture at the worker is in neither list; it counts again once OnWorkerDone puts it into
// m_ready.
qint64 CHotSourceIntake::WaitingBytes() const
{
    qint64 bytes = 0;
    for (const Queued& entry : m_queue)
        bytes += entry.bitmap.size();
    for (const std::shared_ptr<Result>& result : m_ready)
        bytes += result->bytes;
    return bytes;
}

void CHotSourceIntake::StartNextWorker()
{
    // A paused import keeps its pictures waiting; they are loaded when it goes on.
    if (m_workerRunning || m_queue.empty() || !ImportGo())
        return;
    // The last worker has already posted its result, but its thread still has to be joined:
    // assigning over a joinable std::thread ends the program.
    if (m_worker.joinable())
        m_worker.join();
    Queued entry = std::move(m_queue.front());
    m_queue.pop_front();
    m_workerRunning = true;
    const quint64 generation = m_generation;
    // The settings as they stand when the picture's turn comes.
    auto result = std::make_shared<Result>();
    result->number = entry.number;
    // The settings are read here, on this object's thread, and the worker does not touch them.
    result->processing = WithFileOrientation(CurrentProcessing(), OrientationOfExifValue(entry.exifOrientation));
    result->bytes = entry.bitmap.size();
    // The thread owns its entry and shares the result; it uses this object only as the target of
    // the posted call.
    m_worker = std::thread([this, entry = std::move(entry), generation, result] {
        try {
            const QImage pixels =
                hotsource::DecodeBitmap(reinterpret_cast<const uchar*>(entry.bitmap.constData()), entry.bitmap.size());
            // A picture that does not load is dropped without a message.
            if (!pixels.isNull() && (result->image = PictureOf(pixels))) {
                if (const ovuImage::ImagePtr thumbnail = MakeImportThumbnail(result->image))
                    result->thumbnail = BitmapToQImage(thumbnail);
            }
        } catch (...) {
            // No exception may leave a thread function. Dropping the image keeps a half-finished
            // picture from being imported or held back during a pause.
            result->image.reset();
            result->failure = std::current_exception();
        }
        // Posted for failures and unreadable pictures too, as otherwise m_workerRunning would stay
        // set and the queue would stand still.
        QMetaObject::invokeMethod(
            this, [this, generation, result] { OnWorkerDone(generation, result); }, Qt::QueuedConnection);
    });
}

void CHotSourceIntake::OnWorkerDone(quint64 generation, const std::shared_ptr<Result>& result)
{
    // A worker started under generation 3 reports after a stop has made it 4: its result is
    // dropped, and the running flag is left alone because it may already belong to a newer worker.
    if (generation != m_generation)
        return;
    m_workerRunning = false;
    // Only a loaded picture waits for the pause to end; a failure goes on to Deliver at once.
    if (!ImportGo() && result->image) {
        m_ready.push_back(result);
        TellPicturesInHand();
        return;
    }
    Deliver(result);
    StartNextWorker();
    TellPicturesInHand();
}

void CHotSourceIntake::Deliver(const std::shared_ptr<Result>& result)
{
    RunCommand([&] {
        if (result->failure)
            std::rethrow_exception(result->failure);
        // Asked again because the job may have closed or become read-only since the picture was
        // queued.
        if (!result->image || !CanTakePictures())
            return;
        emit LastImageChanged(result->thumbnail);
        // The store turns, mirrors and sharpens the picture by the settings it keeps with it.
        m_document.ImportImage(result->number, result->image, CStringW(), 0, &result->processing);
    });
}

void CHotSourceIntake::Resume()
{
    // Importing is checked before each picture, as delivering one may bring a new pause. The entry
    // is removed before its delivery, so a nested call cannot deliver it twice.
    while (!m_ready.empty() && ImportGo()) {
        const std::shared_ptr<Result> result = m_ready.front();
        m_ready.pop_front();
        Deliver(result);
    }
    // Comes after the loaded pictures, which arrived earlier than those still queued.
    StartNextWorker();
    TellPicturesInHand();
}

void CHotSourceIntake::StopWorker()
{
    // Raised before the join, because the worker may post its result while it is being waited for.
    // The join lasts until the current picture is done; loading is not broken off.
    ++m_generation;
    if (m_worker.joinable())
        m_worker.join();
    m_queue.clear();
    m_ready.clear();
    m_workerRunning = false;
    TellPicturesInHand();
}

long CHotSourceIntake::OnEvent(EventSource*, Event& event)
{
    // The pictures in hand were meant for the closing job and must not end up in the next one.
    if (IsEvent<FileCloseEvent>(event))
        StopWorker();
    else if (IsEvent<ImageImportGoEvent>(event) && ImportGo())
        Resume();
    return 0;
}
