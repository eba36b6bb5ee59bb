#pragma once

#include "platform/settings/Settings.h"

#include <string>
#include <string_view>

namespace app {

/// What the support mail tells of the device, as the home screen's statics hold it.
struct deviceReport {
    std::string manufacturer;
    std::string os;
    std::string appVersion;
    std::string cpuArchitecture;
    double screenResX = 0;
    double screenResY = 0;
    double screenDPI = 0;
    std::string supports64Bit; ///< "true" or "false"
    std::string supports32Bit; ///< "true" or "false"
    std::string touchscreenType;
};

/// The report of this device, from the home screen's statics and the app's version.
deviceReport thisDeviceReport(const std::string& appVersion);

/// The support mail, handed over as one text: nothing in it is encoded, so the mail app shows the
/// report as it reads here.
///
///     mailLink("help@x.test", report);   // "mailto:help@x.test?subject=Pluvenar App Support&body=..."
std::string mailLink(std::string_view supportAddress, const deviceReport& report);

/// The sentence the share links carry, already in query form ("+" for each space).
std::string shareText(std::string_view siteName);
/// The share page of the social site, with the text and the escape-encoded site address.
std::string facebookShareLink(const pv::settings::Settings& s);
/// The tweet page, with the text and the escape-encoded site address.
std::string tweetLink(const pv::settings::Settings& s);
/// The SMS composer with a note of both store links; iOS joins the body to the number with "&".
std::string smsLink(const pv::settings::Settings& s, bool iosDevice);

/// Whether the manufacturer string is the one the platform reports for iOS devices.
bool isIosDevice(std::string_view manufacturer);

} // namespace app
