// What the user is told when the portal fails a command: which action, what came back from
// the address (a status, an answer that is not XML, nothing listening, an untrusted
// certificate, a portal that never answers), what to check, and the raw text only in the
// details; and the wait for the portal, which keeps the window running and can be
// cancelled.

#include "portal/downloads.h"
#include "portal/portalfailure.h"
#include "portal/portalwait.h"
#include "testportal.h"

#include "document/core/document.h"
#include "document/store/busyindicator.h"
#include "platform/httpclient.h"
#include "support/answeringprompt.h"
#include "support/jobofstore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using portaltest::PortalAnswer;
using portaltest::PortalCertificates;
using portaltest::TestPortal;

// The action is handed to RunPortalCommand, and several expected messages below are built from it.
const QString kAction = QStringLiteral("Downloading the online orders");

// A port on 127.0.0.1 that nothing listens at.
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free port. The number has to be read before close, because a
    // closed server reports 0.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// One row of the parameterised test. The start function fills a unique_ptr owned by the test body,
// so the server lives until the message has been checked.
struct FailureCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Sets up the portal (none for an address nothing listens at) and answers the base URL.
    std::function<QString(std::unique_ptr<TestPortal>& portal, const QString& folder, const QByteArray& query)> start;
    // What the message says, in the main text.
    QStringList says;
    // The raw text kept for the details, never in the main text.
    QString raw;
};

// GoogleTest finds this function through the namespace of FailureCase and prints the name in place
// of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// The order query of a job with the key, from a portal of kind 1.
QByteArray OrderQuery(CTheDocument& document)
{
    // The test portal looks answers up by the whole path including the query. A difference of one
    // character would give its 404 and not the answer that was set.
    return "/ixd/orders/" + QString::fromStdU16String(document.GetOrCreateJobKey()).toUtf8() +
           "?processing=1&paid=0,1,3&processed=0,2";
}

// The order query gets the answer.
QString Answering(std::unique_ptr<TestPortal>& portal, const QByteArray& query, const PortalAnswer& answer,
                  const PortalCertificates* tls = nullptr)
{
    // The server already listens when its constructor returns, and no request is made before the
    // caller has the address, so setting the answer afterwards is early enough.
    portal = std::make_unique<TestPortal>(tls);
    portal->SetAnswer("GET", query, answer);
    return portal->BaseUrl();
}

class PortalFailureTest : public testing::TestWithParam<FailureCase> {
protected:
    PortalFailureTest() : m_job(storetest::kJobFile, QStringLiteral("portal_failure"))
    {
        // Asking for the query may create the job key, so the document is saved after it and not
        // before.
        m_query = OrderQuery(m_job.Document());
        m_job.Document().SaveFile();
    }

    storetest::JobOfStore m_job;
    // Holds the certificate files of the TLS case and is removed together with the fixture.
    QTemporaryDir m_dir;
    QByteArray m_query;
};

