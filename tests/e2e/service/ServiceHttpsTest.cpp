// The real service over real HTTPS, seen through cpp-httplib's client trusting only its CA.
#include "ServiceProcess.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pv::service::testing {
namespace {

// Checks the service from outside with a plain HTTPS client: replies, key and pass checks,
// injected faults, connection counts, logs, settings and process life. The fixture shares one
// service per suite and resets it before each test through the control address, which stays
// reachable while the API port is made to refuse. Tests set a fault, send requests through clients
// built here and read the effect from the reply, the counters or the state files. The later tests
// start services of their own, because they need special arguments, a restart or a shutdown.
std::unique_ptr<httplib::SSLClient> clientFor(const ServiceProcess& service, const std::string& caFile) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", service.port());
    client->set_ca_cert_path(caFile.c_str());
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(20);
    return client;
}

// Takes the key from the running service, so a call has to come after the service has started.
httplib::Headers keyed(const ServiceProcess& service) {
    return {{"X-key", service.accessKey()}};
}

// Needs no client member: the tests ask for one when they want it, which leaves each test in
// control of how many connections it opens.
class ServiceHttps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_service = new ServiceProcess(); }
    static void TearDownTestSuite() {
        // A clean exit: no crash, and under the sanitizers no report.
        const int status = s_service->terminate();
        // The exit code may be read only once WIFEXITED holds, so a death by signal fails on the
        // first half.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "service exit status " << status;
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_service->running()) << s_service->error();
        // Clears faults and counters left by the test before; without it the exact counts below
        // would depend on the order of the tests.
        ASSERT_TRUE(s_service->control("/control/reset").value("ok", false));
    }
    ServiceProcess& service() { return *s_service; }
    // Each call builds a new client and so a new connection. In client()->Get(...) the temporary
    // lives to the end of the statement, and the result outlives it.
    std::unique_ptr<httplib::SSLClient> client() { return clientFor(*s_service, s_service->caFile()); }

    static ServiceProcess* s_service;
};

ServiceProcess* ServiceHttps::s_service = nullptr;

TEST_F(ServiceHttps, AnswersWithTheKey) {
    auto res = client()->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service()));
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    const auto brands = nlohmann::json::parse(res->body);
    ASSERT_TRUE(brands.is_array());
    ASSERT_FALSE(brands.empty());
    EXPECT_TRUE(brands[0].contains("name"));
    EXPECT_TRUE(brands[0].contains("id"));
}

// The app's network stack asks for brotli; the service's replies come as they are, so that the
// service's own compressing stays out of every timing of the app.
TEST_F(ServiceHttps, RepliesComeUncompressedWhateverTheClientAccepts) {
    // Starts from the key header and adds to it; without the key the reply would be the 403 error
    // and not the list.
    auto headers = keyed(service());
    headers.emplace("Accept-Encoding", "gzip, deflate, br");
    auto res = client()->Get(ServiceProcess::apiPath("list_calibers=1").c_str(), headers);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(res->has_header("Content-Encoding"));
    EXPECT_TRUE(nlohmann::json::parse(res->body).is_array());
}

TEST_F(ServiceHttps, WithoutTheKeyAJsonError) {
    const struct {
        const char* name;
        httplib::Headers headers;
    } cases[] = {{"no header", {}},
                 {"wrong key", {{"X-key", std::string(57, 'x')}}},
                 {"key in another header", {{"X-api-key", service().accessKey()}}}};
    for (const auto& c : cases) {
        auto res = client()->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), c.headers);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 403) << c.name;
        // Compares parsed values, so spacing in the error body does not matter.
        EXPECT_EQ(nlohmann::json::parse(res->body), nlohmann::json::parse(R"({"error":"bad key"})"))
            << c.name;
    }
    // A missing header, a wrong key and a key under another header name each count as one
    // mismatch, so three cases give 3.
    EXPECT_EQ(service().control("/control/stats")["keyMismatches"], 3);
}

