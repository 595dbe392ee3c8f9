// The hot source on a job: pictures handed over by the sender program through the socket,
// and pictures put on the clipboard, become the next images of the job with the hot-source
// processing; what is refused, paused or dropped leaves the job, and the clipboard, as they
// were.

#include "hotsourcebitmaps.h"
#include "importjob.h"

#include "document/images/imageprocessing.h"
#include "support/hostilepictures.h"
#include "support/scripteddialogs.h"
#include "import/hotsourcehandover.h"
#include "import/hotsourceintake.h"
#include "import/imagesimportoptions.h"
#include "imaging/bitmapsources.h"
#include "imaging/orientedjpeg.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace importtest;
using namespace hotsourcetest;

constexpr int kWaitMs = 30000;
// Odd sizes leave padding at the end of the rows; the pattern stands in squares of the
// JPEG blocks, which an SQL job stores its pictures in.
constexpr int kWidth = 213;
constexpr int kHeight = 83;
constexpr int kBlock = 16;
// The mean difference of the channels that JPEG leaves inside such squares; a row out of
// place or a wrong colour table differs by tens.
constexpr double kJpegDifference = 3.0;

bool ClipboardHasImage()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

// The mean difference of the channels of two pictures of one size, inside the squares of
// one colour of the second (three pixels from their edges, where JPEG rings); 255 for sizes
// that differ.
double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const auto flat = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (!b.valid(x + dx, y + dy) || b.pixel(x + dx, y + dy) != b.pixel(x, y))
                    return false;
        return true;
    };
    double sum = 0;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!flat(x, y))
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            ++count;
        }
    }
    return count ? sum / (3.0 * count) : 255;
}

const uchar* Bytes(const QByteArray& bytes)
{
    return reinterpret_cast<const uchar*>(bytes.constData());
}

// Makes the open job file one of indexed images.
class IndexingDialogs : public testsupport::UnexpectedDocumentDialogs {
public:
    bool EditJobFileProperties(QWidget*, CJobFileProperties& properties) override
    {
        properties.indexed = true;
        return true;
    }
};

class HotSourceTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam().kind == CTheDocument::StoreSql && !sqltest::FindPrivateServer())
            GTEST_SKIP() << sqltest::NoServerMessage();
        m_job = std::make_unique<ImportJob>(GetParam());
        ImportGo() = true;
        CHotSourceSettings& settings = GetHotSourceSettings();
        settings.Rotate = 1;
        settings.FlipHorizontal = true;
        settings.FlipVertical = false;
        settings.LUT.clear();
        settings.Sharpen = CSharpenValues{false, 3, 50};
        m_intake = std::make_unique<CHotSourceIntake>(Document());
        m_intake->SetServerName(m_files.filePath(QStringLiteral("hot.sock")));
        ASSERT_TRUE(m_intake->SetDevicesOn(true));
    }

    void TearDown() override
    {
        m_intake.reset();
        m_job.reset();
        ImportGo() = true;
        QGuiApplication::clipboard()->clear();
    }

    CTheDocument& Document() { return m_job->Document(); }
    QList<CObjectID> Images() { return Document().GetImagesOfType(ImageTypeIndividual); }

    CImageProcessing Processing() const
    {
        CImageProcessing processing;
        processing.Rotate = 1;
        processing.FlipHorizontal = true;
        return processing;
    }

    // The job's picture of the image.
    QImage PictureOf(const CObjectID& image)
    {
        return BitmapToQImage(Document().Impl().GetFinalBitmap(image)).convertToFormat(QImage::Format_RGB32);
    }
    QImage Expected(const BitmapKind& kind)
    {
        return ApplyOrientationToQImage(ExpectedPixels(kind, kWidth, kHeight, kBlock), Processing(), 1)
            .convertToFormat(QImage::Format_RGB32);
    }

    // Runs the sender program on the file; its exit status, -1 when it did not end. What it
    // wrote to its error output goes into `said` where given.
    int Send(const QString& file, int number = 0, const QStringList& before = {}, QString* said = nullptr)
    {
        QProcess sender;
        QStringList arguments = before;
        arguments << QStringLiteral(QUILLMAR_HOTSOURCE_SEND) << QStringLiteral("--server") << m_intake->ServerName();
        if (number != 0)
            arguments << QStringLiteral("--number") << QString::number(number);
        arguments << file;
        const QString program = arguments.takeFirst();
        sender.start(program, arguments);
        // The hot source answers on this thread: its events run while the sender waits.
        if (!QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, kWaitMs))
            return -1;
        // Its last line: Qt may warn of the environment before it.
        if (said)
            *said = QString::fromLocal8Bit(sender.readAllStandardError()).trimmed().split(QLatin1Char('\n')).last();
        return sender.exitStatus() == QProcess::NormalExit ? sender.exitCode() : -1;
    }

    QString WriteBmp(const BitmapKind& kind, int n)
    {
        const QByteArray packed = MakeBitmap(kind, kWidth, kHeight, kBlock);
        hotsource::BitmapLayout layout;
        EXPECT_TRUE(hotsource::ReadBitmapLayout(Bytes(packed), packed.size(), &layout));
        const QString path = m_files.filePath(QStringLiteral("shot%1.bmp").arg(n));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(BmpFile(packed, int(layout.pixelOffset)));
        return path;
    }

    // The job shows the picture turned and mirrored; the job file keeps it so, exactly, and
    // an SQL job in JPEG.
    void CheckImage(const CObjectID& image, const BitmapKind& kind)
    {
        const QImage expected = Expected(kind);
        const QImage shown = Document().Impl().GetThumbnailImage(image, true).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.size(), expected.size());
        EXPECT_LE(MeanDifference(shown, expected), kJpegDifference);
        if (GetParam().kind == CTheDocument::StoreJobFile) {
            EXPECT_EQ(PictureOf(image), expected);
        }
    }

    bool WaitForImages(int count)
    {
        return QTest::qWaitFor([&] { return Images().size() == count && m_intake->PicturesInHand() == 0; }, kWaitMs);
    }
    // Lets a worker that might still run end and deliver.
    void Settle()
    {
        QTest::qWait(300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_intake->PicturesInHand() == 0; }, kWaitMs));
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_files;
    std::unique_ptr<ImportJob> m_job;
    std::unique_ptr<CHotSourceIntake> m_intake;
};

const BitmapKind kEveryDepth[] = {{1, false, false},  {1, true, false},  {4, false, false}, {4, true, false},
                                  {8, false, false},  {8, true, false},  {24, false, false}, {24, true, false},
                                  {32, false, false}, {32, true, false}, {16, false, false}, {32, true, true}};

TEST_P(HotSourceTest, TheSenderHandsOverEveryDepthAsTheNextImagesOfTheJob)
{
    m_job->AddImages(2);
    int n = 0;
    for (const BitmapKind& kind : kEveryDepth) {
        ++n;
        EXPECT_EQ(Send(WriteBmp(kind, n), n), 0) << testing::PrintToString(kind);
    }
    ASSERT_TRUE(WaitForImages(2 + n));
    const auto check = [&] {
        const QList<CObjectID> images = Images();
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::PrintToString(kEveryDepth[i]));
            EXPECT_EQ(Document().GetImageNumber(images[2 + i]), 3 + i);
            CheckImage(images[2 + i], kEveryDepth[i]);
        }
    };
    check();
    m_job->Reopen();
    check();
}

TEST_P(HotSourceTest, ACameraFileGoesAsAPicture)
{
    const QImage photo = ExpectedPixels({24, false, false}, kWidth, kHeight, kBlock);
    const QString path = m_files.filePath(QStringLiteral("IMG_0001.png"));
    ASSERT_TRUE(photo.save(path));
    EXPECT_EQ(Send(path), 0);
    ASSERT_TRUE(WaitForImages(1));
    CheckImage(Images().first(), {24, false, false});
}

