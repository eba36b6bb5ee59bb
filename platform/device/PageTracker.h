#pragma once

// Analytics page views ("/AppLaunch", "/AppFavs" ...) for one analytics account.
//
//   pv::device::HttpPageTracker tracker(settings.analyticsAccount, settings.analyticsCollector,
//                                       http.createClient());
//   tracker.trackPageview("/AppLaunch");
//
// With a collector address each page view goes out as
//   GET <collector>?account=<account>&page=<page>
// (both values URI-component encoded; "&" instead of "?" when the collector address already has a
// query), without the access-key header; the reply is not awaited. Without one, page views are
// only recorded.

#include "platform/net/HttpClient.h"

#include <memory>
#include <string>
#include <vector>

namespace pv::device {

class PageTracker {
public:
    virtual ~PageTracker() = default;
    virtual void trackPageview(const std::string& page) = 0;
};

/// Keeps the page views in order, for tests and for a build without a collector.
class RecordingTracker : public PageTracker {
public:
    explicit RecordingTracker(std::string account)
        : m_account(std::move(account)) {}
    void trackPageview(const std::string& page) override { m_pages.push_back(page); }

    const std::string& account() const { return m_account; }
    const std::vector<std::string>& pages() const { return m_pages; }

private:
    std::string m_account;
    std::vector<std::string> m_pages;
};

class HttpPageTracker : public RecordingTracker {
public:
    /// An empty `collector` sends nothing.
    HttpPageTracker(std::string account, std::string collector, std::unique_ptr<net::HttpClient> client);
    void trackPageview(const std::string& page) override;

    /// The address one page view goes to.
    static std::string pageviewUrl(const std::string& collector, const std::string& account,
                                   const std::string& page);

private:
    std::string m_collector;
    std::unique_ptr<net::HttpClient> m_client;
};

} // namespace pv::device
