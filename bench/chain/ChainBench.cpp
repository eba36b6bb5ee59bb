// Fourteen sequential catalogue requests, as the app sends them at start-up, through the app's
// HTTP client and through cpp-httplib's, against the same fourteen with one curl command (which
// keeps one connection). Each chain starts on a new connection, TLS handshake included, as at a
// launch. Prints the times per chain and the ratio to curl.
//
//   pv_bench_chain [--benchmark_min_time=2]
#include "ServiceProcess.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#ifdef PV_BENCH_QT_CLIENT
#include "platform/qt/net/QtHttpClient.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using pv::service::testing::catalogueChain;
using pv::service::testing::ServiceProcess;

ServiceProcess* g_service = nullptr;
std::string g_curlConfig;

long connections() {
    return g_service->control("/control/stats").value("connections", -1L);
}

void resetStats() {
    g_service->control("/control/reset");
}

// Connections per chain over the benchmark's runs, shown beside the time.
void countConnections(benchmark::State& state) {
    state.counters["connections_per_chain"] =
        benchmark::Counter(static_cast<double>(connections()), benchmark::Counter::kAvgIterations);
}

#ifdef PV_BENCH_QT_CLIENT
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "pv_bench_chain";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

bool runChain(pv::net::HttpClient& client) {
    for (const auto& query : catalogueChain()) {
        bool ok = false;
        QEventLoop loop;
        client.get(g_service->apiUrl(query), {{"X-key", g_service->accessKey()}}, [&](pv::net::HttpReply r) {
            ok = r.ok && r.status == 200;
            loop.quit();
        });
        loop.exec();
        if (!ok) {
            return false;
        }
    }
    return true;
}

// One network for the run, as in the app; its connections are dropped before each chain, so that
// each chain opens one and shakes hands, as at a launch.
void BM_ChainAppClient(benchmark::State& state) {
    app();
    QNetworkAccessManager manager;
    pv::qt::QtHttpNetwork network(manager, {g_service->caFile(), 30000, 16 * 1024 * 1024});
    auto client = network.createClient();
    resetStats();
    for (auto _ : state) {
        manager.clearConnectionCache();
        if (!runChain(*client)) {
            state.SkipWithError("a request of the chain failed");
            return;
        }
    }
    countConnections(state);
}
BENCHMARK(BM_ChainAppClient)->Unit(benchmark::kMillisecond)->UseRealTime();

// The app's whole set-up per chain: network manager and TLS configuration (the system's roots
// and the CA file) made anew, as at a cold start.
void BM_ChainAppClientWithSetup(benchmark::State& state) {
    app();
    resetStats();
    for (auto _ : state) {
        QNetworkAccessManager manager;
        pv::qt::QtHttpNetwork network(manager, {g_service->caFile(), 30000, 16 * 1024 * 1024});
        auto client = network.createClient();
        if (!runChain(*client)) {
            state.SkipWithError("a request of the chain failed");
            return;
        }
    }
    countConnections(state);
}
BENCHMARK(BM_ChainAppClientWithSetup)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_ChainHttplib(benchmark::State& state) {
    resetStats();
    const httplib::Headers headers = {{"X-key", g_service->accessKey()}};
    for (auto _ : state) {
        httplib::SSLClient client("127.0.0.1", g_service->port());
        client.set_ca_cert_path(g_service->caFile().c_str());
        client.enable_server_certificate_verification(true);
        client.set_keep_alive(true);
        for (const auto& query : catalogueChain()) {
            auto res = client.Get(ServiceProcess::apiPath(query).c_str(), headers);
            if (!res || res->status != 200) {
                state.SkipWithError("a request of the chain failed");
                return;
            }
        }
    }
    countConnections(state);
}
BENCHMARK(BM_ChainHttplib)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChainCurl(benchmark::State& state) {
    resetStats();
    // The key goes in a private config file, never on a command line.
    char config[] = "--config";
    char curl[] = "curl";
    std::string path = g_curlConfig;
    char* argv[] = {curl, config, path.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("curl could not be started");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    countConnections(state);
}
BENCHMARK(BM_ChainCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

class CapturingReporter : public benchmark::ConsoleReporter {
public:
    CapturingReporter()
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times; // milliseconds per chain
};

bool writeCurlConfig(const std::string& path) {
    std::ofstream out(path);
    out << "silent\nshow-error\nfail\n";
    out << "cacert = \"" << g_service->caFile() << "\"\n";
    out << "header = \"X-key: " << g_service->accessKey() << "\"\n";
    for (const auto& query : catalogueChain()) {
        out << "url = \"" << g_service->apiUrl(query) << "\"\n";
        out << "output = \"/dev/null\"\n";
    }
    out.close();
    return ::chmod(path.c_str(), 0600) == 0 && out;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ServiceProcess service;
    if (!service.running()) {
        std::fprintf(stderr, "pv_bench_chain: %s\n", service.error().c_str());
        return 1;
    }
    g_service = &service;
    g_curlConfig = service.stateDir() + "/curl-chain.conf";
    if (!writeCurlConfig(g_curlConfig)) {
        std::fprintf(stderr, "pv_bench_chain: cannot write the curl config\n");
        return 1;
    }

    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto curl = reporter.times.find("BM_ChainCurl");
    std::printf("\nfourteen catalogue requests per chain, new connection per chain:\n");
    for (const auto& [name, ms] : reporter.times) {
        std::printf("  %-28s %8.2f ms", name.c_str(), ms);
        if (curl != reporter.times.end() && name != curl->first && curl->second > 0) {
            std::printf("   %.2f x curl", ms / curl->second);
        }
        std::printf("\n");
    }
    g_service = nullptr;
    return 0;
}
