/*
 * Runs the order and pose downloads against a local test portal with scripted answers, then checks
 * three things: what the job document stored, which requests the portal received and in what
 * order, and what the user was told. The fixture repeats each test for combinations of job store
 * and portal kind, and its helpers build the paths and XML that differ between them. Answers have
 * to be set before the download starts, and the prompt object has to exist by then to answer the
 * message boxes. Further tests read an orders document directly and check the exported orders
 * file.
 */
#include "portal/downloads.h"
#include "portal/portalxml.h"
#include "portaljob.h"
#include "testportal.h"

#include "platform/httpclient.h"
#include "platform/prompt.h"
#include "support/answeringprompt.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using portaltest::PortalAnswer;
using portaltest::PortalJob;
using portaltest::TestPortal;
using storetest::JobOfStore;
using storetest::StoreKind;

QString Q(const CStringW& text)
{
    return QString::fromStdU16String(text);
}

QByteArray PngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The portal kind decides the URL layout: kind 2 uses paths under /orvalline and its own query
// flags, any other kind uses /ixd.
struct DownloadCase {
    StoreKind store;
    int portalKind;
};

void PrintTo(const DownloadCase& c, std::ostream* out)
{
    *out << c.store.name << "Kind" << c.portalKind;
}

class DownloadTest : public testing::TestWithParam<DownloadCase> {
protected:
    DownloadTest()
        : m_job(GetParam().store, QStringLiteral("portal_download")), m_content(m_job),
          m_client(GetParam().portalKind, m_portal.BaseUrl(), QStringLiteral("ann"), QStringLiteral("pw"))
    {
        CTheDocument& d = Document();
        // The keys are created up front because the XML built by Orders() and TwoOrders() has to
        // name a job, subject and image that exist in the document.
        m_jobKey = Q(d.GetOrCreateJobKey()).toUtf8();
        m_subjectKey = Q(d.RenewItemKey(m_content.ann)).toUtf8();
        m_imageKey = Q(d.GetOrCreateImageKey(m_content.image)).toUtf8();
        // A customer with the key used in the downloaded orders. Its old values show afterwards
        // which fields a download replaces and which it leaves alone.
        CCustomerRecord known;
        known.CustomerKey = u"c1";
        known.Lastname = u"Old";
        known.Phone = u"555 0100";
        known.Notes = u"kept";
        d.AddCustomer(known, false);
        // Only a job kept in a file has a file to save; the SQL job skips this step.
        if (!m_job.IsSql())
            d.SaveFile();
    }

    CTheDocument& Document() { return m_job.Document(); }
    int Kind() const { return GetParam().portalKind; }
    QByteArray OrderPath() const { return (Kind() == 2 ? "/orvalline/orders/" : "/ixd/orders/") + m_jobKey; }
    QByteArray Query() const
    {
        // For kind 1 the result is "/ixd/orders/" and the job key, then
        // "?processing=1&paid=0,1,3&processed=0,2". The test portal matches answers by this exact
        // text.
        return OrderPath() + "?processing=1&paid=0,1,3" + (Kind() == 2 ? "&downloaded=0" : "&processed=0,2");
    }
    QByteArray Acknowledgement() const { return OrderPath() + (Kind() == 2 ? "?setDownloaded" : "?setProcessed"); }

