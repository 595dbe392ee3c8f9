#include "platform/httpclient.h"
#include "platform/loadedlibrary.h"

#include <curl/curl.h>

#include <QUrl>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kHexDigits[] = "0123456789abcdef";
// Longest body text shown to the user below an error.
constexpr int kDescribedBodyLength = 512;

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

// HTTP/2 and later carry no reason phrase; the user still wants words.
QByteArray StandardReason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return QByteArray();
    }
}

// libcurl, with the TLS, LDAP, SSH and other libraries it brings, is loaded the first time
// the program talks to a web server, not at every start: a start that never does maps none
// of them. It stays loaded for the rest of the run.
struct CurlLibrary {
    bool loaded = false;
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_reset)(CURL*) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

CurlLibrary LoadCurl()
{
    CurlLibrary curl;
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return curl;
    curl.loaded = ResolveSymbol(library, "curl_global_init", curl.global_init) &&
                  ResolveSymbol(library, "curl_easy_init", curl.easy_init) &&
                  ResolveSymbol(library, "curl_easy_setopt", curl.easy_setopt) &&
                  ResolveSymbol(library, "curl_easy_perform", curl.easy_perform) &&
                  ResolveSymbol(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                  ResolveSymbol(library, "curl_easy_reset", curl.easy_reset) &&
                  ResolveSymbol(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                  ResolveSymbol(library, "curl_easy_strerror", curl.easy_strerror) &&
                  ResolveSymbol(library, "curl_slist_append", curl.slist_append) &&
                  ResolveSymbol(library, "curl_slist_free_all", curl.slist_free_all) &&
                  curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return curl;
}

// The loaded library; a request made without it is refused in words.
const CurlLibrary& Curl()
{
    static const CurlLibrary curl = LoadCurl();
    if (!curl.loaded)
        throw CInternetException(
            QStringLiteral("The program cannot reach web servers: its HTTP library (libcurl 4) is missing or does not load."));
    return curl;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<HttpResponse*>(user)->body.append(data, int(size * count));
    return size * count;
}

// Every response of a redirect chain starts with a status line: the last one wins.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* response = static_cast<HttpResponse*>(user);
    const QByteArray line = QByteArray(data, int(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        response->headers.clear();
        const int first = line.indexOf(' ');
        const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        response->reason = second < 0 ? QByteArray() : line.mid(second + 1);
    } else {
        const int colon = line.indexOf(':');
        if (colon > 0)
            response->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

} // namespace

QByteArray HttpResponse::Header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

CInternetException::CInternetException(const QString& message, Kind kind, const QString& url)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_url(url)
{
}

HttpClient::~HttpClient() = default;

QByteArray UrlEncode(const QByteArray& text)
{
    QByteArray encoded;
    encoded.reserve(text.size());
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (IsUnreserved(c)) {
            encoded.append(byte);
        } else {
            encoded.append('%');
            encoded.append(kHexDigits[c >> 4]);
            encoded.append(kHexDigits[c & 0x0f]);
        }
    }
    return encoded;
}

QString DescribeResponse(const HttpResponse& response)
{
    const QByteArray reason = response.reason.isEmpty() ? StandardReason(response.status) : response.reason;
    QString text = QStringLiteral("HTTP %1 - %2").arg(response.status).arg(QString::fromLatin1(reason));
    const QByteArray type = response.Header("Content-Type").toLower();
    if (type.startsWith("text/") && !response.body.trimmed().isEmpty())
        text += QLatin1Char('\n') + QString::fromUtf8(response.body.left(kDescribedBodyLength)).trimmed();
    return text;
}

CurlHttpClient::CurlHttpClient(const QByteArray& baseUrl, long timeoutSeconds)
    : m_baseUrl(baseUrl), m_timeoutSeconds(timeoutSeconds)
{
    while (m_baseUrl.endsWith('/'))
        m_baseUrl.chop(1);
}

CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::HttpGet(const QByteArray& path)
{
    std::unique_ptr<CURL, void (*)(CURL*)> curl(Curl().easy_init(), Curl().easy_cleanup);
    if (!curl)
        throw CInternetException(QStringLiteral("The HTTP client could not start."));
    const QByteArray url = m_baseUrl + '/' + (path.startsWith('/') ? path.mid(1) : path);
    HttpResponse response;
    char error[CURL_ERROR_SIZE] = {};
    Curl().easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    Curl().easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    Curl().easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    Curl().easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    Curl().easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    Curl().easy_setopt(curl.get(), CURLOPT_TIMEOUT, m_timeoutSeconds);
    Curl().easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    Curl().easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &OnBody);
    Curl().easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response);
    Curl().easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &OnHeader);
    Curl().easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response);
    const CURLcode code = Curl().easy_perform(curl.get());
    if (code != CURLE_OK) {
        const QString detail = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(Curl().easy_strerror(code));
        throw CInternetException(detail);
    }
    long status = 0;
    Curl().easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}

