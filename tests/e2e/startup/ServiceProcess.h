#pragma once

#include <string>
#include <vector>

namespace e2e {

/// The stand-in service in a process of its own, in a fresh state folder, for one test.
class ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> extraArgs = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool started() const { return m_started; }
    const std::string& settingsPath() const { return m_settings; }
    const std::string& stateDir() const { return m_state; }

private:
    int m_pid = -1;
    bool m_started = false;
    std::string m_state;
    std::string m_settings;
};

} // namespace e2e
