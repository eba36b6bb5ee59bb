/*
 * Sends GET requests and hands the parsed JSON to a callback. send builds a service address from
 * the settings and passes it to sendAddress, which makes it sendable, adds the access key if the
 * address is the service's, and has readBody parse the reply. Unless the owner has gone, a reply
 * runs either onReply or onFailure, if set, not both.
 */
#include "app/core/apiRequest.h"

#include "app/core/AppServices.h"
#include "app/core/serviceAddress.h"
#include "platform/net/SendableAddress.h"

namespace app {

apiRequest::apiRequest(AppServices& services)
    : m_services(services)
    , m_client(services.http.createClient()) {}

apiRequest::~apiRequest() = default;

std::string apiRequest::address(std::string_view host, std::string_view query) {
    std::string url = "https://";
    url += host;
    url += scriptPath;
    url += "?";
    url += query;
    return url;
}

std::string apiRequest::sendable(std::string_view address) {
    return pv::net::makeSendable(address);
}

std::optional<apiRequest::Reply> apiRequest::readBody(std::string body) {
    pv::json::Limits limits;
    auto value = pv::json::parse(body, limits);
    if (!value)
        return std::nullopt;
    // Comes after the parse, because body is moved into the Reply, which keeps the raw text beside
    // its parsed value.
    return Reply{std::move(body), std::move(*value)};
}

void apiRequest::send(std::string_view query, pv::DisplayObject* owner, OnReply onReply,
                      OnFailure onFailure) {
    sendAddress(address(m_services.settings.serviceHost, query), owner, std::move(onReply),
                std::move(onFailure));
}

void apiRequest::sendAddress(const std::string& address, pv::DisplayObject* owner, OnReply onReply,
                             OnFailure onFailure) {
    pv::Weak<pv::DisplayObject> weakOwner(owner);
    // An empty weakOwner could mean that no owner was given or that it has gone; this flag tells
    // them apart, so ownerless requests still get their reply.
    const bool owned = owner != nullptr;
    // A request whose apiRequest goes first ends with it, unheard, like one whose screen went.
    std::string sent = sendable(address);
    // A stored address may name another host or plain HTTP: the key goes to the service alone.
    std::vector<pv::net::Header> headers;
    // Tests the converted address, the very string that is requested, rather than the one passed
    // in.
    if (isServiceAddress(sent, m_services.settings.serviceHost))
        headers.push_back({"X-key", m_services.settings.accessKey});
    m_client->get(sent, std::move(headers),
                  [weakOwner, owned, onReply = std::move(onReply),
                   onFailure = std::move(onFailure)](pv::net::HttpReply reply) mutable {
                      if (owned && !weakOwner)
                          return; // the screen that asked has gone
                      // Stays empty for a failed transfer and for a body that doesn't parse, so
                      // both end in onFailure.
                      std::optional<Reply> parsed;
                      if (reply.ok)
                          parsed = readBody(std::move(reply.body));
                      if (parsed) {
                          if (onReply)
                              onReply(*parsed);
                      } else if (onFailure) {
                          onFailure();
                      }
                  });
}

} // namespace app
