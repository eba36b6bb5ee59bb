#pragma once

// Opens a link outside the app: an offer or banner page in the browser, a store page, the mail
// composer ("mailto:"), the SMS composer ("sms:"). Nothing comes back: the device opens it or not.
//
//   links.open("mailto:" + supportAddress + "?subject=...");

#include <string>
#include <string_view>
#include <vector>

namespace pv::device {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const std::string& url) = 0;
};

/// Keeps every link in the order the app opened them.
class RecordingLinkOpener : public LinkOpener {
public:
    void open(const std::string& url) override { m_links.push_back(url); }
    const std::vector<std::string>& links() const { return m_links; }
    void clear() { m_links.clear(); }

private:
    std::vector<std::string> m_links;
};

/// Whether a link may leave the app: only web pages (http, https), mail and SMS. Banner and offer
/// links come from the web service, and a "file:" or other scheme would hand a local file or an
/// arbitrary handler to the device.
bool isOpenableLink(std::string_view url);

} // namespace pv::device
