#pragma once

#include "service/Credentials.h"

#include <nlohmann/json.hpp>
#include <string>

namespace pv::service {

struct SettingsInputs {
    int port = 0;
    int httpPort = 0;
    std::string caFile;
    Credentials credentials;
};

// The app's settings file pointing at this service; the other values are invented but well formed.
nlohmann::ordered_json buildSettings(const SettingsInputs& inputs);

// Written readable by the owner only: it holds the access key and the pass value.
bool writeSettings(const std::string& path, const SettingsInputs& inputs, std::string& error);

} // namespace pv::service
