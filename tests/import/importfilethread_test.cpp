/*
 * Runs a real import worker thread on files made on the spot and compares the exact sequence of
 * signals it sends. A recorder turns progress, image, background, error and finish signals into
 * one list of short strings, so a test enqueues entries, waits for the end and compares that list.
 * An error signal is a question: the worker waits until it is answered or aborted, and a test
 * prepares the reply before it enqueues. Signals from the worker arrive through the event loop of
 * the test's thread, which runs only while a test waits.
 */
#include "import/importfilethread.h"

#include "imaging/bitmapsources.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMetaType>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Milliseconds to wait at most. A wait ends as soon as its condition holds, so only a failing test
// spends the whole time.
constexpr int kTimeout = 30000;
// The buttons the error signal must offer, as one number: QMessageBox::Abort (0x00040000), Retry
// (0x00080000) and Ignore (0x00100000) combined.
constexpr int kAbortRetryIgnore = 0x001C0000;

// The arguments of one acceptImage or acceptBackground signal. A background fills only filename,
// name, image and hash; the rest stays empty.
struct AcceptedImage {
    QPair<int, CObjectID> objectId;
    QString filename;
    QString name;
    QMap<CObjectID, QVariant> values;
    QImage image;
    QStringList poses;
    bool primary = false;
    QString background;
    QString hash;
};

// Everything the worker tells the GUI thread, in the order it arrives there, received through
// queued connections on the test's thread.
class Recorder {
public:
    // Create the recorder after the thread and before enqueue(): it keeps a reference to the
    // thread, and signals sent before the connections exist would be missing from the log.
    explicit Recorder(ImportFileThread& thread) : m_thread(thread)
    {
        // m_context lives on the test's thread, so a signal emitted in the worker is queued and
        // the lambda runs on the test's thread. That is why the log and the lists need no lock.
        QObject::connect(&thread, &ImportFileThread::progressRange, &m_context,
                         [this](int from, int to) { m_log << QStringLiteral("range %1-%2").arg(from).arg(to); });
        QObject::connect(&thread, &ImportFileThread::progressValue, &m_context,
                         [this](int value) { m_log << QStringLiteral("value %1").arg(value); });
        QObject::connect(&thread, &ImportFileThread::acceptImage, &m_context,
                         [this](QPair<int, CObjectID> objectId, const QString& filename, const QString& name,
                                const QMap<CObjectID, QVariant>& values, const QImage& image,
                                const QStringList& poses, bool primary, const QString& background,
                                const QString& hash, int remaining) {
                             // The log holds just the name and the number of entries left, which
                             // keeps the expected lists short; the other arguments are kept in the
                             // list for separate checks.
                             m_log << QStringLiteral("image %1 %2").arg(name).arg(remaining);
                             images << AcceptedImage{objectId, filename, name,    values,    image,
                                                     poses,    primary,  background, hash};
                         });
        QObject::connect(&thread, &ImportFileThread::acceptBackground, &m_context,
                         [this](const QString& filename, const QString& name, const QImage& image,
                                const QString& hash, int remaining) {
                             m_log << QStringLiteral("background %1 %2").arg(name).arg(remaining);
                             backgrounds << AcceptedImage{{}, filename, name, {}, image, {}, false, {}, hash};
                         });
        QObject::connect(&thread, &ImportFileThread::error, &m_context, [this](const QString& message, int respond) {
            // Logged before any reply is given, so the question stands ahead of everything the
            // reply sets off.
            m_log << QStringLiteral("error %1").arg(message);
            EXPECT_EQ(respond, kAbortRetryIgnore);
            // A set onError replaces the prepared answers, which then stay untouched. With
            // neither, the worker gets no reply from here and goes on waiting.
            if (onError)
                onError();
            else if (!answers.isEmpty())
                m_thread.setAnswer(answers.takeFirst());
        });
        // Events queued for one receiver keep their order, so this entry comes after the signals
        // the run emitted before it.
        QObject::connect(&thread, &QThread::finished, &m_context, [this] { m_log << QStringLiteral("finished"); });
    }

    // The log once the worker's run has ended and its last signal has arrived.
    QStringList untilFinished()
    {
        // The macro runs the event loop while it waits, which is what delivers the queued signals.
        // On a timeout it executes a plain return, which would not compile in a method returning a
        // list, hence the lambda; the log so far is then handed back without its last entry.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(QStringLiteral("finished")), kTimeout); }();
        return m_log;
    }

