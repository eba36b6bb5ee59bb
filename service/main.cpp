// pluvenar-service: the stand-in web service the app runs and is tested against.
#include "service/Service.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    pv::service::ServiceOptions options;
    bool help = false;
    std::string error;
    if (!pv::service::parseServiceOptions(args, options, help, error)) {
        std::fprintf(stderr, "pluvenar-service: %s\n%s", error.c_str(), pv::service::serviceUsage().c_str());
        return 2;
    }
    if (help) {
        std::fputs(pv::service::serviceUsage().c_str(), stdout);
        return 0;
    }

    // A client that goes away mid-reply must not end the service.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGTERM and SIGINT are taken by sigwait below; the server threads inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    pv::service::Service service(options);
    if (!service.start(error)) {
        std::fprintf(stderr, "pluvenar-service: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", service.endpoint().dump().c_str());
    std::fflush(stdout);

    if (options.exitWithParent) {
        // A harness killed by a time-out leaves no service behind: once the parent is gone the
        // service stops as if told to.
        std::thread([parent = ::getppid()] {
            while (::getppid() == parent)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(::getpid(), SIGTERM);
        }).detach();
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
