// The app's own HTTP client (on Qt's sockets) against the real service over HTTPS.
#include "ServiceProcess.h"

#include "platform/qt/net/QtHttpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace pv::service::testing {
namespace {

// Drives the Qt HTTP client against a service in its own process and compares what the callback
// reports with what the service counted and logged. A suite shares one service; before each test
// it is reset over its control address, and a fresh network and client are made. A test may set a
// fault through the control, sends its request through fetch, which runs the Qt event loop until
// the callback has stored the reply, and then checks reply, counters or log. The application
// object made here has to exist before a loop or timer runs, so the suite creates it first.
QCoreApplication& app() {
    // Qt keeps a reference to argc and uses argv for as long as the application object lives, so
    // these are static like the instance itself.
    static int argc = 1;
    static char name[] = "pv_service_qt_client_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until the reply is in (or a generous deadline passes).
std::optional<net::HttpReply> fetch(net::HttpClient& client, const std::string& url,
                                    std::vector<net::Header> headers, int deadlineMs = 60000) {
    // Still empty at the end means that the callback did not run before the deadline, which is not
    // the same as a reply whose ok is false.
    std::optional<net::HttpReply> out;
    QEventLoop loop;
    client.get(url, std::move(headers), [&](net::HttpReply reply) {
        out = std::move(reply);
        loop.quit();
    });
    // The loop is the timer's context object, so a shot still pending when fetch returns is
    // dropped with the loop.
    QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
    // A callback that ran inside get has already called quit, which does nothing to a loop not yet
    // started; exec would then sit out the whole deadline.
    if (!out) {
        loop.exec();
    }
    return out;
}

// Gives each test its own network and client on top of the suite's one service, so no connection
// is carried over from the test before.
class ServiceQtClient : public ::testing::Test {
protected:
    // Runs once per suite, so the fault suite derived from this class starts a service of its own
    // after this one has been ended.
    static void SetUpTestSuite() {
        app();
        s_service = new ServiceProcess();
    }
    static void TearDownTestSuite() {
        // A clean exit: no crash, and under the sanitizers no report.
        const int status = s_service->terminate();
        // The status is a raw wait status; the exit code in it means something only if WIFEXITED
        // holds, hence the order.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "service exit status " << status;
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override {
        // A fatal failure here skips the test body, so the tests need not check again that the
        // service is up.
        ASSERT_TRUE(s_service->running()) << s_service->error();
        ASSERT_TRUE(s_service->control("/control/reset").value("ok", false));
        // Trusts only the service's own CA file, with a time-out of 30000 ms and a reply limit of
        // 16 MiB; the fault table's large case relies on that limit.
        m_network = std::make_unique<qt::QtHttpNetwork>(
            qt::QtHttpOptions{s_service->caFile(), 30000, 16 * 1024 * 1024});
        ASSERT_EQ(m_network->problem(), "");
        m_client = m_network->createClient();
    }

    ServiceProcess& service() { return *s_service; }
    std::vector<net::Header> keyed() { return {{"X-key", s_service->accessKey()}}; }
    std::optional<net::HttpReply> get(const std::string& query) {
        return fetch(*m_client, s_service->apiUrl(query), keyed());
    }

    // The log entries of the API requests, oldest first.
    std::vector<nlohmann::json> apiLog() {
        std::vector<nlohmann::json> out;
        std::istringstream lines(s_service->readStateFile("requests.jsonl"));
        std::string line;
        while (std::getline(lines, line)) {
            // With exceptions off, a line that does not parse becomes a discarded value. That is
            // not an object, so it is skipped before value, which throws on non-objects, is
            // called.
            auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("path", "") == "/api/vesk.pl") {
                out.push_back(entry);
            }
        }
        return out;
    }

    // Set only between the suite's set-up and tear-down, and null outside them.
    static ServiceProcess* s_service;
    // Declared before m_client, so the client made from this network is destroyed first.
    std::unique_ptr<qt::QtHttpNetwork> m_network;
    std::unique_ptr<net::HttpClient> m_client;
};

ServiceProcess* ServiceQtClient::s_service = nullptr;

TEST_F(ServiceQtClient, KeyHeaderArrives) {
    const auto reply = get("list_calibers=1&gun=handgun");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->ok) << static_cast<int>(reply->error);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(nlohmann::json::parse(reply->body).is_array());
    const auto log = apiLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["query"], "list_calibers=1&gun=handgun");
    EXPECT_EQ(log.back()["keyOk"], true);
    // A right key must leave the mismatch counter where the reset put it, at zero.
    EXPECT_EQ(service().control("/control/stats")["keyMismatches"], 0);
}

