/*
 * Drives the portal upload from end to end against a fake portal: tests set an answer for each
 * method and path, run an upload step or the whole command, then compare the recorded requests,
 * their order and bodies, and the words shown to the user. The shared fixture builds a job with
 * two pictures, points the global portal settings at the fake portal and scripts its answers.
 * Smaller tests check the date texts and the settings document without a portal. The upload
 * dialog, prompts, busy indicator and transfer runner are process-wide hooks, so a test that
 * installs one puts it back before its locals go.
 */
#include "portal/upload.h"
#include "portaljob.h"
#include "testportal.h"

#include "document/store/busyindicator.h"
#include "foundation/progress.h"
#include "platform/httpclient.h"
#include "portal/portalfailure.h"
#include "portal/portalwait.h"
#include "document/images/imagetypes.h"
#include "platform/storage/bytestreams.h"
#include "sql/portalsettings.h"
#include "support/answeringprompt.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace {

using portaltest::PortalAnswer;
using portaltest::PortalJob;
using portaltest::TestPortal;
using storetest::JobOfStore;

// Test texts are compared as QString, while the document hands out CStringW, which is taken here
// as UTF-16.
QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

// The process's time zone for the scope.
class ZoneScope {
public:
    // Both members are read before the body runs, so they hold the state from before the change.
    explicit ZoneScope(const char* zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        // POSIX zone texts count westward: "AEST-10" lies ten hours ahead of UTC and "EST5" five
        // hours behind it.
        qputenv("TZ", zone);
        // The C library keeps its own parsed copy of TZ; without this call local time conversions
        // could go on using the old zone.
        tzset();
    }
    ~ZoneScope()
    {
        // A variable that was unset must be removed again rather than set to an empty text, which
        // is a different state.
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    // Kept apart from the value because qgetenv gives an empty array both for a variable that is
    // unset and for one that is set but empty.
    bool m_had;
};

// Turns a date into one comparable text, so that a table row can expect a value, "null" or
// "invalid" alike. Month, day and time are padded to two digits: 5 March gives "2025-03-05
// 00:00:00".
QString Fields(const COleDateTime& date)
{
    // The status is looked at before the fields, since only a valid date has fields worth
    // printing.
    if (date.GetStatus() == COleDateTime::null)
        return QStringLiteral("null");
    if (date.GetStatus() != COleDateTime::valid)
        return QStringLiteral("invalid");
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date.GetYear())
        .arg(date.GetMonth(), 2, 10, QLatin1Char('0'))
        .arg(date.GetDay(), 2, 10, QLatin1Char('0'))
        .arg(date.GetHour(), 2, 10, QLatin1Char('0'))
        .arg(date.GetMinute(), 2, 10, QLatin1Char('0'))
        .arg(date.GetSecond(), 2, 10, QLatin1Char('0'));
}

// Each row runs one text through the parser, with or without conversion to local time. Blank text
// is a null date, while malformed text is an invalid one. A text without a zone is refused when
// local time is asked for, and a zone is read but not applied when it is not.
TEST(PortalDateTimeTest, ReadsTheTextsOfThePortal)
{
    // Local time is fixed at UTC+10 so the converted rows have known results: 17:45Z becomes 03:45
    // the next day, and 07:45-02:30 is 10:15 UTC, hence 20:15 local.
    const ZoneScope zone("AEST-10");
    const struct {
        const char* text;
        bool toLocal;
        const char* fields;
    } cases[] = {
        {"", false, "null"},
        {"  ", true, "null"},
        {"2024-11-30T17:45:00", false, "2024-11-30 17:45:00"},
        {"2024-11-30T17:45:00", true, "invalid"},
        {"2024-11-30T17:45:00Z", true, "2024-12-01 03:45:00"},
        {"2024-11-30T17:45:00+10:00", false, "2024-11-30 17:45:00"},
        {"2024-11-30T17:45:00+10:00", true, "2024-11-30 17:45:00"},
        {"2024-11-30T07:45:00-02:30", true, "2024-11-30 20:15:00"},
        {"20241130T1745", false, "2024-11-30 17:45:00"},
        {"2024-11-30 17:45:00", false, "invalid"},
        {"2024-02-30T10:00:00", false, "invalid"},
        {"2024-11-30T17:45:00Zx", true, "invalid"},
        {"2024-11-30T24:00:00", false, "invalid"},
        {"1899-12-30T00:00:00", false, "1899-12-30 00:00:00"},
        {"2024-11T10:00", false, "invalid"},
        {"garbage", false, "invalid"},
    };
    // The failing row is named by its text and a " local" mark, as the same text can stand in the
    // table twice with different results.
    for (const auto& c : cases)
        EXPECT_EQ(Fields(portal::ParseXmlDateTime(QString::fromLatin1(c.text), c.toLocal)), QString::fromLatin1(c.fields))
            << c.text << (c.toLocal ? " local" : "");
}

