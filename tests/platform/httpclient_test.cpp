#include "platform/httpclient.h"
#include "localhttpserver.h"

#include "support/loadedlibraries.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(UrlEncodeTest, KeepsUnreservedBytesAndEncodesTheRestInLowerCase)
{
    EXPECT_EQ(UrlEncode("Az09-_.~"), QByteArray("Az09-_.~"));
    EXPECT_EQ(UrlEncode("a b/c?d#e%f&g"), QByteArray("a%20b%2fc%3fd%23e%25f%26g"));
    EXPECT_EQ(UrlEncode("../x"), QByteArray("..%2fx"));
    EXPECT_EQ(UrlEncode("\xe9\xff"), QByteArray("%e9%ff"));
    EXPECT_EQ(UrlEncode(QByteArray("a\0b", 3)), QByteArray("a%00b"));
    EXPECT_EQ(UrlEncode(""), QByteArray());
}

TEST(DescribeResponseTest, StartsWithStatusAndReason)
{
    HttpResponse response;
    response.status = 404;
    response.reason = "Not Found";
    EXPECT_EQ(DescribeResponse(response), QStringLiteral("HTTP 404 - Not Found"));
    // A server that sends no reason (HTTP/2) still gets words.
    response.reason.clear();
    response.status = 503;
    EXPECT_EQ(DescribeResponse(response), QStringLiteral("HTTP 503 - Service Unavailable"));
    // A text body explains; a binary one is not shown.
    response.headers = {{"content-type", "text/plain; charset=utf-8"}};
    response.body = "offer closed\n";
    EXPECT_EQ(DescribeResponse(response), QStringLiteral("HTTP 503 - Service Unavailable\noffer closed"));
    response.headers = {{"Content-Type", "image/jpeg"}};
    EXPECT_EQ(DescribeResponse(response), QStringLiteral("HTTP 503 - Service Unavailable"));
}

TEST(CurlHttpClientTest, GetsBodiesAndStatusesFromARealServer)
{
    LocalHttpServer server({{"/ixd/a", {200, "OK", "image/jpeg", QByteArray("\xff\xd8\x00\x01", 4)}},
                            {"/ixd/gone", {410, "Gone", "text/plain", "removed"}}});
    CurlHttpClient client(server.BaseUrl() + "/");

    const HttpResponse ok = client.HttpGet("ixd/a");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.reason, QByteArray("OK"));
    EXPECT_EQ(ok.body, QByteArray("\xff\xd8\x00\x01", 4));
    EXPECT_EQ(ok.Header("content-type"), QByteArray("image/jpeg"));

    const HttpResponse gone = client.HttpGet("/ixd/gone");
    EXPECT_EQ(gone.status, 410);
    EXPECT_EQ(DescribeResponse(gone), QStringLiteral("HTTP 410 - Gone\nremoved"));

    EXPECT_EQ(client.HttpGet("ixd/other").status, 404);
    EXPECT_EQ(server.Requests(), (QList<QByteArray>{"/ixd/a", "/ixd/gone", "/ixd/other"}));
}

// libcurl and the libraries it brings are not mapped when the program starts, only once it
// talks to a web server.
TEST(CurlHttpClientTest, LibcurlIsLoadedWhenAServerIsFirstAsked)
{
    const std::vector<std::string> named = testsupport::LibrariesMappedAtStartOf(QString::fromUtf8(QUILLMAR_PROGRAM));
    ASSERT_FALSE(named.empty()) << "ldd tells nothing of " << QUILLMAR_PROGRAM;
    EXPECT_NE(std::find_if(named.begin(), named.end(),
                           [](const std::string& name) { return name.find("libQt5Widgets") != std::string::npos; }),
              named.end())
        << "the list is not the program's";
    for (const std::string& name : named)
        EXPECT_EQ(name.find("libcurl"), std::string::npos) << name;

    LocalHttpServer server({{"/a", {200, "OK", "text/plain", "yes"}}});
    CurlHttpClient client(server.BaseUrl());
    EXPECT_EQ(client.HttpGet("a").body, QByteArray("yes"));
    EXPECT_TRUE(testsupport::IsLibraryLoaded("libcurl.so"));
}

// Where libcurl is missing or does not load, a request is refused in words. The case runs in
// a program of its own, started with the broken library in its loader's path.
TEST(CurlHttpClientDeathTest, AMissingLibcurlIsSaidInWords)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const testsupport::BrokenLibrary broken(folder.path(), QStringLiteral("libcurl.so.4"));
    EXPECT_EXIT(
        {
            CurlHttpClient client("http://127.0.0.1:1/");
            try {
                client.HttpGet("a");
            } catch (const CInternetException& error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::exit(0);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0),
        "The program cannot reach web servers: its HTTP library \\(libcurl 4\\) is missing or does not load\\.");
}

TEST(CurlHttpClientTest, NoServerRaisesAnInternetException)
{
    quint16 port = 0;
    {
        // A port that was just free and is closed again.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    CurlHttpClient client("http://127.0.0.1:" + QByteArray::number(port), 5);
    EXPECT_THROW(client.HttpGet("ixd/a"), CInternetException);
}

} // namespace