// The portal client

namespace {

PortalTransferRunner& TransferRunner()
{
    static PortalTransferRunner runner;
    return runner;
}

CInternetException::Kind KindOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return CInternetException::NotReached;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return CInternetException::Untrusted;
    case CURLE_OPERATION_TIMEDOUT:
        return CInternetException::Stalled;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return CInternetException::Dropped;
    case CURLE_ABORTED_BY_CALLBACK:
        return CInternetException::Cancelled;
    default:
        return CInternetException::Other;
    }
}

using HeaderList = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

// The peer's address as a request's connection has it, for a connection made ahead.
struct PeerAddress {
    sockaddr_storage address{};
    socklen_t length = 0;

    // From the numeric address and port that libcurl reports; empty when it does not read.
    static PeerAddress FromText(const char* ip, int port)
    {
        PeerAddress peer;
        if (!ip || port <= 0 || port > 65535)
            return peer;
        auto* v4 = reinterpret_cast<sockaddr_in*>(&peer.address);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer.address);
        if (inet_pton(AF_INET, ip, &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            v4->sin_port = htons(quint16(port));
            peer.length = sizeof(sockaddr_in);
        } else if (inet_pton(AF_INET6, ip, &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(quint16(port));
            peer.length = sizeof(sockaddr_in6);
        }
        return peer;
    }

    // The same family, address and port (an IPv6 scope aside).
    bool Matches(const sockaddr* other) const
    {
        if (!length || other->sa_family != address.ss_family)
            return false;
        if (other->sa_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
            const auto* b = reinterpret_cast<const sockaddr_in*>(other);
            return a->sin_port == b->sin_port && a->sin_addr.s_addr == b->sin_addr.s_addr;
        }
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        const auto* b = reinterpret_cast<const sockaddr_in6*>(other);
        return a->sin6_port == b->sin6_port && std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0;
    }
};

} // namespace

// The one connection a client keeps made ahead for its next request.
class PortalConnectionAhead {
public:
    ~PortalConnectionAhead() { Close(); }

    void SetOn(bool on)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_on = on;
        if (!on)
            CloseLocked();
    }
    void Close()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        CloseLocked();
    }

    // After a request's connection to the peer is made: the next request's, unless one to
    // the same peer waits.
    void OpenTo(const PeerAddress& peer)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_on || (m_socket >= 0 && m_peer.Matches(reinterpret_cast<const sockaddr*>(&peer.address))))
            return;
        CloseLocked();
        const int made = ::socket(peer.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (made < 0)
            return;
        const int noDelay = 1;
        setsockopt(made, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        if (::connect(made, reinterpret_cast<const sockaddr*>(&peer.address), peer.length) != 0 &&
            errno != EINPROGRESS) {
            ::close(made);
            return;
        }
        m_socket = made;
        m_peer = peer;
        m_made = std::chrono::steady_clock::now();
    }

    // The connection made ahead when it goes to the address and is good to send on (the
    // caller owns it then); else -1, and one that is of no use is closed. One of the other
    // address family waits: the request tries the peer's addresses of both in turn.
    int Take(const sockaddr* address)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_socket < 0 || address->sa_family != m_peer.address.ss_family)
            return -1;
        const int socket = std::exchange(m_socket, -1);
        if (m_peer.Matches(address) && std::chrono::steady_clock::now() - m_made < kLongestIdle && Connected(socket))
            return socket;
        ::close(socket);
        return -1;
    }

private:
    // A server may close a connection that stays idle; one older than this is not sent on.
    static constexpr std::chrono::seconds kLongestIdle{5};

    // Connected, and the peer has neither closed it nor sent anything on it.
    static bool Connected(int socket)
    {
        pollfd look{socket, POLLOUT | POLLIN | POLLRDHUP, 0};
        if (poll(&look, 1, 0) != 1 || look.revents != POLLOUT)
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }

    void CloseLocked()
    {
        if (m_socket >= 0)
            ::close(std::exchange(m_socket, -1));
    }

    std::mutex m_mutex;
    bool m_on = false;
    int m_socket = -1;
    PeerAddress m_peer;
    std::chrono::steady_clock::time_point m_made;
};

