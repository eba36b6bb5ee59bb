/*
 * Runs a local service with two listeners: HTTPS for API queries, plain HTTP for banners, offer
 * pages, page views and control calls. start prepares keys, certificates, offers and logs, brings
 * up HTTP and then HTTPS, and writes settings with the bound ports. An API request goes through
 * handleApi, where a pending fault may replace or delay the reply that answer would give.
 * frontMutex guards the HTTPS listener, stopMutex the waits and statsMutex the counters. After the
 * faults change, syncRefusal must run so that the HTTPS listener matches them.
 */
#include "service/Service.h"

#include "service/Api.h"
#include "service/Credentials.h"
#include "service/PngImage.h"
#include "service/Query.h"
#include "service/RequestLog.h"
#include "service/SecretFile.h"
#include "service/SettingsFile.h"
#include "service/TlsIdentity.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace pv::service {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr const char* kHost = "127.0.0.1";
// The library keeps a worker on a connection while it is kept alive, idle or not, so this bounds
// how many connections one listener serves at once.
constexpr std::size_t kWorkerThreads = 32;

// Reads the target as it was sent, because Query does its own decoding and needs the original
// order of the pairs. The library's parsed parameters sit in a multimap, which loses that order.
std::string rawQueryOf(const httplib::Request& req) {
    const std::size_t q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

// Creates each level in turn: "/a/b" makes "/a", then "/a/b". The i > 0 test skips the leading
// slash, and a level that exists already is accepted. Mode 0700 keeps the directory to its owner,
// since generated keys are stored in it. An empty path fails with the error from mkdir.
bool makeDirectory(const std::string& path, std::string& error) {
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                error = "cannot create " + partial + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    return true;
}

// realpath needs an existing path, so callers create the directory or file first. Otherwise the
// path comes back as it was given.
std::string absolutePath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) {
        return buf;
    }
    return path;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Escapes both texts itself, so callers pass plain text; markup in them would show up as text.
std::string htmlPage(std::string_view title, std::string_view body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
           "</title></head>\n<body><h1>" + htmlEscape(title) + "</h1>\n<p>" + htmlEscape(body) +
           "</p></body></html>\n";
}

// A key sent twice keeps its first place but its last value, because the assignment overwrites:
// "a=1&a=2" gives {"a":"2"}. Query::get, by contrast, returns the first.
Json queryPairs(const Query& query) {
    Json out = Json::object();
    for (const auto& [k, v] : query.pairs()) {
        out[k] = v;
    }
    return out;
}

// A reply too large for the app: a valid JSON array of offers, streamed rather than held.
class LargeBody {
public:
    LargeBody(const std::string& element, std::size_t megabytes)
        : m_unit(element + ",") {
        // "[" + count elements joined by "," + "]", at least the size asked for.
        const std::size_t target = std::max<std::size_t>(megabytes * 1024 * 1024, m_unit.size() + 1);
        // Rounds the count up, then counts two brackets less the comma that the last element does
        // not need. With a 10-byte unit and 1 MiB (1048576) the count is 104858 and the total
        // 1048581. The maximum above leaves room for one element even when zero megabytes are
        // asked for.
        m_count = (target - 1 + m_unit.size() - 1) / m_unit.size();
        m_total = 2 + m_count * m_unit.size() - 1;
    }
    std::size_t size() const { return m_total; }
    // Writes up to max bytes from offset.
    std::string piece(std::size_t offset, std::size_t max) const {
        // Each byte follows from its position alone, so calls need no shared cursor. The element
        // "{}" makes the unit "{},", and two of them give "[{},{}]", with the closing bracket
        // where the last comma would fall. The offset must not exceed size(), since end - offset
        // is unsigned.
        std::string out;
        const std::size_t end = std::min(m_total, offset + max);
        out.reserve(end - offset);
        for (std::size_t p = offset; p < end; ++p) {
            if (p == 0) {
                out.push_back('[');
            } else if (p == m_total - 1) {
                out.push_back(']');
            } else {
                out.push_back(m_unit[(p - 1) % m_unit.size()]);
            }
        }
        return out;
    }

private:
    std::string m_unit;
    std::size_t m_count = 0;
    std::size_t m_total = 0;
};