// The expiry is written as local time followed by the offset of the process's zone, so the same
// date gives different texts in two zones. A null date gives empty text.
TEST(PortalDateTimeTest, WritesTheExpiryWithItsZone)
{
    const COleDateTime expiry(2025, 3, 5, 0, 0, 0);
    {
        const ZoneScope zone("AEST-10");
        EXPECT_EQ(portal::FormatExpiryText(expiry), QByteArray("2025-03-05T00:00:00+10:00"));
    }
    {
        const ZoneScope zone("EST5");
        EXPECT_EQ(portal::FormatExpiryText(expiry), QByteArray("2025-03-05T00:00:00-05:00"));
    }
    // The value zero alone is a real date, 30 December 1899; it is the status that makes it null.
    COleDateTime never{DATE(0)};
    never.SetStatus(COleDateTime::null);
    EXPECT_TRUE(portal::FormatExpiryText(never).isEmpty());
    const COleDateTime defaultExpiry = portal::MakeDefaultExpiry();
    EXPECT_EQ(QDate(defaultExpiry.GetYear(), defaultExpiry.GetMonth(), defaultExpiry.GetDay()),
              QDate::currentDate().addDays(14));
    // None of the three can be negative, so a sum of zero proves that each is zero: the default
    // expiry falls on midnight.
    EXPECT_EQ(defaultExpiry.GetHour() + defaultExpiry.GetMinute() + defaultExpiry.GetSecond(), 0);
}

TEST(PortalDocumentsTest, OnlineSettingsDocument)
{
    // With a zone of zero offset the expiry ends in "+00:00" wherever the test runs, so the whole
    // document can be compared byte for byte.
    const ZoneScope zone("UTC0");
    portal::CPortalUploadSettings settings;
    // The ampersand checks that attribute values are escaped: it has to arrive as "&amp;".
    settings.onlineOfferKey = QStringLiteral("o&1");
    settings.expiryDate = COleDateTime(2025, 3, 5, 0, 0, 0);
    EXPECT_EQ(portal::WriteOnlineSettingsDocument(settings),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Online offer=\"o&amp;1\" "
                         "expiry=\"2025-03-05T00:00:00+00:00\" identify-on=\"1\" identify-subjects-on=\"1\" "
                         "identify-subjects-name=\"Student\"/>"));
    // Without an expiry the attribute stays in the document with an empty value; it is not left
    // out.
    settings.expiryDate.SetStatus(COleDateTime::null);
    EXPECT_TRUE(portal::WriteOnlineSettingsDocument(settings).contains(" expiry=\"\" "));
}

// A cancel button the test presses after the given number of looks.
class CancellingProgress : public CProgress {
public:
    // The argument is how many looks still answer "not cancelled". With 1 the first look passes
    // and the second cancels; with 1000 the tests here never reach the cancel.
    explicit CancellingProgress(int looks) : m_looks(looks) {}
    // The count drops at each look and stays at or below zero afterwards, so once cancelled, the
    // indicator goes on saying so.
    bool IsCancelled() override { return m_looks-- <= 0; }
    void SetText(const QString& text) override { texts << text; }
    // Keeps each text in the order it was shown, so a test can look at the last one.
    QStringList texts;

private:
    int m_looks;
};

class UploadTest : public testing::Test {
protected:
    // Adds a second, large picture to the job, gives the job and its images their keys, and only
    // then saves, so a test begins with a document that has no unsaved keys. Last, the global
    // portal settings are pointed at the fake portal.
    UploadTest() : m_job(storetest::kJobFile, QStringLiteral("portal_upload")), m_content(m_job)
    {
        CTheDocument& d = Document();
        // At 2000 by 1500 pixels, 24-bit colour takes 9,000,000 bytes; the picture is there to be
        // shrunk to the upload's budget.
        m_second = d.ImportImage(0, portaltest::JpegPicture(2000, 1500, Qt::blue), u"/pictures/big.jpg", 0, nullptr);
        m_key = Q(d.GetOrCreateJobKey());
        for (const CObjectID& image : d.GetAllImages())
            d.GetOrCreateImageKey(image);
        d.SaveFile();
        sql::GetPortalSettings().host = m_portal.BaseUrl();
        sql::GetPortalSettings().account = QStringLiteral("acct");
        sql::GetPortalSettings().password = QStringLiteral("secret");
    }

    CTheDocument& Document() { return m_job.Document(); }
    QByteArray Key() const { return m_key.toUtf8(); }

    // The portal knows the job under the name and lists both pictures, the first without a
    // stamp, the second with one unless `bothNew`.
    void KnownJob(const QString& name, bool bothNew = false)
    {
        CTheDocument& d = Document();
        // The list gives the key in lower case while the paths below use it as the document holds
        // it: the upload has to recognise its job regardless of case.
        m_portal.SetAnswer("GET", "/orvalline/jobs",
                           {200, "OK", "text/xml", "<jobs><job key=\"" + Key().toLower() + "\"/></jobs>"});
        m_portal.SetAnswer("GET", "/orvalline/jobs/" + Key(),
                           {200, "OK", "text/xml",
                            "<job name=\"" + name.toUtf8() + "\" offer=\"of1\" season=\"s1\" workspace=\"w1\"/>"});
        // The offer here differs from the one in the job's own answer, so a test can tell which of
        // the two ends up as the online offer.
        m_portal.SetAnswer("GET", "/orvalline/online/" + Key(),
                           {200, "OK", "text/xml", "<online is-live=\"1\" offer=\"of2\" expiry=\"2030-01-02T03:04:05Z\"/>"});
        const QByteArray first = QByteArray::fromStdString(d.GetImageGID(m_content.image));
        const QByteArray second = QByteArray::fromStdString(d.GetImageGID(m_second));
        // An empty stamp and the zero date 1899-12-30 both mean that the picture has not been sent
        // yet; a real stamp such as 2024-01-01 means it is there already. The third entry belongs
        // to no image of the job, and no answer is set for a PUT to it.
        m_portal.SetAnswer("GET", "/orvalline/jobs/" + Key() + "/images",
                           {200, "OK", "text/xml",
                            "<images><image id=\"" + first + "\" key=\"pk1\" updated=\"\"/><image id=\"" + second +
                                "\" key=\"pk2\" updated=\"" + (bothNew ? "1899-12-30T00:00:00" : "2024-01-01T10:00:00") +
                                "\"/><image id=\"not-here\" key=\"pk3\"/></images>"});
        m_portal.SetAnswer("POST", "/orvalline/jobs", {200, "OK", "text/plain", ""});
        m_portal.SetAnswer("PUT", "/orvalline/jobs/" + Key() + "/images/pk1", {200, "OK", "text/plain", ""});
        m_portal.SetAnswer("PUT", "/orvalline/jobs/" + Key() + "/images/pk2", {200, "OK", "text/plain", ""});
        m_portal.SetAnswer("POST", "/orvalline/online/" + Key() + "?live=1", {200, "OK", "text/plain", ""});
        m_portal.SetAnswer("POST", "/orvalline/online/" + Key() + "?live=0", {200, "OK", "text/plain", ""});
    }

