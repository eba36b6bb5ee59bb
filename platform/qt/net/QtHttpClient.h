#pragma once

// The HTTP client on Qt's network stack.
//
//   QNetworkAccessManager manager;                       // one for the app: connections are reused
//   pv::qt::QtHttpNetwork http(manager, {settings.caFile, settings.timeoutMs, settings.maxReplyBytes});
//   if (!http.problem().empty()) { /* the CA file could not be used */ }
//   auto client = http.createClient();                   // one per caller
//
// - TLS peers are verified against the system's roots plus the certificates of the CA file;
//   certificate errors are never ignored.
// - The time-out bounds the whole request (and no-progress stalls); it and a body larger than
//   the limit are failures.
// - Redirects are followed only to the same scheme, host and port (at most 5); a redirect
//   elsewhere is a failure.
// - The HTTP status is not examined: a reply that completes with a status, 404 or 500 included,
//   is ok. Connection refused, host not found, a cut connection, TLS failures are not.
// - Only http and https addresses are fetched; any other is a failure, and so is an address the
//   phone's URL parser refuses (net::isSendableAddress) or Qt's strict one does. Nothing is sent
//   for it, and its failure arrives once, later, like any other outcome.
// - Nothing is logged: addresses carry the quick-search pass and headers the access key.

#include "platform/net/HttpClient.h"

#include <QSslConfiguration>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QObject;

namespace pv::qt {

struct QtHttpOptions {
    std::string caFile; ///< extra certificate authorities (PEM); empty: none
    int timeoutMs = 30000;
    std::int64_t maxReplyBytes = 16 * 1024 * 1024;
};

/// The shared part of every client: the manager and the TLS settings. Keep one per manager: the
/// manager reuses connections by host and port, whatever TLS settings they were opened with.
class QtHttpNetwork : public net::HttpClientFactory {
public:
    QtHttpNetwork(QNetworkAccessManager& manager, QtHttpOptions options);
    ~QtHttpNetwork() override;

    /// Empty when the options could be used; else why the CA file was not taken. The file is only
    /// looked at when the network is made and read at the first TLS use (tls()), which can still
    /// find its certificate unreadable.
    const std::string& problem() const { return m_problem; }

    std::unique_ptr<net::HttpClient> createClient() override;

    QNetworkAccessManager& manager() const { return m_manager; }
    /// The TLS settings of every request; made at the first call, which loads the TLS library.
    const QSslConfiguration& tls() const;
    const QtHttpOptions& options() const { return m_options; }
    /// True when the system's roots are looked up as a handshake needs them; false when they were
    /// all loaded up front (a Qt that cannot do both that and the CA file).
    bool systemRootsOnDemand() const;

private:
    QNetworkAccessManager& m_manager;
    QtHttpOptions m_options;
    mutable std::optional<QSslConfiguration> m_tls;
    mutable bool m_systemRootsOnDemand = false;
    mutable std::string m_problem;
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
