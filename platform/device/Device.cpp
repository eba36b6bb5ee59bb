#include "platform/device/DeviceFacts.h"
#include "platform/device/LinkOpener.h"

#include <cctype>
#include <string>

#ifndef PLUVENAR_VERSION
#error "PLUVENAR_VERSION must be defined by the build"
#endif

namespace pv::device {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

bool isOpenableLink(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    const std::string scheme = lower(url.substr(0, colon));
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
    }
    return (scheme == "mailto" || scheme == "sms") && !rest.empty();
}

std::string manufacturerFor(std::string_view productType) {
    const std::string type = lower(productType);
    if (type == "ios") {
        return std::string(iosManufacturer);
    }
    if (type == "android") {
        return std::string(androidManufacturer);
    }
    if (type == "macos" || type == "osx") {
        return "Apple macOS";
    }
    if (type == "windows") {
        return "Desktop Windows";
    }
    return "Desktop Linux";
}

BitSupport bitSupportFor(std::string_view cpuArchitecture) {
    const std::string arch = lower(cpuArchitecture);
    if (arch == "x86_64" || arch == "amd64") {
        return {true, true};
    }
    if (arch.find("64") != std::string::npos) {
        return {false, true};
    }
    return {true, false};
}

std::string buildVersion() {
    return PLUVENAR_VERSION;
}

DeviceFacts headlessFacts() {
    DeviceFacts f;
    f.manufacturer = std::string(androidManufacturer);
    f.os = "Linux 6.1";
    f.cpuArchitecture = "arm64";
    f.screenResolutionX = 1080;
    f.screenResolutionY = 1920;
    f.screenDPI = 420;
    f.touchscreenType = "finger";
    f.supports32BitProcesses = false;
    f.supports64BitProcesses = true;
    f.appVersion = buildVersion();
    return f;
}

} // namespace pv::device