    // Lists every image of the job as new to the portal, each taken with 200; the keys in
    // the job's order of images.
    QList<QByteArray> ListEveryImageAsNew()
    {
        CTheDocument& d = Document();
        QByteArray list = "<images>";
        QList<QByteArray> keys;
        for (const CObjectID& image : d.GetAllImages()) {
            // Numbered from the count before the key is added, so the first image gets "k0" and a
            // key's number is the image's place in the job.
            const QByteArray key = "k" + QByteArray::number(keys.size());
            keys << key;
            list += "<image id=\"" + QByteArray::fromStdString(d.GetImageGID(image)) + "\" key=\"" + key + "\"/>";
            m_portal.SetAnswer("PUT", "/orvalline/jobs/" + Key() + "/images/" + key, {200, "OK", "text/plain", ""});
        }
        m_portal.SetAnswer("GET", "/orvalline/jobs/" + Key() + "/images", {200, "OK", "text/xml", list + "</images>"});
        return keys;
    }

    // Declared first, so it is destroyed last and outlives the job.
    TestPortal m_portal;
    JobOfStore m_job;
    // Built from m_job, so it has to be declared after it.
    PortalJob m_content;
    // The large picture added by the constructor; its portal key in KnownJob is "pk2".
    CObjectID m_second;
    // The job's key at the start of the test. The paths built by Key() go on using this copy even
    // when the document is given a new key.
    QString m_key;
};

// Runs the whole command for a job the portal already has and checks each request in turn. Only
// "pk1" is sent, because the portal has a stamp for "pk2".
TEST_F(UploadTest, SendsTheRequestSequenceOfAKnownJob)
{
    KnownJob(Q(Document().GetJobName()));
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::CPortalUploadSettings seen;
    portal::SetUploadDialogHook([&seen](QWidget*, portal::CPortalUploadSettings& settings) {
        // Copied before the change below, so `seen` holds what the upload read from the portal and
        // not what the dialog made of it.
        seen = settings;
        settings.isLive = true;
        // True stands for a confirmed dialog; with false the command ends without sending
        // anything.
        return true;
    });
    portal::UploadJob(Document(), nullptr);
    // The hook holds a reference to the local `seen`, so it must be gone before the test returns.
    portal::SetUploadDialogHook({});

    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("File upload complete.")});
    EXPECT_TRUE(seen.previouslyUploaded);
    EXPECT_EQ(seen.seasonKey, QStringLiteral("s1"));
    // The offer from the online answer wins over "of1" from the job's answer.
    EXPECT_EQ(seen.onlineOfferKey, QStringLiteral("of2"));
    EXPECT_TRUE(seen.isLive);
    EXPECT_EQ(m_portal.RequestLines(),
              (QList<QByteArray>{"GET /orvalline/jobs", "GET /orvalline/jobs/" + Key(), "GET /orvalline/online/" + Key(),
                                 "POST /orvalline/jobs", "GET /orvalline/jobs/" + Key() + "/images",
                                 "PUT /orvalline/jobs/" + Key() + "/images/pk1",
                                 "POST /orvalline/online/" + Key() + "?live=1"}));
    const auto requests = m_portal.Requests();
    for (const auto& request : requests) {
        EXPECT_EQ(request.Header("Account"), QByteArray("acct"));
        EXPECT_EQ(request.Header("Password"), QByteArray("secret"));
    }
    EXPECT_EQ(requests[3].Header("Content-Type"), QByteArray("text/xml"));
    // Index 3 is the POST of the job. The body can be rebuilt from `seen` because the portal
    // already said the job was live, so the hook changed nothing.
    EXPECT_EQ(requests[3].body, portal::WriteJobDocument(Document(), seen));
    EXPECT_EQ(requests[5].Header("Content-Type"), QByteArray("image/jpeg"));
    const QImage sent = QImage::fromData(requests[5].body, "JPEG");
    ASSERT_FALSE(sent.isNull());
    // The budget counts uncompressed bytes, three to a pixel, and not the size of the JPEG. The
    // product is taken in 64 bits so that it cannot overflow.
    EXPECT_LE(qint64(sent.width()) * sent.height() * 3, qint64(portal::kIndividualImageBudget));
    EXPECT_EQ(requests[6].Header("Content-Type"), QByteArray("text/xml"));
    EXPECT_TRUE(requests[6].body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Online offer=\"of2\""));
}

