#pragma once

// HTTP GET with request headers, the app's one way to reach the network.
//
//   m_client->get(address, {{"X-key", accessKey}}, m_life.guard([this](pv::net::HttpReply reply) {
//       if (!reply.ok) { showError(); return; }
//       auto value = pv::json::parse(reply.body);
//   }));
//
// Each caller keeps a client of its own. The outcome of a request arrives exactly once, later, on
// the app's thread, never inside get() itself. A request is never cancelled; when the client is
// destroyed first, its outstanding outcomes are dropped unheard. The HTTP status is not examined:
// a completed reply with a body is ok, whatever its status.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pv::net {

struct Header {
    std::string name, value;
};

/// Why a request failed. Only for diagnostics and tests: the app shows the fact of failure, never
/// the reason.
enum class HttpError {
    None,      ///< a reply arrived
    Transport, ///< no connection, host not found, connection lost, unsupported address
    Timeout,   ///< the request's own time-out fired
    TooLarge,  ///< the body passed the size limit
    Tls,       ///< the peer could not be verified
    Redirect,  ///< a redirect that the client does not follow
};

struct HttpReply {
    bool ok = false;  ///< false: transport failure, nothing else is meaningful
    std::string body; ///< the body's bytes as received
    int status = 0;   ///< HTTP status of a reply; 0 on failure
    HttpError error = HttpError::None;
};

using HttpDone = std::function<void(HttpReply)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void get(const std::string& url, std::vector<Header> headers, HttpDone done) = 0;
};

/// Makes the clients: one per screen, row or service that sends requests.
class HttpClientFactory {
public:
    virtual ~HttpClientFactory() = default;
    virtual std::unique_ptr<HttpClient> createClient() = 0;
};

} // namespace pv::net
