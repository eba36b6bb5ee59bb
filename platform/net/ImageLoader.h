#pragma once

// Downloads one image as plain bytes: no request headers (the access key goes only to the web
// service), any address the caller names. Decoding is the display side's business.
//
//   m_loader = std::make_unique<pv::net::ImageLoader>(factory.createClient());
//   m_loader->load(imageUrl, [this](bool ok, std::string bytes) { if (ok) showImage(bytes); });
//
// Destroying the loader drops the outcome of a load still under way.

#include "platform/net/HttpClient.h"

#include <functional>
#include <memory>
#include <string>

namespace pv::net {

class ImageLoader {
public:
    using ImageDone = std::function<void(bool ok, std::string bytes)>;

    explicit ImageLoader(std::unique_ptr<HttpClient> client);

    /// ok only for a completed reply with a 2xx status and a non-empty body: an error page is
    /// not an image.
    void load(const std::string& url, ImageDone done);

private:
    std::unique_ptr<HttpClient> m_client;
};

} // namespace pv::net
