#pragma once

#include "service/FaultPlan.h"
#include "service/Fixture.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pv::service {

struct ServiceOptions {
    int port = 0;     // HTTPS API; 0 picks a free port
    int httpPort = 0; // plain HTTP: redirect pages, banner images, collector, control; 0 picks one
    std::string stateDir = "pluvenar-service-state";
    std::string keyFile;     // JSON with accessKey and quickSearchPass; empty: kept in the state folder
    std::string settingsOut; // where the app's settings file goes, beside state/settings.json
    std::vector<FaultRule> faults;
    std::uint64_t seed = kDefaultSeed;
    bool exitWithParent = false; // end once the process that started it has gone
};

// Reads the command line. Sets help when --help was asked for; returns false with error otherwise.
bool parseServiceOptions(const std::vector<std::string>& args, ServiceOptions& options, bool& help,
                         std::string& error);
std::string serviceUsage();

// The running stand-in: an HTTPS listener for the API and a plain one for the web pages, both on
// 127.0.0.1.
class Service {
public:
    explicit Service(ServiceOptions options);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    bool start(std::string& error);
    void stop();

    int port() const;
    int httpPort() const;
    // The ports, the CA file and the paths, as printed at start and kept in state/endpoint.json.
    nlohmann::ordered_json endpoint() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pv::service