// A damaged file is refused by the sender in the words the import from disk uses, naming the
// file, and nothing reaches the job: a BMP whose header claims more rows than it holds, a
// JPEG cut in half, and every file that claims more than it holds.
TEST_P(HotSourceTest, TheSenderRefusesADamagedFileInTheImportsWords)
{
    QByteArray bmp;
    {
        QFile file(WriteBmp({24, false, false}, 1));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bmp = file.readAll();
    }
    const QByteArray photo = hostiletest::QtJpeg(320, 240, false);
    std::vector<std::pair<std::string, QByteArray>> files{{"rows-missing.bmp", bmp.chopped(bmp.size() / 3)},
                                                          {"cut-in-half.jpg", photo.left(photo.size() / 2)}};
    std::vector<std::string> reasons{hostiletest::kCutShort, hostiletest::kCutShort};
    for (const hostiletest::HostileFile& hostile : hostiletest::HostileFiles()) {
        if (hostile.reason.empty())
            continue;
        files.emplace_back(hostile.name, hostile.bytes());
        reasons.push_back(hostile.reason);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString path = m_files.filePath(QString::fromStdString(files[i].first));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(files[i].second);
        file.close();
        QString said;
        EXPECT_EQ(Send(path, 0, {}, &said), 2) << files[i].first;
        EXPECT_EQ(said, QStringLiteral("The picture file \"%1\" %2.")
                            .arg(path, QString::fromStdString(reasons[i]).mid(3)))
            << files[i].first;
    }
    Settle();
    EXPECT_TRUE(Images().isEmpty());
}