    // Packs many edge cases into two orders: a byte order mark, an upper-case root, an empty
    // address line, charges without type or value, text names differing only in case, and an item
    // whose identification holds only a contact. Both orders list just the background "bg1", so
    // any other secondBackground makes the second order refer to an entry that does not exist. The
    // second order's item also names no offer.
    QByteArray Orders(const QByteArray& secondBackground) const
    {
        return "\xEF\xBB\xBF<?xml version=\"1.0\"?><IXDORDERS><customers>"
               "<customer key=\"c1\" username=\"ann&amp;co\"><firstname>Ann</firstname>"
               "<mobilephone>0400 1</mobilephone><contactphone>x</contactphone>"
               "<address><line>1 Main St</line><line></line><line>Flat 2</line><city>Town</city></address>"
               "</customer></customers><orders>"
               "<order key=\"o\xc3\xa9\" date=\"2024-03-01T23:30:00Z\" customer=\"c1\">"
               "<charges currency=\"AUD\"><charge value=\"9\"/><charge type=\"products\"/>"
               "<charge value=\"12.5\"/></charges>"
               "<delivery><address><line>Elsewhere</line></address></delivery>"
               "<backgrounds><background key=\"bg1\" code=\"B1\" source=\"portal\"/></backgrounds>"
               "<item key=\"i1\" shoot-subject=\"" + m_subjectKey + "\" offer=\"OF\" package=\"p1\" "
               "package-code=\"PC\" copies=\"2\" cost=\"1234567.5\">"
               "<images><image sequence=\"1\" image=\"" + m_imageKey + "\" background=\"bg1\"/></images>"
               "<products><product product=\"pr1\"/></products>"
               "<texts><text name=\"Note\" value=\"a\"/><text name=\"NOTE\" value=\"b\"/></texts></item>"
               "<item key=\"dropped\"><identify><contact><name>x</name></contact></identify></item>"
               "</order>"
               "<order key=\"o2\" date-site=\"2024-03-05\" customer=\"c1\">"
               "<backgrounds><background key=\"bg1\" code=\"B1\" source=\"portal\"/></backgrounds>"
               "<item key=\"i2\" shoot-subject=\"" + m_subjectKey + "\" package-code=\"PC\">"
               "<components><component product=\"pr1\"><images><image sequence=\"1\" image=\"" + m_imageKey +
               "\" background=\"" + secondBackground + "\"/></images></component></components></item>"
               "</order></orders></IXDORDERS>";
    }

    // Two orders: one item names its subject; two carry only what the customer typed.
    QByteArray TwoOrders() const
    {
        // Of the three items only a1 can be matched by key, so a2 and b1 stay open for the user to
        // identify.
        return "<ixdorders><orders><order key=\"A\">"
               "<item key=\"a1\" shoot-subject=\"" + m_subjectKey + "\" package-code=\"P\"/>"
               "<item key=\"a2\" package-code=\"P\"><identify><subject><lastname>Baker</lastname>"
               "</subject></identify></item></order>"
               "<order key=\"B\"><item key=\"b1\" package-code=\"P\"><identify><folder><name>Class 9"
               "</name></folder></identify></item></order></orders></ixdorders>";
    }

    // Members are initialised in this order, whatever the constructor's list says. The portal must
    // come before the client, which takes its base URL, and the job before the content built in
    // it.
    TestPortal m_portal;
    JobOfStore m_job;
    PortalJob m_content;
    CPortalClient m_client;
    QByteArray m_jobKey;
    QByteArray m_subjectKey;
    QByteArray m_imageKey;
};

