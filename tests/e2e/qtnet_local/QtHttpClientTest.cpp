/*
 * Tests the Qt HTTP client end to end against real loopback servers. The fixture registers its
 * handlers and starts both servers before each test; a test then builds a QtHttpNetwork, takes
 * clients from it and sends requests, mostly through fetch(), which runs the event loop until the
 * outcome arrives. Handlers run on server threads, so what they record for the test is guarded by
 * a mutex or is atomic. Replies, failures, refused addresses, connection reuse, dropped clients
 * and parallel requests are covered.
 */
#include "LocalServer.h"

#include "platform/device/PageTracker.h"
#include "platform/qt/net/QtHttpClient.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using pv::net::HttpError;
using pv::qt::QtHttpNetwork;
using pv::qt::QtHttpOptions;

namespace {

// Two plain servers: the main one, and another origin for redirects that leave it.
class QtHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        other.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("other origin", "text/plain");
        });
        other.start();

        auto& s = main.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        s.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("boom body", "text/plain");
        });
        s.Get("/status/404", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/html");
        });
        s.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'),
                            "application/octet-stream");
        });
        s.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
            // Sends pieces of up to 16384 bytes, with no length declared up front. For n=50000
            // that is three full pieces, 49152 bytes, and a last one of 848. For n=300000 a limit
            // of 100000 is crossed in the seventh piece, so the client has to count as it reads.
            const std::size_t total = std::stoul(req.get_param_value("n"));
            res.set_chunked_content_provider(
                "application/octet-stream", [total](std::size_t offset, httplib::DataSink& sink) {
                    const std::string piece(std::min<std::size_t>(16384, total - offset), 'y');
                    sink.write(piece.data(), piece.size());
                    if (offset + piece.size() >= total) {
                        sink.done();
                    }
                    return true;
                });
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Far longer than the 300 ms time-out of the case that uses it. Napping through the
            // server lets teardown cut the wait short instead of blocking for four seconds.
            main.nap(std::chrono::milliseconds(4000));
            res.set_content("late", "text/plain");
        });
        s.Get("/dribble", [this](const httplib::Request&, httplib::Response& res) {
            // Never stalls long enough for a no-progress time-out, yet never ends in time.
            res.set_chunked_content_provider("text/plain",
                                             [this](std::size_t offset, httplib::DataSink& sink) {
                                                 // One byte per 50 ms or so. The body ends on the
                                                 // call whose offset is 201, the 202nd byte, so it
                                                 // takes about ten seconds unless the server is
                                                 // stopping.
                                                 main.nap(std::chrono::milliseconds(50));
                                                 sink.write("z", 1);
                                                 if (offset > 200 || main.stopping()) {
                                                     sink.done();
                                                 }
                                                 return true;
                                             });
        });
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // Promises 1000 bytes and writes 10, so the client must notice the shortfall instead
            // of passing on a truncated body.
            res.set_content_provider(1000, "application/json",
                                     [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         sink.write("[{\"id\":1},", 10);
                                         return false; // the connection drops with 990 bytes missing
                                     });
        });
        s.Get("/redirect-same", [this](const httplib::Request&, httplib::Response& res) {
            // The address is built when the request arrives, not when the handler is registered,
            // because the port is unknown until start().
            res.set_redirect(main.url("/hello"));
        });
        s.Get("/redirect-other", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(other.url("/hello"));
        });
        s.Get("/echo-key", [](const httplib::Request& req, httplib::Response& res) {
            // The count comes first so that a header sent twice shows up as "2:", which the value
            // alone would not reveal.
            const std::size_t n = req.get_header_value_count("X-key");
            res.set_content(std::to_string(n) + ":" + (n ? req.get_header_value("X-key") : ""), "text/plain");
        });
        s.Get("/query", [this](const httplib::Request&, httplib::Response& res) {
            ++m_queryHits;
            res.set_content("heard", "text/plain");
        });
        s.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
            // Reports the client's own port. Two requests that get the same number came over the
            // same connection.
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        s.Get("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Records account, page and the number of X-key headers; a final 0 means the key was
            // not sent.
            m_collected.push_back(req.get_param_value("account") + " " + req.get_param_value("page") + " " +
                                  std::to_string(req.get_header_value_count("X-key")));
            res.status = 204;
        });
        // Started last, once the handlers are in place, so no request can find a half-filled
        // routing table.
        main.start();
    }

    // Returns a copy made under the lock, so a test can sort or compare it while handlers may
    // still be adding entries.
    std::vector<std::string> collected() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_collected;
    }

    // Members are destroyed in reverse order, so the servers must stay declared below the data
    // their handlers touch. Each server joins its thread in its destructor, before the mutex, the
    // list and the counter go away.
    std::mutex m_mutex;
    std::vector<std::string> m_collected;
    std::atomic<int> m_queryHits{0};
    LocalServer other;
    // Declared after the other server so it stops first; its redirect handler reads that server's
    // address.
    LocalServer main;
};

