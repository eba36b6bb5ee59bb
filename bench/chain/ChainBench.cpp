// Fourteen sequential catalogue requests, as the app sends them at start-up, on one connection
// (TLS handshake included, as at a launch), through the app's HTTP client and through
// cpp-httplib's, against the same fourteen with one curl command, side by side in one run:
//
//   chain       the app's client on a network already set up / curl's own time for its fourteen
//               transfers (connect, handshake and requests, as curl reports them)
//   with set-up a new process that starts Qt, sets up the client (TLS settings, the CA file, the
//               system's roots) and runs the chain / a new curl process doing its fourteen
//
// Prints the times per chain, the ratios, and `chain_vs_curl` and `chain_setup_vs_curl` lines.
//
//   pv_bench_chain [--benchmark_min_time=2] [--benchmark_repetitions=5
//                  --benchmark_enable_random_interleaving=true]
//   pv_bench_chain --cold-chain SETTINGS_FILE     (the child of the set-up measure)
#include "ServiceProcess.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#ifdef PV_BENCH_QT_CLIENT
#include "platform/qt/net/QtHttpClient.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {

using pv::service::testing::catalogueChain;
using pv::service::testing::ServiceProcess;

ServiceProcess* g_service = nullptr;
std::string g_curlConfig;
std::string g_self; // this program, for the set-up measure's children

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