// Calls the picture step directly, without dialog or prompts. The first run sends both pictures;
// the second is cancelled at its second look.
TEST_F(UploadTest, ReducesEveryPictureToItsBudgetAndCancelsBetweenPictures)
{
    KnownJob(Q(Document().GetJobName()), true);
    const std::unique_ptr<CPortalClient> client = portal::MakeAccountPortalClient();
    portal::CPortalUpload upload(Document(), *client);
    CancellingProgress never(1000);
    ASSERT_TRUE(upload.SendImages(&never));
    const auto requests = m_portal.Requests();
    // One request for the list and one for each picture, so index 2 is the large one.
    ASSERT_EQ(requests.size(), 3);
    const QImage big = QImage::fromData(requests[2].body, "JPEG");
    ASSERT_FALSE(big.isNull());
    EXPECT_LE(qint64(big.width()) * big.height() * 3, qint64(portal::kIndividualImageBudget));
    // Shrinking keeps the shape, 4 to 3, with some room for rounding to whole pixels.
    EXPECT_NEAR(double(big.width()) / big.height(), 2000.0 / 1500.0, 0.05);
    EXPECT_EQ(never.texts.last(), QStringLiteral("Uploading file - sending image big ... please wait."));

    m_portal.ClearRequests();
    // The step looks for a cancel once before each picture: the first look passes, the second
    // stops it, which leaves the list and one PUT.
    CancellingProgress afterOne(1);
    // A fresh upload on the same client. The fake portal still lists both pictures as new, so
    // nothing is skipped on account of the first run.
    portal::CPortalUpload cancelled(Document(), *client);
    EXPECT_FALSE(cancelled.SendImages(&afterOne));
    EXPECT_TRUE(cancelled.IsCancelled());
    EXPECT_EQ(m_portal.Requests().size(), 2);
}

// A refusal counts as an error and not as a cancel: the step returns false, IsCancelled stays
// false, and the text joins the status line, the portal's own body and a hint on what to do.
TEST_F(UploadTest, APictureThePortalRefusesEndsTheStepAndNoLaterPictureGoes)
{
    CTheDocument& d = Document();
    for (int i = 0; i < 4; ++i) {
        const CObjectID image = d.ImportImage(0, portaltest::JpegPicture(300, 200, Qt::green),
                                              QStringLiteral("/pictures/more%1.jpg").arg(i).toStdU16String(), 0, nullptr);
        d.GetOrCreateImageKey(image);
    }
    // Every picture is new; the third one the job sends is refused.
    ASSERT_EQ(ListEveryImageAsNew().size(), 6);
    // Has to follow ListEveryImageAsNew, which has just set 200 for the same path. The refusal
    // falls on the third of six pictures, so three are left that must not go.
    m_portal.SetAnswer("PUT", "/orvalline/jobs/" + Key() + "/images/k2", {507, "Insufficient Storage", "text/plain", "full"});

    const std::unique_ptr<CPortalClient> client = portal::MakeAccountPortalClient();
    portal::CPortalUpload upload(d, *client);
    CancellingProgress never(1000);
    EXPECT_FALSE(upload.SendImages(&never));
    EXPECT_FALSE(upload.IsCancelled());
    EXPECT_EQ(upload.ErrorText(), QStringLiteral("HTTP 507 - Insufficient Storage\n\nfull\n\nThe portal failed on its "
                                                 "side: try again later, or tell the portal's operator."));
    EXPECT_EQ(m_portal.RequestLines(),
              (QList<QByteArray>{"GET /orvalline/jobs/" + Key() + "/images", "PUT /orvalline/jobs/" + Key() + "/images/k0",
                                 "PUT /orvalline/jobs/" + Key() + "/images/k1",
                                 "PUT /orvalline/jobs/" + Key() + "/images/k2"}));
    // Every picture that went arrived whole.
    const auto requests = m_portal.Requests();
    // Index 0 is the request for the list and index 3 the refused picture, so 1 and 2 are the two
    // that were taken.
    for (int i = 1; i < 3; ++i)
        EXPECT_FALSE(QImage::fromData(requests[i].body, "JPEG").isNull()) << i;
}

