#include "platform/httpclient.h"
#include "portal/testportal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using portaltest::PortalAnswer;
using portaltest::PortalCertificates;
using portaltest::TestPortal;

QString LocalUrl(const TestPortal& portal, const char* host)
{
    return QStringLiteral("http://%1:%2").arg(QLatin1String(host)).arg(portal.Port());
}

TEST(PortalClientTest, SendsEachVerbWithItsBodyAndOnlyTheHeadersAsked)
{
    TestPortal portal;
    portal.SetAnswer("", "/orvalline/jobs", {201, "Created", "text/plain", "k1"});
    CPortalClient client(1, portal.BaseUrl(), QStringLiteral("ann"), QStringLiteral("p\xe4ss"));

    const CPortalResponse got = client.Get(QStringLiteral("orvalline/jobs"));
    EXPECT_EQ(got.status, 201u);
    EXPECT_EQ(got.statusText, QByteArray("Created"));
    EXPECT_EQ(got.contentType, QByteArray("text/plain"));
    EXPECT_EQ(got.body, QByteArray("k1"));
    client.Put(QStringLiteral("orvalline/jobs"), {"image/jpeg", QByteArray("\xff\xd8\x00\xff\xd9", 5)});
    client.Post(QStringLiteral("orvalline/jobs"), {});
    client.Delete(QStringLiteral("orvalline/jobs"));

    const auto requests = portal.Requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].method, QByteArray("GET"));
    EXPECT_FALSE(requests[0].HasHeader("Content-Type"));
    EXPECT_TRUE(requests[0].body.isEmpty());
    EXPECT_EQ(requests[1].method, QByteArray("PUT"));
    EXPECT_EQ(requests[1].Header("Content-Type"), QByteArray("image/jpeg"));
    EXPECT_EQ(requests[1].body, QByteArray("\xff\xd8\x00\xff\xd9", 5));
    EXPECT_EQ(requests[2].method, QByteArray("POST"));
    EXPECT_FALSE(requests[2].HasHeader("Content-Type"));
    EXPECT_TRUE(requests[2].body.isEmpty());
    EXPECT_EQ(requests[3].method, QByteArray("DELETE"));
    for (const auto& request : requests) {
        EXPECT_EQ(request.path, QByteArray("/orvalline/jobs"));
        // Basic credentials of the UTF-8 user name and password: 127.0.0.1 is secure enough.
        EXPECT_EQ(request.Header("Authorization"), "Basic " + QByteArray("ann:p\xc3\xa4ss").toBase64());
        EXPECT_FALSE(request.HasHeader("Expect"));
    }
}

TEST(PortalClientTest, AccountHeadersGoOnlyWhereTheConnectionIsSecureEnough)
{
    TestPortal portal;
    portal.SetAnswer("GET", "/x", {});
    {
        // Written LocalHost with a port: local, so the account headers go.
        CPortalClient client(2, LocalUrl(portal, "LocalHost"), QStringLiteral("acct"), QStringLiteral("pw"));
        client.Get(QStringLiteral("x"));
    }
    {
        // An empty account sends no "Account" line but the password still goes.
        CPortalClient client(2, portal.BaseUrl(), QString(), QStringLiteral("pw"));
        client.Get(QStringLiteral("x"));
    }
    const auto requests = portal.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Header("Account"), QByteArray("acct"));
    EXPECT_EQ(requests[0].Header("Password"), QByteArray("pw"));
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_FALSE(requests[1].HasHeader("Account"));
    EXPECT_EQ(requests[1].Header("Password"), QByteArray("pw"));

    // The same loopback server under a name that is not local: the account mode refuses
    // before anything is sent, the Basic mode sends no credentials.
    portal.ClearRequests();
    const char* mapped = "[::ffff:127.0.0.1]";
    CPortalClient account(2, LocalUrl(portal, mapped), QStringLiteral("acct"), QStringLiteral("pw"));
    try {
        account.Get(QStringLiteral("x"));
        ADD_FAILURE() << "sent over plain HTTP";
    } catch (const CPortalRequestError& error) {
        EXPECT_STREQ(error.what(), "Communication with the server requires a secure HTTPs connection");
    }
    EXPECT_TRUE(portal.Requests().isEmpty());
    CPortalClient basic(1, LocalUrl(portal, mapped), QStringLiteral("ann"), QStringLiteral("pw"));
    try {
        basic.Get(QStringLiteral("x"));
    } catch (const CInternetException&) {
        GTEST_SKIP() << "no IPv4-mapped loopback here";
    }
    ASSERT_EQ(portal.Requests().size(), 1);
    EXPECT_FALSE(portal.Requests()[0].HasHeader("Authorization"));
}