    // Needed before a second run on the same thread: untilFinished() would otherwise find the old
    // "finished" and return at once. Answers and onError are kept.
    void clear()
    {
        m_log.clear();
        images.clear();
        backgrounds.clear();
    }

    // Replies to error signals, taken from the front, one for each signal.
    QList<int> answers;
    // Runs on the test's thread for each error signal and must itself see to it that the worker
    // gets a reply or is stopped.
    std::function<void()> onError;
    QList<AcceptedImage> images;
    QList<AcceptedImage> backgrounds;

private:
    ImportFileThread& m_thread;
    // Receiver of all the connections; its destruction cuts them, so no lambda runs on a recorder
    // that is gone.
    QObject m_context;
    QStringList m_log;
};

// Each test gets its own fixture object and so its own temporary folder, which lets tests reuse
// names such as "b.png".
class ImportFileThreadTest : public ::testing::Test {
protected:
    // Runs once before the first test. A queued connection can only copy arguments whose types are
    // registered by then.
    static void SetUpTestSuite() { RegisterImportFileThreadTypes(); }

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Saves a picture in the format its suffix names. The colours change from pixel to pixel, for
    // example (10, 4) becomes red 70, green 20, blue 14, so a reduced copy differs in content and
    // not only in size.
    QString picture(const QString& name, QSize size = QSize(64, 48))
    {
        QImage pixels(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                pixels.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
        const QString file = path(name);
        // ASSERT_TRUE can't be used here, as it returns without a value.
        EXPECT_TRUE(pixels.save(file));
        return file;
    }

    // Writes plain text under a picture's name: the file exists and opens but can't be decoded,
    // which leads to the loading error.
    QString notAPicture(const QString& name)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("name,number\nAnna,1\n");
        // The name is copied out before the file object is destroyed, and its destructor flushes
        // and closes the file, so the worker sees all the bytes.
        return file.fileName();
    }

    // Sets only the file and the name. Other fields keep their defaults, from which the tests
    // expect owner type 0 and no primary mark.
    static ImageWorkItem image(const QString& file, const QString& name)
    {
        ImageWorkItem item;
        item.filename = file;
        item.name = name;
        return item;
    }

    QTemporaryDir m_dir;
};

// Qt identifies the argument types by these names in queued connections.
TEST_F(ImportFileThreadTest, SignalTypesAreKnownUnderTheImportsNames)
{
    using Owner = QPair<int, CObjectID>;
    using Values = QMap<CObjectID, QVariant>;
    // An unregistered name gives the unknown type, so equality shows that this spelling leads to
    // the same type as the C++ one.
    EXPECT_EQ(QMetaType::type("QPair<int, db_id_t>"), qMetaTypeId<Owner>());
    EXPECT_EQ(QMetaType::type("QMap<db_id_t, QVariant>"), qMetaTypeId<Values>());
    // Normalizing removes the blank after the comma, as Qt does with signal signatures, so this is
    // the spelling a connection looks up.
    EXPECT_EQ(QMetaType::type(QMetaObject::normalizedType("QPair<int, CObjectID>")), qMetaTypeId<Owner>());
}

TEST_F(ImportFileThreadTest, AnEmptyQueueSendsNoProgressAndFinishes)
{
    ImportFileThread thread;
    Recorder recorder(thread);
    // The arguments are the images, the draft size and the backgrounds. With nothing to count, not
    // even a range is sent.
    thread.enqueue({}, 65536, {});
    EXPECT_EQ(recorder.untilFinished(), QStringList{QStringLiteral("finished")});
}

TEST_F(ImportFileThreadTest, EveryEntryIsCountedAndTellsWhatRemains)
{
    ImageWorkItem first = image(picture(QStringLiteral("a.png")), QStringLiteral("A"));
    first.objectType = 3;
    first.objectId = CObjectID(u"17");
    first.values = {{CObjectID(u"5"), QVariant(42)}, {CObjectID(u"Grade"), QVariant(QStringLiteral("4b"))}};
    first.poses = QStringList{QStringLiteral("1"), QStringLiteral("Smile")};
    first.primary = true;
    first.background = QStringLiteral("blue.jpg");
    first.draftSize = 1;  // the enqueued draft size holds for every entry

    ImportFileThread thread;
    Recorder recorder(thread);
    thread.enqueue({first, image(picture(QStringLiteral("b.jpg")), QStringLiteral("B")),
                    image(picture(QStringLiteral("c.png")), QStringLiteral("C"))},
                   65536, {});

    // Each value comes before its entry's own signal, and the number after the name counts the
    // entries still to come: 2, 1, 0 for three entries.
    EXPECT_EQ(recorder.untilFinished(),
              (QStringList{"range 1-3", "value 1", "image A 2", "value 2", "image B 1", "value 3", "image C 0",
                           "finished"}));
    ASSERT_EQ(recorder.images.size(), 3);
    const AcceptedImage& a = recorder.images[0];
    EXPECT_EQ(a.objectId, qMakePair(3, CObjectID(u"17")));
    EXPECT_EQ(a.filename, first.filename);
    EXPECT_EQ(a.values, first.values);
    EXPECT_EQ(a.poses, first.poses);
    EXPECT_TRUE(a.primary);
    EXPECT_EQ(a.background, QStringLiteral("blue.jpg"));
    // At three bytes a pixel, 64 x 48 takes 9216 bytes, below 65536, so the picture arrives
    // unreduced. The entry's own draft size of 1 would have shrunk it.
    EXPECT_EQ(a.image.size(), QSize(64, 48));
    EXPECT_EQ(recorder.images[1].objectId.first, 0);
    EXPECT_FALSE(recorder.images[1].primary);
}

