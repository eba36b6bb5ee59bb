// The client against replies written byte by byte: framings, interim replies, redirects, what it
// sends, and how it treats a kept connection that the server closes.
#include "LocalServer.h"
#include "RawServer.h"

#include "platform/qt/net/QtHttpClient.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using pv::net::HttpError;
using pv::qt::QtHttpNetwork;
using pv::qt::QtHttpOptions;

namespace {

// Takes what lies between the first two spaces of the request, query included: "GET /a HTTP/1.1"
// gives start 4, the next space at 6, and so "/a". It relies on a well-formed request line.
std::string pathOf(const RawServer::Request& r) {
    const std::size_t start = r.text.find(' ') + 1;
    return r.text.substr(start, r.text.find(' ', start) - start);
}

// The stated length lets the client see the end of the body without a close, so the connection can
// be kept for another request.
std::string lengthReply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request path with its expected outcome. Unlike a time-out or status, the body is compared in
// failures as well, where it must be empty.
struct WireCase {
    const char* name;
    std::string path;
    int timeoutMs;
    bool ok;
    int status;
    HttpError error;
    std::string body;
};

TEST(QtHttpWire, RepliesOfEveryFramingAndTheirFaults) {
    // Declared before it is filled so that the handler can capture it by reference: one answer
    // needs the server's port, which exists only once the server does. No request is sent until
    // the assignment is done.
    std::unique_ptr<RawServer> server;
    server = std::make_unique<RawServer>([&server](const RawServer::Request& r) -> RawServer::Answer {
        const std::string path = pathOf(r);
        if (path == "/chunked") {
            // Chunks of 4 and 3 bytes give "abcdefg". The extension after the semicolon and the
            // trailer after the zero chunk must be read past without ending up in the body.
            return {
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;note=\"x\"\r\nabcd\r\n3\r\nefg\r\n"
                "0\r\nX-Sum: 7\r\n\r\n"};
        }
        if (path == "/to-close") {
            // With neither a length nor chunks, the close is what marks the end of the body, so
            // here it counts as success, not as a cut connection.
            return {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the close", true};
        }
        if (path == "/http10") {
            // No keep-alive in HTTP/1.0: the client must not wait for another reply on it.
            return {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nold!"};
        }
        if (path == "/interim") {
            // Two interim replies precede the final one. The outcome must carry 201, not 100 or
            // 103, and the body that follows the last header block.
            return {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n"
                    "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok"};
        }
        if (path == "/no-content") {
            // A 204 never has a body, so the client has to finish at the blank line; waiting for a
            // length or a close would end in a time-out.
            return {"HTTP/1.1 204 No Content\r\n\r\n"};
        }
        if (path == "/big-head") {
            // The padding alone is 70000 bytes. The body is tiny, so this tests the cap on the
            // header block, which fails as Transport and not as TooLarge.
            return {"HTTP/1.1 200 OK\r\nX-Pad: " + std::string(70000, 'p') +
                    "\r\nContent-Length: 2\r\n\r\nok"};
        }
        if (path == "/gzip") {
            return {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n\x1f\x8b", true};
        }
        if (path == "/garbage") {
            return {"hello there\r\n\r\n", true};
        }
        if (path == "/a/relative") {
            // Resolved against the directory of the request path: "/a/" with "../landed?x=1"
            // becomes "/landed?x=1", the query included.
            return {"HTTP/1.1 302 Found\r\nLocation: ../landed?x=1\r\nContent-Length: 0\r\n\r\n"};
        }
        if (path == "/landed?x=1") {
            return {lengthReply("landed")};
        }
        if (path == "/loop") {
            // The location is the path itself, so following it can end only through the client's
            // own redirect limit.
            return {"HTTP/1.1 307 Again\r\nLocation: /loop\r\nContent-Length: 3\r\n\r\nno!"};
        }
        if (path == "/other-scheme") {
            // Host and port are the same and only the scheme differs, which is enough to make it
            // another origin and stop the redirect.
            return {"HTTP/1.1 301 Moved\r\nLocation: https://127.0.0.1:" + std::to_string(server->port()) +
                    "/landed?x=1\r\nContent-Length: 0\r\n\r\n"};
        }
        if (path == "/drip") {
            // Every byte within the time-out, the whole header block far past it.
            return {"HTTP/1.1 200 OK\r\nX-Slow: " + std::string(100, 's') + "\r\nContent-Length: 1\r\n\r\nz",
                    false, 30};
        }
        // A path missing above gets a 404, which none of the cases expects, so a typing mistake
        // fails the test instead of passing unnoticed.
        return {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
    });
    const std::vector<WireCase> cases = {
        {"chunked with an extension and a trailer", "/chunked", 5000, true, 200, HttpError::None, "abcdefg"},
        {"body read to the close", "/to-close", 5000, true, 200, HttpError::None, "until the close"},
        {"an HTTP/1.0 reply", "/http10", 5000, true, 200, HttpError::None, "old!"},
        {"interim replies are skipped", "/interim", 5000, true, 201, HttpError::None, "ok"},
        {"no content", "/no-content", 5000, true, 204, HttpError::None, ""},
        {"header block over the cap", "/big-head", 5000, false, 0, HttpError::Transport, ""},
        {"a coding that is not decoded", "/gzip", 5000, false, 0, HttpError::Transport, ""},
        {"not HTTP", "/garbage", 5000, false, 0, HttpError::Transport, ""},
        {"relative redirect", "/a/relative", 5000, true, 200, HttpError::None, "landed"},
        {"endless redirects", "/loop", 5000, false, 0, HttpError::Redirect, ""},
        {"redirect to another scheme", "/other-scheme", 5000, false, 0, HttpError::Redirect, ""},
        {"a drip past the time-out", "/drip", 500, false, 0, HttpError::Timeout, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new network per case applies that case's time-out and starts without kept connections.
        // The server is shared, so its request log covers the whole table.
        QtHttpNetwork net(QtHttpOptions{"", c.timeoutMs, 1 << 20});
        auto client = net.createClient();
        QElapsedTimer clock;
        clock.start();
        const auto heard = fetch(*client, server->url(c.path));
        EXPECT_EQ(heard->reply.ok, c.ok);
        EXPECT_EQ(heard->reply.status, c.status);
        EXPECT_EQ(heard->reply.error, c.error);
        EXPECT_EQ(heard->reply.body, c.body);
        // For the 500 ms case the window is 450 to 1500 ms. A timer restarted by each received
        // byte would run past it.
        if (c.error == HttpError::Timeout) {
            EXPECT_GE(clock.elapsed(), c.timeoutMs - 50);
            EXPECT_LT(clock.elapsed(), c.timeoutMs + 1000);
        }
    }
    // Read after the loop, when the redirect case is over. The sixth reply is still a redirect,
    // and that one is turned into the failure.
    const auto all = server->requests();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& r) { return pathOf(r) == "/loop"; }), 6)
        << "the first request and five redirects";
}

// The request head: the request line, Host with the port, an agent, no compression asked for,
// and the caller's headers; nothing else.
TEST(QtHttpWire, SendsWhatTheServiceReadsAndNothingMore) {
    RawServer server([](const RawServer::Request&) { return RawServer::Answer{lengthReply("ok")}; });
    QtHttpNetwork net(QtHttpOptions{});
    auto client = net.createClient();
    // The two names differ only in case, so they are one header: the later value wins, while the
    // spelling of the first name is what gets sent.
    const auto heard = fetch(*client, server.url("/api/vesk.pl?list_ads=1&q=9mm%20FMJ"),
                             {{"X-key", "first"}, {"x-KEY", "Ab3dEf6hIj9kLm2oPq5sTu8w"}});
    ASSERT_TRUE(heard->reply.ok);
    ASSERT_EQ(server.requests().size(), 1u);
    std::vector<std::string> lines;
    std::istringstream text(server.requests()[0].text);
    // getline() removes the line feed but leaves the carriage return, so the expected lines end in
    // "\\r" and the blank line that closes the head is a lone "\\r". The comparison also fixes the
    // order of the headers.
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r";
    const std::vector<std::string> expected = {"GET /api/vesk.pl?list_ads=1&q=9mm%20FMJ HTTP/1.1\r",
                                               host,
                                               "User-Agent: Mozilla/5.0\r",
                                               "Accept-Encoding: identity\r",
                                               "X-key: Ab3dEf6hIj9kLm2oPq5sTu8w\r",
                                               "\r"};
    EXPECT_EQ(lines, expected);
}

TEST(QtHttpWire, HeadersThatWouldBreakTheRequestFailBeforeAnythingIsSent) {
    RawServer server([](const RawServer::Request&) { return RawServer::Answer{lengthReply("ok")}; });
    QtHttpNetwork net(QtHttpOptions{});
    auto client = net.createClient();
    // The first three values hold a line break or a zero byte, which could end the header early or
    // add another one. Then come a name with a space and an empty name, and last the names that
    // govern host, framing and connection, which a caller may not set.
    const std::vector<std::vector<pv::net::Header>> cases = {
        {{"X-key", "abc\r\nX-admin: 1"}},
        {{"X-key", "abc\ndef"}},
        {{"X-key", std::string("a\0b", 3)}},
        {{"X key", "v"}},
        {{"", "v"}},
        {{"Host", "elsewhere.test"}},
        {{"content-length", "5"}},
        {{"Transfer-Encoding", "chunked"}},
        {{"Connection", "close"}},
    };
    for (const auto& headers : cases) {
        // Reads the first header for the trace, so each entry in the table needs at least one.
        SCOPED_TRACE(headers[0].name + ": " + headers[0].value);
        const auto heard = fetch(*client, server.url("/hello"), headers, 2000);
        EXPECT_FALSE(heard->reply.ok);
        EXPECT_EQ(heard->reply.error, HttpError::Transport);
    }
    // Zero connections, not just zero requests, shows that the headers are checked before the
    // client connects.
    EXPECT_EQ(server.connections(), 0) << "a refused request opened a connection";
}

// What the server does with the second request on its first connection, and what the client
// makes of it.
struct StaleCase {
    const char* name;
    RawServer::Answer secondOnFirst; // the answer to the second request on connection 1
    RawServer::Answer onLater;       // the answer on every later connection
    bool ok;
    HttpError error;
    int requests;    // that the server saw in all
    int connections; // that it accepted
};

// Resending is acceptable only while no reply byte has arrived. In the first case the server sees
// "/one", "/two" and "/two" again: 3 requests on 2 connections. The second case has the same
// counts, which proves there is no further retry. In the third a partial header has arrived, so it
// stops at 2 requests on 1 connection.
TEST(QtHttpWire, AKeptConnectionClosedBeforeItsReplyIsRetriedOnceOnANewOne) {
    const std::vector<StaleCase> cases = {
        {"closed without a byte: sent again",
         {"", true},
         {lengthReply("second")},
         true,
         HttpError::None,
         3,
         2},
        {"closed again on the new one: a failure", {"", true}, {"", true}, false, HttpError::Transport, 3, 2},
        {"closed after reply bytes: never sent again",
         {"HTTP/1.1 200 OK\r\nContent-Len", true},
         {lengthReply("second")},
         false,
         HttpError::Transport,
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server([&c](const RawServer::Request& r) {
            // Connections and the requests on them are numbered from 1. The first request is
            // answered normally so that the client has a kept connection to reuse for the second.
            if (r.connection == 1) {
                return r.onConnection == 1 ? RawServer::Answer{lengthReply("first")} : c.secondOnFirst;
            }
            return c.onLater;
        });
        QtHttpNetwork net(QtHttpOptions{"", 5000, 1 << 20});
        auto client = net.createClient();
        const auto first = fetch(*client, server.url("/one"));
        // Without a good first reply there would be no kept connection, and the rest of the case
        // would test nothing.
        ASSERT_TRUE(first->reply.ok);
        EXPECT_EQ(first->reply.body, "first");
        const auto second = fetch(*client, server.url("/two"));
        EXPECT_EQ(second->reply.ok, c.ok);
        EXPECT_EQ(second->reply.error, c.error);
        if (c.ok) {
            EXPECT_EQ(second->reply.body, "second");
        }
        // The outcome alone cannot tell a retry from a first attempt; these two counts can.
        EXPECT_EQ(static_cast<int>(server.requests().size()), c.requests);
        EXPECT_EQ(server.connections(), c.connections);
    }
}

TEST(QtHttpWire, ConnectionsCloseWithTheNetwork) {
    // Declared outside the block so that it outlives the network and can see the connection being
    // closed.
    RawServer server([](const RawServer::Request&) { return RawServer::Answer{lengthReply("ok")}; });
    {
        QtHttpNetwork net(QtHttpOptions{});
        auto client = net.createClient();
        ASSERT_TRUE(fetch(*client, server.url("/a"))->reply.ok);
        ASSERT_TRUE(fetch(*client, server.url("/b"))->reply.ok);
        // Both requests were answered over a single connection, which stays open while idle.
        EXPECT_EQ(net.connectionCount(), 1);
        EXPECT_EQ(server.closedByClient(), 0) << "an idle connection is kept";
    }
    // The block's end destroyed the network. The server may notice the close a moment later, so
    // the count is polled for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedByClient() == 1; }, 2000));
    EXPECT_EQ(server.connections(), 1);
}

// Ten requests at once to one origin: six connections, the other four wait for one of them.
TEST(QtHttpWire, AtMostSixConnectionsToAnOrigin) {
    RawServer server([](const RawServer::Request&) {
        // Holds back each answer so the requests overlap; with instant replies, fewer than six
        // connections might do.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return RawServer::Answer{lengthReply("slow")};
    });
    QtHttpNetwork net(QtHttpOptions{});
    auto client = net.createClient();
    // Sized once and never grown, because the callbacks keep references to the slots, and a
    // reallocation would leave them dangling. An empty slot means no outcome yet.
    std::vector<std::optional<pv::net::HttpReply>> replies(10);
    for (auto& slot : replies) {
        client->get(server.url("/slow"), {}, [&slot](pv::net::HttpReply r) { slot = std::move(r); });
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r.has_value(); });
        },
        5000));
    for (const auto& r : replies) {
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->ok);
        EXPECT_EQ(r->body, "slow");
    }
    // An exact count, so it fails both when the limit is exceeded and when requests queue although
    // another connection was allowed. The four waiting requests reuse connections that have become
    // free.
    EXPECT_EQ(server.connections(), 6);
    // After the last reply, all six are still held by the network as idle connections.
    EXPECT_EQ(net.connectionCount(), 6);
}

} // namespace