// ok only says that an HTTP reply came in; the refusal shows in the status and body. The wrong key
// has 57 characters, the length of the real one, so only its content differs.
TEST_F(ServiceQtClient, WrongKeyIsAReplyWithAnError) {
    const auto reply =
        fetch(*m_client, service().apiUrl("list_mfg_ids=1"), {{"X-key", std::string(57, 'z')}});
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->ok);
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(nlohmann::json::parse(reply->body)["error"], "bad key");
    EXPECT_EQ(apiLog().back()["keyOk"], false);
}

TEST_F(ServiceQtClient, AnotherAuthorityFails) {
    // A second service brings a CA of its own. A network that trusts just that one then calls the
    // first service, so the handshake has to fail.
    ServiceProcess other;
    ASSERT_TRUE(other.running()) << other.error();
    qt::QtHttpNetwork network({other.caFile(), 30000, 16 * 1024 * 1024});
    auto client = network.createClient();
    const auto reply = fetch(*client, service().apiUrl("list_mfg_ids=1"), keyed());
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->error, net::HttpError::Tls);
    // Without an HTTP reply there is no status, and the field stays 0.
    EXPECT_EQ(reply->status, 0);
    // The request never reached the API.
    EXPECT_EQ(service().control("/control/stats")["apiRequests"], 0);
}

// Reply covers any HTTP status, so the 500 of the html case counts as a Reply and not as a
// Failure.
enum class Outcome { Failure, Reply };

// One row of the fault table. Fields that the outcome does not use hold fillers: status 0 for a
// failure, error None for a reply.
struct FaultCase {
    const char* name;
    const char* control; // query of /control/fault
    Outcome outcome;
    net::HttpError error; // for failures
    int status;           // for replies
    const char* body;     // for replies: exact body, "" for any, "!json" for a body that is not JSON
};
// The article is part of the text because PrintTo appends " failure", giving for example "a TLS
// failure". There is no default label, so a compiler can warn when an enumerator is added.
const char* errorName(net::HttpError error) {
    switch (error) {
    case net::HttpError::None:
        return "no";
    case net::HttpError::Transport:
        return "a transport";
    case net::HttpError::Timeout:
        return "a time-out";
    case net::HttpError::TooLarge:
        return "a too-large";
    case net::HttpError::Tls:
        return "a TLS";
    case net::HttpError::Redirect:
        return "a redirect";
    }
    return "an unknown";
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FaultCase. A row prints like "refused (family=all&mode=refused) gives a transport failure".
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name << " (" << c.control << ") gives ";
    const std::string body = c.body;
    if (c.outcome == Outcome::Failure)
        *os << errorName(c.error) << " failure";
    else if (body == "!json")
        *os << "status " << c.status << " with a body that is not JSON";
    else if (body.empty())
        *os << "status " << c.status << " with any body";
    else
        *os << "status " << c.status << " with body " << body;
}

class ServiceQtClientFault : public ServiceQtClient, public ::testing::WithParamInterface<FaultCase> {};