TEST_P(DownloadTest, StoresSavesAndAcknowledgesTheOrders)
{
    // Answers are registered by method and path. A request for which nothing was set gets a 404.
    m_portal.SetAnswer("GET", Query(), {200, "OK", "text/xml", Orders("bg1")});
    m_portal.SetAnswer("GET", "/ixd/offers/OF/backgrounds/bg1", {200, "OK", "image/png", PngBytes()});
    m_portal.SetAnswer("POST", Acknowledgement(), {200, "OK", "text/plain", ""});
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::DownloadOnlineOrders(Document(), m_client, Kind());

    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Download completed: 2 orders came in; 0 items are left to identify.")});
    CTheDocument& d = Document();
    // The download saves the job itself, so nothing is left for the user to save.
    EXPECT_FALSE(d.IsModified());
    // The background once, though two orders use it.
    EXPECT_EQ(m_portal.RequestLines(),
              (QList<QByteArray>{"GET " + Query(), "GET /ixd/offers/OF/backgrounds/bg1", "POST " + Acknowledgement()}));
    // The acknowledgement names both orders, with the accented key sent as the same UTF-8 bytes in
    // which it arrived.
    EXPECT_EQ(m_portal.Requests().last().body,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><IXDOrders><Order key=\"o\xc3\xa9\"/>"
                         "<Order key=\"o2\"/></IXDOrders>"));
    EXPECT_EQ(m_portal.Requests().last().Header("Content-Type"), QByteArray("text/xml"));
    EXPECT_EQ(d.GetBackgroundKeys().count(u"bg1"), 1u);

    // The customer: replaced in what the document carried, kept in the rest.
    const CCustomerRecord customer = d.GetCustomer(d.FindCustomerByKey(u"c1"));
    // The document carried no last name or notes, so "Old" and "kept" survive. The mobile number
    // replaces the old phone, while the one-character contact phone "x" is passed over. The empty
    // address line is kept as a blank line, and the city does not go into the address text.
    EXPECT_EQ(customer.Username, u"ann&co");
    EXPECT_EQ(customer.Firstname, u"Ann");
    EXPECT_EQ(customer.Lastname, u"Old");
    EXPECT_EQ(customer.Phone, u"0400 1");
    EXPECT_EQ(customer.Address, u"1 Main St\n\nFlat 2");
    EXPECT_EQ(customer.Notes, u"kept");
    // The download updated the known customer instead of adding a second one with the same key.
    EXPECT_EQ(d.GetCustomers().size(), 1);

    const COrder order = d.GetOrder(u"o\u00e9");
    EXPECT_EQ(order.OrderKey, u"o\u00e9");
    EXPECT_EQ(order.Currency, u"AUD");
    // A charge without a type counts as products and the last value wins, so 9 is replaced by
    // 12.5, stored in ten-thousandths as 125000.
    EXPECT_EQ(order.ProductsCost.m_cur.int64, 125000);
    // The delivery element names nobody, so the order takes the last name from the stored
    // customer.
    EXPECT_EQ(order.Lastname, u"Old");
    EXPECT_EQ(order.CustomerKey, u"c1");
    // The item that only has a contact to identify it is left out, and it is not counted as left
    // to identify either.
    ASSERT_EQ(order.Items.size(), 1);
    EXPECT_EQ(order.Items[0].Copies, 2);
    EXPECT_EQ(order.Items[0].Cost.m_cur.int64, 12345675000LL);
    ASSERT_EQ(order.Items[0].Components.size(), 1);
    // The product gives no number of copies, which reads as one.
    EXPECT_EQ(order.Items[0].Components[0].Copies, 1);
    // A date-site is a plain calendar date and is taken as it stands, without any time zone
    // conversion.
    EXPECT_EQ(d.GetOrder(u"o2").OrderDate, QDate(2024, 3, 5));
}

TEST_P(DownloadTest, CompletedSaysHowManyOrdersCameInAndHowManyItemsAreLeftToIdentify)
{
    m_portal.SetAnswer("GET", Query(), {200, "OK", "text/xml", TwoOrders()});
    m_portal.SetAnswer("POST", Acknowledgement(), {200, "OK", "text/plain", ""});
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::DownloadOnlineOrders(Document(), m_client, Kind());
    // The two orders are A and B; the two open items are a2 and b1.
    EXPECT_EQ(prompt.texts,
              QStringList{QStringLiteral("Download completed: 2 orders came in; 2 items are left to identify.")});
}

TEST_P(DownloadTest, AnAcknowledgementThatGetsNoAnswerWarnsAndKeepsTheOrders)
{
    m_portal.SetAnswer("GET", Query(), {200, "OK", "text/xml", TwoOrders()});
    m_portal.SetAnswer("POST", Acknowledgement(), PortalAnswer::Silent());
    // Shortens the wait for a portal that accepts the request and then says nothing. Without it
    // the test would sit through the client's normal timeout.
    m_client.SetStallSeconds(1);
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::DownloadOnlineOrders(Document(), m_client, Kind());
    // The completion message comes first and the warning second: the orders are already in the job
    // when the acknowledgement is attempted. The test stops here on a wrong count, because both
    // entries are read below.
    ASSERT_EQ(prompt.texts.size(), 2);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("Download completed: 2 orders")));
    const QString warning = prompt.texts[1];
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Set processed failed.\n\nTelling the portal what was downloaded "
                                                  "failed: the portal at %1 stopped answering.")
                                       .arg(m_portal.BaseUrl())))
        << warning.toStdString();
    EXPECT_EQ(Document().GetOrders().size(), 2);
    // The failed acknowledgement must not leave the stored orders unsaved.
    EXPECT_FALSE(Document().IsModified());
}

