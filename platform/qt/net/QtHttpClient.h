#pragma once

// The HTTP client on Qt's sockets, run on the app's thread: a request and its reply never cross
// to another thread.
//
//   pv::qt::QtHttpNetwork http({settings.caFile, settings.timeoutMs, settings.maxReplyBytes});
//   if (!http.problem().empty()) { /* the CA file could not be used */ }
//   auto client = http.createClient();                   // one per caller
//
// - TLS peers are verified against the system's roots plus the certificates of the CA file;
//   certificate errors are never ignored.
// - The time-out bounds the whole request (and no-progress stalls); it, a body larger than the
//   limit (a declared length over it fails at once) and a reply head over 64 KiB are failures.
// - Redirects are followed only to the same scheme, host and port (at most 5); a redirect
//   elsewhere is a failure.
// - The HTTP status is not examined: a reply that completes with a status, 404 or 500 included,
//   is ok. Connection refused, host not found, a cut connection, TLS failures are not.
// - Only http and https addresses are fetched; any other is a failure, and so is an address the
//   phone's URL parser refuses (net::isSendableAddress) or Qt's strict one does. Nothing is sent
//   for it, and its failure arrives once, later, like any other outcome.
// - Headers are sent as given (the last of a name wins); one with a line break, or one that
//   would change the framing (Host, Connection, Content-Length, Transfer-Encoding ...), fails
//   the request like a refused address. Compression is not asked for. No proxy is used.
// - Keep-alive connections are shared by all clients of a network, by scheme, host and port, up
//   to six at once per origin (more requests wait in order); a connection that closes before any
//   byte of its reply sends the GET once more on a new one. Idle connections close after a minute
//   and with the network.
// - Nothing is logged: addresses carry the quick-search pass and headers the access key.

#include "platform/net/HttpClient.h"

#include <QSslConfiguration>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace pv::qt {

namespace detail {
class HttpPool;
}

struct QtHttpOptions {
    std::string caFile; ///< extra certificate authorities (PEM); empty: none
    int timeoutMs = 30000;
    std::int64_t maxReplyBytes = 16 * 1024 * 1024;
};

/// The shared part of every client: the connections and the TLS settings. One for the app, so that
/// its clients share connections; made and used on the app's thread.
class QtHttpNetwork : public net::HttpClientFactory {
public:
    explicit QtHttpNetwork(QtHttpOptions options);
    ~QtHttpNetwork() override;

    /// Empty when the options could be used; else why the CA file was not taken. The file is only
    /// looked at when the network is made and read at the first TLS use (tls()), which can still
    /// find its certificate unreadable.
    const std::string& problem() const { return m_problem; }

    std::unique_ptr<net::HttpClient> createClient() override;

    /// The TLS settings of every request; made at the first call, which loads the TLS library.
    const QSslConfiguration& tls() const;
    const QtHttpOptions& options() const { return m_options; }
    /// True when the system's roots are looked up as a handshake needs them; false when they were
    /// all loaded up front (a Qt that cannot do both that and the CA file).
    bool systemRootsOnDemand() const;

    /// Closes the connections that wait for a request (the next one opens anew).
    void closeIdleConnections();
    /// Open connections, busy or idle.
    int connectionCount() const;
    detail::HttpPool& pool() const { return *m_pool; }

private:
    QtHttpOptions m_options;
    mutable std::optional<QSslConfiguration> m_tls;
    mutable bool m_systemRootsOnDemand = false;
    mutable std::string m_problem;
    std::unique_ptr<detail::HttpPool> m_pool;
};

class QtHttpClient : public net::HttpClient {
public:
    /// The network must outlive the client.
    explicit QtHttpClient(const QtHttpNetwork& network);
    ~QtHttpClient() override;
    QtHttpClient(const QtHttpClient&) = delete;
    QtHttpClient& operator=(const QtHttpClient&) = delete;

    void get(const std::string& url, std::vector<net::Header> headers, net::HttpDone done) override;

private:
    const QtHttpNetwork& m_network;
    // Outcomes check it before running: once the client is gone they are dropped.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    std::unique_ptr<QObject> m_context;
};

} // namespace pv::qt