// What the app's client reports for each fault; the app turns replies that are not JSON into
// failures itself.
TEST_P(ServiceQtClientFault, Reports) {
    const auto& c = GetParam();
    // A fault that the control did not accept would let the request succeed normally, so the test
    // stops here.
    ASSERT_TRUE(service().control(std::string("/control/fault?") + c.control).value("ok", false))
        << c.control;
    const auto reply = get("list_mfg_ids=1");
    ASSERT_TRUE(reply) << c.name << ": no outcome";
    if (c.outcome == Outcome::Failure) {
        EXPECT_FALSE(reply->ok) << c.name << ": status " << reply->status;
        EXPECT_EQ(reply->error, c.error) << c.name;
        return;
    }
    ASSERT_TRUE(reply->ok) << c.name << ": error " << static_cast<int>(reply->error);
    EXPECT_EQ(reply->status, c.status) << c.name;
    const std::string body = c.body;
    if (body == "!json") {
        EXPECT_TRUE(nlohmann::json::parse(reply->body, nullptr, false).is_discarded()) << reply->body;
    } else if (!body.empty()) {
        EXPECT_EQ(reply->body, body) << c.name;
    }
}

// The last argument names each test after its row; GoogleTest needs these names unique and made of
// letters, digits and underscores. The close row sets no count, so the client's second attempt is
// closed too and the failure reaches the caller.
INSTANTIATE_TEST_SUITE_P(
    Modes, ServiceQtClientFault,
    ::testing::Values(
        FaultCase{"close", "family=list_mfg_ids&mode=close", Outcome::Failure, net::HttpError::Transport, 0,
                  ""},
        FaultCase{"refused", "family=all&mode=refused", Outcome::Failure, net::HttpError::Transport, 0, ""},
        FaultCase{"cut", "family=list_mfg_ids&mode=cut", Outcome::Failure, net::HttpError::Transport, 0, ""},
        FaultCase{"large", "family=list_mfg_ids&mode=large", Outcome::Failure, net::HttpError::TooLarge, 0,
                  ""},
        FaultCase{"html", "family=list_mfg_ids&mode=html", Outcome::Reply, net::HttpError::None, 500,
                  "!json"},
        FaultCase{"empty", "family=list_mfg_ids&mode=empty", Outcome::Reply, net::HttpError::None, 200, "[]"},
        FaultCase{"blank", "family=list_mfg_ids&mode=blank", Outcome::Reply, net::HttpError::None, 200,
                  "[ ]"},
        FaultCase{"invalid", "family=list_mfg_ids&mode=invalid", Outcome::Reply, net::HttpError::None, 200,
                  "!json"},
        FaultCase{"error", "family=all&mode=error", Outcome::Reply, net::HttpError::None, 200,
                  R"({"error":"service busy"})"},
        FaultCase{"delay", "family=list_mfg_ids&mode=delay&arg=300", Outcome::Reply, net::HttpError::None,
                  200, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceQtClient, DelayPastTheTimeOutIsATimeout) {
    ASSERT_TRUE(
        service().control("/control/fault?family=list_mfg_ids&mode=delay&arg=3000").value("ok", false));
    // A network of its own, because the fixture's 30000 ms would outlast the 3000 ms delay; here
    // the client gives up after 400 ms.
    qt::QtHttpNetwork network({service().caFile(), 400, 16 * 1024 * 1024});
    auto client = network.createClient();
    const auto started = std::chrono::steady_clock::now();
    const auto reply = fetch(*client, service().apiUrl("list_mfg_ids=1"), keyed());
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->error, net::HttpError::Timeout);
    // The bound lies between the 400 ms time-out and the 3000 ms delay, so passing shows that the
    // client did not wait for the late reply.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
}

TEST_F(ServiceQtClient, RecoversAfterACountedFault) {
    // A single cut already reaches the caller as a failure, unlike a single close, which the
    // client hides by sending the request again.
    ASSERT_TRUE(service().control("/control/fault?family=list_mfg_ids&mode=cut&count=1").value("ok", false));
    const auto first = get("list_mfg_ids=1");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->ok);
    const auto second = get("list_mfg_ids=1");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->ok);
    EXPECT_EQ(second->status, 200);
}

// The client sends a GET again when its connection closes before any reply byte, so one closed
// connection goes unseen by the app (the service sees the request twice); a lasting close is a
// failure (the fault table above).
TEST_F(ServiceQtClient, OneClosedConnectionIsResentByTheClient) {
    ASSERT_TRUE(
        service().control("/control/fault?family=list_mfg_ids&mode=close&count=1").value("ok", false));
    const auto once = get("list_mfg_ids=1");
    ASSERT_TRUE(once);
    EXPECT_TRUE(once->ok);
    EXPECT_EQ(once->status, 200);
    // The closed request and its resend both count.
    EXPECT_EQ(service().control("/control/stats")["apiRequests"], 2);
}

