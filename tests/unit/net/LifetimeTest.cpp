#include "platform/net/Lifetime.h"
#include "platform/net/ScriptedHttpClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using pv::net::HttpReply;
using pv::net::ScriptedHttpClient;

// A screen that sends a request and writes the reply into a field of its own: touching `this`
// after it is gone is what the guard prevents (ASan would report it).
class FakeScreen {
public:
    FakeScreen(pv::net::HttpClientFactory& net, std::string* log)
        : m_client(net.createClient())
        , m_log(log) {}
    // A client kept outside the screen, as a shared row client would be.
    void search(pv::net::HttpClient& client) {
        client.get("find_ammo=1", {}, m_life.guard([this](HttpReply r) {
            m_body = r.body;
            *m_log += "heard:" + m_body;
        }));
    }

private:
    std::unique_ptr<pv::net::HttpClient> m_client;
    std::string m_body;
    std::string* m_log;
    pv::net::Lifetime m_life;
};

TEST(Lifetime, GuardedCallbackRunsWhileTheOwnerLivesAndIsSkippedAfter) {
    ScriptedHttpClient net;
    std::string log;
    auto shared = net.createClient();
    {
        auto screen = std::make_unique<FakeScreen>(net, &log);
        screen->search(*shared);
        net.respond(0, "A");
        net.deliverAll();
        EXPECT_EQ(log, "heard:A");

        screen->search(*shared);
        screen.reset(); // closed while its request runs
    }
    net.respond(1, "B");
    net.deliverAll();
    EXPECT_EQ(log, "heard:A") << "a late outcome for a gone screen has no effect";
    EXPECT_EQ(net.requests()[1].state, pv::net::RecordedRequest::State::Delivered)
        << "the client still delivered it; the guard dropped it";
}

TEST(Lifetime, EndDropsEarlierGuardsOnlyAndGuardedWorksWithAnyToken) {
    pv::net::Lifetime life;
    int calls = 0;
    auto early = life.guard([&](int n) { calls += n; });
    life.end();
    auto late = life.guard([&](int n) { calls += 10 * n; });
    early(1);
    late(2);
    EXPECT_EQ(calls, 20);

    auto token = std::make_shared<int>(0);
    auto fn = pv::net::guarded(token,
                               [&](const std::string& s, int n) { calls += static_cast<int>(s.size()) + n; });
    fn("abc", 1);
    EXPECT_EQ(calls, 24);
    token.reset();
    fn("abc", 1);
    EXPECT_EQ(calls, 24);
}

TEST(Lifetime, CallbackMayEndItsOwnOwner) {
    // A reply handler that closes its own screen: the guard holds the token during the call.
    pv::net::Lifetime* life = new pv::net::Lifetime;
    bool ran = false;
    auto cb = life->guard([&] {
        delete life;
        ran = true;
    });
    cb();
    EXPECT_TRUE(ran);
}

} // namespace
