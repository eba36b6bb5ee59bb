/*
 * Runs HTTP/1.1 GET requests over a limited number of kept-open sockets per origin. A request
 * becomes a Job with one deadline timer, waits in its origin's queue, and is moved by dispatch()
 * onto an idle connection or a newly opened one. Socket signals then feed the reply parser, and
 * the result is delivered through finish(), retried on a new connection, or queued again for a
 * redirect. A connection leaves the pool only through detach() or the destructor. An outcome
 * callback may destroy the pool, so queues and connections are brought up to date before it runs,
 * and nothing touches the pool afterwards.
 */
#include "platform/qt/net/HttpPool.h"

#include "platform/net/HttpReplyParser.h"
#include "platform/net/HttpWords.h"
#include "platform/qt/net/QtHttpClient.h"

#include <QByteArray>
#include <QMetaObject>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimerEvent>

#include <algorithm>
#include <optional>
#include <utility>

namespace pv::qt::detail {

namespace {

using net::HttpError;
using net::HttpReplyParser;

// An explicit default port and an absent one give the same number: https with no port and https
// with :443 both yield 443, so they share connections.
int effectivePort(const QUrl& address) {
    return address.port(address.scheme() == "https" ? 443 : 80);
}

// Decides whether a redirect may be followed. A move from http to https on the same host differs
// in scheme and port, so replyEnded() ends it as a Redirect error.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(a) == effectivePort(b);
}

// QUrl returns an IPv6 host without its brackets, so a colon in the host means they must be put
// back: host ::1 with port 8080 becomes [::1]:8080. The port is written only if the address states
// one.
QByteArray hostHeader(const QUrl& address) {
    const QString host = address.host(QUrl::FullyEncoded);
    QByteArray out = host.contains(':') ? "[" + host.toLatin1() + "]" : host.toLatin1();
    if (address.port() != -1) {
        out += ':';
        out += QByteArray::number(address.port());
    }
    return out;
}

// The request as it goes on the wire. Compression is not asked for: bodies are not decoded.
QByteArray requestBytes(const QUrl& address, const std::vector<net::Header>& headers) {
    QUrl target = address;
    QUrl::FormattingOptions format =
        QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment | QUrl::FullyEncoded;
    // The request line needs a path even when the address has none: an address with only the query
    // x=1 is asked for as /?x=1.
    if (target.path().isEmpty()) {
        target.setPath("/");
    } else {
        format |= QUrl::NormalizePathSegments;
    }
    // A caller's own User-Agent or Accept-Encoding takes the place of the default, so that neither
    // header is sent twice.
    bool ownAgent = false;
    bool ownEncoding = false;
    for (const auto& h : headers) {
        ownAgent = ownAgent || net::sameHttpWord(h.name, "user-agent");
        ownEncoding = ownEncoding || net::sameHttpWord(h.name, "accept-encoding");
    }
    QByteArray out;
    out.reserve(256);
    out += "GET ";
    out += target.toEncoded(format);
    out += " HTTP/1.1\r\nHost: ";
    out += hostHeader(address);
    out += "\r\n";
    if (!ownAgent) {
        out += "User-Agent: Mozilla/5.0\r\n";
    }
    if (!ownEncoding) {
        out += "Accept-Encoding: identity\r\n";
    }
    for (const auto& h : headers) {
        out.append(h.name.data(), static_cast<qsizetype>(h.name.size()));
        out += ": ";
        out.append(h.value.data(), static_cast<qsizetype>(h.value.size()));
        out += "\r\n";
    }
    // The empty line ends the header block; a GET sends no body after it.
    out += "\r\n";
    return out;
}

// Other 3xx statuses, such as 304, are handed to the caller as ordinary replies.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Counts a running socket handler for as long as it runs.
class InHandler {
public:
    // Holds its own share of the counter, because the handler may end in an outcome that destroys
    // the pool; the decrement then still reaches live memory. While the count is above zero,
    // sockets are released with deleteLater() instead of delete.
    explicit InHandler(std::shared_ptr<int> depth)
        : m_depth(std::move(depth)) {
        ++*m_depth;
    }
    ~InHandler() { --*m_depth; }
    InHandler(const InHandler&) = delete;
    InHandler& operator=(const InHandler&) = delete;

private:
    std::shared_ptr<int> m_depth;
};

bool isTlsError(QAbstractSocket::SocketError e) {
    return e == QAbstractSocket::SslHandshakeFailedError || e == QAbstractSocket::SslInternalError ||
           e == QAbstractSocket::SslInvalidUserDataError;
}

} // namespace

