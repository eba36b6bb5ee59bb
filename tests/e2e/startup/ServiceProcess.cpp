/*
 * Forks and executes the service with its output in a log file, then polls for its settings file
 * as the sign that it is ready. The destructor stops the child and removes the folder that holds
 * state, settings and log.
 */
#include "ServiceProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

ServiceProcess::ServiceProcess(std::vector<std::string> extraArgs) {
    char pattern[] = "/tmp/pluvenar-e2e-XXXXXX";
    if (!mkdtemp(pattern))
        return;
    m_state = pattern;
    m_settings = m_state + "/app-settings.json";
    std::vector<std::string> args = {
        PLUVENAR_SERVICE_BIN, "--port",  "0", "--http-port", "0", "--state", m_state,
        "--settings-out",     m_settings};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_pid = fork();
    if (m_pid == 0) {
        std::string log = m_state + "/service.log";
        // The second open appends, so it does not truncate the log again.
        if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr))
            _exit(126);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // At most 200 rounds of 50 ms, about 10 s; a failed fork skips the loop.
    for (int i = 0; i < 200 && m_pid > 0; ++i) {
        std::error_code ec;
        // On error file_size returns the largest value, which is above 0, so ec must be checked
        // too.
        if (std::filesystem::file_size(m_settings, ec) > 0 && !ec) {
            m_started = true;
            // The settings file is written once the listeners are up; give the rename a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

ServiceProcess::~ServiceProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (!m_state.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_state, ec);
    }
}

} // namespace e2e
