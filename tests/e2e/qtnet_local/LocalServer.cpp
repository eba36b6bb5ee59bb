/*
 * Runs an httplib server on a loopback port chosen by the system, and drives the client under test
 * through the Qt event loop. start() has to come before url(), because the port is 0 until the
 * bind. fetch() turns an asynchronous get() into a blocking call by spinning the event loop, and
 * closedPort() supplies an address for refused connections.
 */
#include "LocalServer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LocalServer::LocalServer()
    : m_server(std::make_unique<httplib::Server>()) {}

LocalServer::LocalServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()))
    , m_tls(true) {}

void LocalServer::start() {
    // Binding happens here, not in the thread, so the port is already known when start() returns.
    // The poll below lasts at most 500 rounds of 2 ms, about one second.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    for (int i = 0; i < 500 && !m_server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

LocalServer::~LocalServer() {
    // Set before stop() so a handler sleeping in nap() wakes within about 5 ms; otherwise the join
    // would wait out its whole nap.
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::string LocalServer::url(const std::string& path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void LocalServer::nap(std::chrono::milliseconds d) const {
    const auto end = std::chrono::steady_clock::now() + d;
    while (!m_stopping && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::shared_ptr<Heard> fetch(pv::net::HttpClient& client, const std::string& url,
                             std::vector<pv::net::Header> headers, int waitMs) {
    auto heard = std::make_shared<Heard>();
    heard->inGet = true;
    client.get(url, std::move(headers), [heard](pv::net::HttpReply r) {
        // Once true it stays true, so a later outcome delivered outside get() cannot hide an early
        // one.
        heard->calledInsideGet = heard->calledInsideGet || heard->inGet;
        ++heard->count;
        heard->reply = std::move(r);
    });
    heard->inGet = false;
    EXPECT_EQ(heard->count, 0) << "an outcome arrived inside get()";
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard->count > 0; }, waitMs)) << "no outcome for " << url;
    QTest::qWait(150);
    EXPECT_EQ(heard->count, 1) << "outcome not delivered exactly once";
    return heard;
}

int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() then reads back.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd); // nothing listens there now
    return ntohs(addr.sin_port);
}