TEST_F(ServiceQtClient, OneConnectionForFourteenRequests) {
    for (const auto& query : catalogueChain()) {
        const auto reply = get(query);
        ASSERT_TRUE(reply) << query;
        ASSERT_TRUE(reply->ok) << query;
        EXPECT_EQ(reply->status, 200) << query;
    }
    const auto stats = service().control("/control/stats");
    // Calls to the control address do not count as API requests, so this is just the length of the
    // chain.
    EXPECT_EQ(stats["apiRequests"], 14);
    EXPECT_EQ(stats["connections"], 1);
}

// Ten requests at once: six connections, the other four wait for one of them; ten more after
// them open none.
TEST_F(ServiceQtClient, TenAtOnceShareSixConnections) {
    // The delay keeps the requests in flight together; with instant replies an early one could
    // free its connection before the last was sent.
    ASSERT_TRUE(
        service().control("/control/fault?family=list_mfg_ids&mode=delay&arg=200").value("ok", false));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Sized once and never resized within the round, since each callback holds a reference to
        // its slot.
        std::vector<std::optional<net::HttpReply>> replies(10);
        for (auto& slot : replies) {
            m_client->get(service().apiUrl("list_mfg_ids=1"), keyed(),
                          [&slot](net::HttpReply r) { slot = std::move(r); });
        }
        const auto allIn = [&] {
            return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r.has_value(); });
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Pumps events by hand because ten callbacks have to come in, not one. The short sleep
        // keeps the wait from spinning, and the deadline bounds each round.
        while (!allIn() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const auto& r : replies) {
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->ok);
            EXPECT_EQ(r->status, 200);
        }
    }
    const auto stats = service().control("/control/stats");
    EXPECT_EQ(stats["apiRequests"], 20);
    // Six after both rounds, so the second ten reused the connections of the first; the client's
    // own count below must agree.
    EXPECT_EQ(stats["connections"], 6);
    EXPECT_EQ(m_network->connectionCount(), 6);
}

// The service lets an idle connection go after two seconds; the next request still arrives, on a
// new connection.
TEST_F(ServiceQtClient, AConnectionTheServiceLetGoIsNotReused) {
    const auto first = get("list_mfg_ids=1");
    ASSERT_TRUE(first && first->ok);
    // Waits in an event loop and not in a plain sleep, so that the client's sockets can handle the
    // service's close meanwhile. The 2600 ms leave a margin over the two seconds.
    QEventLoop pause;
    QTimer::singleShot(2600, &pause, &QEventLoop::quit);
    pause.exec();
    const auto second = get("list_mfg_ids=1");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->ok) << static_cast<int>(second->error);
    EXPECT_EQ(second->status, 200);
    const auto stats = service().control("/control/stats");
    EXPECT_EQ(stats["apiRequests"], 2);
    EXPECT_EQ(stats["connections"], 2);
}

TEST_F(ServiceQtClient, BannerImageOverPlainHttp) {
    const auto ads = get("list_ads=1");
    ASSERT_TRUE(ads && ads->ok);
    const std::string image = nlohmann::json::parse(ads->body)[0]["image_url"];
    // The image address gets no headers, so the key is not sent over plain HTTP.
    const auto png = fetch(*m_client, image, {});
    ASSERT_TRUE(png);
    ASSERT_TRUE(png->ok);
    EXPECT_EQ(png->status, 200);
    ASSERT_GT(png->body.size(), 24u);
    // In a PNG, 8 bytes of signature, 4 of length and 4 of "IHDR" come before width and height,
    // both big-endian: 0x280 is 640 and 0x64 is 100. The explicit length 8 keeps the zero bytes in
    // the string.
    EXPECT_EQ(png->body.substr(16, 8), std::string("\0\0\x02\x80\0\0\0\x64", 8));
}

} // namespace
} // namespace pv::service::testing
