#include "app/core/apiRequest.h"

#include "app/core/AppServices.h"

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

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool mustEncode(std::string_view text, size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte <= 0x20 || byte >= 0x7F)
        return true;
    if (byte == '%')
        return !(i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]));
    return std::string_view("\"#<>\\^`{|}").find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

std::string apiRequest::sendable(std::string_view address) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (size_t i = 0; i < address.size(); ++i) {
        if (!mustEncode(address, i)) {
            out += address[i];
            continue;
        }
        const auto byte = static_cast<unsigned char>(address[i]);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

std::optional<apiRequest::Reply> apiRequest::readBody(std::string body) {
    pv::json::Limits limits;
    auto value = pv::json::parse(body, limits);
    if (!value)
        return std::nullopt;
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
    const bool owned = owner != nullptr;
    // A request whose apiRequest goes first ends with it, unheard, like one whose screen went.
    std::vector<pv::net::Header> headers{{"X-key", m_services.settings.accessKey}};
    m_client->get(sendable(address), std::move(headers),
                  [weakOwner, owned, onReply = std::move(onReply),
                   onFailure = std::move(onFailure)](pv::net::HttpReply reply) mutable {
                      if (owned && !weakOwner)
                          return; // the screen that asked has gone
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