TEST_P(DownloadTest, ABackgroundThatNeverComesIsCountedWhenTheDownloadCompletes)
{
    m_portal.SetAnswer("GET", Query(), {200, "OK", "text/xml", Orders("bg1")});
    m_portal.SetAnswer("GET", "/ixd/offers/OF/backgrounds/bg1", PortalAnswer::Silent());
    m_portal.SetAnswer("POST", Acknowledgement(), {200, "OK", "text/plain", ""});
    m_client.SetStallSeconds(1);
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::DownloadOnlineOrders(Document(), m_client, Kind());
    // The second order names no offer: its request for the same background gets a 404.
    ASSERT_EQ(prompt.texts.size(), 2);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral("Unable to read background from the server.")));
    EXPECT_EQ(prompt.texts[1], QStringLiteral("Download completed: 2 orders came in; 0 items are left to identify."
                                              "\n\n1 background could not be downloaded; the orders keep their "
                                              "keys."));
    EXPECT_EQ(Document().GetOrders().size(), 2);
    // The key is not registered as a background of the job, although the orders that refer to it
    // are stored.
    EXPECT_EQ(Document().GetBackgroundKeys().count(u"bg1"), 0u);
}

// The second order refers to "nope", which its own list of backgrounds lacks. This is an error in
// the document and throws, unlike a failed image download, which is only reported.
TEST_P(DownloadTest, AMissingBackgroundEntryStopsWithoutAcknowledging)
{
    m_portal.SetAnswer("GET", Query(), {200, "OK", "text/xml", Orders("nope")});
    m_portal.SetAnswer("GET", "/ixd/offers/OF/backgrounds/bg1", {404, "Not Found", "text/plain", "gone"});
    testsupport::AnsweringPrompt prompt(IDOK);
    EXPECT_THROW(portal::DownloadOnlineOrders(Document(), m_client, Kind()), std::exception);
    // The first order stays stored; the download of its background failed and said so.
    EXPECT_EQ(Document().GetOrder(u"o\u00e9").OrderKey, u"o\u00e9");
    // An acknowledgement would tell the portal that both orders had arrived, when the second was
    // never stored.
    for (const QByteArray& line : m_portal.RequestLines())
        EXPECT_FALSE(line.startsWith("POST")) << line.constData();
    EXPECT_EQ(prompt.texts.size(), 1);
    // value(0) gives an empty string when there was no prompt, so a wrong count above fails the
    // test without reading past the end of the list.
    EXPECT_TRUE(prompt.texts.value(0).startsWith(QStringLiteral("Unable to read background from the server.")));
}

TEST_P(DownloadTest, AnswersOtherThanSuccessStoreNothing)
{
    m_portal.SetAnswer("GET", Query(), {503, "Busy", "text/plain", "later"});
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::DownloadOnlineOrders(Document(), m_client, Kind());
    // The message joins the HTTP status, the body of the answer and advice that fits a server-side
    // error.
    EXPECT_EQ(prompt.texts,
              QStringList{QStringLiteral("Unable to read orders from the server.\n\nHTTP 503 - Busy\n\nlater\n\nThe portal failed on its side: try again later, or tell the portal's operator.")});
    EXPECT_TRUE(Document().GetOrders().isEmpty());

}