TEST_F(ServiceHttps, QuickSearchPassIsChecked) {
    // The pass comes last in the query, so that the right or the wrong one can simply be appended.
    const std::string query = "find_ammo=1&gun=handgun&caliber_id=101&pw=";
    auto good = client()->Get(ServiceProcess::apiPath(query + service().pass()).c_str(), keyed(service()));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    EXPECT_GT(nlohmann::json::parse(good->body).size(), 104u);
    std::string wrong = service().pass();
    // Changes the first character to one that surely differs, 'a' to 'b' and anything else to 'a',
    // and keeps the length.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    auto bad = client()->Get(ServiceProcess::apiPath(query + wrong).c_str(), keyed(service()));
    ASSERT_TRUE(bad);
    // The key is right in this request, so the 403 can only come from the pass; the error text
    // tells the two refusals apart.
    EXPECT_EQ(bad->status, 403);
    EXPECT_EQ(nlohmann::json::parse(bad->body)["error"], "bad pass");
}

TEST_F(ServiceHttps, NothingFoundIsExactlyEmptyBrackets) {
    auto res = client()->Get(
        ServiceProcess::apiPath("find_ammo=1&gun=handgun&grains=0&mfg_id=0&caliber_id=114&type=&include_kw=&"
                                "exclude_kw=&shipping=&casing=&condition=&rounds=")
            .c_str(),
        keyed(service()));
    ASSERT_TRUE(res);
    // Compared as text, since "[]" and the "[ ]" of the blank fault parse to the same empty array.
    EXPECT_EQ(res->body, "[]");
}

// PrintTo uses these values as indexes into its list of texts, so a new one has to be added there
// at the same place.
enum class Seen { TransportError, HtmlError, ExactBody, NotJson, ErrorMember, LargeJson, Delayed };

// An empty arg means that no arg parameter is sent. The body is read for ExactBody rows only.
struct FaultCase {
    const char* mode;
    const char* arg;
    Seen seen;
    const char* body;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    // Seven texts in the order of Seen: TransportError is index 0 and Delayed is index 6.
    static const char* const seen[] = {"a transport error",       "an HTML error",   "the exact body",
                                       "a body that is not JSON", "an error member", "large JSON",
                                       "a delayed reply"};
    *os << c.mode;
    // Tests the first character, so an empty arg prints nothing; the delay row prints as
    // "delay:400 gives a delayed reply".
    if (*c.arg)
        *os << ":" << c.arg;
    *os << " gives " << seen[static_cast<int>(c.seen)];
    if (c.seen == Seen::ExactBody)
        *os << " \"" << c.body << "\"";
}

// A suite of its own, so the inherited set-up starts another service process for it.
class ServiceHttpsFault : public ServiceHttps, public ::testing::WithParamInterface<FaultCase> {};

// Each fault gives the client what it must see; other families answer as usual meanwhile.
TEST_P(ServiceHttpsFault, ClientSees) {
    const auto& c = GetParam();
    // The delay row, for example, becomes /control/fault?family=list_mfg_ids&mode=delay&arg=400.
    // No count is given, so the fault stays set until the next reset.
    std::string set = std::string("/control/fault?family=list_mfg_ids&mode=") + c.mode;
    if (*c.arg) {
        set += std::string("&arg=") + c.arg;
    }
    ASSERT_TRUE(service().control(set).value("ok", false)) << set;

    const auto started = std::chrono::steady_clock::now();
    auto res = client()->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service()));
    // Taken right after the request, so that parsing the large body does not count towards the
    // delay.
    const auto elapsed = std::chrono::steady_clock::now() - started;
    switch (c.seen) {
    case Seen::TransportError:
        EXPECT_FALSE(res) << c.mode << ": got status " << (res ? res->status : 0);
        break;
    case Seen::HtmlError:
        ASSERT_TRUE(res) << c.mode;
        EXPECT_EQ(res->status, 500);
        // rfind with position 0 tests for a prefix, so a charset after the type is allowed.
        EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/html", 0), 0u);
        EXPECT_NE(res->body.find("<html"), std::string::npos);
        EXPECT_TRUE(nlohmann::json::parse(res->body, nullptr, false).is_discarded());
        break;
    case Seen::ExactBody:
        ASSERT_TRUE(res) << c.mode;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, c.body);
        break;
    case Seen::NotJson:
        ASSERT_TRUE(res) << c.mode;
        EXPECT_TRUE(nlohmann::json::parse(res->body, nullptr, false).is_discarded()) << res->body;
        break;
    case Seen::ErrorMember:
        ASSERT_TRUE(res) << c.mode;
        EXPECT_TRUE(nlohmann::json::parse(res->body).contains("error"));
        break;
    case Seen::LargeJson: {
        ASSERT_TRUE(res) << c.mode << ": " << httplib::to_string(res.error());
        // At least 40 MiB, well over the 16 MiB limit of the Qt client's tests, where the same
        // mode has to end as TooLarge.
        EXPECT_GE(res->body.size(), 40u * 1024 * 1024);
        const auto parsed = nlohmann::json::parse(res->body, nullptr, false);
        ASSERT_TRUE(parsed.is_array());
        // Brand records, as the family's own reply has them.
        EXPECT_TRUE(parsed[0].contains("name") && parsed[0].contains("id")) << parsed[0].dump();
        // The last record equals the first, so the end of the long list holds a full brand record
        // too.
        EXPECT_EQ(parsed.front(), parsed.back());
        break;
    }
    case Seen::Delayed:
        ASSERT_TRUE(res) << c.mode;
        // Only a lower bound: a slow machine may take longer than the 400 ms asked for, but must
        // not take less.
        EXPECT_GE(elapsed, std::chrono::milliseconds(400));
        EXPECT_TRUE(nlohmann::json::parse(res->body).is_array());
        break;
    }

    // The fault is still set here. A request of another family on a new connection must succeed,
    // even in the refused mode. A failed ASSERT in the switch leaves the test before this point.
    auto other = client()->Get(ServiceProcess::apiPath("list_shot_sizes=1").c_str(), keyed(service()));
    ASSERT_TRUE(other) << c.mode;
    EXPECT_EQ(other->status, 200);
    EXPECT_TRUE(nlohmann::json::parse(other->body).is_array());
}

