#pragma once

// A real HTTP server on the loopback interface for the tests of the HTTP paths: it runs on
// a thread of its own (the clients block while they wait), answers each request with the
// canned response of its path, 404 for any other, and records the request paths it saw.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
    };

    // Answers are fixed before the server starts.
    explicit LocalHttpServer(std::map<QByteArray, Answer> answers) : m_answers(std::move(answers))
    {
        std::promise<quint16> port;
        std::future<quint16> started = port.get_future();
        m_thread = std::thread([this, &port] { Run(port); });
        m_port = started.get();
    }
    ~LocalHttpServer()
    {
        m_stop = true;
        m_thread.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    QByteArray BaseUrl() const { return "http://127.0.0.1:" + QByteArray::number(m_port); }
    // The paths of the requests, as they came (still encoded).
    QList<QByteArray> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void Run(std::promise<quint16>& port)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                Serve(*socket);
                delete socket;
            }
        }
    }

    void Serve(QTcpSocket& socket)
    {
        QByteArray request;
        while (!request.contains("\r\n\r\n") && socket.waitForReadyRead(2000))
            request += socket.readAll();
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray path = words.size() > 1 ? words.at(1) : QByteArray();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append(path);
        }
        Answer answer;
        const auto found = m_answers.find(path);
        if (found != m_answers.end()) {
            answer = found->second;
        } else {
            answer.status = 404;
            answer.reason = "Not Found";
            answer.contentType = "text/plain";
            answer.body = "no such thing";
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
        reply += "Content-Type: " + answer.contentType + "\r\n";
        reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        reply += "Connection: close\r\n\r\n";
        reply += answer.body;
        socket.write(reply);
        socket.waitForBytesWritten(2000);
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(2000);
    }

    std::map<QByteArray, Answer> m_answers;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
};
