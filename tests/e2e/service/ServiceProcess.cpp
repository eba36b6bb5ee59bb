/*
 * Starts the service as a child process, learns its ports and keys, and takes it down again. The
 * constructor makes a temporary folder, spawns the child through spawnPiped, reads one JSON line
 * from its output for the ports and CA file, then reads the settings file for the access key and
 * pass. A failing step fills m_error and returns, ending the child first if it was started.
 * terminate() and the destructor share m_pid, which is positive while there is a child to reap.
 */
#include "ServiceProcess.h"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pv::service::testing {

// The arguments are taken by value because posix_spawn wants pointers to mutable characters; argv
// points into these strings, so args must stay unchanged until the spawn returns.
PipedChild spawnPiped(std::vector<std::string> args, bool searchPath, bool quietErrors) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    PipedChild child;
    int out[2];
    if (::pipe(out) != 0) {
        child.error = errno;
        return child;
    }
    // The child's end of the pipe becomes its standard output, after which both original
    // descriptors are closed there, so the child holds no read end and no second write end.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    if (quietErrors) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    // Both spawn calls return the error number directly instead of setting errno, which is why rc
    // is what goes into child.error.
    const int rc = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent must give up its copy of the write end; while it stayed open, a reader would not
    // see end of file when the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        child.error = rc;
        return child;
    }
    child.pid = pid;
    child.out = out[0];
    return child;
}

namespace {

// Reads one line from fd, waiting at most timeoutMs.
bool readLine(int fd, std::string& line, int timeoutMs) {
    // One deadline covers the whole line, so a child that trickles out characters cannot extend
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    line.clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal interrupted the wait; going round again recomputes the time left.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char c = 0;
        // Reading a single byte at a time leaves whatever follows the newline in the pipe.
        const ssize_t n = ::read(fd, &c, 1);
        // End of file before a newline counts as failure, even when part of a line has been
        // collected.
        if (n <= 0) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        line.push_back(c);
    }
}

} // namespace

ServiceProcess::ServiceProcess(std::vector<std::string> extraArgs) {
    // A server closing on the client mid-write must fail that request, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/pv-service-e2e-XXXXXX";
    if (!::mkdtemp(pattern)) {
        m_error = "mkdtemp failed";
        return;
    }
    m_stateDir = pattern;
    m_settingsFile = m_stateDir + "/app-settings.json";

    std::vector<std::string> args = {
        PV_SERVICE_EXECUTABLE, "--port",         "0",           "--http-port", "0", "--state",
        m_stateDir + "/state", "--settings-out", m_settingsFile, "--exit-with-parent"};
    // Extra arguments follow the fixed ones, so a caller can add options such as --fault.
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const PipedChild child = spawnPiped(std::move(args));
    if (child.pid < 0) {
        m_error = std::string("cannot start the service: ") + std::strerror(child.error);
        return;
    }
    // Set before the first read, because terminate() on the failure paths below needs it.
    m_pid = child.pid;
    std::string line;
    // Under the sanitizers the start takes longer.
    const bool gotLine = readLine(child.out, line, 30000);
    ::close(child.out);
    if (!gotLine) {
        m_error = "the service printed no endpoint line";
        terminate();
        return;
    }
    // With exceptions off, malformed text gives a discarded value, which the is_object() check
    // also rejects.
    const auto endpoint = nlohmann::json::parse(line, nullptr, false);
    if (!endpoint.is_object()) {
        m_error = "bad endpoint line: " + line;
        terminate();
        return;
    }
    // A missing key leaves the default, 0 or an empty string, and is not reported in m_error.
    m_port = endpoint.value("port", 0);
    m_httpPort = endpoint.value("httpPort", 0);
    m_caFile = endpoint.value("caFile", "");
    std::ifstream settingsIn(m_settingsFile);
    const auto settings = nlohmann::json::parse(settingsIn, nullptr, false);
    if (!settings.is_object()) {
        m_error = "no settings file at " + m_settingsFile;
        terminate();
        return;
    }
    m_accessKey = settings.value("accessKey", "");
    m_pass = settings.value("quickSearchPass", "");
}

// The child is reaped before its folder is removed, so it cannot write there during the removal.
// The error_code overload keeps a failed removal from throwing out of the destructor.
ServiceProcess::~ServiceProcess() {
    terminate();
    if (!m_stateDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_stateDir, ignored);
    }
}

std::string ServiceProcess::apiUrl(const std::string& query) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + apiPath(query);
}

// A reply whose body is not JSON comes back as a discarded value, which is different from the null
// returned when there was no reply.
nlohmann::json ServiceProcess::control(const std::string& pathAndQuery) const {
    httplib::Client client("127.0.0.1", m_httpPort);
    client.set_connection_timeout(5);
    // Taking the HTTPS side down waits for its idle connections to time out.
    client.set_read_timeout(15);
    auto res = client.Get(pathAndQuery.c_str());
    if (!res) {
        return nullptr;
    }
    return nlohmann::json::parse(res->body, nullptr, false);
}

// Polls with WNOHANG every 10 ms so that the wait can be bounded. The result is the raw wait
// status, to be read with WIFEXITED and its companions. Without a child it returns -1 at once, so
// repeated calls are harmless.
int ServiceProcess::terminate(int timeoutMs) {
    if (m_pid <= 0) {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // Forgetting the pid once it is reaped matters: the system may reuse the number, and a
            // later call would signal a stranger.
            m_pid = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The service got the "state" subfolder as its --state argument, hence the path. A file that
// cannot be opened reads as an empty string.
std::string ServiceProcess::readStateFile(const std::string& name) const {
    std::ifstream in(m_stateDir + "/state/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::vector<std::string>& catalogueChain() {
    static const std::vector<std::string> chain = {
        "list_bullet_calibers=1",      "list_bullet_grains=1",        "list_mfg_ids=1",
        "list_calibers=1&gun=handgun", "list_calibers=1&gun=rifle",   "list_calibers=1",
        "list_calibers=1&gun=rimfire", "list_calibers=1&gun=shotgun", "list_gun_mfg_ids=1",
        "list_shot_sizes=1",           "list_shell_lengths=1",        "list_grains=1&gun=rifle",
        "list_grains=1&gun=handgun",   "list_grains=1&gun=rimfire",
    };
    return chain;
}

} // namespace pv::service::testing