TEST(PortalClientTest, TrustsOnlyTheAuthorityOfItsSettingsOverHttps)
{
    QTemporaryDir dir;
    const PortalCertificates ours = PortalCertificates::Make(dir.path(), QStringLiteral("ours"));
    const PortalCertificates other = PortalCertificates::Make(dir.path(), QStringLiteral("other"));
    TestPortal portal(&ours);
    portal.SetAnswer("GET", "/orvalline/jobs", {200, "OK", "text/xml", "<jobs/>"});

    CPortalClient trusting(2, portal.BaseUrl(), QStringLiteral("acct"), QStringLiteral("pw"), ours.caFile);
    const CPortalResponse answer = trusting.Get(QStringLiteral("orvalline/jobs"));
    EXPECT_EQ(answer.body, QByteArray("<jobs/>"));
    ASSERT_EQ(portal.Requests().size(), 1);
    EXPECT_EQ(portal.Requests()[0].Header("Account"), QByteArray("acct"));

    // The system's authorities and another authority do not know the certificate: no
    // request reaches the portal, so no credentials either.
    CPortalClient system(2, portal.BaseUrl(), QStringLiteral("acct"), QStringLiteral("pw"));
    EXPECT_THROW(system.Get(QStringLiteral("orvalline/jobs")), CInternetException);
    CPortalClient wrong(1, portal.BaseUrl(), QStringLiteral("ann"), QStringLiteral("pw"), other.caFile);
    EXPECT_THROW(wrong.Get(QStringLiteral("orvalline/jobs")), CInternetException);
    EXPECT_EQ(portal.Requests().size(), 1);
}

TEST(PortalClientTest, RefusesUrlsItCannotSpeak)
{
    const struct {
        const char* base;
        const char* message;
    } cases[] = {
        {"ftp://127.0.0.1:21", "Only HTTP or HTTPS URLs supported"},
        {"http://", "Invalid URL"},
        {"not a url at all", "Invalid URL"},
    };
    for (const auto& c : cases) {
        CPortalClient client(1, QString::fromLatin1(c.base), QString(), QString());
        try {
            client.Get(QStringLiteral("x"));
            ADD_FAILURE() << c.base;
        } catch (const CPortalRequestError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.base;
        }
    }
}

TEST(PortalClientTest, ReadsWholeBodiesAndKeepsTheBaseUrlAsGiven)
{
    TestPortal portal;
    QByteArray big(3 * 1024 * 1024 + 7, 'x');
    big[0] = 'a';
    big[big.size() - 1] = 'z';
    portal.SetAnswer("GET", "//big", {200, "OK", "application/octet-stream", big});
    portal.SetAnswer("GET", "/empty", {204, "No Content", "", ""});
    CPortalClient client(1, portal.BaseUrl() + QLatin1Char('/'), QString(), QString());
    EXPECT_EQ(client.Get(QStringLiteral("big")).body, big);
    CPortalClient plain(1, portal.BaseUrl(), QString(), QString());
    const CPortalResponse empty = plain.Get(QStringLiteral("empty"));
    EXPECT_EQ(empty.status, 204u);
    EXPECT_TRUE(empty.body.isEmpty());
    EXPECT_TRUE(empty.contentType.isEmpty());
}

TEST(PortalResponseTest, ErrorTextAndSuccess)
{
    const struct {
        quint32 status;
        const char* reason;
        const char* type;
        const char* body;
        const char* text;
    } cases[] = {
        {404, "Not Found", "text/html", "<p>x</p>", "HTTP 404 - Not Found"},
        {500, "Server Error", "Text/Plain", "disk full", "HTTP 500 - Server Error\n\ndisk full"},
        {500, "Server Error", "text/plain; charset=utf-8", "disk full", "HTTP 500 - Server Error"},
        {503, "", "text/plain", "", "HTTP 503 - "},
    };
    for (const auto& c : cases) {
        CPortalResponse response;
        response.status = c.status;
        response.statusText = c.reason;
        response.contentType = c.type;
        response.body = c.body;
        EXPECT_EQ(response.GetErrorText(), QString::fromUtf8(c.text));
    }
    for (const quint32 status : {200u, 201u, 299u}) {
        CPortalResponse response;
        response.status = status;
        EXPECT_TRUE(response.IsSuccess()) << status;
    }
    for (const quint32 status : {199u, 300u}) {
        CPortalResponse response;
        response.status = status;
        EXPECT_FALSE(response.IsSuccess()) << status;
    }
    EXPECT_EQ(PercentEncode("aZ0-._~ /\xe9"), QStringLiteral("aZ0-._~%20%2f%e9"));
}

} // namespace