namespace {

// What the callbacks of one request share.
struct RequestState {
    // The wait of this request and the client as a whole can each be cancelled.
    const std::atomic<bool>* cancel = nullptr;
    const std::atomic<bool>* clientCancel = nullptr;
    PortalConnectionAhead* ahead = nullptr;
    // The connection made ahead that the request took.
    curl_socket_t taken = CURL_SOCKET_BAD;
    // The peer of the request's connection, from when it is made until the next request's
    // connection to it is opened.
    PeerAddress peer;
};

curl_socket_t OnOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
{
    auto* state = static_cast<RequestState*>(user);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        const int ahead = state->ahead->Take(&address->addr);
        if (ahead >= 0) {
            state->taken = ahead;
            return ahead;
        }
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int OnSocketOptions(void* user, curl_socket_t socket, curlsocktype)
{
    return socket == static_cast<RequestState*>(user)->taken ? CURL_SOCKOPT_ALREADY_CONNECTED : CURL_SOCKOPT_OK;
}

int OnConnected(void* user, char* peerIp, char*, int peerPort, int)
{
    static_cast<RequestState*>(user)->peer = PeerAddress::FromText(peerIp, peerPort);
    return CURL_PREREQFUNC_OK;
}

// Called as the request goes and while it waits: the next request's connection is opened
// here, after this one's, so that it does not hold up this request's first bytes.
int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* state = static_cast<RequestState*>(user);
    if (state->peer.length) {
        state->ahead->OpenTo(state->peer);
        state->peer = PeerAddress();
    }
    return state->cancel->load() || state->clientCancel->load() ? 1 : 0;
}

void AddHeader(HeaderList& list, const QByteArray& line)
{
    curl_slist* grown = Curl().slist_append(list.get(), line.constData());
    if (!grown)
        throw CInternetException(QStringLiteral("Out of memory."));
    list.release();
    list.reset(grown);
}

} // namespace

QString CPortalResponse::GetErrorText() const
{
    auto upToNul = [](const QByteArray& bytes) {
        const int nul = bytes.indexOf('\0');
        return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    };
    QString text = QStringLiteral("HTTP %1 - %2").arg(status).arg(upToNul(statusText));
    if (contentType.toLower() == "text/plain" && !body.isEmpty())
        text += QStringLiteral("\n\n") + upToNul(body);
    return text;
}

PortalTransferRunner SetPortalTransferRunner(PortalTransferRunner runner)
{
    return std::exchange(TransferRunner(), std::move(runner));
}

void RunPortalWait(const QString& waitText, const std::function<void()>& wait, std::atomic<bool>& cancel)
{
    const PortalTransferRunner runner = TransferRunner();
    if (runner)
        runner(waitText, wait, cancel);
    else
        wait();
}

CPortalRequestError::CPortalRequestError(const QString& message) : std::runtime_error(message.toStdString()) {}

CPortalClient::CPortalClient(int mode, const QString& baseUrl, const QString& accountOrUser, const QString& password,
                             const QString& caFile)
    : m_mode(mode), m_baseUrl(baseUrl), m_password(password), m_caFile(caFile),
      m_ahead(std::make_unique<PortalConnectionAhead>())
{
    (mode == 2 ? m_account : m_userName) = accountOrUser;
}

CPortalClient::~CPortalClient()
{
    for (void* handle : m_idleHandles)
        Curl().easy_cleanup(static_cast<CURL*>(handle));
}

void CPortalClient::SetConnectAhead(bool on)
{
    m_ahead->SetOn(on);
}

CPortalResponse CPortalClient::Get(const QString& path, const CPortalContent& content)
{
    return Request(VerbGet, path, content);
}

CPortalResponse CPortalClient::Put(const QString& path, const CPortalContent& content)
{
    return Request(VerbPut, path, content);
}

CPortalResponse CPortalClient::Post(const QString& path, const CPortalContent& content)
{
    return Request(VerbPost, path, content);
}

CPortalResponse CPortalClient::Delete(const QString& path, const CPortalContent& content)
{
    return Request(VerbDelete, path, content);
}

HttpResponse CPortalClient::HttpGet(const QByteArray& path)
{
    const CPortalResponse answer = Get(QString::fromLatin1(path.startsWith('/') ? path.mid(1) : path));
    HttpResponse response;
    response.status = int(answer.status);
    response.reason = answer.statusText;
    if (!answer.contentType.isEmpty())
        response.headers.append({"Content-Type", answer.contentType});
    response.body = answer.body;
    return response;
}