// stop() only acts on a server that has begun listening, so a start waits for that.
void waitUntilRunning(const httplib::Server& server) {
    // Gives up after about five seconds, so a listener that fails to run does not hang the caller.
    for (int i = 0; i < 5000 && !server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

// The state shared by the listener threads and the control calls. prepare fills in fixture,
// credentials, tls and stateDir before a listener runs; afterwards they are read without a lock.
struct Service::Impl {
    ServiceOptions options;
    Fixture fixture;
    Credentials credentials;
    FaultPlan faults;
    RequestLog requestLog;
    RequestLog pageViewLog;
    TlsFiles tls;
    std::string stateDir;
    std::string settingsPath;
    // Read by the request threads while a restart of the HTTPS side writes them.
    std::atomic<int> port = 0;
    std::atomic<int> httpPort = 0;

    // The HTTPS side can be taken down and brought back on the same port ("all=refused").
    std::mutex frontMutex;
    // frontMutex covers this pointer, the flag and the thread. startHttps and stopHttps do not
    // lock it themselves: their callers must hold it. A null pointer means that the HTTPS side is
    // down.
    std::unique_ptr<httplib::SSLServer> https;
    bool httpsStranger = false; // the listener shows the stranger's certificate
    std::thread httpsThread;
    httplib::Server http;
    std::thread httpThread;

    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopping = false;
    // A generation number: raising it ends the waits under way but not those that begin later, so
    // nothing has to be reset.
    long wakeups = 0;

    // Guards the counters, the connection tables and the page views below.
    std::mutex statsMutex;
    long requests = 0;
    long apiRequests = 0;
    long keyMismatches = 0;
    std::set<std::pair<std::string, int>> connections;
    // Open HTTPS connections by socket, so that a stop need not wait out their keep-alive time.
    std::map<int, std::pair<std::string, int>> openSockets;
    std::vector<Json> pageViews;

    explicit Impl(ServiceOptions o)
        : options(std::move(o)) {}

    bool prepare(std::string& error);
    bool startHttps(int wanted, bool stranger, std::string& error);
    void stopHttps();
    void syncRefusal();
    void configure(httplib::Server& server, int keepAliveSeconds);
    void routeHttps(httplib::SSLServer& server);
    void routeHttp();
    void handleApi(const httplib::Request& req, httplib::Response& res);
    void applyFault(const Fault& fault, const httplib::Request& req, httplib::Response& res,
                    const Query& query, bool& handled, std::string& note);
    void answer(const httplib::Request& req, httplib::Response& res, const Query& query);
    void noteRequest(const httplib::Request& req, bool api);
    void shutDownOpenSockets();
    bool sleepFor(long ms);
    void handleCollect(const httplib::Request& req, httplib::Response& res);
    void handleControlFault(const httplib::Request& req, httplib::Response& res);
    Json stats();
    void resetStats();
};

// The order matters: the directory must exist before its absolute path can be resolved, and the
// generated keys, the TLS files and the logs are all placed under that path.
bool Service::Impl::prepare(std::string& error) {
    if (!makeDirectory(options.stateDir, error)) {
        return false;
    }
    stateDir = absolutePath(options.stateDir);
    // A key file named in the options has to load. If it does not, the start fails and no keys are
    // generated in its place.
    if (!options.keyFile.empty()) {
        auto loaded = loadCredentials(options.keyFile, error);
        if (!loaded) {
            return false;
        }
        credentials = *loaded;
    } else {
        const std::string keyPath = stateDir + "/keys.json";
        std::string ignored;
        // A failed load is taken as a first run: its error text is dropped, and new keys are
        // generated and saved so that a later start can load the same ones.
        auto loaded = loadCredentials(keyPath, ignored);
        if (!loaded) {
            loaded = generateCredentials();
            if (!loaded) {
                error = "cannot draw random bytes for the access key";
                return false;
            }
            if (!saveCredentials(keyPath, *loaded, error)) {
                return false;
            }
        }
        credentials = *loaded;
    }
    if (!prepareTlsIdentity(stateDir, tls, error)) {
        return false;
    }
    fixture = Fixture::generate(options.seed);
    // The rules are in place before a listener runs. Those that concern the HTTPS listener itself
    // take effect in start, through syncRefusal.
    for (const auto& rule : options.faults) {
        faults.set(rule);
    }
    return requestLog.open(stateDir + "/requests.jsonl", error) &&
           pageViewLog.open(stateDir + "/pageviews.jsonl", error);
}

void Service::Impl::configure(httplib::Server& server, int keepAliveSeconds) {
    server.set_tcp_nodelay(true);
    // The defaults (5 requests per connection) would make the app open a new connection every
    // few requests of its start-up chain.
    server.set_keep_alive_max_count(10000);
    server.set_keep_alive_timeout(keepAliveSeconds);
    server.set_payload_max_length(64 * 1024);
    // The library owns the pool this returns and deletes it when listening ends, so each call must
    // give a new one.
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
}

// Makes a new server for each start and stores it in the members after the bind has succeeded, so
// a failure leaves https as it was. A wanted port of 0 lets the system choose; a restart passes
// the earlier port.
bool Service::Impl::startHttps(int wanted, bool stranger, std::string& error) {
    auto server =
        std::make_unique<httplib::SSLServer>(stranger ? tls.strangerCert.c_str() : tls.serverCert.c_str(),
                                             stranger ? tls.strangerKey.c_str() : tls.serverKey.c_str());
    if (!server->is_valid()) {
        error = "cannot load the server certificate";
        return false;
    }
    // Short: the HTTP library waits out an idle connection's keep-alive before "all=refused" or
    // "all=badcert" can take this side down, and a connection that opened without a request is
    // not among those shut at once.
    configure(*server, 2);
    routeHttps(*server);
    int bound = 0;
    if (wanted == 0) {
        bound = server->bind_to_any_port(kHost);
    } else {
        // A port that was just let go may take a moment to be free again.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // Fifty tries with 20 ms after each failure allow about one second in all.
            if (server->bind_to_port(kHost, wanted)) {
                bound = wanted;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // A failed bind_to_any_port gives -1 and a loop without success leaves 0, so one test covers
    // both.
    if (bound <= 0) {
        error = "cannot listen on " + std::string(kHost) + ":" + std::to_string(wanted);
        return false;
    }
    // The number is kept when the listener goes down, so syncRefusal can ask for the same port and
    // the settings already written stay right.
    port = bound;
    httpsStranger = stranger;
    httplib::SSLServer* raw = server.get();
    https = std::move(server);
    // The thread borrows the server through a plain pointer. That holds because stopHttps joins
    // the thread before it frees the server.
    httpsThread = std::thread([raw] { raw->listen_after_bind(); });
    waitUntilRunning(*raw);
    return true;
}

// Stops listening, shuts the known sockets so that workers do not sit out idle connections, joins
// the thread and then frees the server. The join waits for the workers too, so this must not run
// on an HTTPS worker, which would wait for itself; the control calls arrive over HTTP. Without a
// server it does nothing.
void Service::Impl::stopHttps() {
    if (!https) {
        return;
    }
    https->stop();
    shutDownOpenSockets();
    if (httpsThread.joinable()) {
        httpsThread.join();
    }
    https.reset();
}

// Compares the listener with the current faults and changes it only where they differ. When a
// stranger's certificate is asked for while the usual one is shown, both blocks run: the server is
// taken down and comes back on the same port with the other certificate. A refusal runs the first
// block alone, and lifting it runs the second.
void Service::Impl::syncRefusal() {
    std::lock_guard lock(frontMutex);
    const bool refuse = faults.refusingAll();
    const bool stranger = faults.strangerCert();
    if (https && (refuse || stranger != httpsStranger)) {
        {
            // Ends the delays under way first; otherwise the join in stopHttps would wait until
            // the longest of them had passed.
            std::lock_guard stopLock(stopMutex);
            ++wakeups;
        }
        stopCv.notify_all();
        stopHttps();
    }
    if (!refuse && !https) {
        std::string error;
        // This function returns nothing, so a failed restart goes to the request log. https stays
        // null, and the next call tries again.
        if (!startHttps(port, stranger, error)) {
            Json entry;
            entry["time"] = utcTimestamp();
            entry["event"] = "https listener not restarted: " + error;
            requestLog.write(entry);
        }
    }
}

// True when the full time has passed, false when a stop or a listener change cut it short. The
// count is read under the lock that the wait releases, so a wakeup cannot slip in between, and the
// condition filters out spurious ones.
bool Service::Impl::sleepFor(long ms) {
    std::unique_lock lock(stopMutex);
    const long seen = wakeups;
    return !stopCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping || wakeups != seen; });
}

void Service::Impl::noteRequest(const httplib::Request& req, bool api) {
    std::lock_guard lock(statsMutex);
    ++requests;
    if (api) {
        ++apiRequests;
        // Each connection has its own client port, so the pairs count the connections.
        connections.emplace(req.remote_addr, req.remote_port);
    }
    // The pointer is null for requests on the plain HTTP side, which are left out of the table.
    if (req.ssl) {
        if (const int fd = SSL_get_fd(req.ssl); fd >= 0) {
            // Entries are not removed when a connection closes. A later connection with the same
            // descriptor overwrites its entry, and shutDownOpenSockets checks the rest.
            openSockets[fd] = {req.remote_addr, req.remote_port};
        }
    }
}

void Service::Impl::shutDownOpenSockets() {
    std::lock_guard lock(statsMutex);
    for (const auto& [fd, peer] : openSockets) {
        // The socket may have closed and its number been reused: only a socket that still joins
        // this port to the same peer is shut.
        sockaddr_storage local{};
        sockaddr_storage remote{};
        socklen_t localLen = sizeof local;
        socklen_t remoteLen = sizeof remote;
        // A descriptor that has been closed, or now belongs to a file, fails one of these calls
        // and is skipped. The listener is bound to an IPv4 address, so other families cannot be
        // its connections.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLen) != 0 ||
            local.ss_family != AF_INET || remote.ss_family != AF_INET) {
            continue;
        }
        const auto& l = reinterpret_cast<const sockaddr_in&>(local);
        const auto& r = reinterpret_cast<const sockaddr_in&>(remote);
        char address[INET_ADDRSTRLEN] = {0};
        ::inet_ntop(AF_INET, &r.sin_addr, address, sizeof address);
        // The address structures hold ports in network byte order, while the table holds them in
        // host order. The socket is shut down but not closed, because its descriptor still belongs
        // to the library's worker, which closes it on its way out.
        if (ntohs(l.sin_port) == port && ntohs(r.sin_port) == peer.second && peer.first == address) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    openSockets.clear();
}

// Reads all the numbers under one lock, so they belong to the same moment.
Json Service::Impl::stats() {
    std::lock_guard lock(statsMutex);
    Json out;
    out["requests"] = requests;
    out["apiRequests"] = apiRequests;
    out["connections"] = connections.size();
    out["keyMismatches"] = keyMismatches;
    out["pageViews"] = pageViews.size();
    return out;
}

// openSockets is left alone: those connections may still be open, and a later stop has to find
// them.
void Service::Impl::resetStats() {
    std::lock_guard lock(statsMutex);
    requests = 0;
    apiRequests = 0;
    keyMismatches = 0;
    connections.clear();
    pageViews.clear();
}

// Decides on access first, so the offers are not searched for a refused request. A missing key
// header is passed on as "no value", distinct from a header that is present but empty.
void Service::Impl::answer(const httplib::Request& req, httplib::Response& res, const Query& query) {
    const std::optional<std::string> key =
        req.has_header("X-key") ? std::optional<std::string>(req.get_header_value("X-key")) : std::nullopt;
    ApiReply reply;
    switch (checkAccess(credentials, key, query)) {
    case Access::BadKey:
        reply = errorReply(403, "bad key");
        break;
    case Access::BadPass:
        reply = errorReply(403, "bad pass");
        break;
    case Access::Granted: {
        // Carries the root of the plain HTTP side with the port that was really bound, as the
        // system may have chosen it.
        const ApiContext context{"http://" + std::string(kHost) + ":" + std::to_string(httpPort) + "/"};
        reply = answerQuery(fixture, query, context);
        break;
    }
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
}

// handled tells handleApi whether the reply is finished. The delay and certificate modes set it
// back to false, so the usual answer follows. The modes with a fixed body do not check access, so
// a request with a wrong key gets them as well; the cut and large modes call answer first and
// build on its result. note carries the mode's name to the log.
void Service::Impl::applyFault(const Fault& fault, const httplib::Request& req, httplib::Response& res,
                               const Query& query, bool& handled, std::string& note) {
    handled = true;
    note = std::string(faultModeName(fault.mode));
    switch (fault.mode) {
    case FaultMode::Refused:
    case FaultMode::Close: {
        // No byte of a reply: the socket is shut here, and the library's own write then fails.
        const int fd = req.ssl ? SSL_get_fd(req.ssl) : -1;
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
        }
        // Gives the log entry a status for this request.
        res.status = 500;
        return;
    }
    case FaultMode::Cut: {
        answer(req, res, query);
        // The provider runs after this function has returned, so it shares ownership of the text.
        // res.body is emptied because the library would send it in place of the provider, and the
        // old Content-Type is erased because setting the provider adds another.
        auto body = std::make_shared<std::string>(res.body);
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        res.headers.erase("Content-Type");
        // The full length is announced, half of it is sent, then the connection ends.
        res.set_content_provider(body->size(), type,
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // With a body of 101 bytes, the first call sends 50; the next
                                     // comes with offset 50 and returns false, which makes the
                                     // library drop the connection with 51 bytes owed.
                                     const std::size_t half = body->size() / 2;
                                     if (offset < half) {
                                         sink.write(body->data() + offset, half - offset);
                                         return true;
                                     }
                                     return false;
                                 });
        return;
    }
    case FaultMode::Html:
        res.status = 500;
        res.set_content(
            htmlPage("500 Internal Server Error", "The server met an error and could not answer."),
            "text/html; charset=utf-8");
        return;
    case FaultMode::Delay:
        handled = false;
        // The argument is in milliseconds. A stop or a listener change ends the wait early, and
        // the answer is still made.
        sleepFor(fault.arg);
        return;
    case FaultMode::BadCert:
        // Only a client that trusts the stranger gets here: it is answered as usual.
        handled = false;
        return;
    case FaultMode::Empty:
        res.set_content("[]", "application/json");
        return;
    case FaultMode::Blank:
        // Equal to "[]" for a JSON parser, but not for a client that compares the text.
        res.set_content("[ ]", "application/json");
        return;
    case FaultMode::Invalid:
        // Ends inside a string, with the object and the array still open, so a parser has to
        // reject it.
        res.set_content("[{\"id\": 1, \"descr\": \"unterminated", "application/json");
        return;
    case FaultMode::Large: {
        // The family's own first element repeated, so that the reply has the shape its request
        // expects; an offer when the family's answer has none.
        answer(req, res, query);
        std::string element = fixture.offers.empty() ? "{}" : offerJson(fixture.offers.front()).dump();
        if (res.status == 200) {
            // With exceptions turned off, a body that does not parse gives a discarded value,
            // which is not an array, so the offer chosen above stays in use.
            const auto usual = nlohmann::json::parse(res.body, nullptr, false);
            if (usual.is_array() && !usual.empty()) {
                element = usual.front().dump();
            }
        }
        res.body.clear();
        res.headers.erase("Content-Type");
        res.status = 200;
        // The argument is the size in megabytes. The provider shares ownership of the body, which
        // has to outlive this call.
        auto body = std::make_shared<LargeBody>(element, static_cast<std::size_t>(fault.arg));
        res.set_content_provider(body->size(), "application/json",
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     const std::string piece =
                                         body->piece(offset, std::min<std::size_t>(length, 1 << 16));
                                     // At most 64 KiB per call; the library comes back with the
                                     // next offset until the announced size is reached.
                                     sink.write(piece.data(), piece.size());
                                     return true;
                                 });
        return;
    }
    case FaultMode::Error:
        // No status is set here, so the library sends 200 and the client has to find the error in
        // the body.
        res.set_content("{\"error\":\"service busy\"}", "application/json");
        return;
    }
}