// A web server's page (a maintenance notice, even one that parses as XML) or a document of
// another kind is no download of nothing: it is refused in words, its text under Details,
// nothing is stored and nothing acknowledged. An empty orders document is a download of none.
TEST_P(DownloadTest, AnAnswerThatIsNotTheOrdersDocumentIsRefused)
{
    // The page is exactly 121 bytes long, and the messages expected below quote that number.
    // Changing the text here means changing it there too.
    const QByteArray maintenance =
        "<html><head><title>Maintenance</title></head><body><h1>Down for maintenance</h1>"
        "<p>We are back at 6 pm.</p></body></html>";
    // The says text has to appear somewhere in the message, while details must match completely.
    // For a web page the details are its visible text without the tags; for the foreign XML they
    // are the document as received.
    const struct {
        const char* name;
        PortalAnswer answer;
        const char* says; // none: the download completes
        const char* details;
    } cases[] = {
        {"web page", {200, "OK", "text/html; charset=utf-8", maintenance},
         "Unable to read orders from the server.\n\nThe portal answered (HTTP 200 - OK) with 121 bytes of "
         "text/html; charset=utf-8, not the online orders document: no orders were downloaded.\n\nIt may be down "
         "for maintenance: try again later. If it keeps happening, check that the address in Options > Portal names "
         "the portal and not another web server.",
         "Maintenance\nDown for maintenance\nWe are back at 6 pm."},
        {"another document", {200, "OK", "text/xml", "<other/>"}, "8 bytes of text/xml, not the online orders document",
         "<other/>"},
        {"empty orders document", {200, "OK", "text/xml; charset=UTF-8", "<ixdorders/>"}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The portal is shared by the three cases, so requests from the previous one would
        // otherwise spoil the check of the request list.
        m_portal.ClearRequests();
        m_portal.SetAnswer("GET", Query(), c.answer);
        // A new object for each case, so that asked() holds only the prompts of this download.
        ScriptedPrompts prompts;
        prompts.answer(IDOK);
        portal::DownloadOnlineOrders(Document(), m_client, Kind());
        ASSERT_EQ(prompts.asked().size(), 1u);
        const ScriptedPrompts::Asked& box = prompts.asked().front();
        if (!c.says) {
            EXPECT_EQ(box.text, QStringLiteral("Download completed: 0 orders came in; 0 items are left to identify."));
            // The remaining checks apply only to refused answers.
            continue;
        }
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.says))) << box.text.toStdString();
        EXPECT_EQ(box.details, QString::fromUtf8(c.details));
        // A refusal must be shown as an error and not as a notice that is easily clicked away.
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONERROR);
        EXPECT_FALSE(box.text.contains(QStringLiteral("Download completed")));
        EXPECT_TRUE(Document().GetOrders().isEmpty());
        EXPECT_EQ(m_portal.RequestLines(), QList<QByteArray>{"GET " + Query()}) << "nothing acknowledged";
    }

    // The poses download refuses the page the same way.
    const QByteArray posesPath = (Kind() == 2 ? "/orvalline/poses/" : "/ixd/poses/") + m_jobKey + "?processed=0";
    m_portal.ClearRequests();
    m_portal.SetAnswer("GET", posesPath, {200, "OK", "text/html", maintenance});
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::DownloadOnlinePoses(Document(), m_client, Kind());
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].startsWith(QStringLiteral(
        "Unable to read poses from the server.\n\nThe portal answered (HTTP 200 - OK) with 121 bytes of text/html, "
        "not the poses document: no poses were downloaded.")))
        << prompt.texts[0].toStdString();
    EXPECT_EQ(m_portal.RequestLines(), QList<QByteArray>{"GET " + posesPath});
}

TEST_P(DownloadTest, AcknowledgesEveryPoseAlsoOfImagesTheJobLacks)
{
    const QByteArray posesPath = (Kind() == 2 ? "/orvalline/poses/" : "/ixd/poses/") + m_jobKey + "?processed=0";
    // The acknowledgement path names no job, unlike the path the poses are read from; the images
    // in the body say what was processed.
    const QByteArray ackPath = Kind() == 2 ? "/orvalline/poses?setProcessed" : "/ixd/poses?setProcessed";
    // Covers a pose of a known image, one of an image the job does not have, and a pose name
    // containing a quotation mark.
    m_portal.SetAnswer("GET", posesPath,
                       {200, "OK", "text/xml",
                        "<ixdImagePoses><pose image=\"" + m_imageKey + "\" pose=\"1\" shoot-type=\"x\"/>"
                        "<pose image=\"unknown\" pose=\"3\"/><pose image=\"" + m_imageKey + "\" pose=\"4&quot;\"/>"
                        "</ixdImagePoses>"});
    m_portal.SetAnswer("POST", ackPath, {200, "OK", "text/plain", ""});
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::DownloadOnlinePoses(Document(), m_client, Kind());
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Download completed")});
    EXPECT_FALSE(Document().IsModified());
    // The entity is decoded for storage, so the pose is kept as 4 followed by a quotation mark.
    // The acknowledgement below must escape it again to stay well-formed.
    EXPECT_EQ(Document().GetImagePoses(m_content.image).count(u"4\""), 1u);
    EXPECT_EQ(m_portal.RequestLines(), (QList<QByteArray>{"GET " + posesPath, "POST " + ackPath}));
    // The poses are repeated in the order they came, including the one for the unknown image. Only
    // image and pose are sent back; the shoot-type is dropped.
    EXPECT_EQ(m_portal.Requests().last().body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><IXDImagePoses><Pose image=\"" + m_imageKey +
                  "\" pose=\"1\"/><Pose image=\"unknown\" pose=\"3\"/><Pose image=\"" + m_imageKey +
                  "\" pose=\"4&quot;\"/></IXDImagePoses>");
}

