#include "platform/httpclient.h"
#include "portal/testportal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A portal that takes one connection at a time and holds each answer back while it looks at
// what else comes: whether the client's next connection is already there, and whether
// anything arrives on it before the answer. With closeFirstAhead it closes the first
// connection made ahead at once, as a server closes an idle connection.
class HoldingPortal {
public:
    struct Held {
        QByteArray requestLine;
        // The next connection was there while the answer was held back.
        bool nextWaiting = false;
        // Bytes (or its end) came on it before the answer.
        bool sentEarly = false;
    };

    HoldingPortal(int requests, bool closeFirstAhead) : m_held(size_t(requests))
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listener, 8) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no listening socket");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, closeFirstAhead] { Run(closeFirstAhead); });
    }
    ~HoldingPortal()
    {
        Join();
        close(m_listener);
    }

    QString BaseUrl(const char* host) const { return QStringLiteral("http://%1:%2").arg(QLatin1String(host)).arg(m_port); }
    // After the thread ends (Join): what each request met, and what came on the connection
    // that was made ahead after the last one (-1: none was).
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::vector<Held>& Requests() const { return m_held; }
    ssize_t BytesOnTheLastAhead() const { return m_lastAhead; }

private:
    static QByteArray ReadRequest(int connection)
    {
        // A request that never comes ends the wait, not the test run.
        const timeval bound{5, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        QByteArray data;
        char chunk[4096];
        while (!data.contains("\r\n\r\n")) {
            const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0)
                return QByteArray();
            data.append(chunk, int(got));
        }
        return data.left(data.indexOf("\r\n"));
    }

    void Run(bool closeFirstAhead)
    {
        int connection = accept(m_listener, nullptr, nullptr);
        for (size_t i = 0; i < m_held.size(); ++i) {
            Held& held = m_held[i];
            held.requestLine = ReadRequest(connection);
            pollfd listening{m_listener, POLLIN, 0};
            held.nextWaiting = poll(&listening, 1, 2000) == 1;
            int next = held.nextWaiting ? accept(m_listener, nullptr, nullptr) : -1;
            if (next >= 0) {
                pollfd early{next, POLLIN, 0};
                held.sentEarly = poll(&early, 1, 100) == 1;
                if (closeFirstAhead && i == 0) {
                    close(next);
                    next = -1;
                }
            }
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            send(connection, answer, sizeof answer - 1, MSG_NOSIGNAL);
            close(connection);
            connection = next >= 0 || i + 1 == m_held.size() ? next : accept(m_listener, nullptr, nullptr);
        }
        if (connection >= 0) {
            char byte = 0;
            m_lastAhead = recv(connection, &byte, 1, 0);
            close(connection);
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<Held> m_held;
    ssize_t m_lastAhead = -1;
    std::thread m_thread;
};

// A run of requests one after the other: each next request's connection is made while the
// answer to the present one is awaited, and nothing goes on it before that answer. One that
// the server closed meanwhile is not sent on: the request goes on a new connection, once.
// Under a name of both address families ("localhost", the portal on IPv4 alone) the
// request takes the one made ahead when it comes to that family.
TEST(PortalClientTest, ConnectingAheadMakesTheNextConnectionWhileAnAnswerIsAwaitedAndSendsNothingEarly)
{
    const struct {
        const char* host;
        bool closeFirstAhead;
    } cases[] = {{"127.0.0.1", false}, {"127.0.0.1", true}, {"localhost", false}};
    for (const auto& c : cases) {
        const bool closeFirstAhead = c.closeFirstAhead;
        HoldingPortal portal(3, closeFirstAhead);
        CPortalClient client(2, portal.BaseUrl(c.host), QStringLiteral("acct"), QStringLiteral("pw"));
        client.SetConnectAhead(true);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(client.Put(QStringLiteral("p%1").arg(i), {"image/jpeg", "bytes"}).status, 200u) << i;
        // Off closes the connection made after the last request: nothing went on it.
        client.SetConnectAhead(false);
        portal.Join();
        const auto& requests = portal.Requests();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(requests[size_t(i)].requestLine, "PUT /p" + QByteArray::number(i) + " HTTP/1.1")
                << c.host << closeFirstAhead << i;
            EXPECT_TRUE(requests[size_t(i)].nextWaiting) << c.host << closeFirstAhead << i;
            EXPECT_FALSE(requests[size_t(i)].sentEarly) << c.host << closeFirstAhead << i;
        }
        EXPECT_EQ(portal.BytesOnTheLastAhead(), 0) << c.host << closeFirstAhead;
    }
}

// Over TLS the handshake runs on the connection made ahead as on any other.
TEST(PortalClientTest, ConnectingAheadOverHttpsSendsEachRequestOnce)
{
    QTemporaryDir dir;
    const PortalCertificates ours = PortalCertificates::Make(dir.path(), QStringLiteral("ours"));
    TestPortal portal(&ours);
    for (int i = 0; i < 3; ++i)
        portal.SetAnswer("PUT", "/p" + QByteArray::number(i), {200, "OK", "text/plain", ""});
    CPortalClient client(2, portal.BaseUrl(), QStringLiteral("acct"), QStringLiteral("pw"), ours.caFile);
    client.SetConnectAhead(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.Put(QStringLiteral("p%1").arg(i), {"image/jpeg", "bytes"}).status, 200u) << i;
    client.SetConnectAhead(false);
    EXPECT_EQ(portal.RequestLines(), (QList<QByteArray>{"PUT /p0", "PUT /p1", "PUT /p2"}));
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
