#pragma once

#include "platform/net/HttpClient.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

// An HTTP (or HTTPS) server on 127.0.0.1 on a free port, serving in its own thread.
class LocalServer {
public:
    /// Plain HTTP.
    LocalServer();
    /// HTTPS with this certificate chain and key (PEM files).
    LocalServer(const std::string& certFile, const std::string& keyFile);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& server() { return *m_server; }
    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    /// Set when the test ends, so slow handlers stop early.
    bool stopping() const { return m_stopping; }
    /// Sleeps up to `d`, less when the server stops.
    void nap(std::chrono::milliseconds d) const;
    void start();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;
    std::atomic<bool> m_stopping{false};
};

// The outcome one request got, shared with its callback so a late outcome has somewhere to go.
struct Heard {
    int count = 0;
    pv::net::HttpReply reply;
    bool calledInsideGet = false;
    bool inGet = false;
};

/// Sends one GET, checks nothing arrives inside get(), waits up to `waitMs` for the outcome, then a
/// little longer to catch a second one.
std::shared_ptr<Heard> fetch(pv::net::HttpClient& client, const std::string& url,
                             std::vector<pv::net::Header> headers = {}, int waitMs = 8000);

/// A port on 127.0.0.1 where nothing listens.
int closedPort();