// A request from get() to its outcome. Ownership moves between the origin's waiting queue, a
// Connection and a local variable, while m_deadlines keeps a plain pointer that stays valid until
// finish() erases it.
struct HttpPool::Job {
    QUrl address;
    std::vector<net::Header> headers;
    QByteArray request;
    net::HttpDone done;
    // Checked just before the outcome: once it has expired, the request ends without calling done.
    std::weak_ptr<char> alive;
    int deadline = 0; // timer id
    int redirects = 0;
    // Set after the one resend; a followed redirect clears it, so the next address gets its own.
    bool retried = false;
    Origin* origin = nullptr;
    Connection* on = nullptr; // the connection carrying it, if any
};

// With a job and not ready it is connecting, with a job and ready it is carrying a request, and
// without a job it is idle. The parser exists exactly while a job does. Socket handlers hold its
// plain address, which is why it lives behind a unique_ptr and does not move when the vector
// grows.
struct HttpPool::Connection {
    Origin* origin = nullptr;
    QAbstractSocket* socket = nullptr;
    std::unique_ptr<Job> job;
    std::optional<HttpReplyParser> reply;
    bool ready = false; // connected, and for https encrypted
    bool tlsError = false;
    int idleTimer = 0;
};

HttpPool::HttpPool(const QtHttpNetwork& network)
    : m_network(network) {}

// Requests still pending are dropped without an outcome. Signals are cut before abort(), which
// would otherwise emit disconnected and run closed() on a pool that is going away.
HttpPool::~HttpPool() {
    for (auto& [key, origin] : m_origins) {
        for (auto& c : origin.connections) {
            c->socket->disconnect();
            c->socket->setProperty("pvDropped", true);
            c->socket->abort();
            // A socket whose handler is running (the network destroyed inside an outcome) goes later.
            if (*m_inHandler > 0) {
                c->socket->deleteLater();
            } else {
                delete c->socket;
            }
        }
    }
}

// Finds or creates the entry for scheme, lower-case host and effective port. Entries are never
// erased here, since jobs and connections keep pointers to them.
HttpPool::Origin& HttpPool::originOf(const QUrl& address) {
    const QString host = address.host(QUrl::FullyEncoded).toLower();
    const int port = effectivePort(address);
    const std::string key = (address.scheme() + "://" + host + ":" + QString::number(port)).toStdString();
    auto [it, added] = m_origins.try_emplace(key);
    if (added) {
        it->second.scheme = address.scheme();
        it->second.host = address.host(QUrl::FullyEncoded);
        it->second.port = port;
    }
    return it->second;
}

void HttpPool::get(QUrl address, std::vector<net::Header> headers, net::HttpDone done,
                   std::weak_ptr<char> alive) {
    auto job = std::make_unique<Job>();
    // Built before the address and headers are moved into the job.
    job->request = requestBytes(address, headers);
    job->address = std::move(address);
    job->headers = std::move(headers);
    job->done = std::move(done);
    job->alive = std::move(alive);
    // One deadline for the whole request: waiting, connecting, redirects and the body.
    job->deadline = startTimer(m_network.options().timeoutMs, Qt::PreciseTimer);
    m_deadlines[job->deadline] = job.get();
    queue(std::move(job), false);
}

// A followed redirect goes to the front, ahead of requests that have not had a turn yet; new
// requests go to the back.
void HttpPool::queue(std::unique_ptr<Job> job, bool front) {
    Origin& origin = originOf(job->address);
    job->origin = &origin;
    job->on = nullptr;
    if (front) {
        origin.waiting.push_front(std::move(job));
    } else {
        origin.waiting.push_back(std::move(job));
    }
    dispatch(origin);
}

