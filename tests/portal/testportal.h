/*
 * The constructor starts the server thread and waits until its port is known; from then on the
 * thread accepts connections and serves them one after the other, one request for each connection.
 * The test's thread and the server's thread share the answers and the recorded requests under one
 * mutex, and an atomic flag ends the loop. Sockets are created and used on the server's thread
 * alone. For TLS, the certificate files must exist before the portal is constructed, and an answer
 * must be set before the request that needs it arrives.
 */
#pragma once

// The test portal: a real HTTP server on 127.0.0.1, over plain HTTP or over TLS with a
// certificate of its own authority, on a thread of its own (the portal client blocks while
// it waits). It records every request (method, path with query, headers, body) and answers
// each with the answer set for its method and path, else for its path alone, else 404; a
// silent answer never comes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace portaltest {

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    // A list and not a map, so repeated headers and their order are kept.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Counts the bytes received, also when the body itself is not kept.
    qint64 bodySize = 0;

    // Tells a missing header from an empty one, which Header cannot do because it returns an empty
    // array for both.
    bool HasHeader(const QByteArray& name) const
    {
        for (const auto& header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // Names are compared without regard to case, and the first of several equal headers wins.
    QByteArray Header(const QByteArray& name) const
    {
        for (const auto& header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        }
        return QByteArray();
    }
    // "GET /path?query"
    QByteArray Line() const { return method + ' ' + path; }
};

// Tests fill this with brace lists such as {200, "OK", "text/plain", ""}, so the order of the
// fields is part of its use.
struct PortalAnswer {
    // The value 0 marks the silent answer and is not sent.
    int status = 200;
    QByteArray reason = "OK";
    QByteArray contentType = "text/xml";
    QByteArray body;
    // How long the portal takes before it answers, as a distant one over a slow line.
    int delayMilliseconds = 0;

    // Takes the request and never answers, until the client gives up or the portal stops.
    static PortalAnswer Silent() { return {0, QByteArray(), QByteArray(), QByteArray()}; }
    bool IsSilent() const { return status == 0; }
};

// The files of a certificate authority and of the server's certificate for 127.0.0.1 and
// localhost, made with openssl in a folder of the caller's.
struct PortalCertificates {
    QString caFile;
    QString certificateFile;
    QString keyFile;

    // Runs openssl three times: a self-signed authority, a key with a signing request for the
    // server, and the signing of that request by the authority. A different prefix lets several
    // sets share one folder. Throws when a step fails.
    static PortalCertificates Make(const QString& folder, const QString& prefix = QStringLiteral("portal"))
    {
        const QDir dir(folder);
        PortalCertificates files;
        files.caFile = dir.filePath(prefix + QStringLiteral("-ca.pem"));
        files.certificateFile = dir.filePath(prefix + QStringLiteral("-server.pem"));
        files.keyFile = dir.filePath(prefix + QStringLiteral("-server.key"));
        const QString caKey = dir.filePath(prefix + QStringLiteral("-ca.key"));
        const QString request = dir.filePath(prefix + QStringLiteral("-server.csr"));
        const QString extensions = dir.filePath(prefix + QStringLiteral("-ext.cnf"));
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly))
            throw std::runtime_error("no extensions file");
        // Clients compare the address they called with these alternative names, and an IP address
        // needs an entry of type IP.
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
        // Closing writes the buffered text out, which must happen before openssl reads the file.
        ext.close();
        // The option -nodes leaves the key without a passphrase, so no step stops to ask for one.
        Run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", files.caFile, "-days", "2",
             "-subj", "/CN=" + prefix + " test authority"});
        Run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", files.keyFile, "-out", request, "-subj",
             "/CN=127.0.0.1"});
        // Needs the authority and its key from the first step and the request from the second.
        Run({"x509", "-req", "-in", request, "-CA", files.caFile, "-CAkey", caKey, "-CAcreateserial", "-out",
             files.certificateFile, "-days", "2", "-extfile", extensions});
        return files;
    }

