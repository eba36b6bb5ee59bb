/*
 * Runs a small TCP server on blocking sockets: one thread accepts connections and starts a further
 * thread for each, which cuts the incoming bytes into request heads, records them and sends back
 * what the handler returns. A mutex guards the request, socket and thread lists, while the stop
 * flag and the counters are atomic. The handler is called from the connection threads, possibly
 * several at once.
 */
#include "RawServer.h"

#include <chrono>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

RawServer::RawServer(Handler handler)
    : m_handler(std::move(handler)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port stays zero, so the system picks a free one; getsockname reads it back below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_listen, 64);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, when the listening socket and the port are ready for the thread to use.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer() {
    m_stopping = true;
    // Once the acceptor has ended, no socket or thread can be added, so the two loops below see
    // complete lists.
    m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_fds) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    // Joined after the lock is released, since each connection thread takes the same mutex before
    // it ends.
    for (auto& t : m_threads) {
        t.join();
    }
    ::close(m_listen);
}

std::string RawServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<RawServer::Request> RawServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Sleeps in short steps so that shutdown is not held up; returns false if the server is stopping.
bool RawServer::sleepFor(int ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stopping && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !m_stopping;
}

void RawServer::acceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listen, POLLIN, 0};
        // The timeout lets the loop look at the stop flag about every 20 ms even when nobody
        // connects.
        if (::poll(&p, 1, 20) <= 0) {
            continue;
        }
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        const int connection = ++m_connections;
        std::lock_guard lock(m_mutex);
        // Listed before its thread starts, so the thread always finds its own entry to clear.
        m_fds.push_back(fd);
        m_threads.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
}

void RawServer::serve(int fd, int connection) {
    std::string pending;
    int onConnection = 0;
    bool open = true;
    while (open && !m_stopping) {
        // Buffered bytes are searched before more are read, so requests sent together are answered
        // in turn.
        const std::size_t end = pending.find("\r\n\r\n");
        if (end == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                // An end of stream or a reset: either way the client let the connection go.
                if (!m_stopping) {
                    // Not counted while stopping, because the destructor's own shutdown also ends
                    // the stream.
                    ++m_closedByClient;
                }
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // For "GET / HTTP/1.1" plus the blank line, end is 14 and 18 bytes are taken; the rest
        // stays for the next round.
        Request request{pending.substr(0, end + 4), connection, ++onConnection};
        pending.erase(0, end + 4);
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the handler runs, so a test can see a request whose answer is still
            // pending.
            m_requests.push_back(request);
        }
        const Answer answer = m_handler(request);
        if (answer.dripMs > 0) {
            for (char c : answer.bytes) {
                // MSG_NOSIGNAL turns a vanished client into a failed send instead of a SIGPIPE
                // that would end the process.
                if (!sleepFor(answer.dripMs) || ::send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
                    open = false;
                    break;
                }
            }
        } else if (!answer.bytes.empty()) {
            open = ::send(fd, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(answer.bytes.size());
        }
        if (answer.close) {
            open = false;
        }
    }
    // Clearing the entry and closing happen under one lock, so the destructor cannot shut down a
    // descriptor number already reused elsewhere.
    std::lock_guard lock(m_mutex);
    for (auto& f : m_fds) {
        if (f == fd) {
            f = -1;
        }
    }
    ::close(fd);
}
