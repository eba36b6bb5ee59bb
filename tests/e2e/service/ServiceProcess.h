#pragma once

// Runs the real pluvenar-service executable for a test or a benchmark: a fresh state folder, free
// ports, and SIGTERM at the end.
//
//   pv::service::testing::ServiceProcess service;          // started, or service.error() says why
//   httplib::SSLClient client("127.0.0.1", service.port());
//   client.set_ca_cert_path(service.caFile().c_str());
//   service.control("/control/fault?family=list_mfg_ids&mode=html");

#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pv::service::testing {

/// A child process whose standard output comes through a pipe; `pid` is -1 when it did not start,
/// and `error` then holds the spawn's error number.
struct PipedChild {
    pid_t pid = -1;
    int out = -1;
    int error = 0;
};
/// Starts args[0] (looked up on the PATH when `searchPath`) with its standard output on a pipe the
/// caller reads and closes; its standard error goes to /dev/null when `quietErrors`.
PipedChild spawnPiped(std::vector<std::string> args, bool searchPath = false, bool quietErrors = false);

class ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> extraArgs = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool running() const { return m_pid > 0; }
    const std::string& error() const { return m_error; }

    int port() const { return m_port; }
    int httpPort() const { return m_httpPort; }
    const std::string& caFile() const { return m_caFile; }
    const std::string& stateDir() const { return m_stateDir; }
    const std::string& settingsFile() const { return m_settingsFile; }
    const std::string& accessKey() const { return m_accessKey; }
    const std::string& pass() const { return m_pass; }
    pid_t pid() const { return m_pid; }

    // "/api/vesk.pl?" + query.
    static std::string apiPath(const std::string& query) { return "/api/vesk.pl?" + query; }
    std::string apiUrl(const std::string& query) const;

    // A GET on the plain listener; the parsed JSON reply, or null when there was none.
    nlohmann::json control(const std::string& pathAndQuery) const;

    // Sends SIGTERM and waits; the exit status (as from waitpid), or -1 when it did not end in time.
    int terminate(int timeoutMs = 10000);

    std::string readStateFile(const std::string& name) const;

private:
    pid_t m_pid = -1;
    std::string m_error;
    std::string m_stateDir;
    std::string m_settingsFile;
    std::string m_caFile;
    std::string m_accessKey;
    std::string m_pass;
    int m_port = 0;
    int m_httpPort = 0;
};

// The fourteen queries of the app's start-up catalogue chain, in order.
const std::vector<std::string>& catalogueChain();

} // namespace pv::service::testing
