#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace app {

struct AppServices;

/// The one way the app talks to its web service: a GET of the service script with the query, the
/// access key in the `X-key` header, the body read as text and parsed as JSON. Exactly one outcome
/// arrives per request; a reply that is not JSON is a failure. When the screen that sent it has
/// gone, the outcome is dropped.
///
///     apiRequest req(services);
///     req.send("list_mfg_ids=1", this, [](const apiRequest::Reply& r) { ... }, [] { showError(); });
class apiRequest {
public:
    struct Reply {
        std::string raw;
        pv::json::Value value;
        /// The service's "nothing found": the body is exactly "[]".
        bool isEmptyResult() const { return pv::json::isEmptyReply(raw); }
    };
    using OnReply = std::function<void(const Reply&)>;
    using OnFailure = std::function<void()>;

    static constexpr std::string_view scriptPath = "/api/vesk.pl";

    explicit apiRequest(AppServices& services);
    ~apiRequest();
    apiRequest(const apiRequest&) = delete;
    apiRequest& operator=(const apiRequest&) = delete;

    /// "https://" + host + "/api/vesk.pl?" + query.
    static std::string address(std::string_view host, std::string_view query);

    /// Sends a query built by the caller in its own key order.
    void send(std::string_view query, pv::DisplayObject* owner, OnReply onReply, OnFailure onFailure);
    /// The address with every byte that may not stand in an address as typed percent-encoded: a
    /// blank, `"`, `#`, `<`, `>`, `\`, `^`, `` ` ``, `{`, `|`, `}`, control and non-ASCII bytes, and a
    /// `%` that starts no escape. A well-formed address comes back unchanged, byte for byte.
    ///
    ///     sendable("https://h/api/vesk.pl?find_guns=1&keywords=a b")   // "...keywords=a%20b"
    static std::string sendable(std::string_view address);

    /// Sends a whole stored address again as it stands (a favourite's re-run); only what could
    /// not be sent at all is encoded (see sendable). The access key goes with it only to the
    /// service's own HTTPS address (see isServiceAddress).
    void sendAddress(const std::string& address, pv::DisplayObject* owner, OnReply onReply,
                     OnFailure onFailure);

    /// Reads a finished body: the reply, or nothing when the text is not JSON.
    static std::optional<Reply> readBody(std::string body);

private:
    AppServices& m_services;
    std::shared_ptr<pv::net::HttpClient> m_client;
};

} // namespace app