// A tethered camera's file held for a portrait goes upright, and the hot source's own turn
// and mirror are done on the upright picture.
TEST_P(HotSourceTest, ACameraFileHeldForAPortraitComesInUpright)
{
    for (const int value : {6, 8, 3, 5}) {
        const QString path = m_files.filePath(QStringLiteral("IMG_%1.jpg").arg(value));
        orientedjpeg::WriteJpeg(path, orientedjpeg::Quarters(), value);
        EXPECT_EQ(Send(path), 0);
    }
    ASSERT_TRUE(WaitForImages(4));
    m_job->Reopen();
    int i = 0;
    for (const int value : {6, 8, 3, 5}) {
        const QImage expected =
            ApplyOrientationToQImage(orientedjpeg::Upright(m_files.filePath(QStringLiteral("IMG_%1.jpg").arg(value))),
                                     Processing(), 1);
        const CObjectID image = Images()[i++];
        EXPECT_TRUE(orientedjpeg::ShowsAs(Document().Impl().GetThumbnailImage(image, true), expected)) << value;
        EXPECT_TRUE(orientedjpeg::ShowsAs(PictureOf(image), expected)) << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, HotSourceTest, ::testing::Values(kJobFile, kSqlJob),
                         [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

class HotSourceIntake : public HotSourceTest {};

const QByteArray& Picture()
{
    static const QByteArray bitmap = MakeBitmap({24, false, false}, kWidth, kHeight, kBlock);
    return bitmap;
}

TEST_P(HotSourceIntake, RefusesWhenItCannotTakeThePicture)
{
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"devices off", [this] { m_intake->SetDevicesOn(false); }},
        {"no job", [this] { ASSERT_TRUE(Document().CloseFile()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.make();
        EXPECT_EQ(m_intake->OnBitmapNumber(4), 0);
        EXPECT_EQ(m_intake->PendingNumber(), -1);
        EXPECT_EQ(m_intake->OnBitmap(Picture()), 0);
        EXPECT_EQ(m_intake->PicturesInHand(), 0);
    }
}

TEST_P(HotSourceIntake, TakesPicturesInTheOrderTheyArrive)
{
    const BitmapKind kinds[] = {{8, false, false}, {24, true, false}, {1, false, false}};
    for (const BitmapKind& kind : kinds)
        EXPECT_EQ(m_intake->OnBitmap(MakeBitmap(kind, kWidth, kHeight, kBlock)), 1);
    EXPECT_EQ(m_intake->PicturesInHand(), 3);
    ASSERT_TRUE(WaitForImages(3));
    for (int i = 0; i < 3; ++i)
        CheckImage(Images()[i], kinds[i]);
}

TEST_P(HotSourceIntake, PicturesTakenWhilePausedWaitAndArriveInOrderWhenImportingGoesOn)
{
    const BitmapKind kinds[] = {{8, false, false}, {24, true, false}, {1, false, false}, {24, false, false}};
    ASSERT_EQ(m_intake->OnBitmap(MakeBitmap(kinds[0], kWidth, kHeight, kBlock)), 1);
    ImportGo() = false;
    {
        ImageImportGoEvent event(false);
        Document().FireEvent(event);
    }
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(m_intake->OnBitmap(MakeBitmap(kinds[i], kWidth, kHeight, kBlock)), 1) << "taken while paused";
    // Time for a loading picture to finish: it must wait all the same.
    QTest::qWait(300);
    EXPECT_TRUE(Images().isEmpty()) << "nothing reaches the job while paused";
    EXPECT_EQ(m_intake->PicturesInHand(), 4) << "and nothing is dropped";

    ImportGo() = true;
    ImageImportGoEvent event(true);
    Document().FireEvent(event);
    ASSERT_TRUE(WaitForImages(4));
    for (int i = 0; i < 4; ++i)
        CheckImage(Images()[i], kinds[i]);
    EXPECT_EQ(m_intake->PicturesRefused(), 0);
}

TEST_P(HotSourceIntake, APausedImportRefusesAndCountsWhatWouldPassItsBound)
{
    m_intake->SetWaitingBytesLimit(2 * Picture().size());
    ImportGo() = false;
    int signalled = 0;
    QObject::connect(m_intake.get(), &CHotSourceIntake::PictureRefused, [&signalled](int refused) { signalled = refused; });
    EXPECT_EQ(m_intake->OnBitmap(Picture()), 1);
    EXPECT_EQ(m_intake->OnBitmap(Picture()), 1);
    EXPECT_EQ(m_intake->OnBitmap(Picture()), 0);
    EXPECT_EQ(m_intake->OnBitmap(Picture()), 0);
    EXPECT_EQ(m_intake->PicturesRefused(), 2);
    EXPECT_EQ(signalled, 2);
    ImportGo() = true;
    ImageImportGoEvent event(true);
    Document().FireEvent(event);
    EXPECT_TRUE(WaitForImages(2));
}

TEST_P(HotSourceIntake, ClosingTheJobDropsThePicturesInHand)
{
    // Saved, so that it opens again as it was.
    m_job->Reopen();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m_intake->OnBitmap(Picture()), 1);
    const CStringW path = Document().GetPathName();
    ASSERT_TRUE(Document().CloseFile());
    EXPECT_EQ(m_intake->PicturesInHand(), 0);
    Settle();
    ASSERT_TRUE(Document().OpenFile(path, 0));
    EXPECT_TRUE(Images().isEmpty());
}

TEST_P(HotSourceIntake, TheClipboardPictureBecomesAnImageAndTheNumberStaysAnnounced)
{
    EXPECT_EQ(m_intake->OnBitmapNumber(7), 1);
    QGuiApplication::clipboard()->setImage(ExpectedPixels({24, false, false}, kWidth, kHeight, kBlock));
    m_intake->PollClipboard();
    EXPECT_EQ(m_intake->PendingNumber(), 7);
    EXPECT_FALSE(ClipboardHasImage()) << "taken off the clipboard";
    ASSERT_TRUE(WaitForImages(1));
    CheckImage(Images().first(), {24, false, false});
}

// A JPEG file's bytes on the clipboard decode as stored: the file's tag turns the picture
// upright, under the hot source's own turn.
TEST_P(HotSourceIntake, AJpegFileOnTheClipboardComesInUpright)
{
    const QString path = m_files.filePath(QStringLiteral("phone.jpg"));
    orientedjpeg::WriteJpeg(path, orientedjpeg::Quarters(), 6);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/jpeg"), file.readAll());
    data->setImageData(orientedjpeg::Stored(path));
    QGuiApplication::clipboard()->setMimeData(data);
    m_intake->PollClipboard();
    ASSERT_TRUE(WaitForImages(1));
    const QImage expected = ApplyOrientationToQImage(orientedjpeg::Upright(path), Processing(), 1);
    EXPECT_TRUE(orientedjpeg::ShowsAs(PictureOf(Images().first()), expected));
}

TEST_P(HotSourceIntake, TheClipboardIsLeftAsItIsWhenNothingCanBeTaken)
{
    const QImage picture = ExpectedPixels({24, false, false}, kWidth, kHeight, kBlock);
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "no job");
        QGuiApplication::clipboard()->setImage(picture);
        if (paused)
            ImportGo() = false;
        else
            ASSERT_TRUE(Document().CloseFile());
        m_intake->PollClipboard();
        EXPECT_TRUE(ClipboardHasImage());
        EXPECT_EQ(m_intake->PicturesInHand(), 0);
        ImportGo() = true;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, HotSourceIntake, ::testing::Values(kJobFile),
                         [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

class HotSourceIndexed : public HotSourceTest {
protected:
    void SetUp() override
    {
        HotSourceTest::SetUp();
        {
            IndexingDialogs dialogs;
            Document().Impl().EditProperties(nullptr);
        }
        ASSERT_TRUE(Document().HasIndexedImages(ImageTypeIndividual));
    }
};

// A job of indexed images takes only numbered pictures, each as its number, and never looks
// at the clipboard.
TEST_P(HotSourceIndexed, TakesOnlyNumberedPictures)
{
    EXPECT_EQ(m_intake->OnBitmap(Picture()), 0);
    EXPECT_EQ(m_intake->OnBitmapNumber(0), 1);
    EXPECT_EQ(m_intake->OnBitmap(Picture()), 0) << "0 is no number";
    EXPECT_EQ(m_intake->OnBitmapNumber(12), 1);
    EXPECT_EQ(m_intake->OnBitmap(Picture()), 1);
    EXPECT_EQ(m_intake->PendingNumber(), -1);
    ASSERT_TRUE(WaitForImages(1));
    EXPECT_EQ(Document().GetImageNumber(Images().first()), 12);

    QGuiApplication::clipboard()->setImage(ExpectedPixels({24, false, false}, kWidth, kHeight, kBlock));
    m_intake->PollClipboard();
    EXPECT_TRUE(ClipboardHasImage());
    EXPECT_EQ(m_intake->PicturesInHand(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, HotSourceIndexed, ::testing::Values(kJobFile),
                         [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

class HotSourceSocket : public HotSourceTest {};

// The socket is there only while the devices are on, and only the user's own processes get
// through to it.
TEST_P(HotSourceSocket, ListensOnlyWhileOnAndOnlyToTheOwner)
{
    const QString file = WriteBmp({24, false, false}, 1);
    if (getuid() == 0) {
        EXPECT_EQ(Send(file, 0, {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups")}),
                  2);
    }
    m_intake->SetDevicesOn(false);
    EXPECT_FALSE(QFile::exists(m_intake->ServerName()));
    EXPECT_EQ(Send(file), 2);
    Settle();
    EXPECT_TRUE(Images().isEmpty());
    ASSERT_TRUE(m_intake->SetDevicesOn(true));
    EXPECT_EQ(Send(file), 0);
    EXPECT_TRUE(WaitForImages(1));
}

// A frame that is no message of the hand-over is answered 0 and the connection closed.
TEST_P(HotSourceSocket, AnswersAForeignFrameWithZero)
{
    QLocalSocket socket;
    socket.connectToServer(m_intake->ServerName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, kWaitMs));
    QByteArray frame = hotsource::WriteBitmapNoMessage(3);
    frame[2] = 'Q';
    socket.write(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesAvailable() > 0; }, kWaitMs));
    EXPECT_EQ(socket.readAll(), QByteArray(1, '\0'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(m_intake->PendingNumber(), -1);
}

INSTANTIATE_TEST_SUITE_P(Stores, HotSourceSocket, ::testing::Values(kJobFile),
                         [](const testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

} // namespace
