/*
 * Drives a scripted HTTP client from both sides: a test sends requests, answers them by index, by
 * a piece of their address or by a rule set up beforehand, and then asks for delivery. Answering
 * and delivering are separate steps, so callbacks are expected to stay silent until deliverPending
 * or deliverAll is called. The client a request was sent through matters as well, because its
 * outcomes are dropped once it is destroyed. The final tests put an ImageLoader on such a client
 * and check which replies it passes on as an image.
 */
#include "platform/net/ScriptedHttpClient.h"
#include "platform/net/ImageLoader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using pv::net::HttpError;
using pv::net::HttpReply;
using pv::net::RecordedRequest;
using pv::net::ScriptedHttpClient;

namespace {

// Collects the outcomes one caller hears.
struct Outcomes {
    std::vector<HttpReply> replies;
    // The callback captures this, so the Outcomes object must stay in place until the last
    // delivery that can reach it. Callbacks from several calls feed the same list, which lets one
    // record serve several requests.
    pv::net::HttpDone hear() {
        return [this](HttpReply r) { replies.push_back(std::move(r)); };
    }
};

TEST(ScriptedHttpClient, RecordsRequestsOfAllClientsInOrderAndDeliversOnlyWhenTold) {
    ScriptedHttpClient net;
    auto a = net.createClient();
    auto b = net.createClient();
    Outcomes ha, hb;
    a->get("https://h/api?list_calibers=1", {{"X-key", "K"}}, ha.hear());
    b->get("https://img/ad.png", {}, hb.hear());
    net.get("https://h/api?list_ads=1", {{"X-key", "K"}}, ha.hear());

    ASSERT_EQ(net.requests().size(), 3u);
    EXPECT_EQ(net.urls(), (std::vector<std::string>{"https://h/api?list_calibers=1", "https://img/ad.png",
                                                    "https://h/api?list_ads=1"}));
    // Created clients are numbered from 1 in order of creation; 0 marks a request sent through the
    // ScriptedHttpClient itself.
    EXPECT_EQ(net.requests()[0].client, 1);
    EXPECT_EQ(net.requests()[1].client, 2);
    EXPECT_EQ(net.requests()[2].client, 0);
    // Header names match whatever their case. A missing header gives a null pointer, so this has
    // to be an ASSERT before the value is dereferenced.
    ASSERT_NE(net.requests()[0].header("x-KEY"), nullptr);
    EXPECT_EQ(*net.requests()[0].header("X-key"), "K");
    EXPECT_EQ(net.requests()[1].header("X-key"), nullptr);
    EXPECT_TRUE(net.requests()[1].headers.empty());

    // Request 1 is answered before request 0, which leaves index 2 as the only one pending.
    EXPECT_TRUE(net.respond(1, "PNG", 200));
    EXPECT_TRUE(net.fail(0));
    EXPECT_TRUE(ha.replies.empty());
    EXPECT_TRUE(hb.replies.empty()) << "answering must not deliver";
    EXPECT_EQ(net.pending(), std::vector<std::size_t>{2});

    // Counts the callbacks run: two, since request 2 has no answer yet. That is why ha holds one
    // reply although it listens to two requests.
    EXPECT_EQ(net.deliverPending(), 2u);
    ASSERT_EQ(hb.replies.size(), 1u);
    EXPECT_TRUE(hb.replies[0].ok);
    EXPECT_EQ(hb.replies[0].body, "PNG");
    EXPECT_EQ(hb.replies[0].status, 200);
    ASSERT_EQ(ha.replies.size(), 1u);
    EXPECT_FALSE(ha.replies[0].ok);
    EXPECT_EQ(ha.replies[0].error, HttpError::Transport);
    EXPECT_EQ(net.requests()[0].state, RecordedRequest::State::Delivered);
}

TEST(ScriptedHttpClient, AnswersEachRequestAtMostOnce) {
    ScriptedHttpClient net;
    Outcomes h;
    net.get("u1", {}, h.hear());
    EXPECT_TRUE(net.respond(0, "first"));
    // The first answer wins: later ones return false and leave the stored body alone, and so does
    // an index that was never sent.
    EXPECT_FALSE(net.respond(0, "second"));
    EXPECT_FALSE(net.fail(0));
    EXPECT_FALSE(net.respond(7, "no such request"));
    net.deliverAll();
    EXPECT_FALSE(net.respond(0, "after delivery"));
    net.deliverAll();
    ASSERT_EQ(h.replies.size(), 1u);
    EXPECT_EQ(h.replies[0].body, "first");
}

TEST(ScriptedHttpClient, MatchingAnswersTheOldestPendingRequestWithThatAddress) {
    ScriptedHttpClient net;
    Outcomes h1, h2, h3;
    net.get("https://h/api?list_grains=1&gun=rifle", {}, h1.hear());
    net.get("https://h/api?list_grains=1&gun=handgun", {}, h2.hear());
    net.get("https://h/api?list_grains=1&gun=rifle", {}, h3.hear());
    // Requests 0 and 2 hold "gun=rifle", so the first call takes 0, the second takes 2 and the
    // third finds none. All three addresses hold "list_grains", but by then only request 1 is
    // unanswered, so failMatching takes that one.
    EXPECT_TRUE(net.respondMatching("gun=rifle", "[1]"));
    EXPECT_TRUE(net.respondMatching("gun=rifle", "[2]"));
    EXPECT_FALSE(net.respondMatching("gun=rifle", "[3]")) << "no rifle request left pending";
    EXPECT_TRUE(net.failMatching("list_grains"));
    net.deliverAll();
    ASSERT_EQ(h1.replies.size(), 1u);
    ASSERT_EQ(h3.replies.size(), 1u);
    ASSERT_EQ(h2.replies.size(), 1u);
    EXPECT_EQ(h1.replies[0].body, "[1]");
    EXPECT_EQ(h3.replies[0].body, "[2]");
    EXPECT_FALSE(h2.replies[0].ok);
}

TEST(ScriptedHttpClient, ScriptsAnswerLaterRequestsByFirstMatchingRuleAndCount) {
    ScriptedHttpClient net;
    // The last argument limits this rule to one answer; the rules without it keep answering. The
    // first list_ads request gets "[]", the next two fall through to the failure, and "other"
    // matches neither and reaches the catch-all.
    net.script(ScriptedHttpClient::urlContains("list_ads"), ScriptedHttpClient::reply("[]"), 1);
    net.script(ScriptedHttpClient::urlContains("list_ads"), ScriptedHttpClient::failure());
    // A rule can also build its reply from the request. This one matches any address, so placed
    // earlier it would take the list_ads requests too.
    net.script(ScriptedHttpClient::anyUrl(),
               [](const RecordedRequest& r) { return ScriptedHttpClient::reply("echo " + r.url, 500); });
    Outcomes h;
    net.get("list_ads=1", {}, h.hear());
    net.get("list_ads=1", {}, h.hear());
    net.get("list_ads=1", {}, h.hear());
    net.get("other", {}, h.hear());
    EXPECT_TRUE(h.replies.empty()) << "a script answers, but delivery waits";
    EXPECT_EQ(net.queuedCount(), 4u);
    net.deliverPending();
    ASSERT_EQ(h.replies.size(), 4u);
    EXPECT_TRUE(h.replies[0].ok);
    EXPECT_EQ(h.replies[0].body, "[]");
    EXPECT_FALSE(h.replies[1].ok) << "the one-shot rule is used up";
    EXPECT_FALSE(h.replies[2].ok);
    // ok says that a reply arrived, not that the status is a success: a 500 still counts as ok.
    EXPECT_TRUE(h.replies[3].ok);
    EXPECT_EQ(h.replies[3].status, 500);
    EXPECT_EQ(h.replies[3].body, "echo other");

    net.clearScripts();
    net.get("list_ads=1", {}, h.hear());
    // With the rules gone nothing answers request 4 on sending, so it stays pending.
    EXPECT_EQ(net.pending(), std::vector<std::size_t>{4});
}

TEST(ScriptedHttpClient, ChainedRequestsWaitForTheNextRoundAndDeliverAllRunsTheChain) {
    // A chain like the start-up catalogue: each outcome sends the next request.
    ScriptedHttpClient net;
    net.script(ScriptedHttpClient::anyUrl(), ScriptedHttpClient::reply("[]"));
    auto client = net.createClient();
    int done = 0;
    // The lambda calls itself through this variable and captures it by reference, so next, client
    // and done must all outlive the deliveries.
    std::function<void()> next = [&] {
        if (done == 14) {
            return;
        }
        client->get("step" + std::to_string(done), {}, [&](HttpReply r) {
            EXPECT_TRUE(r.ok);
            ++done;
            next();
        });
    };
    next();
    // Of the 14 requests, this round delivers step0, whose callback queues step1. deliverAll then
    // works through step1 to step13, which makes 13.
    EXPECT_EQ(net.deliverPending(), 1u);
    EXPECT_EQ(done, 1) << "the request sent by a callback waits for the next delivery";
    EXPECT_EQ(net.deliverAll(), 13u);
    EXPECT_EQ(done, 14);
    EXPECT_EQ(net.requests().size(), 14u);
    EXPECT_EQ(net.requests()[13].url, "step13");
}

TEST(ScriptedHttpClient, OutcomeForADestroyedClientIsDropped) {
    ScriptedHttpClient net;
    auto gone = net.createClient();
    auto stays = net.createClient();
    Outcomes hGone, hStays;
    gone->get("a", {}, hGone.hear());
    stays->get("b", {}, hStays.hear());
    // The client goes while its request is still pending. The request can still be answered, but
    // delivery drops it and leaves it out of the count, hence 1 and not 2.
    gone.reset();
    net.respond(0, "late");
    net.respond(1, "fine");
    EXPECT_EQ(net.deliverAll(), 1u);
    EXPECT_TRUE(hGone.replies.empty());
    EXPECT_EQ(net.requests()[0].state, RecordedRequest::State::Dropped);
    ASSERT_EQ(hStays.replies.size(), 1u);
    EXPECT_EQ(hStays.replies[0].body, "fine");
}

TEST(ScriptedHttpClient, DeliversInAnswerOrder) {
    ScriptedHttpClient net;
    std::vector<std::string> heard;
    for (int i = 0; i < 3; ++i) {
        // i is captured by value because the callback runs after the loop has ended.
        net.get("r" + std::to_string(i), {},
                [&heard, i](HttpReply) { heard.push_back("r" + std::to_string(i)); });
    }
    net.respond(2, "");
    net.respond(0, "");
    net.fail(1);
    net.deliverAll();
    EXPECT_EQ(heard, (std::vector<std::string>{"r2", "r0", "r1"}));
}

TEST(ScriptedHttpClient, RefusesAnAddressThePhoneRefusesWithoutSendingIt) {
    ScriptedHttpClient net;
    net.script(ScriptedHttpClient::anyUrl(), ScriptedHttpClient::reply("[]"));
    auto client = net.createClient();
    std::vector<std::string> heard;
    // The name is copied into the returned callback, which runs long after this call has returned.
    const auto hear = [&heard](std::string name) {
        return [&heard, name](HttpReply r) {
            heard.push_back(name + (r.ok                              ? " ok"
                                    : r.error == HttpError::Transport ? " transport"
                                                                      : " other"));
        };
    };
    client->get("https://h/api?find_ammo=1&keywords=9mm FMJ", {{"X-key", "K"}}, hear("blank"));
    client->get("https://h/api?find_ammo=1", {{"X-key", "K"}}, hear("fine"));
    net.get("https://h/api?lot=100%", {}, hear("stray percent"));
    EXPECT_TRUE(heard.empty()) << "never inside get()";

    EXPECT_EQ(net.urls(), std::vector<std::string>{"https://h/api?find_ammo=1"}) << "nothing else was sent";
    EXPECT_EQ(net.refused(), (std::vector<std::string>{"https://h/api?find_ammo=1&keywords=9mm FMJ",
                                                       "https://h/api?lot=100%"}));
    // Refusals wait in the same queue as answers: two refusals and one scripted reply make three,
    // and they are heard in the order of sending.
    EXPECT_EQ(net.queuedCount(), 3u);

    EXPECT_EQ(net.deliverPending(), 3u);
    EXPECT_EQ(heard, (std::vector<std::string>{"blank transport", "fine ok", "stray percent transport"}));
    EXPECT_EQ(net.deliverAll(), 0u) << "exactly once";
    EXPECT_EQ(heard.size(), 3u);
}

TEST(ScriptedHttpClient, RefusedOutcomeForADestroyedClientIsDropped) {
    ScriptedHttpClient net;
    auto gone = net.createClient();
    Outcomes h;
    // The "#" after a query gets the address refused, so requests() stays empty; the waiting
    // refusal still belongs to the client and goes with it.
    gone->get("https://h/api?a=1#top", {}, h.hear());
    gone.reset();
    EXPECT_EQ(net.deliverAll(), 0u);
    EXPECT_TRUE(h.replies.empty());
    EXPECT_TRUE(net.requests().empty());
}

struct ImageCase {
    const char* name;
    std::optional<HttpReply> reply; // nullopt: transport failure
    bool ok;
};

TEST(ImageLoader, LoadsWithoutHeadersAndTakesOnlyA2xxBodyAsImage) {
    // An image needs both a 2xx status and a body that is not empty: the empty 200 and 204 fail on
    // the body, the 404 page on its status.
    const std::vector<ImageCase> cases = {
        {"200 with bytes", ScriptedHttpClient::reply("\x89PNG", 200), true},
        {"204 empty", ScriptedHttpClient::reply("", 204), false},
        {"200 empty", ScriptedHttpClient::reply("", 200), false},
        {"404 page", ScriptedHttpClient::reply("<html>not found</html>", 404), false},
        {"500 page", ScriptedHttpClient::reply("oops", 500), false},
        {"transport failure", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new net for each case keeps the load at index 0.
        ScriptedHttpClient net;
        pv::net::ImageLoader loader(net.createClient());
        std::vector<std::pair<bool, std::string>> heard;
        loader.load("https://cdn.example.test/ad1.png",
                    [&](bool ok, std::string bytes) { heard.emplace_back(ok, std::move(bytes)); });
        ASSERT_EQ(net.requests().size(), 1u);
        EXPECT_TRUE(net.requests()[0].headers.empty()) << "no access key on image loads";
        net.answer(0, c.reply ? *c.reply : ScriptedHttpClient::failure());
        net.deliverAll();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].first, c.ok);
        // A failed load hands over no bytes, even when the reply had a body, as the 404 page does.
        // Testing c.ok first also keeps the empty optional of the transport case from being
        // dereferenced.
        EXPECT_EQ(heard[0].second, c.ok ? c.reply->body : "");
    }
}

TEST(ImageLoader, ReplacedLoaderDropsItsLoad) {
    ScriptedHttpClient net;
    int heard = 0;
    auto loader = std::make_unique<pv::net::ImageLoader>(net.createClient());
    loader->load("https://cdn/a.png", [&](bool, std::string) { ++heard; });
    // Assigning destroys the first loader, and the client handed to it goes too, so answer "A" has
    // nobody to reach.
    loader = std::make_unique<pv::net::ImageLoader>(net.createClient());
    loader->load("https://cdn/b.png", [&](bool, std::string) { heard += 10; });
    net.respond(0, "A");
    net.respond(1, "B");
    net.deliverAll();
    // The two callbacks add different amounts, so 10 means the second alone ran, once; 11 would
    // mean the replaced load was heard too.
    EXPECT_EQ(heard, 10);
}

} // namespace