private:
    static void Run(const QStringList& arguments)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        // The wait also returns false when openssl could not be started, so a machine without it
        // ends here too.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl failed: " + openssl.readAllStandardError().toStdString());
    }
};

class TestPortal {
public:
    // Plain HTTP without certificates; TLS with them. With recordBodies false only the
    // size of each body is kept (for long runs).
    explicit TestPortal(const PortalCertificates* tls = nullptr, bool recordBodies = true)
        : m_recordBodies(recordBodies)
    {
        // The files are read before the thread starts. An exception thrown while a joinable
        // std::thread exists would end the whole process.
        if (tls) {
            QFile cert(tls->certificateFile);
            QFile key(tls->keyFile);
            if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
                throw std::runtime_error("no server certificate");
            m_certificate = QSslCertificate(cert.readAll());
            m_key = QSslKey(key.readAll(), QSsl::Rsa);
            m_tls = true;
        }
        std::promise<quint16> port;
        // The wait for the future lasts until the server listens, so Port and BaseUrl are valid as
        // soon as the constructor returns.
        std::future<quint16> started = port.get_future();
        m_thread = std::thread([this, &port] { Run(port); });
        m_port = started.get();
    }
    ~TestPortal()
    {
        // The idle loop sees the flag within about 50 ms. The join must come before the members go
        // away, since the thread uses them; a request that is being served can hold it up.
        m_stop = true;
        m_thread.join();
    }
    TestPortal(const TestPortal&) = delete;
    TestPortal& operator=(const TestPortal&) = delete;

    QString BaseUrl() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
    }
    quint16 Port() const { return m_port; }

    // The answer to a method and path ("GET", "/orvalline/jobs"); an empty method answers
    // every method of the path.
    void SetAnswer(const QByteArray& method, const QByteArray& path, const PortalAnswer& answer)
    {
        // The key is the method, a space and the path, as in "GET /a". An empty method gives a key
        // that begins with the space, which Serve tries second. Setting the same key again
        // replaces the answer.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[method + ' ' + path] = answer;
    }
    // Returns a copy, so the caller can walk through it while the server goes on recording.
    QList<RecordedRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    QList<QByteArray> RequestLines() const
    {
        QList<QByteArray> lines;
        // The lock is taken inside Requests. Taking it here as well would deadlock, because
        // std::mutex is not recursive.
        for (const RecordedRequest& request : Requests())
            lines.append(request.Line());
        return lines;
    }
    void ClearRequests()
    {
        // The answers stay in place; just the record is emptied.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.clear();
    }