// badcert has no row here, because the control turns it down for a single family; it has a test of
// its own below.
INSTANTIATE_TEST_SUITE_P(Modes, ServiceHttpsFault,
                         ::testing::Values(FaultCase{"close", "", Seen::TransportError, ""},
                                           FaultCase{"refused", "", Seen::TransportError, ""},
                                           FaultCase{"cut", "", Seen::TransportError, ""},
                                           FaultCase{"html", "", Seen::HtmlError, ""},
                                           FaultCase{"empty", "", Seen::ExactBody, "[]"},
                                           FaultCase{"blank", "", Seen::ExactBody, "[ ]"},
                                           FaultCase{"invalid", "", Seen::NotJson, ""},
                                           FaultCase{"error", "", Seen::ErrorMember, ""},
                                           FaultCase{"large", "", Seen::LargeJson, ""},
                                           FaultCase{"delay", "400", Seen::Delayed, ""}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_F(ServiceHttps, RefusedForAllUntilReset) {
    ASSERT_TRUE(service().control("/control/fault?family=all&mode=refused").value("ok", false));
    auto refused = client()->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service()));
    ASSERT_FALSE(refused);
    // The failure has to come while connecting; a connection that is accepted and then dropped
    // would not do.
    EXPECT_EQ(refused.error(), httplib::Error::Connection);
    // The control still answers while the API refuses, which is what makes the way back possible.
    ASSERT_TRUE(service().control("/control/reset").value("ok", false));
    auto back = client()->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200);
}

TEST_F(ServiceHttps, WrongCertificateForAllUntilReset) {
    ASSERT_TRUE(service().control("/control/fault?family=all&mode=badcert").value("ok", false));
    auto refused = client()->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service()));
    ASSERT_FALSE(refused) << "a verifying client takes the stranger's certificate";
    // Must be the verification error itself, since a plain connection failure would also make the
    // result false.
    EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
    // In TLS the certificate is shown before the request is sent, so it cannot depend on the
    // family asked for. The control answers with an error for one family and also for a count.
    EXPECT_TRUE(service().control("/control/fault?family=list_ads&mode=badcert").contains("error"));
    EXPECT_TRUE(service().control("/control/fault?family=all&mode=badcert&count=1").contains("error"));
    ASSERT_TRUE(service().control("/control/reset").value("ok", false));
    auto back = client()->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service()));
    ASSERT_TRUE(back) << httplib::to_string(back.error());
    EXPECT_EQ(back->status, 200);
}

