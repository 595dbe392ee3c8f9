#pragma once

// The portal's HTTP client: synchronous requests against the portal server, as the order
// downloads expect them. The interface lets the callers be tested against any server;
// CurlHttpClient is the program's client.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <stdexcept>

struct HttpResponse {
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of the name (compared without case); empty when none.
    QByteArray Header(const QByteArray& name) const;
};

// The connection failed: no response came back.
class CInternetException : public std::runtime_error {
public:
    explicit CInternetException(const QString& message);
};

class HttpClient {
public:
    virtual ~HttpClient();
    // GET of a path relative to the client's server; raises CInternetException when no
    // response comes back. Any status is a response.
    virtual HttpResponse HttpGet(const QByteArray& path) = 0;
};

// Every byte outside the unreserved characters of a URL (letters, digits, "-", "_", ".",
// "~") as "%" and two lower-case hexadecimal digits, so that a text stays one path segment.
QByteArray UrlEncode(const QByteArray& text);

// "HTTP <status> - <reason>", then the body when the server explained itself in text.
QString DescribeResponse(const HttpResponse& response);

// libcurl with the peer's certificate and host name always verified.
class CurlHttpClient : public HttpClient {
public:
    // The server's base URL; a path is appended after one "/".
    explicit CurlHttpClient(const QByteArray& baseUrl, long timeoutSeconds = 60);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpResponse HttpGet(const QByteArray& path) override;

private:
    QByteArray m_baseUrl;
    long m_timeoutSeconds;
};
