#include "platform/device/PageTracker.h"

#include "platform/text/JsText.h"

#include <utility>

namespace pv::device {

HttpPageTracker::HttpPageTracker(std::string account, std::string collector,
                                 std::unique_ptr<net::HttpClient> client)
    : RecordingTracker(std::move(account))
    , m_collector(std::move(collector))
    , m_client(std::move(client)) {}

std::string HttpPageTracker::pageviewUrl(const std::string& collector, const std::string& account,
                                         const std::string& page) {
    std::string url = collector.substr(0, collector.find('#'));
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "account=" + text::encodeURIComponent(account) + "&page=" + text::encodeURIComponent(page);
    return url;
}

void HttpPageTracker::trackPageview(const std::string& page) {
    RecordingTracker::trackPageview(page);
    if (m_collector.empty() || !m_client) {
        return;
    }
    // A lost page view is of no concern to the user: the outcome is ignored.
    m_client->get(pageviewUrl(m_collector, account(), page), {}, [](net::HttpReply) {});
}

} // namespace pv::device
