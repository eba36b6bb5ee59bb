/*
 * Fetches one image through the client it owns and reduces the HTTP reply to a success flag and
 * the body, empty on any failure.
 */
#include "platform/net/ImageLoader.h"

#include <utility>

namespace pv::net {

ImageLoader::ImageLoader(std::unique_ptr<HttpClient> client)
    : m_client(std::move(client)) {}

void ImageLoader::load(const std::string& url, ImageDone done) {
    m_client->get(url, {}, [done = std::move(done)](HttpReply reply) {
        const bool ok = reply.ok && reply.status >= 200 && reply.status < 300 && !reply.body.empty();
        done(ok, ok ? std::move(reply.body) : std::string());
    });
}

} // namespace pv::net