TEST_P(PortalFailureTest, SaysWhatFailedWhatCameBackAndWhatToCheck)
{
    std::unique_ptr<TestPortal> portal;
    const QString baseUrl = GetParam().start(portal, m_dir.path(), m_query);
    CPortalClient client(1, baseUrl, QStringLiteral("ann"), QStringLiteral("pw"));
    // The case that never answers has to run into this bound, so it is short; the 15 seconds
    // checked below leave room for slow machines.
    client.SetStallSeconds(1);
    // Answers the message with OK and keeps its text and details for the checks below.
    testsupport::AnsweringPrompt prompt(IDOK);
    QElapsedTimer clock;
    clock.start();
    portal::RunPortalCommand(kAction, [&] { portal::DownloadOnlineOrders(m_job.Document(), client, 1); });
    EXPECT_LT(clock.elapsed(), 15000) << "a portal that does not answer ends within the stall bound";

    // The failure must be told exactly once. The assertion also guards the access to the first
    // text and the first details.
    ASSERT_EQ(prompt.texts.size(), 1) << prompt.texts.join(QStringLiteral("\n---\n")).toStdString();
    const QString text = prompt.texts[0];
    for (const QString& words : GetParam().says)
        EXPECT_TRUE(text.contains(words)) << text.toStdString() << "\n  lacks: " << words.toStdString();
    // An empty raw text means that the case checks nothing about the details. Case is ignored
    // because the wording can come from a library.
    if (!GetParam().raw.isEmpty()) {
        EXPECT_FALSE(text.contains(GetParam().raw, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(prompt.details[0].contains(GetParam().raw, Qt::CaseInsensitive)) << prompt.details[0].toStdString();
    }
    // A failed download must not leave orders behind in the document.
    EXPECT_TRUE(m_job.Document().GetOrders().isEmpty());
}

const QString kCheck = QStringLiteral("Options > Portal");

INSTANTIATE_TEST_SUITE_P(
    Answers, PortalFailureTest,
    testing::Values(
        FailureCase{"NotFound",
                    [](std::unique_ptr<TestPortal>& portal, const QString&, const QByteArray&) {
                        // No answer is set, so the portal replies with its built-in 404.
                        portal = std::make_unique<TestPortal>();
                        return portal->BaseUrl();
                    },
                    {QStringLiteral("Unable to read orders from the server."), QStringLiteral("HTTP 404 - Not Found"),
                     QStringLiteral("check the address in ") + kCheck},
                    QString()},
        FailureCase{"ServerError",
                    [](std::unique_ptr<TestPortal>& portal, const QString&, const QByteArray& query) {
                        // The short HTML body must appear in the main text as plain words, without
                        // its tags.
                        return Answering(portal, query, {500, "Internal Server Error", "text/html", "<p>oops</p>"});
                    },
                    {QStringLiteral("Unable to read orders from the server.\n\nHTTP 500 - Internal Server "
                                    "Error\n\noops\n\nThe portal failed on its side")},
                    QString()},
        FailureCase{"ServerErrorInPlainTextOfACharacterSet",
                    [](std::unique_ptr<TestPortal>& portal, const QString&, const QByteArray& query) {
                        // In ISO-8859-1 the byte E9 is the letter é, so the expected text holds
                        // U+00E9. The literal is split after that byte because the following e is
                        // a hex digit and would otherwise become part of the escape.
                        return Answering(portal, query,
                                         {500, "Internal Server Error", "text/plain; charset=iso-8859-1",
                                          "Base de donn\xe9" "es indisponible"});
                    },
                    {QStringLiteral("HTTP 500 - Internal Server Error\n\nBase de donn\u00e9es indisponible\n\n")},
                    QString()},
        FailureCase{"ServerErrorOfALongPage",
                    [](std::unique_ptr<TestPortal>& portal, const QString&, const QByteArray& query) {
                        // The style and script elements stand for content that is no explanation
                        // to a reader. The expected main text goes straight from the status to the
                        // hint about Details.
                        QByteArray page = "<html><head><style>p { color: red }</style></head><body>"
                                          "<h1>Application error</h1><script>track();</script>";
                        // Eight lines of a stack trace make the page too long for the main text.
                        for (int line = 1; line <= 8; ++line)
                            page += "<p>at OrderFeed.render (feed.js:" + QByteArray::number(line) + ")</p>";
                        // The useful sentence stands at the very end, so finding it in the details
                        // shows that they were not cut before it. The expected text has the
                        // entities decoded: &amp; to & and &#8212; to a dash.
                        page += "<p>Orders &amp; customers: the database refused the connection &#8212; "
                                "retry in 5 minutes.</p></body></html>";
                        return Answering(portal, query, {500, "Internal Server Error", "text/html", page});
                    },
                    {QStringLiteral("HTTP 500 - Internal Server Error\n\nThe portal's own explanation is under "
                                    "Details.\n\nThe portal failed on its side")},
                    QStringLiteral("Orders & customers: the database refused the connection \u2014 retry in 5 "
                                   "minutes.")},
        FailureCase{"NotXml",
                    [](std::unique_ptr<TestPortal>& portal, const QString&, const QByteArray& query) {
                        // The status is a success, but the body is no XML. The body has 25
                        // characters, which is the size the message must name; the parser's own
                        // wording belongs in the details.
                        return Answering(portal, query, {200, "OK", "text/html", "Welcome to our web server"});
                    },
                    {QStringLiteral("Unable to read orders from the server."), QStringLiteral("HTTP 200 - OK"),
                     QStringLiteral("25 bytes of text/html"), QStringLiteral("not another web server"), kCheck},
                    QStringLiteral("expected <")},
        FailureCase{"NothingListens",
                    [](std::unique_ptr<TestPortal>&, const QString&, const QByteArray&) {
                        // The portal pointer stays null here, and the test body does not use it
                        // after the start.
                        return QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort());
                    },
                    {kAction + QStringLiteral(" failed: nothing answers at http://127.0.0.1:"),
                     QStringLiteral("the portal address in ") + kCheck},
                    QStringLiteral("connect")},
        FailureCase{"UntrustedCertificate",
                    [](std::unique_ptr<TestPortal>& portal, const QString& folder, const QByteArray& query) {
                        // The authority is made for this case and the client is not told of it, so
                        // the handshake fails and the valid answer is not reached. The portal
                        // reads the files in its constructor, so the local variable may end here.
                        const PortalCertificates own = PortalCertificates::Make(folder);
                        return Answering(portal, query, {200, "OK", "text/xml", "<ixdorders/>"}, &own);
                    },
                    {kAction + QStringLiteral(" failed: the server at https://127.0.0.1:"),
                     QStringLiteral("certificate that is not trusted"), kCheck},
                    QStringLiteral("SSL")},
        FailureCase{"NeverAnswers",
                    [](std::unique_ptr<TestPortal>& portal, const QString&, const QByteArray& query) {
                        // The connection is accepted and the request is read, so this is a stall
                        // and not a refused connection; the client's bound of one second ends it.
                        return Answering(portal, query, PortalAnswer::Silent());
                    },
                    {kAction + QStringLiteral(" failed: the portal at http://127.0.0.1:"),
                     QStringLiteral("stopped answering"), kCheck},
                    QStringLiteral("too slow")}),
    [](const auto& info) { return std::string(info.param.name); });

// A busy indicator of the test's own: it keeps the texts shown and is cancelled when told.
class TestBusy : public CProgress {
public:
    // Each indicator adds its text when it is created. The flag is kept by reference, so a later
    // change in the test shows at the next IsCancelled, and the flag must outlive the indicator.
    TestBusy(QStringList& texts, const bool& cancelled, const QString& text) : m_cancelled(cancelled)
    {
        texts.append(text);
    }
    bool IsCancelled() override { return m_cancelled; }

private:
    const bool& m_cancelled;
};

TEST(PortalWaitTest, TheWindowRunsWhileThePortalIsSilentAndCancelEndsTheWait)
{
    storetest::JobOfStore job(storetest::kJobFile, QStringLiteral("portal_wait"));
    const QByteArray query = OrderQuery(job.Document());
    job.Document().SaveFile();
    std::unique_ptr<TestPortal> portal;
    CPortalClient client(1, Answering(portal, query, PortalAnswer::Silent()), QStringLiteral("ann"), QStringLiteral("pw"));
    // Far longer than the test waits: only Cancel ends this request.
    client.SetStallSeconds(120);

    QStringList busyTexts;
    bool cancelled = false;
    // The factory captures local variables by reference and stays installed after this function
    // unless it is replaced. The previous one is kept so that it can be put back.
    const BusyIndicatorFactory previousBusy = SetBusyIndicatorFactory(
        [&](const QString& text, int) { return std::make_unique<TestBusy>(busyTexts, cancelled, text); });
    // Installs the transfer runner under test; the failure cases above do not set one.
    const PortalTransferRunner previousRunner = SetPortalTransferRunner(&portal::RunPortalTransfer);

    int ticks = 0;
    QTimer drawing;
    // The timer fires only while an event loop runs. If the wait blocked the loop, the count would
    // stay at 0 and nothing would cancel. With 10 ms per tick, Cancel comes after about 200 ms.
    QObject::connect(&drawing, &QTimer::timeout, [&] {
        if (++ticks == 20)
            cancelled = true;
    });
    drawing.start(10);
    testsupport::AnsweringPrompt prompt(IDOK);
    QElapsedTimer clock;
    clock.start();
    portal::RunPortalCommand(kAction, [&] { portal::DownloadOnlineOrders(job.Document(), client, 1); });
    const qint64 waited = clock.elapsed();
    // Stopping the timer and restoring the two hooks comes before the checks, because a failed
    // ASSERT leaves the function at once.
    drawing.stop();
    SetPortalTransferRunner(previousRunner);
    SetBusyIndicatorFactory(previousBusy);

    EXPECT_GE(ticks, 20) << "the event loop ran while the request waited";
    // Ten seconds are far below the stall bound of 120, so ending in time shows that Cancel ended
    // the wait.
    EXPECT_LT(waited, 10000);
    // The busy text names host and port without the scheme, while the final message below gives
    // the full address.
    EXPECT_TRUE(busyTexts.contains(QStringLiteral("Waiting for the portal at 127.0.0.1:%1 ...").arg(portal->Port())))
        << busyTexts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(prompt.texts[0],
              kAction + QStringLiteral(" was cancelled while waiting for the portal at %1.").arg(portal->BaseUrl()));
    EXPECT_TRUE(job.Document().GetOrders().isEmpty());
}

} // namespace