TEST_P(DownloadTest, PosesOfUnknownImagesAloneAreAcknowledged)
{
    const QByteArray posesPath = (Kind() == 2 ? "/orvalline/poses/" : "/ixd/poses/") + m_jobKey + "?processed=0";
    const QByteArray ackPath = Kind() == 2 ? "/orvalline/poses?setProcessed" : "/ixd/poses?setProcessed";
    m_portal.SetAnswer("GET", posesPath,
                       {200, "OK", "text/xml", "<ixdImagePoses><pose image=\"gone\" pose=\"2\"/></ixdImagePoses>"});
    m_portal.SetAnswer("POST", ackPath, {200, "OK", "text/plain", ""});
    testsupport::AnsweringPrompt prompt(IDOK);
    portal::DownloadOnlinePoses(Document(), m_client, Kind());
    // There is nothing to store here, yet the download still counts as completed and the
    // acknowledgement is still sent.
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Download completed")});
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(m_portal.RequestLines(), (QList<QByteArray>{"GET " + posesPath, "POST " + ackPath}));
    EXPECT_EQ(m_portal.Requests().last().body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><IXDImagePoses><Pose image=\"gone\" pose=\"2\"/>"
              "</IXDImagePoses>");
}

// Kind 2 with an SQL job is missing on purpose of the rule tested next: that combination does not
// download at all.
INSTANTIATE_TEST_SUITE_P(Stores, DownloadTest,
                         testing::Values(DownloadCase{storetest::kJobFile, 1}, DownloadCase{storetest::kJobFile, 2},
                                         DownloadCase{storetest::kSqlJob, 1}));

TEST(DownloadEnablingTest, KindTwoNeedsAJobFile)
{
    JobOfStore sqlJob(storetest::kSqlJob, QStringLiteral("portal_enabling"));
    TestPortal portal;
    CPortalClient client(2, portal.BaseUrl(), QString(), QString());
    testsupport::AnsweringPrompt prompt(IDOK);
    // Both downloads return quietly for this combination: no request reaches the portal and no
    // message box appears.
    portal::DownloadOnlineOrders(sqlJob.Document(), client, 2);
    portal::DownloadOnlinePoses(sqlJob.Document(), client, 2);
    EXPECT_TRUE(portal.Requests().isEmpty());
    EXPECT_TRUE(prompt.texts.isEmpty());
}

TEST(OrdersDocumentTest, ReadsChargesPhonesAndIdentificationByTheRules)
{
    // The customer and the order are full of competing or useless values, so each check below
    // shows which source takes precedence.
    const portal::OnlineOrdersReader reader(
        "<ixdorders><customers><customer key=\"k\"><phone>1</phone><mobilephone>m</mobilephone>"
        "<contactphone>02 99</contactphone><phone>9</phone></customer></customers><orders>"
        "<order key=\"a\" date=\"2024-03-01T23:30:00Z\"><charges discount=\"1\"><charge type=\"discount\" "
        "value=\"2\"/><charge type=\"bogus\" value=\"3\"/></charges><delivery><lastname/>"
        "<address><line>x</line></address></delivery>"
        "<item shoot-family=\"f\" copies=\"x\"><identify><subject><lastname>L</lastname></subject>"
        "<folder><name>F</name></folder></identify></item></order></orders></ixdorders>");
    const auto customers = reader.Customers();
    ASSERT_EQ(customers.size(), 1);
    // A one-character mobile number is dropped; the later "phone" is still replaced.
    EXPECT_EQ(customers[0].record.Phone, u"02 99");
    portal::OrderLookups lookups;
    // The lookup offers a stored last name, so that the check of the order's last name can tell
    // whether it was used.
    lookups.customer = [](const CStringW&) -> std::optional<CCustomerRecord> {
        CCustomerRecord record;
        record.Lastname = u"Stored";
        return record;
    };
    const auto orders = reader.Orders(1, lookups);
    ASSERT_EQ(orders.size(), 1);
    const COrder& order = orders[0].order;
    // The discount is given twice, as 1 in the attribute and as 2 in a charge element. The element
    // wins, giving 20000 ten-thousandths, and the unknown charge type does not disturb it.
    EXPECT_EQ(order.Discount.m_cur.int64, 20000);
    // An empty lastname inside the delivery element still counts as given, so the customer's
    // "Stored" is not filled in. When the element is absent, the stored name is used instead.
    EXPECT_TRUE(order.Lastname.empty());
    // The order date is the local day of the UTC time. At 23:30 UTC, zones ahead by half an hour
    // or more already have 2 March, so the expected value is computed and not written out.
    EXPECT_EQ(order.OrderDate, order.OrderCreated.toLocalTime().date());
    ASSERT_EQ(order.Items.size(), 1);
    EXPECT_EQ(order.Items[0].TargetKind, COrderItem::TargetFamily);
    // Copies that are present but not a number read as 0.
    EXPECT_EQ(order.Items[0].Copies, 0);
    // The item offers both a subject and a folder for identification, and the folder is the one
    // kept.
    EXPECT_NE(dynamic_cast<const COrderItemIdentifiyFolder*>(order.Items[0].Identification.get()), nullptr);
    // A truncated document is refused by the constructor, before any customer or order can be
    // asked for.
    EXPECT_THROW(portal::OnlineOrdersReader("<ixdorders><orders>"), portal::PortalXmlError);
}

