#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A plain TCP server on 127.0.0.1 that answers each request with bytes a test writes itself, so
// that replies no ordinary server sends (interim replies, trailers, a close at a chosen moment, a
// slow drip) reach the client. Each connection is served in a thread of its own.
class RawServer {
public:
    struct Request {
        std::string text;     // the request head as received, up to and including the blank line
        int connection = 0;   // 1 for the first connection accepted, and so on
        int onConnection = 0; // 1 for a connection's first request
    };
    struct Answer {
        std::string bytes;
        bool close = false; // close the connection after the bytes (or without any)
        int dripMs = 0;     // > 0: one byte every dripMs
    };
    using Handler = std::function<Answer(const Request&)>;

    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    std::vector<Request> requests() const;
    int connections() const { return m_connections; }
    /// Connections the client has closed (seen as the end of their stream).
    int closedByClient() const { return m_closedByClient; }

private:
    void acceptLoop();
    void serve(int fd, int connection);
    bool sleepFor(int ms) const;

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_closedByClient{0};
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::vector<int> m_fds;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};
