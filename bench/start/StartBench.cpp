// Process start to the home screen shown: the real app process, offscreen, against the stand-in
// service over HTTPS, a new install each run. Beside it, the floor that no faster start can pass:
// the time until the window's clock starts and the application class is made (Qt, settings,
// drawn clips) plus the loading clip's fixed play, that is the gate's first 100 ms tick and the
// clip's closing frames. What lies above the floor is the frame loop's and the paint's own
// latency (up to a frame each) and whatever of the catalogue chain is late for the gate.
//
//   pv_bench_start [--runs N]      (15 runs by default; prints medians, min and max)
#include "ServiceProcess.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


namespace {

using Clock = std::chrono::steady_clock;
using pv::service::testing::ServiceProcess;

struct Run {
    double startedMs = 0; // spawn to the window's clock started, the application class next
    double homeMs = 0;    // spawn to the home screen painted after loading
};

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One launch on a new data folder; nullopt when the app did not show its home screen in 60 s.
std::optional<Run> launch(const ServiceProcess& service, const std::string& dataDir) {
    std::vector<std::string> args = {PV_APP_EXECUTABLE, "--settings", service.settingsFile(),
                                     "--data",          dataDir,      "--report-home"};
    const auto t0 = Clock::now();
    const auto child = pv::service::testing::spawnPiped(std::move(args), false, true);
    if (child.pid < 0) {
        return std::nullopt;
    }
    const pid_t pid = child.pid;
    const int out = child.out;

    Run run;
    bool started = false, shown = false;
    std::string pending;
    while (!shown && msSince(t0) < 60000) {
        pollfd p{out, POLLIN, 0};
        if (::poll(&p, 1, 1000) < 0 && errno != EINTR) {
            break;
        }
        if (!(p.revents & (POLLIN | POLLHUP))) {
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(out, buffer, sizeof buffer);
        if (n <= 0) {
            break; // the app ended
        }
        const double now = msSince(t0);
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            const std::string line = pending.substr(0, nl);
            if (line == "started" && !started) {
                started = true;
                run.startedMs = now;
            } else if (line == "home shown") {
                shown = true;
                run.homeMs = now;
            }
        }
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out);
    if (!started || !shown) {
        return std::nullopt;
    }
    return run;
}

// The loading clip's fixed play once the catalogue is in: the gate looks every 100 ms (the first
// look 100 ms after loading begins), then the clip plays from frame 51 to its last at 60 a second.
double fixedPlayMs() {
    std::ifstream in(PV_LOADING_CLIP);
    const auto clip = nlohmann::json::parse(in, nullptr, false);
    const int frames = clip.is_object() ? clip.value("frames", 51) : 51;
    return 100.0 + (frames - 51) * 1000.0 / 60.0;
}

struct Spread {
    double median, min, max;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: pv_bench_start [--runs N]\n");
            return 2;
        }
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ServiceProcess service;
    if (!service.running()) {
        std::fprintf(stderr, "pv_bench_start: %s\n", service.error().c_str());
        return 1;
    }
    std::vector<double> started, home;
    for (int i = 0; i < runs; ++i) {
        const std::string data = service.stateDir() + "/start-" + std::to_string(i);
        std::filesystem::create_directories(data);
        const auto run = launch(service, data);
        if (!run) {
            std::fprintf(stderr, "pv_bench_start: run %d did not reach the home screen\n", i + 1);
            return 1;
        }
        started.push_back(run->startedMs);
        home.push_back(run->homeMs);
    }
    const Spread s = spread(started);
    const Spread h = spread(home);
    const double fixed = fixedPlayMs();
    std::printf("process start to the home screen shown, %d runs (median, min-max):\n", runs);
    std::printf("  to loading begun        %7.1f ms  (%.1f-%.1f; window clock started)\n", s.median, s.min,
                s.max);
    std::printf("  to the home screen      %7.1f ms  (%.1f-%.1f)\n", h.median, h.min, h.max);
    std::printf("  fixed play of the clip  %7.1f ms  (first gate tick and closing frames)\n", fixed);
    std::printf("  floor                   %7.1f ms  (loading begun + fixed play)\n", s.median + fixed);
    std::printf("start_to_home_ms %.0f\nstart_to_home_floor_ms %.0f\n", h.median, s.median + fixed);
    return 0;
}