// Backgrounds reach the job before the images that name them; an ignored reference (no path)
// is counted and skipped.
TEST_F(ImportFileThreadTest, BackgroundsComeBeforeTheImages)
{
    const QString blue = picture(QStringLiteral("blue.png"));
    ImportFileThread thread;
    Recorder recorder(thread);
    thread.enqueue({image(picture(QStringLiteral("a.png")), QStringLiteral("A"))}, 65536,
                   {{blue, QStringLiteral("blue.png")}, {}});

    // Two backgrounds and one image make three entries. After the first background 2 remain, so
    // the empty reference is included, and its "value 2" has no other signal after it.
    EXPECT_EQ(recorder.untilFinished(), (QStringList{"range 1-3", "value 1", "background blue.png 2", "value 2",
                                                     "value 3", "image A 0", "finished"}));
    ASSERT_EQ(recorder.backgrounds.size(), 1);
    EXPECT_EQ(recorder.backgrounds[0].filename, blue);
    EXPECT_EQ(recorder.backgrounds[0].hash, ImageContentKey(QImage(blue)));
}

// The picture sent is reduced to the draft size; its key is that of the whole picture.
TEST_F(ImportFileThreadTest, SendsTheDraftKeyedByTheFullPicture)
{
    const QString big = picture(QStringLiteral("big.png"), QSize(400, 300));
    const QString backdrop = picture(QStringLiteral("backdrop.png"), QSize(200, 100));
    // Three bytes a pixel for 100 x 75 pixels, 22500 in all. The files need 360000 and 60000
    // bytes, so both must be reduced.
    const unsigned budget = 3 * 100 * 75;
    ImportFileThread thread;
    Recorder recorder(thread);
    thread.enqueue({image(big, QStringLiteral("big"))}, int(budget), {{backdrop, QStringLiteral("backdrop.png")}});
    recorder.untilFinished();

    ASSERT_EQ(recorder.images.size(), 1);
    ASSERT_EQ(recorder.backgrounds.size(), 1);
    const QList<std::pair<AcceptedImage, QString>> sentAndFile{{recorder.images[0], big},
                                                                {recorder.backgrounds[0], backdrop}};
    for (const auto& [sent, file] : sentAndFile) {
        const QImage full(file);
        EXPECT_LE(unsigned(sent.image.width() * sent.image.height() * 3), budget) << file.toStdString();
        EXPECT_LT(sent.image.width(), full.width());
        EXPECT_EQ(sent.hash, ImageContentKey(full));
        // Shows that the reduced picture has another key; without this the check above could not
        // tell which of the two pictures was used.
        EXPECT_NE(sent.hash, ImageContentKey(sent.image));
    }
    // 400 x 300 is reduced to a quarter in each direction, keeping its shape. 100 x 75 uses up the
    // budget exactly, so the limit itself is still allowed.
    EXPECT_EQ(recorder.images[0].image.size(), QSize(100, 75));
}

// Each Retry asks again; Ignore skips only that entry.
TEST_F(ImportFileThreadTest, RetriesUntilIgnoredThenGoesOn)
{
    const QString broken = notAPicture(QStringLiteral("broken.jpg"));
    ImportFileThread thread;
    Recorder recorder(thread);
    recorder.answers = {QMessageBox::Retry, QMessageBox::Retry, QMessageBox::Retry, QMessageBox::Ignore};
    thread.enqueue({image(broken, QStringLiteral("broken")), image(picture(QStringLiteral("b.png")), "B")}, 65536,
                   {});

    const QString question = QStringLiteral("error Unable to load image '%1'.").arg(broken);
    // Three retries make four questions, yet "value 1" appears once: a retry repeats the loading,
    // not the count.
    EXPECT_EQ(recorder.untilFinished(), (QStringList{"range 1-2", "value 1", question, question, question, question,
                                                     "value 2", "image B 0", "finished"}));
}

