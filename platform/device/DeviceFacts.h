#pragma once

// What the app knows of the device it runs on: shown in the support report, and the
// manufacturer and OS strings decide the iOS and iPad variants.

#include <string>
#include <string_view>

namespace pv::device {

struct DeviceFacts {
    std::string manufacturer;     ///< contains "iOS" exactly on iOS devices (see iosManufacturer)
    std::string os;               ///< name and version; contains "iPad" on an iPad
    std::string cpuArchitecture;  ///< e.g. "x86_64", "arm64"
    double screenResolutionX = 0; ///< pixels
    double screenResolutionY = 0;
    double screenDPI = 0;
    std::string touchscreenType; ///< "finger", "stylus" or "none"
    bool supports32BitProcesses = false;
    bool supports64BitProcesses = false;
    std::string appVersion; ///< the build's version number
};

/// The manufacturer string the platform reports for iOS devices, and for Android devices.
inline constexpr std::string_view iosManufacturer = "Apple iOS";
inline constexpr std::string_view androidManufacturer = "Android Linux";

/// The manufacturer string for a platform named as QSysInfo::productType() names it ("ios",
/// "android", "windows", "macos", "debian" ...).
std::string manufacturerFor(std::string_view productType);

struct BitSupport {
    bool runs32Bit = false;
    bool runs64Bit = false;
};
/// Which process widths a CPU architecture runs (as QSysInfo::currentCpuArchitecture() names
/// it): x86_64 runs both, arm64 (as phones ship it now) only 64-bit, 32-bit CPUs only 32-bit.
BitSupport bitSupportFor(std::string_view cpuArchitecture);

/// The version this build carries (PLUVENAR_VERSION).
std::string buildVersion();

/// Fixed facts for tests: a phone with plain values that the tests can change.
DeviceFacts headlessFacts();

} // namespace pv::device