// A picture of noise: its PNG form is large, so that the header and the first pixel
// bytes lie together in the job file.
ovuImage::ImagePtr NoisePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same sequence of pixels on each run with the same C library.
    std::srand(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(std::rand() % 256, std::rand() % 256, std::rand() % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    CBytes_IStream stream(&bytes);
    return ReadImageFromStream(&stream);
}

class UploadOrderTest : public UploadTest {
protected:
    // Adds a picture of the given type straight to the document, under the name taken from the
    // path, and gives it a key at once as the fixture does for its own pictures.
    CObjectID AddPicture(int type, const ovuImage::ImagePtr& picture, const QString& path)
    {
        CNewImageInfo info;
        info.Bitmap = picture;
        info.Path = path.toStdU16String();
        const CObjectID image = Document().AddImage(type, -1, info, 0, nullptr);
        Document().GetOrCreateImageKey(image);
        return image;
    }
};

// The pictures are decoded and encoded on workers, many at once: each still goes in the
// job's order, with exactly the bytes its own draft encodes to.
TEST_F(UploadOrderTest, PicturesMadeOnWorkersGoInTheJobsOrderEachWithItsOwnBytes)
{
    CTheDocument& d = Document();
    AddPicture(ImageTypeGroup, portaltest::JpegPicture(1200, 900, Qt::red), QStringLiteral("/pictures/group.jpg"));
    for (int i = 0; i < 24; ++i) {
        // An image without a bitmap, placed among the others. The portal lists it with a key like
        // the rest, yet the upload has nothing to send for it and must pass over it without
        // shifting the keys of those that follow.
        if (i == 7)
            Document().GetOrCreateImageKey(d.AddImage(ImageTypeIndividual, -1, CNewImageInfo(), 0, nullptr));
        AddPicture(ImageTypeIndividual,
                   portaltest::JpegPicture(200 + 37 * i, 150 + 11 * i, QColor::fromHsv(i * 15, 200, 200)),
                   QStringLiteral("/pictures/p%1.jpg").arg(i));
    }
    // The drafts as a later session reads them from the file.
    m_job.Reopen();
    const QList<QByteArray> keys = ListEveryImageAsNew();
    const std::unique_ptr<CPortalClient> client = portal::MakeAccountPortalClient();
    portal::CPortalUpload upload(d, *client);
    CancellingProgress never(1000);
    ASSERT_TRUE(upload.SendImages(&never)) << upload.ErrorText().toStdString();

    QList<QByteArray> lines{"GET /orvalline/jobs/" + Key() + "/images"};
    // The empty first entry stands for the request for the list, so that bodies, lines and
    // requests share the same index.
    QList<QByteArray> bodies{QByteArray()};
    const QList<CObjectID> images = d.GetAllImages();
    ASSERT_EQ(images.size(), keys.size());
    // Rebuilds what should have been sent, one image after the other on this thread: read the
    // draft, shrink it to the budget of its type, encode it. The upload's workers must arrive at
    // the same bytes.
    for (int i = 0; i < images.size(); ++i) {
        const ovuImage::ImagePtr draft = d.GetDraftBitmap(images[i], 0);
        if (!draft)
            continue;
        const unsigned budget =
            d.GetImageType(images[i]) == ImageTypeGroup ? portal::kGroupImageBudget : portal::kIndividualImageBudget;
        QByteArray bytes;
        CBytes_IStream stream(&bytes);
        ASSERT_TRUE(WriteImageToStream(ShrinkBitmapRgb24(draft, budget, true), &stream, 1));
        lines << "PUT /orvalline/jobs/" + Key() + "/images/" + keys[i];
        bodies << bytes;
    }
    // The list request makes up for the one image without a picture: 28 images give 27 pictures
    // and one GET.
    EXPECT_EQ(lines.size(), images.size()) << "every picture but the blank one";
    EXPECT_EQ(m_portal.RequestLines(), lines);
    const auto requests = m_portal.Requests();
    ASSERT_EQ(requests.size(), bodies.size());
    for (int i = 1; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i].body == bodies[i]) << "picture " << i;
}

// A picture whose stored draft is damaged in the file: the pictures before it go, none after
// it, and the user is told which image it was.
// A cancel while the portal is slow: the picture in flight ends, and none of those made ahead
// goes after it.
TEST_F(UploadOrderTest, ACancelSendsNoPictureThatHadNotBegun)
{
    CTheDocument& d = Document();
    for (int i = 0; i < 10; ++i)
        AddPicture(ImageTypeIndividual, portaltest::JpegPicture(300, 200, Qt::green),
                   QStringLiteral("/pictures/p%1.jpg").arg(i));
    ASSERT_TRUE(d.SaveFile());
    for (const QByteArray& key : ListEveryImageAsNew()) {
        PortalAnswer slow{200, "OK", "text/plain", ""};
        // Slow enough that the hand-over runs well ahead of the sending, which is the state the
        // test needs.
        slow.delayMilliseconds = 400;
        m_portal.SetAnswer("PUT", "/orvalline/jobs/" + Key() + "/images/" + key, slow);
    }
    const std::unique_ptr<CPortalClient> client = portal::MakeAccountPortalClient();
    portal::CPortalUpload upload(d, *client);
    // Eight pictures are handed over, then the user cancels.
    CancellingProgress afterEight(8);
    EXPECT_FALSE(upload.SendImages(&afterEight));
    EXPECT_TRUE(upload.IsCancelled());
    int puts = 0;
    for (const QByteArray& line : m_portal.RequestLines())
        puts += line.startsWith("PUT ") ? 1 : 0;
    EXPECT_GE(puts, 1);
    // Two leaves room for a second picture that had begun by the time the cancel took effect;
    // sending all that were handed over would give eight.
    EXPECT_LE(puts, 2) << "pictures made ahead went after the cancel";
}