// Hands out waiting jobs until the queue is empty or no connection can take one. It has to be
// called again whenever a connection becomes idle or is removed, or the remaining jobs would wait
// until their deadlines.
void HttpPool::dispatch(Origin& origin) {
    while (!origin.waiting.empty()) {
        Connection* idle = nullptr;
        // The most recently used first: the one least likely to have been closed by the server.
        for (auto it = origin.connections.rbegin(); it != origin.connections.rend(); ++it) {
            if (!(*it)->job && (*it)->ready) {
                idle = it->get();
                break;
            }
        }
        // Connections still being opened count towards the limit too.
        if (!idle && static_cast<int>(origin.connections.size()) >= kMaxPerOrigin) {
            return;
        }
        std::unique_ptr<Job> job = std::move(origin.waiting.front());
        origin.waiting.pop_front();
        if (idle) {
            send(*idle, std::move(job));
        } else {
            open(origin, std::move(job));
        }
    }
}

void HttpPool::send(Connection& c, std::unique_ptr<Job> job) {
    // The idle timer must stop first, or it would close the connection in the middle of this
    // request.
    if (c.idleTimer) {
        killTimer(c.idleTimer);
        m_idleTimers.erase(c.idleTimer);
        c.idleTimer = 0;
    }
    job->on = &c;
    c.job = std::move(job);
    c.reply.emplace(HttpReplyParser::Limits{kMaxHeaderBytes, m_network.options().maxReplyBytes});
    // Buffered by the socket and written from the event loop: nothing is reported inside this call.
    c.socket->write(c.job->request);
}

// Starts a connection that already carries its job; connected() writes the request later. The
// limit is not checked here: dispatch() has checked it, and the retry in closed() has just given
// up a connection.
void HttpPool::open(Origin& origin, std::unique_ptr<Job> job) {
    auto c = std::make_unique<Connection>();
    Connection* raw = c.get();
    c->origin = &origin;
    const bool tls = origin.scheme == "https";
    QAbstractSocket* socket = nullptr;
    const auto depth = m_inHandler;
    if (tls) {
        auto* ssl = new QSslSocket;
        ssl->setSslConfiguration(m_network.tls());
        // For https the signal awaited is encrypted, not connected, so the request is not written
        // before the handshake is done.
        QObject::connect(ssl, &QSslSocket::encrypted, ssl, [this, raw, depth] {
            const InHandler in(depth);
            connected(*raw);
        });
        // Certificate errors are never ignored: the handshake then fails.
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl,
                         [raw](const QList<QSslError>&) { raw->tlsError = true; });
        socket = ssl;
    } else {
        socket = new QTcpSocket;
        QObject::connect(socket, &QAbstractSocket::connected, socket, [this, raw, depth] {
            const InHandler in(depth);
            connected(*raw);
        });
    }
    c->socket = socket;
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, raw, depth] {
        const InHandler in(depth);
        readable(*raw);
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [this, raw, depth](QAbstractSocket::SocketError e) {
                         const InHandler in(depth);
                         closed(*raw, e);
                     });
    // A failure can emit both errorOccurred and disconnected. The first call to closed() detaches
    // the connection and cuts its signals, so the second does not arrive.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, raw, depth] {
        const InHandler in(depth);
        closed(*raw, QAbstractSocket::RemoteHostClosedError);
    });
    job->on = raw;
    c->job = std::move(job);
    c->reply.emplace(HttpReplyParser::Limits{kMaxHeaderBytes, m_network.options().maxReplyBytes});
    origin.connections.push_back(std::move(c));
    // From the event loop: a refusal found at once must not be reported inside get().
    QMetaObject::invokeMethod(
        socket,
        [socket, tls, host = origin.host, port = origin.port] {
            // The connection may have been detached between open() and this queued call, for
            // example by a deadline, while its socket still awaits deletion.
            if (socket->property("pvDropped").toBool()) {
                return;
            }
            if (tls) {
                static_cast<QSslSocket*>(socket)->connectToHostEncrypted(host, static_cast<quint16>(port));
            } else {
                socket->connectToHost(host, static_cast<quint16>(port));
            }
        },
        Qt::QueuedConnection);
}

void HttpPool::connected(Connection& c) {
    c.ready = true;
    c.socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (c.job) {
        c.socket->write(c.job->request);
    }
}