void Service::Impl::handleApi(const httplib::Request& req, httplib::Response& res) {
    const auto started = Clock::now();
    const std::string raw = rawQueryOf(req);
    const Query query = Query::parse(raw);
    const std::string family = query.family();
    // Serves the counter and the log. Whether the request is let in is decided separately, by
    // checkAccess in answer.
    const bool keyOk =
        req.has_header("X-key") && constantTimeEquals(req.get_header_value("X-key"), credentials.accessKey);
    // Comes before the fault, so that a delayed request is counted and its socket is known to a
    // stop that happens during the wait.
    noteRequest(req, true);
    if (!keyOk) {
        std::lock_guard lock(statsMutex);
        ++keyMismatches;
    }

    std::string note;
    bool handled = false;
    // A first key that is not a query family is passed on as an empty name.
    if (auto fault = faults.take(isQueryFamily(family) ? family : std::string())) {
        applyFault(*fault, req, res, query, handled, note);
    }
    if (!handled) {
        answer(req, res, query);
    }

    Json entry;
    entry["time"] = utcTimestamp();
    entry["listener"] = "https";
    entry["method"] = req.method;
    entry["path"] = req.path;
    entry["query"] = redactQuery(raw);
    entry["family"] = family;
    entry["keyOk"] = keyOk;
    entry["keyHeader"] = req.has_header("X-key");
    entry["host"] = req.get_header_value("Host");
    // The value of "pw" is masked in the logged query, so this field is how the log shows whether
    // it was right.
    if (query.has("pw")) {
        entry["passOk"] = constantTimeEquals(query.valueOr("pw", ""), credentials.pass);
    }
    entry["status"] = res.status;
    if (!note.empty()) {
        entry["fault"] = note;
    }
    entry["conn"] = req.remote_addr + ":" + std::to_string(req.remote_port);
    // Includes a fault's delay but not the sending of a cut or large body, which happens after
    // this handler returns.
    entry["ms"] = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    requestLog.write(entry);
}