// Damages one picture inside the saved file, opens the file again and checks that the upload sends
// those before it, then stops with a text that names the image.
TEST_F(UploadOrderTest, APictureThatCannotBeReadIsNamedAndNoLaterPictureGoes)
{
    CTheDocument& d = Document();
    for (int i = 0; i < 12; ++i) {
        AddPicture(ImageTypeIndividual, i == 5 ? NoisePicture(123, 77) : portaltest::JpegPicture(300, 200, Qt::green),
                   QStringLiteral("/pictures/p%1.jpg").arg(i));
    }
    // Copied while the document is open, since the path is needed again after the close.
    const CStringW path = d.GetPathName();
    ASSERT_TRUE(d.SaveFile());
    // The file is changed from outside, so the document has to let go of it first; opening it
    // again afterwards makes it read the damaged bytes.
    ASSERT_TRUE(d.CloseFile());
    // The width in the header of each PNG of that size (its final picture and its draft).
    QFile file(Q(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // A PNG header holds its sizes as four-byte big-endian numbers: 0x7b is 123, the width, and
    // 0x4d is 77, the height. The length is given because the text contains zero bytes, at which a
    // plain C string would end.
    const QByteArray header("IHDR\x00\x00\x00\x7b\x00\x00\x00\x4d", 12);
    int damaged = 0;
    // Offset 7 is the lowest byte of the width, after four bytes of "IHDR" and three zeros. It
    // turns 123 into 124, so the stored pixels no longer fit the header. The file keeps its
    // length, and a patched place no longer matches the search.
    for (int at = bytes.indexOf(header); at >= 0; at = bytes.indexOf(header, at + 1), ++damaged)
        bytes[at + 7] = '\x7c';
    // If nothing matched, the file would be whole and the rest of the test would prove nothing.
    ASSERT_GE(damaged, 1);
    file.seek(0);
    file.write(bytes);
    // Closing flushes the written bytes, which must be in the file before the document opens it.
    file.close();
    ASSERT_TRUE(d.OpenFile(path, 0));

    const QList<QByteArray> keys = ListEveryImageAsNew();
    const std::unique_ptr<CPortalClient> client = portal::MakeAccountPortalClient();
    portal::CPortalUpload upload(d, *client);
    CancellingProgress never(1000);
    EXPECT_FALSE(upload.SendImages(&never));
    EXPECT_FALSE(upload.IsCancelled());
    // The store's own words name the image and say what is wrong with its picture.
    EXPECT_EQ(upload.ErrorText().toStdString(),
              "The stored picture of image 8 (\"p5.jpg\") is damaged: its stored pixels are cut short or damaged.");
    QList<QByteArray> lines{"GET /orvalline/jobs/" + Key() + "/images"};
    const QList<CObjectID> images = d.GetAllImages();
    // Collects the expected PUTs up to the damaged picture; the name is compared without its
    // extension.
    for (int i = 0; i < images.size() && Q(d.GetImageFileName(images[i], false)) != QStringLiteral("p5"); ++i)
        lines << "PUT /orvalline/jobs/" + Key() + "/images/" + keys[i];
    // Guards the comparison below against a loop that stopped too early and so expected next to
    // nothing.
    ASSERT_GE(lines.size(), 6) << "the pictures before it went";
    EXPECT_EQ(m_portal.RequestLines(), lines);
}

// A busy indicator that is cancelled when told, for the waits of the portal.
class BusyCancelledWhenTold : public CProgress {
public:
    // Keeps a reference and not a copy, so a flag set while a wait is running is seen at its next
    // look. The flag has to outlive the indicator.
    explicit BusyCancelledWhenTold(const bool& cancelled) : m_cancelled(cancelled) {}
    bool IsCancelled() override { return m_cancelled; }

private:
    const bool& m_cancelled;
};

// The portal takes the first picture and stays silent. A timer on the same thread counts ticks and
// sets the cancel flag at the twentieth, about 200 ms in, which can only happen if the wait lets
// the event loop run.
TEST_F(UploadTest, WhileThePortalTakesNoPictureTheWindowRunsAndCancelEndsTheUploadWithAWord)
{
    CTheDocument& d = Document();
    for (int i = 0; i < 4; ++i) {
        const CObjectID image = d.ImportImage(0, portaltest::JpegPicture(300, 200, Qt::green),
                                              QStringLiteral("/pictures/more%1.jpg").arg(i).toStdU16String(), 0, nullptr);
        d.GetOrCreateImageKey(image);
    }
    QByteArray list = "<images>";
    int count = 0;
    for (const CObjectID& image : d.GetAllImages())
        list += "<image id=\"" + QByteArray::fromStdString(d.GetImageGID(image)) + "\" key=\"k" +
                QByteArray::number(count++) + "\"/>";
    m_portal.SetAnswer("GET", "/orvalline/jobs/" + Key() + "/images", {200, "OK", "text/xml", list + "</images>"});
    // The first picture is taken in and never answered.
    m_portal.SetAnswer("PUT", "/orvalline/jobs/" + Key() + "/images/k0", PortalAnswer::Silent());

    bool cancelled = false;
    const BusyIndicatorFactory previousBusy = SetBusyIndicatorFactory(
        [&](const QString&, int) { return std::make_unique<BusyCancelledWhenTold>(cancelled); });
    // Installs the runner under test, which keeps the window's events going while a transfer
    // waits.
    const PortalTransferRunner previousRunner = SetPortalTransferRunner(&portal::RunPortalTransfer);
    int ticks = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        if (++ticks == 20)
            cancelled = true;
    });
    window.start(10);
    const std::unique_ptr<CPortalClient> client = portal::MakeAccountPortalClient();
    // Far above the ten seconds allowed below, so a timely end can come only from the cancel and
    // not from the stall limit.
    client->SetStallSeconds(120);
    portal::CPortalUpload upload(d, *client);
    // This indicator does not cancel; the cancel comes through the busy indicator of the wait.
    CancellingProgress never(1000);
    testsupport::AnsweringPrompt prompt(IDOK);
    QElapsedTimer clock;
    clock.start();
    // The result of SendImages is not needed: RunPortalCommand puts the ending into words, and the
    // prompt records them.
    portal::RunPortalCommand(QStringLiteral("Uploading the job"), [&] { upload.SendImages(&never); });
    const qint64 waited = clock.elapsed();
    window.stop();
    // Both are process-wide, and the factory refers to the local flag, so they are put back before
    // the checks.
    SetPortalTransferRunner(previousRunner);
    SetBusyIndicatorFactory(previousBusy);

    EXPECT_GE(ticks, 20) << "the event loop ran while the picture waited";
    EXPECT_LT(waited, 10000);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(prompt.texts[0],
              QStringLiteral("Uploading the job was cancelled while waiting for the portal at %1.")
                  .arg(m_portal.BaseUrl()));
    // The silent picture was the last request: none of the five behind it went after the cancel.
    EXPECT_EQ(m_portal.RequestLines().last(), "PUT /orvalline/jobs/" + Key() + "/images/k0");
}