TEST_F(ServiceHttps, CountedFaultAppliesToTheNextRequestsOnly) {
    // Uses up one count per request: the first two fail, the third is answered normally.
    ASSERT_TRUE(service().control("/control/fault?family=find_guns&mode=close&count=2").value("ok", false));
    const auto path = ServiceProcess::apiPath("find_guns=1&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=");
    EXPECT_FALSE(client()->Get(path.c_str(), keyed(service())));
    EXPECT_FALSE(client()->Get(path.c_str(), keyed(service())));
    auto third = client()->Get(path.c_str(), keyed(service()));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 200);

    // "once" on its own: the next request only.
    ASSERT_TRUE(service().control("/control/fault?family=find_guns&mode=html&once").value("ok", false));
    auto faulted = client()->Get(path.c_str(), keyed(service()));
    ASSERT_TRUE(faulted);
    EXPECT_EQ(faulted->status, 500);
    // The html fault was spent on the request before, so this one gets the ordinary reply again.
    auto normal = client()->Get(path.c_str(), keyed(service()));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->status, 200);
}

TEST_F(ServiceHttps, BadFaultRequestsAreRefusedByTheControl) {
    // An unknown family and an unknown mode give an error member, while the unknown path
    // /control/faults gives an empty value.
    EXPECT_TRUE(service().control("/control/fault?family=list_everything&mode=html").contains("error"));
    EXPECT_TRUE(service().control("/control/fault?family=list_ads&mode=melt").contains("error"));
    EXPECT_TRUE(service().control("/control/faults").empty());
}

TEST_F(ServiceHttps, OneConnectionForTheWholeChain) {
    auto keepAlive = client();
    // httplib closes the connection after each request unless told otherwise; the second half of
    // the test relies on that default.
    keepAlive->set_keep_alive(true);
    for (const auto& query : catalogueChain()) {
        auto res = keepAlive->Get(ServiceProcess::apiPath(query).c_str(), keyed(service()));
        ASSERT_TRUE(res) << query;
        EXPECT_EQ(res->status, 200) << query;
        // A few replies of the chain may have different shapes, so here it is enough that each one
        // is JSON.
        EXPECT_FALSE(nlohmann::json::parse(res->body, nullptr, false).is_discarded()) << query;
    }
    auto stats = service().control("/control/stats");
    EXPECT_EQ(stats["apiRequests"], 14);
    EXPECT_EQ(stats["connections"], 1);

    // The count is of connections, not of clients: closing after each request shows fourteen.
    ASSERT_TRUE(service().control("/control/reset").value("ok", false));
    auto closing = client();
    for (const auto& query : catalogueChain()) {
        ASSERT_TRUE(closing->Get(ServiceProcess::apiPath(query).c_str(), keyed(service()))) << query;
    }
    EXPECT_EQ(service().control("/control/stats")["connections"], 14);
}

TEST_F(ServiceHttps, AnotherAuthorityIsNotTrusted) {
    ServiceProcess other;
    ASSERT_TRUE(other.running()) << other.error();
    // Connects to the first service but trusts the CA of the second, so the chain cannot be
    // verified.
    auto res = clientFor(service(), other.caFile())
                   ->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service()));
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
    // Nor do the system's roots vouch for the service.
    httplib::SSLClient system("127.0.0.1", service().port());
    system.enable_server_certificate_verification(true);
    EXPECT_FALSE(system.Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service())));
}

TEST_F(ServiceHttps, LogRecordsRequestsButNoSecrets) {
    auto c = client();
    // Three requests for the log: with the key, without it, and with both key and pass. Their
    // replies do not matter here.
    c->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service()));
    c->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str());
    c->Get(ServiceProcess::apiPath("find_ammo=1&gun=rifle&caliber_id=201&pw=" + service().pass()).c_str(),
           keyed(service()));
    const std::string log = service().readStateFile("requests.jsonl");
    // Searches the whole text before it is split, so a secret would be found in any field of any
    // entry.
    EXPECT_EQ(log.find(service().accessKey()), std::string::npos);
    EXPECT_EQ(log.find(service().pass()), std::string::npos);
    std::istringstream lines(log);
    std::string line;
    // From here on the name keyed means this counter and hides the function, so the requests that
    // need the function come before it.
    int keyed = 0, unkeyed = 0, quick = 0;
    while (std::getline(lines, line)) {
        // Parses with exceptions on, unlike the Qt client's reader of the same log: a broken line
        // fails the test and is not skipped.
        const auto entry = nlohmann::json::parse(line);
        ASSERT_TRUE(entry.contains("time") && entry.contains("path") && entry.contains("query")) << line;
        if (entry["path"] != "/api/vesk.pl") {
            continue;
        }
        // The comparison adds 1 or 0. Each API entry is expected to carry keyOk, whether the key
        // was right or not.
        keyed += entry["keyOk"] == true;
        unkeyed += entry["keyOk"] == false;
        // The pass is logged as three asterisks, and passOk records whether it was right; so the
        // check can be followed without the secret.
        if (entry["query"] == "find_ammo=1&gun=rifle&caliber_id=201&pw=***") {
            ++quick;
            EXPECT_EQ(entry["passOk"], true);
        }
    }
    // The first and third requests carry the key and the second does not. The pass request has to
    // appear exactly once.
    EXPECT_GE(keyed, 2);
    EXPECT_GE(unkeyed, 1);
    EXPECT_EQ(quick, 1);
}