TEST(ExportDownloadedOrdersTest, WritesTheOrdersOfTheJobFileGroupedByOrder)
{
    JobOfStore job(storetest::kJobFile, QStringLiteral("portal_export"));
    const PortalJob content(job, false);
    CTheDocument& d = job.Document();
    // The order item below points at its subject by this key, so the key has to exist before the
    // order is built.
    const CStringW annKey = d.RenewItemKey(content.ann);
    CCustomerRecord customer;
    // The quotation mark here, the ampersand in the name and the angle brackets in the package
    // code all need escaping in the exported XML.
    customer.CustomerKey = u"c\"1";
    customer.Lastname = u"L&";
    d.AddCustomer(customer, false);
    COrder order(1, 1, QDateTime(), QDate(2024, 3, 5), u"Ab", u"c\"1", COrderObject());
    // The exported cost is 30 + 5 - 2 - 1 + 4 + 3.50 + 0.25 = 39.75. The surcharge of 9 does not
    // enter the sum, or the file would say 48.75.
    order.ProductsCost.m_cur.int64 = 300000;
    order.OptionsCost.m_cur.int64 = 50000;
    order.Discount.m_cur.int64 = 20000;
    order.Deductions.m_cur.int64 = 10000;
    order.PostageCost.m_cur.int64 = 40000;
    order.Tax.m_cur.int64 = 35000;
    order.CcSurcharge.m_cur.int64 = 2500;
    order.Surcharge.m_cur.int64 = 90000;
    COrderItem item(u"i1", u"Ab", COrderItem::TargetSubject, annKey, u"p", u"PKG<1>", u"", u"", u"", 3, COleCurrency(),
                    CObjectID());
    order.Items.append(item);
    d.AddOrder(order);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.xml"));
    // Stops the test when the export fails, since the checks below need the file.
    ASSERT_TRUE(portal::ExportDownloadedOrders(d, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<JobOrders job=")) << text.constData();
    EXPECT_TRUE(text.contains("\t<Order key=\"Ab\" date=\"")) << text.constData();
    EXPECT_TRUE(text.contains(" cost=\"39.75\">\r\n"));
    // The name is written as last name, comma and first name, and the comma stays even when the
    // first name is empty.
    EXPECT_TRUE(text.contains("\t\t<Customer key=\"c&quot;1\" username=\"\" name=\"L&amp;, \"/>\r\n"));
    EXPECT_TRUE(text.contains(" package=\"PKG&lt;1&gt;\" copies=\"3\"/>\r\n"));
    EXPECT_TRUE(text.endsWith("</JobOrders>\r\n"));
    // Parsing the export with the portal's own parser shows that the whole text is well-formed,
    // beyond the fragments compared above.
    EXPECT_TRUE(portal::PortalXmlDocument(text).Root("JobOrders"));
}

} // namespace