void Service::Impl::routeHttps(httplib::SSLServer& server) {
    server.Get("/api/vesk.pl",
               [this](const httplib::Request& req, httplib::Response& res) { handleApi(req, res); });
    // Anything else gets a JSON 404, logged like the rest.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A streamed reply has an empty body but a length, so both are tested; otherwise a cut
        // reply with an error status would be overwritten here.
        if (res.body.empty() && res.content_length_ == 0) {
            res.set_content(errorReply(res.status, "not found").body, "application/json");
        }
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (req.path == "/api/vesk.pl") {
            return; // logged by the handler, with the fault and key check
        }
        // Adds to the total but not to the API count, and records the socket for a later stop.
        noteRequest(req, false);
        Json entry;
        entry["time"] = utcTimestamp();
        entry["listener"] = "https";
        entry["method"] = req.method;
        entry["path"] = req.path;
        entry["query"] = redactQuery(rawQueryOf(req));
        entry["keyHeader"] = req.has_header("X-key");
        entry["host"] = req.get_header_value("Host");
        entry["status"] = res.status;
        requestLog.write(entry);
    });
}

void Service::Impl::handleCollect(const httplib::Request& req, httplib::Response& res) {
    Query query = Query::parse(rawQueryOf(req));
    if (req.method == "POST") {
        Query form = Query::parse(req.body);
        std::vector<Query::Pair> pairs = query.pairs();
        // Form pairs go after those of the address, and queryPairs keeps the last value, so the
        // form wins: "?a=1" with the body "a=2" is stored as "2".
        pairs.insert(pairs.end(), form.pairs().begin(), form.pairs().end());
        query = Query(std::move(pairs));
    }
    Json view;
    view["time"] = utcTimestamp();
    view["method"] = req.method;
    view["params"] = queryPairs(query);
    pageViewLog.write(view);
    {
        // The log file has a lock of its own, so this one is held for the list alone.
        std::lock_guard lock(statsMutex);
        pageViews.push_back(view);
    }
    res.status = 204;
}

