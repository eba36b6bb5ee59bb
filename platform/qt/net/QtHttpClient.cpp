#include "platform/qt/net/QtHttpClient.h"

#include "platform/net/HttpWords.h"
#include "platform/net/SendableAddress.h"
#include "platform/qt/net/HttpPool.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>
#include <string_view>
#include <utility>

namespace pv::qt {

namespace {

using net::HttpError;
using net::HttpReply;

HttpReply failure(HttpError why) {
    HttpReply r;
    r.error = why;
    return r;
}

// Headers that frame the request or the connection are the client's own.
bool isFramingHeader(std::string_view name) {
    for (const char* own : {"host", "connection", "content-length", "transfer-encoding", "te", "trailer",
                            "upgrade", "keep-alive", "proxy-connection", "expect"}) {
        if (net::sameHttpWord(name, own)) {
            return true;
        }
    }
    return false;
}

// The caller's headers as they go out, the last of a name winning; false when one cannot be
// sent as it is (a line break or a NUL would start a header or a request of its own).
bool sendableHeaders(std::vector<net::Header>& headers) {
    std::vector<net::Header> out;
    out.reserve(headers.size());
    for (auto& h : headers) {
        if (h.name.empty() || isFramingHeader(h.name)) {
            return false;
        }
        for (char c : h.name) {
            if (!net::isHttpTokenChar(c)) {
                return false;
            }
        }
        for (char c : h.value) {
            if (c == '\r' || c == '\n' || c == '\0') {
                return false;
            }
        }
        auto same = std::find_if(out.begin(), out.end(),
                                 [&h](const net::Header& o) { return net::sameHttpWord(o.name, h.name); });
        if (same != out.end()) {
            same->value = std::move(h.value);
        } else {
            out.push_back(std::move(h));
        }
    }
    headers = std::move(out);
    return true;
}

// Whether the system's roots are still looked up on demand, by their subject's hash, when a
// handshake needs one, rather than all parsed up front (a 100-200 ms stall at a cold start).
// Qt keeps that lookup when authorities come from a file path and drops it for an explicit list;
// the flag is not public, but it takes part in equality, so the same list set explicitly tells.
bool keepsSystemRootsOnDemand(const QSslConfiguration& tls) {
    QSslConfiguration explicitList = tls;
    explicitList.setCaCertificates(tls.caCertificates());
    return !(explicitList == tls);
}

} // namespace

QtHttpNetwork::QtHttpNetwork(QtHttpOptions options)
    : m_options(std::move(options)) {
    if (m_options.timeoutMs <= 0) {
        m_options.timeoutMs = 30000;
    }
    if (m_options.maxReplyBytes <= 0) {
        m_options.maxReplyBytes = 16 * 1024 * 1024;
    }
    // Only a look at the file here: the TLS library loads at the first use of its settings, so
    // that a cold start does not wait 10 ms for it before the first screen.
    if (!m_options.caFile.empty()) {
        QFile file(QString::fromStdString(m_options.caFile));
        if (!file.open(QIODevice::ReadOnly)) {
            m_problem = "CA file cannot be read: " + m_options.caFile;
        } else if (!file.readAll().contains("-----BEGIN CERTIFICATE-----")) {
            m_problem = "CA file holds no PEM certificate: " + m_options.caFile;
        }
    }
    m_pool = std::make_unique<detail::HttpPool>(*this);
}

const QSslConfiguration& QtHttpNetwork::tls() const {
    if (m_tls) {
        return *m_tls;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Always verify the peer, whatever the process-wide default says.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A new configuration always looks roots up on demand; if equality does not show it, this Qt
    // cannot tell, and the roots are taken in below as if it had dropped the lookup.
    const bool telling = keepsSystemRootsOnDemand(QSslConfiguration());
    const bool onDemand = keepsSystemRootsOnDemand(tls);
    if (!m_options.caFile.empty() && m_problem.empty()) {
        const QString path = QString::fromStdString(m_options.caFile);
        if (!tls.addCaCertificates(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString)) {
            // Its authority is then trusted nowhere: peers that need it fail to verify.
            m_problem = "CA file holds no readable PEM certificate: " + m_options.caFile;
            qWarning("%s", m_problem.c_str());
        } else if (!telling || (onDemand && !keepsSystemRootsOnDemand(tls))) {
            // This Qt drops the on-demand lookup of the system's roots once authorities are added,
            // so they are taken in here: banner images come from public hosts.
            tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + tls.caCertificates());
        }
    }
    m_systemRootsOnDemand = telling && keepsSystemRootsOnDemand(tls);
    m_tls = std::move(tls);
    return *m_tls;
}

bool QtHttpNetwork::systemRootsOnDemand() const {
    tls();
    return m_systemRootsOnDemand;
}

QtHttpNetwork::~QtHttpNetwork() = default;

std::unique_ptr<net::HttpClient> QtHttpNetwork::createClient() {
    return std::make_unique<QtHttpClient>(*this);
}

void QtHttpNetwork::closeIdleConnections() {
    m_pool->closeIdle();
}

int QtHttpNetwork::connectionCount() const {
    return m_pool->connectionCount();
}

QtHttpClient::QtHttpClient(const QtHttpNetwork& network)
    : m_network(network)
    , m_context(std::make_unique<QObject>()) {}

QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::get(const std::string& url, std::vector<net::Header> headers, net::HttpDone done) {
    if (!done) {
        done = [](net::HttpReply) {};
    }
    // The phone's own address rule first: Qt's strict parser would take a "#" in the query as a
    // fragment and send the address cut short.
    QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!net::isSendableAddress(url) || !address.isValid() || address.host().isEmpty() ||
        (scheme != "https" && scheme != "http") || !sendableHeaders(headers)) {
        // Never inside get(): the caller may not be ready for its outcome yet.
        QTimer::singleShot(0, m_context.get(),
                           [done = std::move(done)] { done(failure(HttpError::Transport)); });
        return;
    }
    m_network.pool().get(std::move(address), std::move(headers), std::move(done), m_alive);
}

} // namespace pv::qt