CPortalResponse CPortalClient::Request(int verb, const QString& path, const CPortalContent& content)
{
    const QString url = m_baseUrl + QLatin1Char('/') + path;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        throw CPortalRequestError(QStringLiteral("Invalid URL"));
    const QString scheme = parsed.scheme().toLower();
    const bool https = scheme == QLatin1String("https");
    if (!https && scheme != QLatin1String("http"))
        throw CPortalRequestError(QStringLiteral("Only HTTP or HTTPS URLs supported"));
    // QUrl gives the host in lower case, which is the comparison "localhost" wants.
    const bool secureEnough = https || parsed.host() == QLatin1String("localhost") ||
                              parsed.host() == QLatin1String("127.0.0.1");
    if (m_mode == 2 && !secureEnough)
        throw CPortalRequestError(QStringLiteral("Communication with the server requires a secure HTTPs connection"));

    // An idle handle when there is one, else a new one; it goes back when the request is
    // over with none of its options left.
    CURL* handle = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_handlesMutex);
        if (!m_idleHandles.empty()) {
            handle = static_cast<CURL*>(m_idleHandles.back());
            m_idleHandles.pop_back();
        }
    }
    if (!handle)
        handle = Curl().easy_init();
    if (!handle)
        throw CInternetException(QStringLiteral("The HTTP client could not start."));
    const std::unique_ptr<void, std::function<void(void*)>> giveBack(handle, [this](void* idle) {
        Curl().easy_reset(static_cast<CURL*>(idle));
        const std::lock_guard<std::mutex> lock(m_handlesMutex);
        m_idleHandles.push_back(idle);
    });

    HeaderList headers(nullptr, Curl().slist_free_all);
    // Only the headers below: curl's own defaults for these stay out.
    AddHeader(headers, content.contentType.isEmpty() ? QByteArray("Content-Type:")
                                                     : "Content-Type: " + content.contentType);
    AddHeader(headers, "Expect:");
    if (secureEnough && m_mode != 2) {
        AddHeader(headers, "Authorization: Basic " + (m_userName + QLatin1Char(':') + m_password).toUtf8().toBase64());
    } else if (m_mode == 2) {
        if (!m_account.isEmpty())
            AddHeader(headers, "Account: " + m_account.toUtf8());
        if (!m_password.isEmpty())
            AddHeader(headers, "Password: " + m_password.toUtf8());
    }

    const QByteArray urlBytes = url.toUtf8();
    HttpResponse raw;
    char error[CURL_ERROR_SIZE] = {};
    Curl().easy_setopt(handle, CURLOPT_URL, urlBytes.constData());
    Curl().easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    Curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.isEmpty())
        Curl().easy_setopt(handle, CURLOPT_CAINFO, m_caFile.toLocal8Bit().constData());
    Curl().easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    Curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A portal that takes the connection and never answers ends within the bound, not never.
    Curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, m_stallSeconds);
    Curl().easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, m_stallSeconds);
    std::atomic<bool> cancel{false};
    RequestState state;
    state.cancel = &cancel;
    state.clientCancel = &m_cancelled;
    state.ahead = m_ahead.get();
    Curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
    Curl().easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
    Curl().easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
    Curl().easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &state);
    Curl().easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &OnSocketOptions);
    Curl().easy_setopt(handle, CURLOPT_SOCKOPTDATA, &state);
    Curl().easy_setopt(handle, CURLOPT_PREREQFUNCTION, &OnConnected);
    Curl().easy_setopt(handle, CURLOPT_PREREQDATA, &state);
    Curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    Curl().easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    Curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
    Curl().easy_setopt(handle, CURLOPT_WRITEDATA, &raw);
    Curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
    Curl().easy_setopt(handle, CURLOPT_HEADERDATA, &raw);
    switch (verb) {
    case VerbGet:
        Curl().easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        break;
    case VerbPut:
        // Sent from the caller's bytes, a small body in one write with the head.
        Curl().easy_setopt(handle, CURLOPT_POSTFIELDS, content.body.constData());
        Curl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(content.body.size()));
        Curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case VerbDelete:
        Curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    default:
        Curl().easy_setopt(handle, CURLOPT_POST, 1L);
        Curl().easy_setopt(handle, CURLOPT_POSTFIELDS, content.body.constData());
        Curl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(content.body.size()));
        break;
    }
    if (verb != VerbPut && verb != VerbPost && !content.body.isEmpty()) {
        Curl().easy_setopt(handle, CURLOPT_POSTFIELDS, content.body.constData());
        Curl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(content.body.size()));
        Curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, verb == VerbGet ? "GET" : "DELETE");
    }
    CURLcode code = CURLE_OK;
    const QString where =
        parsed.port() < 0 ? parsed.host() : QStringLiteral("%1:%2").arg(parsed.host()).arg(parsed.port());
    RunPortalWait(QStringLiteral("Waiting for the portal at %1 ...").arg(where),
                  [&] { code = Curl().easy_perform(handle); }, cancel);
    if (code != CURLE_OK) {
        const QString detail = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(Curl().easy_strerror(code));
        throw CInternetException(detail, KindOf(code), url);
    }
    long status = 0;
    Curl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    CPortalResponse response;
    response.status = quint32(status);
    response.statusText = raw.reason;
    response.contentType = raw.Header("Content-Type");
    response.body = raw.body;
    return response;
}

QString PercentEncode(const QByteArray& text)
{
    const int nul = text.indexOf('\0');
    return QString::fromLatin1(UrlEncode(nul < 0 ? text : text.left(nul)));
}
