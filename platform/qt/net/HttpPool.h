#pragma once

// The connections behind QtHttpNetwork: HTTP/1.1 on QTcpSocket and QSslSocket, in the thread
// that owns them (the app's), so a request and its reply never cross to another thread.
//
// Keep-alive connections are pooled by scheme, host and port, one request at a time on each; up
// to kMaxPerOrigin run at once per origin and the rest wait in order. A connection that closes
// before any byte of its reply sends the request once more on a new one (GET is idempotent).
// Idle connections close after kIdleMs and when the pool goes.

#include "platform/net/HttpClient.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pv::qt {

class QtHttpNetwork;

namespace detail {

class HttpPool : public QObject {
public:
    static constexpr int kMaxPerOrigin = 6;
    static constexpr int kIdleMs = 60000;
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
    static constexpr int kMaxRedirects = 5;

    explicit HttpPool(const QtHttpNetwork& network);
    ~HttpPool() override;

    /// Sends a GET of a checked http or https address; `done` runs later, once, unless `alive`
    /// has gone by then or the pool goes first.
    void get(QUrl address, std::vector<net::Header> headers, net::HttpDone done, std::weak_ptr<char> alive);
    /// Closes the connections that wait for a request.
    void closeIdle();
    /// Open connections, for tests.
    int connectionCount() const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Job;
    struct Connection;
    struct Origin {
        QString scheme, host;
        int port = 0;
        std::vector<std::unique_ptr<Connection>> connections;
        std::deque<std::unique_ptr<Job>> waiting;
    };

    Origin& originOf(const QUrl& address);
    void queue(std::unique_ptr<Job> job, bool front);
    void dispatch(Origin& origin);
    void send(Connection& c, std::unique_ptr<Job> job);
    void open(Origin& origin, std::unique_ptr<Job> job);
    void connected(Connection& c);
    void readable(Connection& c);
    void closed(Connection& c, QAbstractSocket::SocketError error);
    void replyEnded(Connection& c, bool reusable);
    void drop(Connection& c);
    std::unique_ptr<Connection> detach(Connection& c);
    void finish(std::unique_ptr<Job> job, net::HttpReply reply);
    void fail(std::unique_ptr<Job> job, net::HttpError why);
    void timedOut(int timerId);

    const QtHttpNetwork& m_network;
    std::unordered_map<std::string, Origin> m_origins;
    std::unordered_map<int, Job*> m_deadlines;         // by timer id
    std::unordered_map<int, Connection*> m_idleTimers; // by timer id
    // Socket handlers running: a socket is never deleted inside its own signal. Shared with the
    // handlers, which may outlive the pool when an outcome destroys the network.
    std::shared_ptr<int> m_inHandler = std::make_shared<int>(0);
};

} // namespace detail
} // namespace pv::qt
