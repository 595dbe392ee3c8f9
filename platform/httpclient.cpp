#include "platform/httpclient.h"

#include <curl/curl.h>

#include <mutex>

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

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

CInternetException::CInternetException(const QString& message) : std::runtime_error(message.toStdString()) {}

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
    GlobalInit();
    while (m_baseUrl.endsWith('/'))
        m_baseUrl.chop(1);
}

CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::HttpGet(const QByteArray& path)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw CInternetException(QStringLiteral("The HTTP client could not start."));
    const QByteArray url = m_baseUrl + '/' + (path.startsWith('/') ? path.mid(1) : path);
    HttpResponse response;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, m_timeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        const QString detail = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code));
        throw CInternetException(detail);
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}