private:
    // Keeps the bare descriptors in place of ready-made sockets, so that Run can choose between a
    // plain and a TLS socket for each.
    class Server : public QTcpServer {
    public:
        std::deque<qintptr> pending;

    protected:
        void incomingConnection(qintptr descriptor) override { pending.push_back(descriptor); }
    };

    void Run(std::promise<quint16>& port)
    {
        Server server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!m_stop) {
            // The short wait bounds how long a stop can go unnoticed. The queue is checked as
            // well, so a connection already taken in is served even if the wait reports nothing.
            if (!server.waitForNewConnection(50) && server.pending.empty())
                continue;
            // One wait may bring in several connections, so the queue is emptied before waiting
            // again.
            while (!server.pending.empty()) {
                const qintptr descriptor = server.pending.front();
                server.pending.pop_front();
                std::unique_ptr<QTcpSocket> socket;
                if (m_tls) {
                    auto* tls = new QSslSocket;
                    socket.reset(tls);
                    tls->setSocketDescriptor(descriptor);
                    // Certificate and key must be set before the encryption starts, because the
                    // handshake presents them.
                    tls->setLocalCertificate(m_certificate);
                    tls->setPrivateKey(m_key);
                    // The server asks for no certificate of the client.
                    tls->setPeerVerifyMode(QSslSocket::VerifyNone);
                    tls->startServerEncryption();
                    // A client that rejects the certificate breaks off here. The socket is
                    // dropped, no request is recorded, and the loop goes on with the next
                    // connection.
                    if (!tls->waitForEncrypted(5000))
                        continue;
                } else {
                    socket.reset(new QTcpSocket);
                    socket->setSocketDescriptor(descriptor);
                }
                Serve(*socket);
            }
        }
    }

    void Serve(QTcpSocket& socket)
    {
        QByteArray data;
        // Reads until the blank line that ends the headers. A client that sends nothing for five
        // seconds is dropped without a record.
        for (;;) {
            // TLS may have buffered the request while the handshake ended.
            data += socket.readAll();
            if (data.contains("\r\n\r\n"))
                break;
            if (!socket.waitForReadyRead(5000))
                return;
        }
        const int headEnd = data.indexOf("\r\n\r\n");
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below removes.
        const QList<QByteArray> lines = data.left(headEnd).split('\n');
        RecordedRequest request;
        // The value calls give an empty array for a missing word, so a malformed request line does
        // not index out of range.
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        request.method = words.value(0);
        request.path = words.value(1);
        qint64 length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // The last read may already hold part of the body. With a Content-Length of 10 and 4 bytes
        // here, the loop below waits for the other 6; without that header the length is 0 and the
        // loop does not run.
        QByteArray body = data.mid(headEnd + 4);
        qint64 received = body.size();
        if (!m_recordBodies)
            body.clear();
        while (received < length) {
            // Waits just when nothing is buffered. If the client stalls for five seconds, the
            // request is recorded with what has arrived, and bodySize shows how much that was.
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(5000))
                break;
            const QByteArray chunk = socket.readAll();
            received += chunk.size();
            if (m_recordBodies)
                body += chunk;
        }
        request.body = body;
        request.bodySize = received;
        PortalAnswer answer;
        {
            // The request is recorded before the reply goes out, so a client that has its answer
            // finds its request in the record. The answer is copied, so the lock is free again
            // during the waiting and sending below.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append(request);
            auto found = m_answers.find(request.method + ' ' + request.path);
            if (found == m_answers.end())
                found = m_answers.find(' ' + request.path);
            if (found != m_answers.end()) {
                answer = found->second;
            } else {
                answer = {404, "Not Found", "text/plain", "no such thing"};
            }
        }
        if (answer.IsSilent()) {
            // Waits in steps of 50 ms, so both a client that gives up and the destructor can end
            // it. Until then no other connection is served.
            while (!m_stop && socket.state() == QAbstractSocket::ConnectedState)
                socket.waitForDisconnected(50);
            return;
        }
        if (answer.delayMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMilliseconds));
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status);
        if (!answer.reason.isEmpty())
            reply += ' ' + answer.reason;
        reply += "\r\n";
        if (!answer.contentType.isEmpty())
            reply += "Content-Type: " + answer.contentType + "\r\n";
        // The length is computed from the body, so a test cannot set one that disagrees with it.
        reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        // Serve reads one request for each connection, so the client is told not to reuse it.
        reply += "Connection: close\r\n\r\n";
        reply += answer.body;
        socket.write(reply);
        // The wait itself sends the data, as this thread runs no event loop; the loop ends when
        // all is written or a wait fails.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
        }
        socket.disconnectFromHost();
        // Waiting makes sense just while the socket is still closing, because the disconnect may
        // have finished at once.
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(2000);
    }

    bool m_recordBodies;
    // This flag, the certificate and the key are set before the thread starts and not changed
    // later, so the thread reads them without the lock.
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::map<QByteArray, PortalAnswer> m_answers;
    // Started in the constructor's body and not in the initialiser list, so the members declared
    // below it exist before the thread uses them.
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    // Guards the answers and the requests; mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    QList<RecordedRequest> m_requests;
};

} // namespace portaltest
