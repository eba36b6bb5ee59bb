/*
 * Exercises app::apiRequest against a scripted HTTP client: the address it builds, the key header
 * it attaches and the callback it ends in. The tests that send build an AppWorld of their own,
 * look at the recorded requests, script an answer by index and then call deliver(), which hands
 * the answers over and flushes the runtime. Outcomes are counted in locals that the callbacks
 * capture by reference, so those must outlive the delivery. The plain address functions are called
 * without a world.
 */
#include "AppWorld.h"

#include "app/core/apiRequest.h"
#include "platform/display/Clip.h"

#include <gtest/gtest.h>

using scene::AppWorld;

namespace {

// Counters rather than flags, so that a callback that runs twice, or a reply followed by a
// failure, shows up as a sum of 2.
struct Outcome {
    int replies = 0;
    int failures = 0;
    std::string raw;
    bool empty = false;
    pv::json::Value value;
};

} // namespace

TEST(ApiRequest, AddressHasTheServiceScriptAndTheQueryAndNothingAfter) {
    EXPECT_EQ(app::apiRequest::address("api.pluvenar.test", "find_ammo=1&gun=handgun&keywords="),
              "https://api.pluvenar.test/api/vesk.pl?find_ammo=1&gun=handgun&keywords=");
}

TEST(ApiRequest, RepliesAndFailuresByBody) {
    struct Case {
        const char* name;
        pv::net::HttpReply reply;
        bool ok;
        bool emptyResult;
    };
    // Only the exact body [] is the empty result; "[ ]" and "[]\n" are also empty lists in JSON
    // but are expected as ordinary replies. The status does not decide: a 500 with a JSON body is
    // a reply, while the HTML page fails because it cannot be parsed.
    const Case cases[] = {
        {"empty result", pv::net::ScriptedHttpClient::reply("[]"), true, true},
        {"blank between brackets", pv::net::ScriptedHttpClient::reply("[ ]"), true, false},
        {"line break after", pv::net::ScriptedHttpClient::reply("[]\n"), true, false},
        {"a list", pv::net::ScriptedHttpClient::reply(R"([{"id":"1"}])"), true, false},
        {"status not examined", pv::net::ScriptedHttpClient::reply(R"({"error":"x"})", 500), true, false},
        {"html error page", pv::net::ScriptedHttpClient::reply("<html><body>Error</body></html>", 500), false,
         false},
        {"cut short", pv::net::ScriptedHttpClient::reply(R"([{"id":"1"},{"id")"), false, false},
        {"transport error", pv::net::ScriptedHttpClient::failure(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppWorld w;
        app::apiRequest req(w.services);
        Outcome out;
        req.send(
            "list_ads=1", nullptr,
            [&](const app::apiRequest::Reply& r) {
                ++out.replies;
                out.raw = r.raw;
                out.empty = r.isEmptyResult();
            },
            [&] { ++out.failures; });
        // Fatal, because the next line answers request 0 by its index.
        ASSERT_EQ(w.http.requests().size(), 1u);
        w.http.answer(0, c.reply);
        w.deliver();
        EXPECT_EQ(out.replies + out.failures, 1) << "exactly one outcome";
        EXPECT_EQ(out.replies == 1, c.ok);
        // In the failing rows the reply callback does not run, so `empty` keeps its initial false;
        // that is why those rows expect false.
        EXPECT_EQ(out.empty, c.emptyResult);
    }
}

TEST(ApiRequest, EveryServiceRequestCarriesTheKeyAndStoredAddressesOfTheServiceToo) {
    AppWorld w;
    app::apiRequest req(w.services);
    req.send("list_ads=1", nullptr, nullptr, nullptr);
    // Host and path are those of the service in the test settings, so this stored address has to
    // carry the key like a request made with send().
    const std::string stored = "https://api.pluvenar.test/api/vesk.pl?find_guns=1&brand=";
    req.sendAddress(stored, nullptr, nullptr, nullptr);
    ASSERT_EQ(w.http.requests().size(), 2u);
    EXPECT_EQ(w.http.requests()[1].url, stored) << "a stored address is sent as stored";
    for (const auto& r : w.http.requests()) {
        SCOPED_TRACE(r.url);
        // Checked before headers[0] is read, and it also shows that no second header is sent
        // along.
        ASSERT_EQ(r.headers.size(), 1u);
        EXPECT_EQ(r.headers[0].name, "X-key");
        EXPECT_EQ(r.headers[0].value, w.services.settings.accessKey);
    }
}

// A stored favourite keeps the host it was saved with; once the service has moved, or when the
// store file was written by someone else, the key must not go along to that host.
TEST(ApiRequest, AStoredAddressElsewhereIsSentAsStoredWithoutTheKey) {
    AppWorld w;
    app::apiRequest req(w.services);
    // Path and query are the same as in the test above; the host is the only difference, so it
    // alone must keep the key back.
    const std::string stored = "https://old-host.pluvenar.test/api/vesk.pl?find_guns=1&brand=";
    req.sendAddress(stored, nullptr, nullptr, nullptr);
    ASSERT_EQ(w.http.requests().size(), 1u);
    const auto& r = w.http.requests()[0];
    EXPECT_EQ(r.url, stored) << "a stored address is sent as stored, host included";
    EXPECT_TRUE(r.headers.empty());
}

TEST(ApiRequest, OnlyWhatCannotStandInAnAddressIsEncoded) {
    // "same" means the address must come back unchanged. A percent sign stays only when two hex
    // digits follow it, so %20 and %2b are kept while %zz%4 becomes %25zz%254. A # would start a
    // fragment and cut the query short, hence %23. Bytes beyond ASCII are encoded one by one: C3
    // A9 gives %C3%A9.
    const std::pair<std::string, std::string> cases[] = {
        {"https://h.test/api/vesk.pl?find_ammo=1&keywords=fmj%20case&x=", "same"},
        {"https://h.test/api/vesk.pl?find_guns=1&keywords=lever action",
         "https://h.test/api/vesk.pl?find_guns=1&keywords=lever%20action"},
        {"https://h.test/?a=12\" shell", "https://h.test/?a=12%22%20shell"},
        {"https://h.test/?shot=#4", "https://h.test/?shot=%234"},
        {"https://h.test/?p=100%", "https://h.test/?p=100%25"},
        {"https://h.test/?p=%zz%4", "https://h.test/?p=%25zz%254"},
        {"https://h.test/?p=%2B%2b", "same"},
        {"https://h.test/?a=<b>{c}|d^e`f\\g", "https://h.test/?a=%3Cb%3E%7Bc%7D%7Cd%5Ee%60f%5Cg"},
        {"https://h.test/?n=caf\xC3\xA9\t", "https://h.test/?n=caf%C3%A9%09"},
        {"", "same"},
    };
    for (auto& [stored, sent] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(app::apiRequest::sendable(stored), sent == "same" ? stored : sent);
    }
}

TEST(ApiRequest, AStoredAddressWithABlankIsSentEncodedNotRefused) {
    AppWorld w;
    app::apiRequest req(w.services);
    Outcome out;
    req.sendAddress(
        "https://api.pluvenar.test/api/vesk.pl?find_magazines=1&keywords=20 round", nullptr,
        [&](const app::apiRequest::Reply&) { ++out.replies; }, [&] { ++out.failures; });
    ASSERT_EQ(w.http.requests().size(), 1u);
    EXPECT_EQ(w.http.requests()[0].url,
              "https://api.pluvenar.test/api/vesk.pl?find_magazines=1&keywords=20%20round");
    w.http.respond(0, "[]");
    w.deliver();
    EXPECT_EQ(out.replies, 1);
}

TEST(ApiRequest, OutcomeForAScreenThatHasGoneIsDropped) {
    AppWorld w;
    auto screen = pv::Owned<pv::Clip>(new pv::Clip(w.rt()));
    // The stage takes over the Owned, so the raw pointer is what remains to name the screen in the
    // calls below.
    pv::Clip* raw = w.rt().stage().addChild(std::move(screen));
    app::apiRequest req(w.services);
    Outcome out;
    req.send(
        "list_ads=1", raw, [&](const app::apiRequest::Reply&) { ++out.replies; }, [&] { ++out.failures; });
    // The order is the point: the screen goes while its request is still unanswered, and the
    // answer comes afterwards.
    w.rt().stage().removeChild(raw);
    w.rt().flush();
    w.http.respond(0, "[]");
    w.deliver();
    EXPECT_EQ(out.replies + out.failures, 0);
}

TEST(ApiRequest, BannerImagesAndOpenedLinksCarryNoKey) {
    AppWorld w;
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    long ads = w.lastRequest("list_ads=1");
    // lastRequest() gives -1 when nothing matches, which the cast below would turn into a huge
    // index.
    ASSERT_GE(ads, 0);
    w.http.respond(
        static_cast<size_t>(ads),
        R"([{"link_url":"https://ads.example.test/a","image_url":"https://img.example.test/a.png"},)"
        R"({"link_url":"https://ads.example.test/b","image_url":"https://img.example.test/b.png"}])");
    w.deliver();
    for (auto& r : w.http.requests()) {
        SCOPED_TRACE(r.url);
        // With start position 0, rfind can match only at the beginning, so this is a prefix test.
        bool service = r.url.rfind("https://api.pluvenar.test/api/vesk.pl?", 0) == 0;
        EXPECT_EQ(r.header("X-key") != nullptr, service);
        if (!service) {
            EXPECT_TRUE(r.headers.empty());
        }
    }
    // Without these two checks the loop above would also pass if no image had been requested at
    // all.
    EXPECT_GE(w.lastRequest("img.example.test/a.png"), 0);
    EXPECT_GE(w.lastRequest("img.example.test/b.png"), 0);
}
