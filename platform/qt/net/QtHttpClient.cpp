#include "platform/qt/net/QtHttpClient.h"

#include "platform/net/SendableAddress.h"

#include <QByteArray>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <QtGlobal>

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

// Errors that Qt raises for a response that did arrive (404, 500, 401 ...). The status is not
// ours to judge: such a reply is delivered like any other.
bool isHttpLevelError(QNetworkReply::NetworkError e) {
    const int code = static_cast<int>(e);
    return (code >= 201 && code <= 299) || e == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 401 && code <= 499);
}

HttpError classify(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out aborts this way
        return HttpError::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpError::Tls;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return HttpError::Redirect;
    default:
        return HttpError::Transport;
    }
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

struct Request {
    net::HttpDone done;
    std::weak_ptr<char> alive;
    QByteArray body;
    qint64 limit = 0;
    HttpError abortedFor = HttpError::None;
    bool finished = false;
};

} // namespace

QtHttpNetwork::QtHttpNetwork(QNetworkAccessManager& manager, QtHttpOptions options)
    : m_manager(manager)
    , m_options(std::move(options)) {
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
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!net::isSendableAddress(url) || !address.isValid() || address.host().isEmpty() ||
        (scheme != "https" && scheme != "http")) {
        // Never inside get(): the caller may not be ready for its outcome yet.
        QTimer::singleShot(0, m_context.get(),
                           [done = std::move(done)] { done(failure(HttpError::Transport)); });
        return;
    }

    const QtHttpOptions& options = m_network.options();
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(options.timeoutMs);
    if (scheme == "https") {
        request.setSslConfiguration(m_network.tls());
    }
    for (const auto& h : headers) {
        request.setRawHeader(QByteArray::fromStdString(h.name), QByteArray::fromStdString(h.value));
    }

    auto state = std::make_shared<Request>();
    state->done = std::move(done);
    state->alive = m_alive;
    state->limit = options.maxReplyBytes;

    QNetworkReply* reply = m_network.manager().get(request);
    auto deadline = new QTimer(reply);
    deadline->setSingleShot(true);

    const auto abortFor = [state, reply](HttpError why) {
        if (state->finished || state->abortedFor != HttpError::None) {
            return;
        }
        state->abortedFor = why;
        reply->abort();
    };
    const auto take = [state, reply, abortFor] {
        if (state->finished || state->abortedFor != HttpError::None) {
            return;
        }
        state->body += reply->readAll();
        if (state->body.size() > state->limit) {
            state->body.clear();
            abortFor(HttpError::TooLarge);
        }
    };
    const auto finish = [state, reply, take, deadline] {
        if (state->finished) {
            return;
        }
        take();
        state->finished = true;
        deadline->stop();
        HttpReply out;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply->error();
        if (state->abortedFor != HttpError::None) {
            out = failure(state->abortedFor);
        } else if (error != QNetworkReply::NoError && !(status.isValid() && isHttpLevelError(error))) {
            out = failure(classify(error));
        } else {
            out.ok = true;
            out.status = status.toInt();
            out.body = state->body.toStdString();
        }
        state->body.clear();
        reply->deleteLater();
        net::HttpDone done = std::move(state->done);
        if (state->alive.lock() && done) {
            done(std::move(out));
        }
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, abortFor] {
        // A declared length over the limit fails at once instead of after the download.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > state->limit) {
            abortFor(HttpError::TooLarge);
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, reply, finish);
    QObject::connect(deadline, &QTimer::timeout, reply, [abortFor] { abortFor(HttpError::Timeout); });
    deadline->start(options.timeoutMs);

    if (reply->isFinished()) {
        // Finished before anyone listened: deliver from the event loop.
        QTimer::singleShot(0, reply, finish);
    }
}

} // namespace pv::qt
