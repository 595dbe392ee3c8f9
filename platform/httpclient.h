#pragma once

// The portal's HTTP client: synchronous requests against the portal server, as the order
// downloads expect them. The interface lets the callers be tested against any server;
// CurlHttpClient is the program's client.

#include "platform/noncopyable.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

struct HttpResponse {
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of the name (compared without case); empty when none.
    QByteArray Header(const QByteArray& name) const;
};

// The connection failed: no response came back. The message is the HTTP library's own text;
// the kind says what the user can do about it.
class CInternetException : public std::runtime_error {
public:
    enum Kind {
        Other,
        // Nothing listens at the address, or the host name is unknown.
        NotReached,
        // The server's certificate is not trusted.
        Untrusted,
        // No byte came for the stall bound.
        Stalled,
        // The connection broke off before the answer was complete.
        Dropped,
        // The user cancelled the wait.
        Cancelled,
    };

    explicit CInternetException(const QString& message, Kind kind = Other, const QString& url = QString());

    Kind kind() const { return m_kind; }
    // The URL of the request that failed; empty when unknown.
    const QString& url() const { return m_url; }

private:
    Kind m_kind;
    QString m_url;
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
class CurlHttpClient : public HttpClient, private NonCopyable {
public:
    // The server's base URL; a path is appended after one "/".
    explicit CurlHttpClient(const QByteArray& baseUrl, long timeoutSeconds = 60);
    ~CurlHttpClient() override;

    HttpResponse HttpGet(const QByteArray& path) override;

private:
    QByteArray m_baseUrl;
    long m_timeoutSeconds;
};

// The request content of the portal client: a "Content-Type" value (none when empty) and
// the body, sent as it is.
struct CPortalContent {
    QByteArray contentType;
    QByteArray body;
};

// One answer of the portal: status line, content type and the whole body. The client never
// judges the status; the callers do.
struct CPortalResponse {
    quint32 status = 200;
    QByteArray statusText;
    QByteArray contentType;
    QByteArray body;

    bool IsSuccess() const { return status >= 200 && status <= 299; }
    // "HTTP <status> - <reason>", and a blank line and the body when the answer is exactly
    // "text/plain".
    QString GetErrorText() const;
};

// A request the client refuses to make: a bad URL, a scheme other than HTTP(S), or the
// account's credentials over a connection that is not secure.
class CPortalRequestError : public std::runtime_error {
public:
    explicit CPortalRequestError(const QString& message);
};

// The portal client: one blocking HTTP/1.1 request per call, a new connection each time.
// The transfer handles are kept for the next calls (what they cache: addresses and TLS
// sessions, never a used connection or a cookie); calls may run on several threads at once.
// Mode 2 sends the account and password headers; any other mode HTTP Basic credentials.
// Credentials go only where the connection is secure enough: HTTPS, or plain HTTP to
// "localhost" or "127.0.0.1". Certificates are always checked: against the system's
// authorities, or against the authorities of caFile when it is given.
class CPortalClient : public HttpClient {
public:
    enum Verb { VerbGet = 0, VerbPut = 1, VerbPost = 2, VerbDelete = 3 };

    CPortalClient(int mode, const QString& baseUrl, const QString& accountOrUser, const QString& password,
                  const QString& caFile = QString());
    ~CPortalClient() override;
    CPortalClient(const CPortalClient&) = delete;
    CPortalClient& operator=(const CPortalClient&) = delete;

    CPortalResponse Get(const QString& path, const CPortalContent& content = {});
    CPortalResponse Put(const QString& path, const CPortalContent& content);
    CPortalResponse Post(const QString& path, const CPortalContent& content);
    CPortalResponse Delete(const QString& path, const CPortalContent& content = {});
    // Raises CInternetException when no answer comes back, CPortalRequestError for a request
    // it does not make; any status is an answer.
    virtual CPortalResponse Request(int verb, const QString& path, const CPortalContent& content);

    // The background downloads speak the plain client's GET.
    HttpResponse HttpGet(const QByteArray& path) override;

    int Mode() const { return m_mode; }

    // Seconds without a byte after which a request ends as stalled (also the connect bound).
    static constexpr long kDefaultStallSeconds = 30;
    void SetStallSeconds(long seconds) { m_stallSeconds = seconds; }
    long StallSeconds() const { return m_stallSeconds; }
    // Ends every request of the client that is running or still to come, from any thread,
    // as cancelled.
    void CancelRequests() { m_cancelled = true; }
    // While on, each request, once its own connection is made and it is on its way, opens
    // the connection of the client's next request, so that a run of requests one after the
    // other does not wait for a connection each. Every request still has a connection of its
    // own, closed when it ends; nothing goes on a connection made ahead before its request
    // takes it, and one the peer closed meanwhile, or that waited too long, is not used. Off
    // closes one that no request took.
    void SetConnectAhead(bool on);

private:
    int m_mode;
    QString m_baseUrl;
    QString m_account;
    QString m_userName;
    QString m_password;
    QString m_caFile;
    long m_stallSeconds = kDefaultStallSeconds;
    std::atomic<bool> m_cancelled{false};
    // The idle transfer handles (libcurl's easy handles).
    std::mutex m_handlesMutex;
    std::vector<void*> m_idleHandles;
    const std::unique_ptr<class PortalConnectionAhead> m_ahead;
};

// Runs one transfer of the portal client and returns when it is over. The program installs a
// runner that keeps the window drawing with a busy indicator while the transfer runs on another
// thread, and sets the flag when the user cancels; without one the transfer runs on the
// caller's thread. The text says what is being waited for.
using PortalTransferRunner =
    std::function<void(const QString& waitText, const std::function<void()>& transfer, std::atomic<bool>& cancel)>;
// Installs the runner for the whole program and answers the one it replaces.
PortalTransferRunner SetPortalTransferRunner(PortalTransferRunner runner);
// Runs a wait of the portal's (a transfer or a wait for one) through the installed runner.
void RunPortalWait(const QString& waitText, const std::function<void()>& wait, std::atomic<bool>& cancel);

// The percent-encoding of a key placed in a URL path or query (see UrlEncode).
QString PercentEncode(const QByteArray& text);