// An upload makes a transfer per picture: each wait on the GUI thread ends with its transfer,
// not at the wait's next look for Cancel.
TEST(PortalTransferTest, AShortTransferOnTheWindowsThreadEndsAsSoonAsItIsDone)
{
    const bool cancelled = false;
    const BusyIndicatorFactory previousBusy = SetBusyIndicatorFactory(
        [&](const QString&, int) { return std::make_unique<BusyCancelledWhenTold>(cancelled); });
    constexpr int kTransfers = 100;
    int done = 0;
    std::atomic<bool> cancel{false};
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kTransfers; ++i)
        portal::RunPortalTransfer(QStringLiteral("Waiting"), [&] { ++done; }, cancel);
    const qint64 took = clock.elapsed();
    SetBusyIndicatorFactory(previousBusy);

    // Each transfer's work ran exactly once.
    EXPECT_EQ(done, kTransfers);
    // A look every 10 ms made each of them take 10 ms at least.
    EXPECT_LT(took, kTransfers * 7);
}

TEST_F(UploadTest, AFailedStepStopsTheSequenceAndShowsThePortalsText)
{
    KnownJob(Q(Document().GetJobName()));
    // Replaces the good answer set by KnownJob, so the reading steps succeed and the first step
    // that sends something fails.
    m_portal.SetAnswer("POST", "/orvalline/jobs", {500, "Server Error", "text/plain", "disk full"});
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::SetUploadDialogHook([](QWidget*, portal::CPortalUploadSettings&) { return true; });
    portal::UploadJob(Document(), nullptr);
    portal::SetUploadDialogHook({});
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Sorry, there was a problem uploading this file to the "
                                                       "server.\n\nHTTP 500 - Server Error\n\ndisk full\n\nThe "
                                                       "portal failed on its side: try again later, or tell the "
                                                       "portal's operator.")});
    // The job is posted before the list of images is asked for, so neither that list nor a picture
    // or the online settings may follow the failure.
    EXPECT_EQ(m_portal.RequestLines().last(), QByteArray("POST /orvalline/jobs"));
}

// The job list holds only another key, so the settings are defaults and neither the job nor its
// online settings are asked for. The second half feeds a list that breaks off inside a tag.
TEST_F(UploadTest, AJobThePortalDoesNotKnowStartsLiveForTwoWeeks)
{
    m_portal.SetAnswer("GET", "/orvalline/jobs", {200, "OK", "text/xml", "<jobs><job key=\"other\"/></jobs>"});
    const std::unique_ptr<CPortalClient> client = portal::MakeAccountPortalClient();
    portal::CPortalUpload upload(Document(), *client);
    const auto settings = upload.ReadUploadSettings();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->previouslyUploaded);
    EXPECT_TRUE(settings->isLive);
    EXPECT_EQ(QDate(settings->expiryDate.GetYear(), settings->expiryDate.GetMonth(), settings->expiryDate.GetDay()),
              QDate::currentDate().addDays(14));
    EXPECT_EQ(m_portal.RequestLines(), QList<QByteArray>{"GET /orvalline/jobs"});

    // An unreadable job list: no settings, and the reason kept for the command to say.
    m_portal.SetAnswer("GET", "/orvalline/jobs", {200, "OK", "text/xml", "<jobs><job"});
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::CPortalUpload broken(Document(), *client);
    EXPECT_FALSE(broken.ReadUploadSettings());
    // Reading the settings shows no box itself; it leaves the reason in ErrorText for the caller.
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_TRUE(broken.ErrorText().contains(QStringLiteral("cannot read"))) << broken.ErrorText().toStdString();
}

// Where the portal's answer is not what the upload asked for, the user gets one box, in words
// (which step failed, what came back, what to check), with the error icon; the parser's own
// text only behind its details.
struct UploadFailureCase {
    const char* name;
    const char* method;
    const char* path; // after the job's key where it ends with "/"
    PortalAnswer answer;
    // Each of these must appear in the text of the box.
    QStringList says;
    // The portal's raw words, expected in the details and not in the text. Empty means there is no
    // such check.
    QString raw;
};

// GoogleTest finds this by argument type and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const UploadFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class UploadFailureTest : public UploadTest, public testing::WithParamInterface<UploadFailureCase> {};