// Feeds what has arrived to the parser and acts once the reply is complete or broken; a partial
// reply waits for the next signal.
void HttpPool::readable(Connection& c) {
    if (!c.job) {
        // Bytes nobody asked for: the connection cannot be trusted with another request.
        Origin& origin = *c.origin;
        detach(c);
        dispatch(origin);
        return;
    }
    HttpReplyParser& reply = *c.reply;
    // Set when the parser leaves bytes over: if 120 bytes are read and the reply ends after 100,
    // the reply is still delivered but the connection is not kept, as the other 20 would be taken
    // for the start of the next reply.
    bool extra = false;
    while (reply.state() == HttpReplyParser::State::Reading && c.socket->bytesAvailable() > 0) {
        const QByteArray bytes = c.socket->readAll();
        const std::size_t used =
            reply.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        extra = extra || used < static_cast<std::size_t>(bytes.size());
    }
    switch (reply.state()) {
    case HttpReplyParser::State::Reading:
        return;
    case HttpReplyParser::State::Done:
        replyEnded(c, reply.keepAlive() && !extra && c.socket->bytesAvailable() == 0 &&
                          c.socket->state() == QAbstractSocket::ConnectedState);
        return;
    case HttpReplyParser::State::Failed: {
        const HttpError why = reply.failure() == HttpReplyParser::Failure::BodyLimit ? HttpError::TooLarge
                                                                                     : HttpError::Transport;
        Origin& origin = *c.origin;
        // The detached connection is destroyed at the end of this statement, and its parser with
        // it, so the origin and the reason are read beforehand.
        std::unique_ptr<Job> job = std::move(detach(c)->job);
        dispatch(origin);
        fail(std::move(job), why);
        return;
    }
    }
}

// Handles both errors and plain disconnects. A reply that is complete by now still counts as a
// success, though the connection is not reused.
void HttpPool::closed(Connection& c, QAbstractSocket::SocketError error) {
    Origin& origin = *c.origin;
    if (!c.job) {
        detach(c);
        dispatch(origin);
        return;
    }
    // The bytes that came with the close, then the close itself: it may end a body read to it.
    HttpReplyParser& reply = *c.reply;
    while (reply.state() == HttpReplyParser::State::Reading && c.socket->bytesAvailable() > 0) {
        const QByteArray bytes = c.socket->readAll();
        reply.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    if (reply.state() == HttpReplyParser::State::Done) {
        replyEnded(c, false);
        return;
    }
    // Only a close by the server can mark the end of a body without a stated length; after another
    // error, such as a network failure, the reply stays incomplete and the request fails.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        reply.close();
        if (reply.state() == HttpReplyParser::State::Done) {
            replyEnded(c, false);
            return;
        }
    }
    // Everything needed from the connection is copied out before detach(), because the parser is
    // gone after it.
    const bool tls = c.tlsError || isTlsError(error);
    const bool started = reply.started();
    const HttpReplyParser::Failure failure = reply.failure();
    std::unique_ptr<Job> job = std::move(detach(c)->job);
    if (!started && !tls && error == QAbstractSocket::RemoteHostClosedError && !job->retried) {
        // Closed before any byte of the reply (a kept connection the server let go, as a rule):
        // a GET can go again, once, on a new connection.
        job->retried = true;
        // Opened directly rather than queued, as another idle connection might have been closed by
        // the server too. The original deadline keeps running.
        open(origin, std::move(job));
        return;
    }
    dispatch(origin);
    fail(std::move(job), tls                                              ? HttpError::Tls
                         : failure == HttpReplyParser::Failure::BodyLimit ? HttpError::TooLarge
                                                                          : HttpError::Transport);
}

void HttpPool::replyEnded(Connection& c, bool reusable) {
    Origin& origin = *c.origin;
    // Job and parser are taken out first: the connection must have no job to count as idle, and
    // detach() below destroys it when it is not reusable.
    std::unique_ptr<Job> job = std::move(c.job);
    HttpReplyParser reply = std::move(*c.reply);
    c.reply.reset();
    if (reusable) {
        // Started before the dispatch that follows, so that send() can cancel it if a waiting job
        // takes the connection at once.
        c.idleTimer = startTimer(kIdleMs);
        m_idleTimers[c.idleTimer] = &c;
    } else {
        detach(c);
    }
    const int status = reply.status();
    if (isRedirect(status) && !reply.location().empty()) {
        // Location may be relative: /b received for a request to /a/c leads to /b on the same
        // host.
        const QUrl next = job->address.resolved(QUrl(QString::fromStdString(reply.location())));
        if (!next.isValid() || !sameOrigin(next, job->address) || job->redirects >= kMaxRedirects) {
            dispatch(origin);
            fail(std::move(job), HttpError::Redirect);
            return;
        }
        ++job->redirects;
        job->retried = false;
        job->address = next;
        job->request = requestBytes(job->address, job->headers);
        // Queued with its old deadline timer, so redirects do not extend the time allowed. queue()
        // also dispatches, which serves the other waiting jobs.
        queue(std::move(job), true);
        return;
    }
    dispatch(origin);
    net::HttpReply out;
    // Means that a whole reply arrived, whatever its status: a 404 is ok as well.
    out.ok = true;
    out.status = status;
    out.body = reply.takeBody();
    finish(std::move(job), std::move(out));
}