void Service::Impl::handleControlFault(const httplib::Request& req, httplib::Response& res) {
    const auto param = [&req](const char* name) {
        return req.has_param(name) ? req.get_param_value(name) : "";
    };
    std::string error;
    // "once" is the count's other name; on its own it means one request.
    std::string count = param("count");
    if (count.empty() && req.has_param("once")) {
        // "once" alone gives "1" and "once=3" gives "3". A count that is not empty takes
        // precedence over both.
        count = param("once").empty() ? "1" : param("once");
    }
    auto rule = makeFaultRule(param("family"), param("mode"), param("arg"), count, error);
    if (!rule) {
        res.status = 400;
        res.set_content(errorReply(400, error).body, "application/json");
        return;
    }
    faults.set(*rule);
    // Done before the reply, so by the time the caller reads "ok" the listener has been taken down
    // or a restart has been tried.
    syncRefusal();
    Json out;
    out["ok"] = true;
    out["faults"] = faults.describe();
    res.set_content(out.dump(), "application/json");
}

void Service::Impl::routeHttp() {
    // The pattern admits a single digit from 1 to 4, so the conversion cannot fail and the slot is
    // in range.
    http.Get(R"(/banners/([1-4])\.png)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(bannerPng(std::stoi(req.matches[1])), "image/png");
    });
    http.Get(R"(/promo/([1-4]))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(htmlPage("Pluvenar partner offer " + std::string(req.matches[1]),
                                 "This page stands in for a banner's advertiser."),
                        "text/html; charset=utf-8");
    });
    // The offer redirect: the offer id, then the product line's suffix (none for ammunition).
    http.Get(R"(/(\d+)(/gu|/ma|/bu|/br|/po|/pr|/re)?)",
             [this](const httplib::Request& req, httplib::Response& res) {
                 const Offer* offer = nullptr;
                 // The pattern allows more digits than a long can hold. stol then throws, offer
                 // stays null and the client gets the 404 page.
                 try {
                     offer = fixture.findOffer(std::stol(req.matches[1]));
                 } catch (...) {
                 }
                 // A group that did not match gives an empty string, which suits a line without a
                 // suffix. The id and the suffix must agree: a known id with another line's suffix
                 // gets a 404.
                 const std::string suffix = req.matches[2];
                 if (!offer || redirectSuffix(offer->kind) != suffix) {
                     res.status = 404;
                     res.set_content(htmlPage("Offer not found", "This offer is no longer listed."),
                                     "text/html; charset=utf-8");
                     return;
                 }
                 res.set_redirect("/store/" + std::to_string(offer->id), 302);
             });
    http.Get(R"(/store/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        const Offer* offer = nullptr;
        try {
            offer = fixture.findOffer(std::stol(req.matches[1]));
        } catch (...) {
        }
        if (!offer) {
            res.status = 404;
            res.set_content(htmlPage("Offer not found", "This offer is no longer listed."),
                            "text/html; charset=utf-8");
            return;
        }
        res.set_content(htmlPage(offer->descr, offer->retailerName + ": $" + offer->price),
                        "text/html; charset=utf-8");
    });
    http.Get("/collect",
             [this](const httplib::Request& req, httplib::Response& res) { handleCollect(req, res); });
    http.Post("/collect",
              [this](const httplib::Request& req, httplib::Response& res) { handleCollect(req, res); });

    const auto controlFault = [this](const httplib::Request& req, httplib::Response& res) {
        handleControlFault(req, res);
    };
    http.Get("/control/fault", controlFault);
    http.Post("/control/fault", controlFault);
    const auto controlReset = [this](const httplib::Request&, httplib::Response& res) {
        // The faults must be cleared before syncRefusal reads them; that is what brings back a
        // refused listener or the usual certificate.
        faults.clear();
        resetStats();
        syncRefusal();
        res.set_content("{\"ok\":true}", "application/json");
    };
    http.Get("/control/reset", controlReset);
    http.Post("/control/reset", controlReset);
    http.Get("/control/faults", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(faults.describe().dump(), "application/json");
    });
    http.Get("/control/stats", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(stats().dump(), "application/json");
    });
    http.Get("/control/pageviews", [this](const httplib::Request&, httplib::Response& res) {
        Json list = Json::array();
        {
            // The list is copied under the lock and turned into text after it is released, so
            // requests do not wait for that.
            std::lock_guard lock(statsMutex);
            for (const auto& v : pageViews) {
                list.push_back(v);
            }
        }
        res.set_content(list.dump(), "application/json");
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The 404 pages written by the offer handlers have a body and are kept.
        if (res.body.empty()) {
            res.set_content(htmlPage(std::to_string(res.status), "Nothing here."),
                            "text/html; charset=utf-8");
        }
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // Runs after the handler, so a stats reply does not count its own request, and a reset is
        // itself the first request counted afterwards.
        noteRequest(req, false);
        Json entry;
        entry["time"] = utcTimestamp();
        entry["listener"] = "http";
        entry["method"] = req.method;
        entry["path"] = req.path;
        entry["query"] = redactQuery(rawQueryOf(req));
        // Whether the access key came along, never the key itself.
        entry["keyHeader"] = req.has_header("X-key");
        entry["host"] = req.get_header_value("Host");
        entry["status"] = res.status;
        requestLog.write(entry);
    });
}