struct Case {
    const char* name;
    std::string path; // on the main server, or a whole address when it has "://"
    int timeoutMs;
    // Largest accepted body in bytes, inclusive: with 1000, a body of 1000 bytes passes and one of
    // 1001 fails with TooLarge.
    std::int64_t limit;
    bool ok;
    int status;
    HttpError error;
    // When empty, no particular text is compared; a failed outcome must have an empty body in
    // either case.
    std::optional<std::string> body;
};

TEST_F(QtHttpClientTest, OutcomesAreDeliveredOnceAndClassified) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/hello";
    // A reply counts as ok whatever its HTTP status, so 404 and 500 keep their status and body.
    // Failures report status 0 and tell the reason through the error value.
    const std::vector<Case> cases = {
        {"200 reply", "/hello", 5000, 1 << 20, true, 200, HttpError::None, "hello"},
        {"500 with a body is a reply", "/status/500", 5000, 1 << 20, true, 500, HttpError::None, "boom body"},
        {"404 with a body is a reply", "/status/404", 5000, 1 << 20, true, 404, HttpError::None, "nope"},
        {"body exactly at the limit", "/bytes?n=1000", 5000, 1000, true, 200, HttpError::None,
         std::string(1000, 'x')},
        {"declared length over the limit", "/bytes?n=1001", 5000, 1000, false, 0, HttpError::TooLarge, {}},
        {"chunked body over the limit", "/chunked?n=300000", 5000, 100000, false, 0, HttpError::TooLarge, {}},
        {"chunked body under the limit", "/chunked?n=50000", 5000, 100000, true, 200, HttpError::None,
         std::string(50000, 'y')},
        {"silent server times out", "/slow", 300, 1 << 20, false, 0, HttpError::Timeout, {}},
        {"dribbling server times out", "/dribble", 600, 1 << 20, false, 0, HttpError::Timeout, {}},
        {"connection cut mid-body", "/cut", 5000, 1 << 20, false, 0, HttpError::Transport, {}},
        {"same-origin redirect is followed", "/redirect-same", 5000, 1 << 20, true, 200, HttpError::None,
         "hello"},
        {"redirect to another origin fails",
         "/redirect-other",
         5000,
         1 << 20,
         false,
         0,
         HttpError::Redirect,
         {}},
        {"connection refused", refused, 5000, 1 << 20, false, 0, HttpError::Transport, {}},
        {"not an http address", "ftp://127.0.0.1/file", 5000, 1 << 20, false, 0, HttpError::Transport, {}},
        {"file address", "file:///etc/hostname", 5000, 1 << 20, false, 0, HttpError::Transport, {}},
        {"no host", "http:///hello", 5000, 1 << 20, false, 0, HttpError::Transport, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Time-out and limit belong to the network, so each case builds its own. That also keeps a
        // connection left by one case from serving the next.
        QtHttpNetwork net(QtHttpOptions{"", c.timeoutMs, c.limit});
        ASSERT_TRUE(net.problem().empty());
        auto client = net.createClient();
        const std::string url = c.path.find("://") != std::string::npos ? c.path : main.url(c.path);
        QElapsedTimer clock;
        clock.start();
        const auto heard = fetch(*client, url);
        EXPECT_FALSE(heard->calledInsideGet);
        EXPECT_EQ(heard->reply.ok, c.ok);
        EXPECT_EQ(heard->reply.status, c.status);
        EXPECT_EQ(heard->reply.error, c.error);
        if (c.body) {
            EXPECT_EQ(heard->reply.body, *c.body);
        }
        if (!c.ok) {
            EXPECT_TRUE(heard->reply.body.empty()) << "a failure carries no body";
        }
        // The clock also covers the 150 ms that fetch() waits after the outcome. For the 300 ms
        // case the window is 250 to 1800 ms, well before the server's reply at 4000 ms.
        if (c.error == HttpError::Timeout) {
            EXPECT_GE(clock.elapsed(), c.timeoutMs - 50);
            EXPECT_LT(clock.elapsed(), c.timeoutMs + 1500) << "the time-out fired late";
        }
    }
}

TEST_F(QtHttpClientTest, AnAddressThePhoneRefusesFailsOnceWithoutReachingTheServer) {
    QtHttpNetwork net(QtHttpOptions{"", 5000, 1 << 20});
    auto client = net.createClient();
    // A raw space, raw quotes, a fragment, a lone percent sign, a non-hex escape, a cut-off escape
    // and an empty fragment. The client must fail these, not repair them by escaping.
    for (const std::string query :
         {"?keywords=9mm FMJ", "?descr=\"fmj\"", "?a=1#top", "?lot=100%", "?a=%zz", "?a=%2", "?#"}) {
        SCOPED_TRACE(query);
        const auto heard = fetch(*client, main.url("/query" + query), {}, 2000);
        EXPECT_FALSE(heard->calledInsideGet);
        EXPECT_FALSE(heard->reply.ok);
        EXPECT_EQ(heard->reply.error, HttpError::Transport);
        EXPECT_EQ(heard->reply.status, 0);
        EXPECT_TRUE(heard->reply.body.empty());
    }
    // Checked after the loop, when each fetch() has given a stray request at least 150 ms to
    // arrive.
    EXPECT_EQ(m_queryHits, 0) << "a refused address reached the server";
    // The same words escaped are sent.
    const auto escaped = fetch(*client, main.url("/query?keywords=9mm%20FMJ&descr=%22fmj%22&lot=100%25"));
    EXPECT_TRUE(escaped->reply.ok);
    EXPECT_EQ(escaped->reply.body, "heard");
    // Shows that the counter does work, which gives the zero above its meaning.
    EXPECT_EQ(m_queryHits, 1);
}