TEST_F(ServiceHttps, WebPagesBannersAndCollector) {
    // Pages, banners and the collector are on a second port with plain HTTP, so they need neither
    // CA nor key.
    httplib::Client web("127.0.0.1", service().httpPort());
    auto guns = client()->Get(
        ServiceProcess::apiPath("find_guns=1&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=").c_str(),
        keyed(service()));
    ASSERT_TRUE(guns);
    // dump writes the number's digits, so an id of 123 would give the path /123/gu.
    const std::string gunId = nlohmann::json::parse(guns->body)[0]["id"].dump();
    auto redirect = web.Get(("/" + gunId + "/gu").c_str());
    ASSERT_TRUE(redirect);
    // httplib does not follow redirects unless asked, so the 302 and its target can be seen here.
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "/store/" + gunId);
    // The same id under the ammunition address (no suffix) is not a gun's page.
    auto wrongKind = web.Get(("/" + gunId).c_str());
    ASSERT_TRUE(wrongKind);
    EXPECT_EQ(wrongKind->status, 404);

    const auto ads = nlohmann::json::parse(
        client()->Get(ServiceProcess::apiPath("list_ads=1").c_str(), keyed(service()))->body);
    ASSERT_EQ(ads.size(), 4u);
    const std::string prefix = "http://127.0.0.1:" + std::to_string(service().httpPort());
    for (const auto& ad : ads) {
        const std::string image = ad["image_url"];
        // The prefix has to be checked first, since the substr below cuts off that many characters
        // to leave the path alone.
        ASSERT_EQ(image.rfind(prefix, 0), 0u) << image;
        auto png = web.Get(image.substr(prefix.size()).c_str());
        ASSERT_TRUE(png) << image;
        EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
        // Makes sure that the slices read below lie within the body.
        ASSERT_GT(png->body.size(), 24u);
        EXPECT_EQ(png->body.substr(1, 3), "PNG");
        EXPECT_EQ(png->body.substr(16, 8), std::string("\0\0\x02\x80\0\0\0\x64", 8)); // 640 x 100
        const std::string link = ad["link_url"];
        auto page = web.Get(link.substr(prefix.size()).c_str());
        ASSERT_TRUE(page) << link;
        EXPECT_EQ(page->status, 200);
    }

    // %2F is an encoded slash, so the collector has to decode the value to /AppLaunch. The POST
    // below sends its parameters in the form body.
    auto viewGet = web.Get("/collect?v=1&tid=UA-4821937-2&t=pageview&dp=%2FAppLaunch");
    ASSERT_TRUE(viewGet);
    EXPECT_EQ(viewGet->status, 204);
    auto viewPost =
        web.Post("/collect", "v=1&t=pageview&dp=%2FAppHandGunSearch", "application/x-www-form-urlencoded");
    ASSERT_TRUE(viewPost);
    const auto views = service().control("/control/pageviews");
    // Both ways of sending end up in one list, in the order of arrival.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]["params"]["dp"], "/AppLaunch");
    EXPECT_EQ(views[1]["params"]["dp"], "/AppHandGunSearch");
    EXPECT_NE(service().readStateFile("pageviews.jsonl").find("/AppHandGunSearch"), std::string::npos);
}