Service::Service(ServiceOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {}

// stop returns at once when it has already run, so an explicit call before this one does no harm.
Service::~Service() {
    stop();
}

// When this returns false, a listener that is already up keeps running until stop or the
// destructor takes it down.
bool Service::start(std::string& error) {
    Impl& d = *m_impl;
    if (!d.prepare(error)) {
        return false;
    }
    // The plain side cannot shut its idle connections at a stop, so they are let go sooner.
    d.configure(d.http, 2);
    d.routeHttp();
    // Port 0 asks for a free one. The plain side is bound before HTTPS starts because API replies
    // carry its port. A failed bind gives -1, which the test below catches.
    d.httpPort = d.options.httpPort == 0
                     ? d.http.bind_to_any_port(kHost)
                     : (d.http.bind_to_port(kHost, d.options.httpPort) ? d.options.httpPort : -1);
    if (d.httpPort <= 0) {
        error = "cannot listen on " + std::string(kHost) + ":" + std::to_string(d.options.httpPort);
        return false;
    }
    // d refers to the Impl on the heap, not to a local object, and stop joins this thread before
    // the Impl goes away.
    d.httpThread = std::thread([&d] { d.http.listen_after_bind(); });
    waitUntilRunning(d.http);
    {
        std::lock_guard lock(d.frontMutex);
        if (!d.startHttps(d.options.port, false, error)) {
            return false;
        }
    }
    // "all=refused" or "all=badcert" from the command line: the port is chosen, then let go or
    // taken over by the stranger.
    d.syncRefusal();

    // Filled in after both binds, when the ports are known. The HTTPS port is right even if
    // syncRefusal has just taken that side down.
    SettingsInputs inputs{d.port.load(), d.httpPort.load(), d.tls.caCert, d.credentials};
    d.settingsPath = d.stateDir + "/settings.json";
    if (!writeSettings(d.settingsPath, inputs, error)) {
        return false;
    }
    if (!d.options.settingsOut.empty() && !writeSettings(d.options.settingsOut, inputs, error)) {
        return false;
    }
    // Written last, because it names the ports and the settings file that the steps above settle.
    return writeTextFile(d.stateDir + "/endpoint.json", endpoint().dump(2) + "\n", error);
}

void Service::stop() {
    Impl& d = *m_impl;
    {
        std::lock_guard lock(d.stopMutex);
        if (d.stopping) {
            return;
        }
        // Set before the listeners go down, so that delayed requests give up their wait and the
        // joins below do not sit it out.
        d.stopping = true;
    }
    d.stopCv.notify_all();
    {
        // stopMutex has been released by now. syncRefusal takes it while holding frontMutex, so
        // holding both here in the other order could deadlock.
        std::lock_guard lock(d.frontMutex);
        d.stopHttps();
    }
    d.http.stop();
    if (d.httpThread.joinable()) {
        d.httpThread.join();
    }
    // Workers write log entries until they end, so the logs are closed after both listener threads
    // have been joined.
    d.requestLog.close();
    d.pageViewLog.close();
}

int Service::port() const {
    return m_impl->port;
}

int Service::httpPort() const {
    return m_impl->httpPort;
}

nlohmann::ordered_json Service::endpoint() const {
    const Impl& d = *m_impl;
    Json out;
    out["port"] = d.port.load();
    out["httpPort"] = d.httpPort.load();
    out["caFile"] = d.tls.caCert;
    out["state"] = d.stateDir;
    // The path can be resolved here because start calls this after the settings file has been
    // written.
    out["settings"] = d.options.settingsOut.empty() ? d.settingsPath : absolutePath(d.options.settingsOut);
    out["requestLog"] = d.stateDir + "/requests.jsonl";
    return out;
}

} // namespace pv::service