bool runChain(pv::net::HttpClient& client, const std::string& base, const std::string& key) {
    for (const auto& query : catalogueChain()) {
        bool ok = false;
        QEventLoop loop;
        client.get(base + ServiceProcess::apiPath(query), {{"X-key", key}}, [&](pv::net::HttpReply r) {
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

std::string serviceBase() {
    return "https://127.0.0.1:" + std::to_string(g_service->port());
}

bool runChain(pv::net::HttpClient& client) {
    return runChain(client, serviceBase(), g_service->accessKey());
}

// The child of BM_ChainAppProcess: Qt, the client's whole set-up and one chain, in a new process
// as at a launch. The address, key and CA file come from the service's settings file, so that the
// key is never on a command line.
int coldChain(const char* settingsPath) {
    std::ifstream in(settingsPath);
    const auto settings = nlohmann::json::parse(in, nullptr, false);
    if (settings.is_discarded() || !settings.contains("serviceHost")) {
        return 2;
    }
    static int argc = 1;
    static char name[] = "pv_bench_chain";
    static char* argv[] = {name, nullptr};
    QCoreApplication instance(argc, argv);
    pv::qt::QtHttpNetwork network({settings.value("caFile", ""), 30000, 16 * 1024 * 1024});
    if (!network.problem().empty()) {
        return 3;
    }
    auto client = network.createClient();
    const bool ok =
        runChain(*client, "https://" + settings.value("serviceHost", ""), settings.value("accessKey", ""));
    return ok ? 0 : 1;
}

// One network for the run, as in the app; its connections are dropped before each chain, so that
// each chain opens one and shakes hands, as at a launch.
void BM_ChainAppClient(benchmark::State& state) {
    app();
    pv::qt::QtHttpNetwork network({g_service->caFile(), 30000, 16 * 1024 * 1024});
    auto client = network.createClient();
    resetStats();
    for (auto _ : state) {
        network.closeIdleConnections();
        if (!runChain(*client)) {
            state.SkipWithError("a request of the chain failed");
            return;
        }
    }
    countConnections(state);
}
BENCHMARK(BM_ChainAppClient)->Unit(benchmark::kMillisecond)->UseRealTime();

// The app's whole set-up per chain: network and TLS configuration (the system's roots
// and the CA file) made anew, as at a cold start.
void BM_ChainAppClientWithSetup(benchmark::State& state) {
    app();
    resetStats();
    for (auto _ : state) {
        pv::qt::QtHttpNetwork network({g_service->caFile(), 30000, 16 * 1024 * 1024});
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

// Runs a program to its end; its standard output, or nullopt when it could not run or failed.
std::optional<std::string> runToEnd(std::vector<std::string> args) {
    const auto child = pv::service::testing::spawnPiped(std::move(args), true);
    if (child.pid < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(child.out, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

#ifdef PV_BENCH_QT_CLIENT
// A new process per chain: Qt's start, the client's set-up and the chain, as at a launch.
void BM_ChainAppProcess(benchmark::State& state) {
    resetStats();
    for (auto _ : state) {
        if (!runToEnd({g_self, "--cold-chain", g_service->settingsFile()})) {
            state.SkipWithError("the chain's process failed");
            return;
        }
    }
    countConnections(state);
}
BENCHMARK(BM_ChainAppProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The whole curl process: its start, its TLS set-up and the fourteen transfers. The key goes in a
// private config file, never on a command line.
void BM_ChainCurl(benchmark::State& state) {
    resetStats();
    for (auto _ : state) {
        if (!runToEnd({"curl", "--config", g_curlConfig})) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    countConnections(state);
}
BENCHMARK(BM_ChainCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

// Curl's own time for the fourteen transfers on its one connection (connect, handshake and the
// requests, as it reports them), without its process start.
void BM_ChainCurlTransfers(benchmark::State& state) {
    resetStats();
    for (auto _ : state) {
        const auto out =
            runToEnd({"curl", "--config", g_curlConfig, "--write-out", "%{time_total}\\n"});
        if (!out) {
            state.SkipWithError("curl failed");
            return;
        }
        double total = 0;
        int transfers = 0;
        std::istringstream lines(*out);
        for (double seconds; lines >> seconds; ++transfers) {
            total += seconds;
        }
        if (transfers != static_cast<int>(catalogueChain().size())) {
            state.SkipWithError("curl reported another number of transfers");
            return;
        }
        state.SetIterationTime(total);
    }
    countConnections(state);
}
BENCHMARK(BM_ChainCurlTransfers)->Unit(benchmark::kMillisecond)->UseManualTime();

class CapturingReporter : public benchmark::ConsoleReporter {
public:
    CapturingReporter()
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                samples[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Milliseconds per chain: the median over the repetitions (--benchmark_repetitions; with
    // --benchmark_enable_random_interleaving they alternate, so that a busy moment of the machine
    // falls on both sides of a ratio).
    std::map<std::string, double> times() const {
        std::map<std::string, double> out;
        for (auto [name, v] : samples) {
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            out[name] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        }
        return out;
    }
    std::map<std::string, std::vector<double>> samples;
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

double ratio(const std::map<std::string, double>& times, const char* of, const char* to) {
    const auto a = times.find(of);
    const auto b = times.find(to);
    return a == times.end() || b == times.end() || b->second <= 0 ? -1 : a->second / b->second;
}

} // namespace

int main(int argc, char** argv) {
#ifdef PV_BENCH_QT_CLIENT
    if (argc == 3 && std::string(argv[1]) == "--cold-chain") {
        return coldChain(argv[2]);
    }
#endif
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
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    g_curlConfig = service.stateDir() + "/curl-chain.conf";
    if (!writeCurlConfig(g_curlConfig)) {
        std::fprintf(stderr, "pv_bench_chain: cannot write the curl config\n");
        return 1;
    }

    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto t = reporter.times();
    std::printf("\nfourteen catalogue requests on one connection, new connection per chain:\n");
    for (const auto& [name, ms] : t) {
        std::printf("  %-28s %8.2f ms\n", name.c_str(), ms);
    }
    const double chain = ratio(t, "BM_ChainAppClient", "BM_ChainCurlTransfers");
    const double setup = ratio(t, "BM_ChainAppProcess", "BM_ChainCurl");
    std::printf("chain_vs_curl %.2f\nchain_setup_vs_curl %.2f\n", chain, setup);
    g_service = nullptr;
    return chain > 0 && setup > 0 ? 0 : 1;
}
