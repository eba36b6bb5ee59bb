// The target of the HTTP client's reply parser: the fuzzed bytes are what a server sent on the
// connection. The first byte picks the limits and the size of the pieces they arrive in.

#include "FuzzCheck.h"

#include "platform/net/HttpReplyParser.h"

#include <algorithm>
#include <string>

namespace pvfuzz {

namespace {

using pv::net::HttpReplyParser;

struct Read {
    HttpReplyParser::State state;
    HttpReplyParser::Failure failure;
    int status;
    bool keepAlive;
    bool started;
    std::string body;
    std::size_t used;
};

Read readAll(std::string_view bytes, std::size_t piece, HttpReplyParser::Limits limits, bool close) {
    HttpReplyParser p(limits);
    std::size_t used = 0;
    for (std::size_t at = 0; at < bytes.size() && p.state() == HttpReplyParser::State::Reading; at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        const std::size_t took = p.feed(part);
        PV_FUZZ_CHECK(took <= part.size());
        PV_FUZZ_CHECK(took == part.size() || p.state() != HttpReplyParser::State::Reading);
        used += took;
    }
    if (close) {
        p.close();
    }
    return {p.state(), p.failure(), p.status(), p.keepAlive(), p.started(), p.body(), used};
}

// Whatever the bytes: the limits hold, the outcome does not depend on how the bytes were cut, a
// failure keeps no body, and a closed connection leaves nothing unfinished.
void httpReply(std::string_view input) {
    if (input.empty()) {
        return;
    }
    const unsigned char pick = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    const HttpReplyParser::Limits limits{static_cast<std::size_t>(64) << (pick & 7),
                                         static_cast<std::int64_t>(16) << ((pick >> 3) & 15)};
    const std::size_t piece = 1 + (pick >> 5) * 7;
    const bool close = (pick & 1) != 0;

    const Read whole = readAll(input, std::max<std::size_t>(input.size(), 1), limits, close);
    const Read cut = readAll(input, piece, limits, close);
    PV_FUZZ_CHECK(whole.state == cut.state && whole.failure == cut.failure && whole.status == cut.status &&
                  whole.keepAlive == cut.keepAlive && whole.body == cut.body);
    // Where a failed reply stopped taking bytes tells nothing: the connection is dropped.
    PV_FUZZ_CHECK(whole.state == HttpReplyParser::State::Failed || whole.used == cut.used);
    PV_FUZZ_CHECK(whole.used <= input.size());
    PV_FUZZ_CHECK(static_cast<std::int64_t>(whole.body.size()) <= limits.maxBodyBytes);
    PV_FUZZ_CHECK(whole.started == !input.empty());
    switch (whole.state) {
    case HttpReplyParser::State::Done:
        PV_FUZZ_CHECK(whole.failure == HttpReplyParser::Failure::None);
        PV_FUZZ_CHECK(whole.status >= 200 && whole.status <= 999);
        break;
    case HttpReplyParser::State::Failed:
        PV_FUZZ_CHECK(whole.failure != HttpReplyParser::Failure::None);
        PV_FUZZ_CHECK(whole.body.empty() && !whole.keepAlive);
        break;
    case HttpReplyParser::State::Reading:
        PV_FUZZ_CHECK(!close);
        PV_FUZZ_CHECK(whole.used == input.size());
        break;
    }
}

} // namespace

void addNetTargets(std::vector<target>& out) {
    out.push_back({"http_reply", httpReply});
}

} // namespace pvfuzz