TEST_F(ServiceHttps, SettingsPointAtTheService) {
    std::ifstream in(service().settingsFile());
    const auto settings = nlohmann::json::parse(in);
    // The ports are compared with those the service reports, so the test does not depend on fixed
    // numbers.
    EXPECT_EQ(settings["serviceHost"], "127.0.0.1:" + std::to_string(service().port()));
    EXPECT_EQ(settings["redirectBase"], "http://127.0.0.1:" + std::to_string(service().httpPort()) + "/");
    EXPECT_EQ(settings["analyticsCollector"],
              "http://127.0.0.1:" + std::to_string(service().httpPort()) + "/collect");
    EXPECT_EQ(settings["caFile"], service().caFile());
    EXPECT_TRUE(std::filesystem::exists(service().caFile()));
    EXPECT_EQ(settings["accessKey"].get<std::string>().size(), 57u);
    EXPECT_EQ(settings["quickSearchPass"].get<std::string>().size(), 11u);
    // The word struct is needed, because stat is also the name of the function called below.
    struct stat st {};
    ASSERT_EQ(::stat(service().settingsFile().c_str(), &st), 0);
    // The mask keeps the permission bits alone. Only the owner may read or write this file, since
    // it holds the key and the pass.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ServiceProcessLife, FaultFromTheCommandLineOnce) {
    // The value has the form family=mode@count, so this serves one empty list and then normal
    // replies.
    ServiceProcess service({"--fault", "list_mfg_ids=empty@1"});
    ASSERT_TRUE(service.running()) << service.error();
    auto client = clientFor(service, service.caFile());
    auto first = client->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "[]");
    auto second = client->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str(), keyed(service));
    ASSERT_TRUE(second);
    // Not "[]" any more, so the count of 1 was used up by the first request.
    EXPECT_NE(second->body, "[]");
}

TEST(ServiceProcessLife, RefusingFromTheStart) {
    ServiceProcess service({"--fault", "all=refused"});
    // The service must count as running, and its port must be known, although the API refuses each
    // connection.
    ASSERT_TRUE(service.running()) << service.error();
    ASSERT_GT(service.port(), 0);
    EXPECT_FALSE(
        clientFor(service, service.caFile())->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str()));
    service.control("/control/reset");
    // No key is sent, and none is needed: the result is true as soon as any HTTP reply arrives,
    // even a 403.
    EXPECT_TRUE(clientFor(service, service.caFile())->Get(ServiceProcess::apiPath("list_mfg_ids=1").c_str()));
}