TEST_F(QtHttpClientTest, SendsTheHeadersItIsGivenAndNoOthersOfThatName) {
    QtHttpNetwork net(QtHttpOptions{});
    auto client = net.createClient();
    const auto withKey = fetch(*client, main.url("/echo-key"), {{"X-key", "Ab3dEf6hIj9kLm2oPq5sTu8wXy1z"}});
    EXPECT_EQ(withKey->reply.body, "1:Ab3dEf6hIj9kLm2oPq5sTu8wXy1z");
    // Sent through the same client, so a key remembered from the previous request would be caught.
    const auto without = fetch(*client, main.url("/echo-key"));
    EXPECT_EQ(without->reply.body, "0:");
}

TEST_F(QtHttpClientTest, ClientsOfOneNetworkReuseTheConnection) {
    QtHttpNetwork net(QtHttpOptions{});
    auto a = net.createClient();
    auto b = net.createClient();
    // fetch() returns after the outcome, so the connection is idle again when the second client
    // asks. Sent together, the two requests could need separate connections.
    const auto first = fetch(*a, main.url("/port"));
    const auto second = fetch(*b, main.url("/port"));
    ASSERT_TRUE(first->reply.ok);
    EXPECT_EQ(first->reply.body, second->reply.body) << "keep-alive: the same client port";
}

TEST_F(QtHttpClientTest, DestroyedClientDropsItsOutcome) {
    QtHttpNetwork net(QtHttpOptions{"", 5000, 1 << 20});
    auto heard = std::make_shared<int>(0);
    {
        auto client = net.createClient();
        // One request that would succeed and two that are refused locally. Refusals are also
        // reported after get() returns, so they too can be pending when the client is destroyed
        // and must be dropped with it.
        client->get(main.url("/hello"), {}, [heard](pv::net::HttpReply) { ++*heard; });
        client->get("ftp://127.0.0.1/x", {}, [heard](pv::net::HttpReply) { ++*heard; });
        client->get(main.url("/query?a=1 2"), {}, [heard](pv::net::HttpReply) { ++*heard; });
    }
    // Runs the event loop long enough for a dropped outcome to show up if it were still delivered.
    QTest::qWait(600);
    EXPECT_EQ(*heard, 0);
    // The network still serves new clients.
    auto client = net.createClient();
    EXPECT_TRUE(fetch(*client, main.url("/hello"))->reply.ok);
}

TEST_F(QtHttpClientTest, ManyRequestsAtOnceEachGetTheirOwnOutcome) {
    QtHttpNetwork net(QtHttpOptions{});
    auto client = net.createClient();
    std::vector<std::shared_ptr<Heard>> all;
    for (int i = 0; i < 12; ++i) {
        auto h = std::make_shared<Heard>();
        // Requests 0, 3, 6 and 9 get the 500 reply; the others ask for different lengths, such as
        // 104 bytes for request 4, so swapped outcomes among those are noticed.
        const std::string path = i % 3 == 0 ? "/status/500" : "/bytes?n=" + std::to_string(100 + i);
        client->get(main.url(path), {}, [h](pv::net::HttpReply r) {
            ++h->count;
            h->reply = std::move(r);
        });
        all.push_back(h);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto& h : all) {
                if (h->count == 0) {
                    return false;
                }
            }
            return true;
        },
        8000));
    // A little more event loop time, so a second outcome for a request would raise its count above
    // 1.
    QTest::qWait(100);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->count, 1);
        EXPECT_EQ(all[i]->reply.body, i % 3 == 0 ? "boom body" : std::string(100 + i, 'x'));
    }
}

TEST_F(QtHttpClientTest, PageViewsReachTheCollectorWithoutTheAccessKey) {
    QtHttpNetwork net(QtHttpOptions{});
    pv::device::HttpPageTracker tracker("UA-1234567-1", main.url("/collect"), net.createClient());
    tracker.trackPageview("/AppLaunch");
    tracker.trackPageview("/");
    EXPECT_TRUE(QTest::qWaitFor([&] { return collected().size() == 2; }, 5000));
    auto got = collected();
    // The two page views are sent without waiting in between, so their arrival order is not fixed.
    // After sorting, "/ 0" precedes "/AppLaunch 0" because a space sorts before a letter.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"UA-1234567-1 / 0", "UA-1234567-1 /AppLaunch 0"}));
}

} // namespace