TEST_P(UploadFailureTest, IsSaidInOneBoxWithTheErrorIcon)
{
    const UploadFailureCase& c = GetParam();
    KnownJob(Q(Document().GetJobName()));
    QByteArray path = c.path;
    // The cases are built before a fixture exists, so the job's key is not known to them; the mark
    // is replaced here.
    path.replace("@KEY@", Key());
    // Set after KnownJob, so exactly one answer of an otherwise working portal is spoiled.
    m_portal.SetAnswer(c.method, path, c.answer);
    ScriptedPrompts prompts;
    prompts.answer(IDOK);
    portal::SetUploadDialogHook([](QWidget*, portal::CPortalUploadSettings&) { return true; });
    portal::UploadJob(Document(), nullptr);
    portal::SetUploadDialogHook({});

    ASSERT_EQ(prompts.asked().size(), 1u);
    const ScriptedPrompts::Asked& box = prompts.asked().front();
    // The style also carries the buttons, so the icon bits are masked out before comparing.
    EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONERROR);
    for (const QString& words : c.says)
        EXPECT_TRUE(box.text.contains(words)) << box.text.toStdString() << "\n  lacks: " << words.toStdString();
    if (!c.raw.isEmpty()) {
        EXPECT_FALSE(box.text.contains(c.raw)) << box.text.toStdString();
        EXPECT_TRUE(box.details.contains(c.raw)) << box.details.toStdString();
    }
}

// Covers a failure while reading the settings, one while listing images, and a plain refusal. The
// first opens with other words than the two that come after the dialog. The 25 bytes are the
// length of "Welcome to our web server". The last function makes the case's name the end of the
// test's name.
INSTANTIATE_TEST_SUITE_P(
    Answers, UploadFailureTest,
    testing::Values(
        UploadFailureCase{"JobListNotXml", "GET", "/orvalline/jobs",
                          {200, "OK", "text/html", "Welcome to our web server"},
                          {QStringLiteral("Unable to read settings from server.\n\nThe portal answered (HTTP 200 - "
                                          "OK) with something the program cannot read: 25 bytes of text/html."),
                           QStringLiteral("not another web server")},
                          QStringLiteral("Welcome to our web server")},
        UploadFailureCase{"ImageListNotXml", "GET", "/orvalline/jobs/@KEY@/images",
                          {200, "OK", "text/html", "<html><body>Sign in<br></body></html>"},
                          {QStringLiteral("Sorry, there was a problem uploading this file to the server.\n\nThe "
                                          "portal answered (HTTP 200 - OK) with something the program cannot read"),
                           QStringLiteral("of text/html")},
                          QStringLiteral("Sign in")},
        UploadFailureCase{"JobRefused", "POST", "/orvalline/jobs",
                          {500, "Server Error", "text/plain", "disk full"},
                          {QStringLiteral("Sorry, there was a problem uploading this file to the server.\n\n"
                                          "HTTP 500 - Server Error"),
                           QStringLiteral("failed on its side")},
                          QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// The portal knows the key under a different name, so the command asks two questions before the
// dialog. The answers lead to new keys, after which the job counts as one that was never uploaded.
TEST_F(UploadTest, AJobUploadedUnderAnotherNameGetsNewKeysWhenTheUserSaysSo)
{
    KnownJob(QStringLiteral("Another job"));
    const QString oldKey = m_key;
    const QString oldSubjectKey = Q(Document().GetItemKey(m_content.ann));
    // No to "same job", then Yes to renewing the keys; the dialog is cancelled.
    class Answers : public PromptService {
    public:
        // Installs itself and keeps the service it replaced, which the destructor puts back, also
        // when an assertion ends the test early.
        Answers() : m_previous(SetPromptService(this)) {}
        ~Answers() override { SetPromptService(m_previous); }
        int MessageBox(const QString& text, const QString&, UINT) override
        {
            texts << text;
            // The text is added first, so the size is 1 at the first question, which gets No;
            // later ones get Yes.
            return texts.size() == 1 ? IDNO : IDYES;
        }
        QStringList texts;

    private:
        PromptService* m_previous;
    } answers;
    portal::CPortalUploadSettings seen;
    portal::SetUploadDialogHook([&seen](QWidget*, portal::CPortalUploadSettings& settings) {
        seen = settings;
        // False stands for a cancelled dialog, which ends the command before its first POST.
        return false;
    });
    portal::UploadJob(Document(), nullptr);
    portal::SetUploadDialogHook({});
    // Exactly two: the cancelled dialog adds no box of its own.
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts[0].startsWith(QStringLiteral("This WKZ file has been previously uploaded as: 'Another job'")));
    EXPECT_NE(Q(Document().GetJobKey()), oldKey);
    EXPECT_NE(Q(Document().GetItemKey(m_content.ann)), oldSubjectKey);
    // Renewing the keys leaves no unsaved change behind.
    EXPECT_FALSE(Document().IsModified());
    EXPECT_FALSE(seen.previouslyUploaded);
    // After the renewal the name is the job's own and no longer the one the portal gave.
    EXPECT_EQ(seen.uploadedName, Q(Document().GetJobName()));
    // Cancelled in the dialog: nothing was sent.
    for (const QByteArray& line : m_portal.RequestLines())
        EXPECT_TRUE(line.startsWith("GET ")) << line.constData();
}

} // namespace