TEST(ServiceProcessLife, GivenPortAndKeyFile) {
    // A port that is free now.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind lets the system pick a free one; getsockname then tells which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    // The address holds the port in network byte order, and ntohs turns it into the host's.
    const int port = ntohs(addr.sin_port);
    ::close(probe);

    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/pv-service-keys-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string keyFile = dir + "/keys.json";
    // 50 letters and 7 digits make 57 characters, the length that the settings test expects of a
    // key.
    const std::string key = std::string(50, 'Q') + "1234567";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the service reads it.
    std::ofstream(keyFile) << R"({"accessKey":")" << key << R"(","quickSearchPass":"Zz9Yy8Xx7Ww"})";
    {
        // The inner block ends the service object's life before its directory is removed.
        ServiceProcess service({"--port", std::to_string(port), "--key-file", keyFile});
        ASSERT_TRUE(service.running()) << service.error();
        EXPECT_EQ(service.port(), port);
        EXPECT_EQ(service.accessKey(), key);
        EXPECT_EQ(service.pass(), "Zz9Yy8Xx7Ww");
        auto res = clientFor(service, service.caFile())
                       ->Get(ServiceProcess::apiPath("list_shot_sizes=1").c_str(), {{"X-key", key}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    std::filesystem::remove_all(dir);
}

TEST(ServiceProcessLife, StateIsKeptAcrossRestarts) {
    char pattern[] = "/tmp/pv-service-state-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    std::string key, ca;
    {
        // The block destroys the first service before the second starts on the same directory.
        ServiceProcess first({"--state", dir});
        ASSERT_TRUE(first.running()) << first.error();
        key = first.accessKey();
        std::ifstream in(first.caFile());
        // Keeps the certificate's content and not its path: a newly made CA at the same path would
        // otherwise go unnoticed.
        ca.assign(std::istreambuf_iterator<char>(in), {});
    }
    ServiceProcess second({"--state", dir});
    ASSERT_TRUE(second.running()) << second.error();
    EXPECT_EQ(second.accessKey(), key);
    std::ifstream in(second.caFile());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ca);
    EXPECT_TRUE(clientFor(second, second.caFile())->Get(ServiceProcess::apiPath("list_ads=1").c_str()));
    // Ended explicitly, as the object lives to the end of the test but its state directory is
    // removed on the next line.
    second.terminate();
    std::filesystem::remove_all(dir);
}

TEST(ServiceProcessLife, EndsCleanlyOnSigterm) {
    ServiceProcess service;
    ASSERT_TRUE(service.running()) << service.error();
    // An idle keep-alive connection must not hold the shutdown up.
    auto client = clientFor(service, service.caFile());
    // The client is declared after the service and lives through terminate, so its connection is
    // still open when the signal comes.
    client->set_keep_alive(true);
    ASSERT_TRUE(client->Get(ServiceProcess::apiPath("list_ads=1").c_str(), keyed(service)));
    const auto started = std::chrono::steady_clock::now();
    const int status = service.terminate(10000);
    // The limit of 5 seconds is shorter than the 10000 ms given to terminate, so an exit that
    // comes late fails even if it is clean.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

// A service started for a harness that is then killed (a test past its time-out) does not stay
// behind: with --exit-with-parent it ends once its parent has gone; without, it would not.
static bool gone(pid_t pid) {
    // On Linux this file disappears with the process, and an unreadable file leaves the text
    // empty, which counts as gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is searched. In "12 (svc) Z 1" it is at index 7, and the state letter is at 9.
    const auto close = text.rfind(')');
    // Z marks a process that has ended but has not been reaped yet; an orphan can stay so for a
    // while, and it counts as gone too.
    return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

// Returns the pid of a service whose parent shell has already ended, -1 if the shell could not be
// started, or 0 if it printed no pid. The redirection matters: a service holding the pipe open
// would keep the read below from reaching its end. The sleep keeps the parent alive while the
// service starts.
static pid_t orphanedService(bool exitWithParent, const std::string& stateDir) {
    // A shell starts the service in the background, says its pid and ends a moment later.
    std::string script = "\"$0\" --port 0 --http-port 0 --state \"$1\" " +
                         std::string(exitWithParent ? "--exit-with-parent " : "") +
                         ">/dev/null 2>&1 & echo $!; sleep 0.5";
    // With sh -c the first argument after the script becomes $0 and the next $1, so the paths need
    // no escaping inside the script.
    PipedChild sh = spawnPiped({"/bin/sh", "-c", script, PV_SERVICE_EXECUTABLE, stateDir});
    if (sh.pid < 0)
        return -1;
    std::string out;
    char buf[64];
    // Reads up to the end of the pipe, which comes when the shell ends, so no extra wait for that
    // is needed.
    for (ssize_t n; (n = ::read(sh.out, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(sh.out);
    // Reaps the shell, so that the service's parent is really gone when this function returns.
    int status = 0;
    ::waitpid(sh.pid, &status, 0);
    return static_cast<pid_t>(std::atol(out.c_str()));
}

TEST(ServiceLifetime, EndsOnceItsParentHasGoneWhenAsked) {
    // The pid in the name keeps runs at the same time apart; each of the two services gets its own
    // state below it.
    const std::string dir = std::filesystem::temp_directory_path() / ("pv-orphan-" + std::to_string(::getpid()));
    const pid_t asked = orphanedService(true, dir + "/a");
    // Two services that differ only in the flag. The plain one shows that it is the flag, and not
    // the end of the shell, that stops a service.
    const pid_t plain = orphanedService(false, dir + "/b");
    ASSERT_GT(asked, 0);
    ASSERT_GT(plain, 0);
    // Polls, because the service may need a moment to notice that its parent has gone; after 10
    // seconds the checks below decide.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gone(asked) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(gone(asked)) << "the service asked to end with its parent is still running";
    EXPECT_FALSE(gone(plain)) << "the other one runs on";
    ::kill(plain, SIGTERM);
    // A service that did not end by itself is killed, so that a failing test leaves no process
    // behind.
    if (!gone(asked))
        ::kill(asked, SIGKILL);
    std::filesystem::remove_all(dir);
}

} // namespace pv::service::testing