// A small JPEG whose frame header is made to announce 20000 x 20000 pixels: decoding it
// would take 1.6 GB before finding out that the data is not there.
TEST_F(ImportFileThreadTest, APictureAnnouncingTooManyPixelsIsRefusedBeforeDecoding)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage small(16, 16, QImage::Format_RGB32);
        small.fill(Qt::gray);
        ASSERT_TRUE(small.save(&buffer, "JPEG"));
    }
    // FF C0 marks a baseline JPEG frame header. After it come two bytes of length and one of
    // precision, so the height starts at offset 5 and the width at offset 7.
    const int frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // A marker that is not found gives -1, and the patch below would then write to the wrong
    // bytes.
    ASSERT_GT(frame, 0);
    for (const int at : {frame + 5, frame + 7}) { // height, then width, big-endian
        // 20000 is 0x4E20, so the bytes written are 4E and 20.
        jpeg[at] = char(20000 >> 8);
        jpeg[at + 1] = char(20000 & 0xFF);
    }
    QFile file(path(QStringLiteral("huge.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();

    ImportFileThread thread;
    Recorder recorder(thread);
    recorder.answers = {QMessageBox::Ignore};
    thread.enqueue({image(file.fileName(), QStringLiteral("huge")), image(picture(QStringLiteral("b.png")), "B")},
                   65536, {});
    // 20000 x 20000 is 400 million pixels. The refusal is put as a question like a loading error,
    // so Ignore goes on with the next entry.
    const QString question =
        QStringLiteral("error The image '%1' is 20000 x 20000 pixels; pictures of more than 268 million pixels "
                       "are not imported.")
            .arg(file.fileName());
    EXPECT_EQ(recorder.untilFinished(),
              (QStringList{"range 1-2", "value 1", question, "value 2", "image B 0", "finished"}));
}

TEST_F(ImportFileThreadTest, AbortEndsTheRun)
{
    const QString broken = notAPicture(QStringLiteral("broken.png"));
    ImportFileThread thread;
    Recorder recorder(thread);
    recorder.answers = {QMessageBox::Abort};
    // The good background behind the broken one shows the effect of Abort: it is in the range of 2
    // but never gets its "value 2".
    thread.enqueue({}, 65536, {{broken, QStringLiteral("broken.png")}, {picture("blue.png"), "blue.png"}});

    EXPECT_EQ(recorder.untilFinished(),
              (QStringList{"range 1-2", "value 1",
                           QStringLiteral("error Unable to load background '%1'.").arg(broken), "finished"}));
}

// An answer given before the worker waits for it still counts.
TEST_F(ImportFileThreadTest, AnAnswerGivenAtOnceIsNotLost)
{
    ImportFileThread thread;
    // A direct connection runs the lambda in the worker itself, so the answer is set before the
    // emit returns and before any waiting can begin. If the worker dropped earlier answers when it
    // starts to wait, it would hang here.
    QObject::connect(
        &thread, &ImportFileThread::error, &thread, [&thread] { thread.setAnswer(QMessageBox::Ignore); },
        Qt::DirectConnection);
    Recorder recorder(thread);
    thread.enqueue({image(notAPicture(QStringLiteral("x.png")), "X"), image(picture(QStringLiteral("b.png")), "B")},
                   65536, {});

    const QStringList log = recorder.untilFinished();
    // Skips the range, the first value and the question.
    EXPECT_EQ(log.mid(3), (QStringList{"value 2", "image B 0", "finished"})) << log.join(" | ").toStdString();
}

// A stop while the worker waits for an answer ends it with no further question; a later
// enqueue starts it again.
TEST_F(ImportFileThreadTest, AStopWhileAskingEndsTheRunAndEnqueueRunsAgain)
{
    ImportFileThread thread;
    Recorder recorder(thread);
    // Called on the test's thread while the worker waits for its answer, so abort() has to wake
    // the worker as well as request the stop.
    recorder.onError = [&thread] { thread.abort(); };
    thread.enqueue({image(notAPicture(QStringLiteral("x.png")), "X"), image(picture(QStringLiteral("b.png")), "B")},
                   65536, {});
    const QStringList stopped = recorder.untilFinished();
    // The range, the first value, the question and the finish; the second entry leaves no trace.
    EXPECT_EQ(stopped.size(), 4) << stopped.join(" | ").toStdString();
    EXPECT_TRUE(stopped[2].startsWith(QStringLiteral("error ")));
    EXPECT_TRUE(recorder.images.isEmpty());

    recorder.clear();
    // Otherwise an error in the second run would stop it again.
    recorder.onError = nullptr;
    thread.enqueue({image(picture(QStringLiteral("c.png")), "C")}, 65536, {});
    const QStringList again = recorder.untilFinished();
    EXPECT_TRUE(again.contains(QStringLiteral("image C 0"))) << again.join(" | ").toStdString();
}

// The import may go away while its worker waits for the user.
TEST_F(ImportFileThreadTest, DestroyingTheWorkerWhileItAsksDoesNotHang)
{
    auto thread = std::make_unique<ImportFileThread>();
    bool asked = false;
    // The thread object belongs to the test's thread, so this lambda is queued and runs there, and
    // the flag needs no protection.
    QObject::connect(thread.get(), &ImportFileThread::error, thread.get(), [&asked] { asked = true; });
    thread->enqueue({image(notAPicture(QStringLiteral("x.png")), "X")}, 65536, {});
    QTRY_VERIFY_WITH_TIMEOUT(asked, kTimeout);
    // No answer was given, so the destructor itself must end the waiting worker. The test passes
    // by getting past this line.
    thread.reset();
}

// More entries queued while a run waits for an answer join that run: the GUI thread never
// waits for a worker that waits for it.
TEST_F(ImportFileThreadTest, EntriesQueuedDuringARunJoinIt)
{
    const QString late = picture(QStringLiteral("late.png"));
    ImportFileThread thread;
    Recorder recorder(thread);
    recorder.onError = [&] {
        // Queued before the answer: once answered, the worker could find nothing left and end, and
        // the late entry would need a second run.
        thread.enqueue({image(late, QStringLiteral("Late"))}, 65536, {});
        thread.setAnswer(QMessageBox::Ignore);
    };
    thread.enqueue({image(notAPicture(QStringLiteral("x.png")), "X")}, 65536, {});

    const QStringList log = recorder.untilFinished();
    // After the question the range is sent again with the new total, while the count goes on at 2
    // instead of starting over.
    EXPECT_EQ(log.mid(3), (QStringList{"range 1-2", "value 2", "image Late 0", "finished"}))
        << log.join(" | ").toStdString();
    EXPECT_EQ(log.count(QStringLiteral("finished")), 1);
}

// A stop that comes while a file loads: the image is not sent, a background is, and the run
// ends before the next entry. The files are pipes whose bytes are written after the stop.
TEST_F(ImportFileThreadTest, AStopWhileLoadingDropsTheImageButSendsTheBackground)
{
    QImage pixels(40, 30, QImage::Format_RGB32);
    pixels.fill(Qt::darkGreen);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pixels.save(&buffer, "PNG"));
    }
    const QString after = picture(QStringLiteral("after.png"));

    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "image");
        const QString pipe = path(background ? QStringLiteral("pipe-bg.png") : QStringLiteral("pipe.png"));
        // Opening a pipe for reading blocks until someone opens it for writing, which holds the
        // worker inside the loading of this entry.
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        ImportFileThread thread;
        Recorder recorder(thread);
        if (background)
            thread.enqueue({image(after, "After")}, 65536, {{pipe, QStringLiteral("pipe-bg.png")}});
        else
            thread.enqueue({image(pipe, "Pipe"), image(after, "After")}, 65536, {});

        // abort() needs its own thread, because it returns only after the worker has ended and
        // this thread must still supply the bytes.
        std::thread stopper([&thread] { thread.abort(); });
        // abort() sets the stop request at once and then waits for the worker, which waits for
        // the pipe's bytes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QFile writer(pipe);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
        writer.write(png);
        // Closing marks the end of the data, so the reader doesn't wait for more.
        writer.close();
        stopper.join();

        const QStringList log = recorder.untilFinished();
        // In both cases "value 2" is missing, as the next entry is not begun. The background is
        // reported with 1 entry remaining; the image leaves only its progress value.
        const QStringList expected = background
                                         ? QStringList{"range 1-2", "value 1", "background pipe-bg.png 1", "finished"}
                                         : QStringList{"range 1-2", "value 1", "finished"};
        EXPECT_EQ(log, expected) << log.join(" | ").toStdString();
    }
}

} // namespace
