// The hot source end to end: arbitrary bytes as a sender's stream of hand-over messages,
// each given to the intake of a new job as it would come off the socket, the pictures then
// loaded by its worker and stored with a quarter turn. Every announced number is taken; a
// bitmap is taken exactly when its layout reads, and each taken bitmap that decodes becomes
// one image of the job, of the decoded size turned. Nothing is said to the user, and the
// job saves and opens again with the same images.

#include "widgetsapp.h"
#include "fuzzjob.h"
#include "document/images/imageimport.h"
#include "document/images/imagetypes.h"
#include "import/hotsourcehandover.h"
#include "import/hotsourceintake.h"
#include "import/imagesimportoptions.h"
#include "imaging/bitmapsources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QThread>
#include <QVector>

#include <cstdint>
#include <cstdio>

namespace {

constexpr qint64 kWaitMs = 60000;

QList<CObjectID> Images(CTheDocument& document)
{
    return document.GetImagesOfType(ImageTypeIndividual);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzJob job;
    CTheDocument& document = job.Document();
    ImportGo() = true;
    CHotSourceSettings& settings = GetHotSourceSettings();
    settings.Rotate = 1;
    settings.FlipHorizontal = true;
    settings.FlipVertical = false;
    settings.LUT.clear();
    // Each picture at the end, so that the images stand in the order they came.
    ImageImportSettings& placing = GetImageImportSettings();
    placing.placement = ImageImportSettings::ToEnd;
    placing.reverse = false;
    CHotSourceIntake intake(document);
    intake.SetServerName(job.Path(QStringLiteral("hot.sock")));
    if (!intake.SetDevicesOn(true))
        fuzz::FuzzJob::Fail("the hot source does not listen");

    // The sizes the job must show, turned a quarter.
    QVector<QSize> expected;
    const char* bytes = reinterpret_cast<const char*>(data);
    qint64 at = 0;
    for (;;) {
        hotsource::Message message;
        qint64 used = 0;
        if (hotsource::ReadMessage(bytes + at, qint64(size) - at, &message, &used) != hotsource::ReadResult::Complete)
            break;
        at += used;
        if (message.kind == hotsource::Message::BitmapNo) {
            if (intake.OnBitmapNumber(message.number) != 1 || intake.PendingNumber() != message.number)
                fuzz::FuzzJob::Fail("an announced number is not taken");
            continue;
        }
        const uchar* bitmap = reinterpret_cast<const uchar*>(message.bitmap.constData());
        hotsource::BitmapLayout layout;
        const bool laidOut = hotsource::ReadBitmapLayout(bitmap, message.bitmap.size(), &layout);
        if (intake.OnBitmap(message.bitmap) != (laidOut ? 1 : 0))
            fuzz::FuzzJob::Fail("a bitmap is taken against its layout");
        if (!laidOut)
            continue;
        const QImage pixels = hotsource::DecodeBitmap(bitmap, message.bitmap.size());
        if (!pixels.isNull())
            expected << QSize(pixels.height(), pixels.width());
    }

    QElapsedTimer clock;
    clock.start();
    while (intake.PicturesInHand() > 0) {
        if (clock.elapsed() > kWaitMs)
            fuzz::FuzzJob::Fail("the pictures in hand are never stored");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    for (const QString& text : job.prompt.texts)
        std::fprintf(stderr, "said: %s\n", qPrintable(text));
    if (!job.prompt.texts.isEmpty())
        fuzz::FuzzJob::Fail("the hot source told the user of a failure");

    const QList<CObjectID> images = Images(document);
    if (images.size() != expected.size())
        fuzz::FuzzJob::Fail("a decoded picture is not an image of the job");
    for (int i = 0; i < images.size(); ++i) {
        const QImage stored = BitmapToQImage(document.Impl().GetFinalBitmap(images[i]));
        if (stored.size() != expected[i])
            fuzz::FuzzJob::Fail("an image is not of its picture's size turned");
    }
    intake.StopWorker();
    job.Reopen();
    if (Images(document).size() != expected.size())
        fuzz::FuzzJob::Fail("the images are not kept");
    return 0;
}