// Takes a connection out of the pool, closes its socket and returns it so that the caller can
// rescue the job. The reference passed in dies with the returned pointer. Callers dispatch
// afterwards if jobs may be waiting for the place.
std::unique_ptr<HttpPool::Connection> HttpPool::detach(Connection& c) {
    Origin& origin = *c.origin;
    if (c.idleTimer) {
        killTimer(c.idleTimer);
        m_idleTimers.erase(c.idleTimer);
        c.idleTimer = 0;
    }
    auto it = std::find_if(origin.connections.begin(), origin.connections.end(),
                           [&c](const auto& p) { return p.get() == &c; });
    std::unique_ptr<Connection> out = std::move(*it);
    origin.connections.erase(it);
    QAbstractSocket* socket = out->socket;
    // Signals are cut before abort(), which would otherwise call closed() again for the same
    // connection.
    socket->disconnect();
    socket->setProperty("pvDropped", true);
    socket->abort();
    // Inside a handler the socket may be the one emitting the signal, so it must outlive the call.
    if (*m_inHandler > 0) {
        socket->deleteLater();
    } else {
        delete socket;
    }
    out->socket = nullptr;
    if (out->job) {
        out->job->on = nullptr;
    }
    return out;
}

// The single end of a request, good or bad: it stops the deadline and forgets the job before
// calling done, so the callback runs at most once.
void HttpPool::finish(std::unique_ptr<Job> job, net::HttpReply reply) {
    killTimer(job->deadline);
    m_deadlines.erase(job->deadline);
    net::HttpDone done = std::move(job->done);
    const bool heard = !job->alive.expired();
    job.reset();
    // Last: the outcome may send requests, drop its client or even the network.
    if (heard && done) {
        done(std::move(reply));
    }
}

void HttpPool::fail(std::unique_ptr<Job> job, HttpError why) {
    net::HttpReply reply;
    reply.error = why;
    finish(std::move(job), std::move(reply));
}

// Expects an id present in m_deadlines. A job on a connection takes that connection down with it,
// since a late reply would otherwise be read as the answer to the next request; a waiting job just
// leaves the queue.
void HttpPool::timedOut(int timerId) {
    Job* job = m_deadlines[timerId];
    Origin& origin = *job->origin;
    std::unique_ptr<Job> owned;
    if (job->on) {
        owned = std::move(detach(*job->on)->job);
    } else {
        auto it = std::find_if(origin.waiting.begin(), origin.waiting.end(),
                               [job](const auto& p) { return p.get() == job; });
        owned = std::move(*it);
        origin.waiting.erase(it);
    }
    dispatch(origin);
    fail(std::move(owned), HttpError::Timeout);
}

void HttpPool::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (m_deadlines.count(id)) {
        timedOut(id);
        // Returns at once, because the outcome may have destroyed the pool.
        return;
    }
    if (auto it = m_idleTimers.find(id); it != m_idleTimers.end()) {
        // No dispatch is needed: a connection stays idle only when its origin has nothing waiting.
        detach(*it->second);
        return;
    }
    QObject::timerEvent(event);
}

void HttpPool::closeIdle() {
    for (auto& [key, origin] : m_origins) {
        // Collected first, because detach() erases from the vector being walked. Connections that
        // carry a job, including those still connecting, are left alone.
        std::vector<Connection*> idle;
        for (auto& c : origin.connections) {
            if (!c->job) {
                idle.push_back(c.get());
            }
        }
        for (Connection* c : idle) {
            detach(*c);
        }
    }
}

// Counts connecting, busy and idle connections alike, over all origins.
int HttpPool::connectionCount() const {
    int n = 0;
    for (const auto& [key, origin] : m_origins) {
        n += static_cast<int>(origin.connections.size());
    }
    return n;
}

} // namespace pv::qt::detail
