/*
 * Turns device facts and settings into link strings for mail, social sharing and SMS; nothing here
 * opens a link or keeps state. A device report is gathered first and then passed to the mail
 * builder, while both social links embed the same share sentence. Escaping differs by link: only
 * the site address goes through `escape`.
 */
#include "app/shell/supportLinks.h"

#include "app/core/startScreenStatics.h"
#include "platform/device/DeviceFacts.h"
#include "platform/text/JsText.h"

namespace app {

deviceReport thisDeviceReport(const std::string& appVersion) {
    using s = startScreenStatics;
    // Filled by position, so the order must match the struct's fields; two swapped strings or two
    // swapped doubles would still compile.
    return {s::thisDeviceMan,   s::thisDeviceOS,       appVersion,       s::thisDeviceArch,
            s::thisDeviceXRes,  s::thisDeviceYRes,     s::thisDeviceDPI, s::thisDevice64Bit,
            s::thisDevice32Bit, s::thisDeviceTouchType};
}

std::string mailLink(std::string_view supportAddress, const deviceReport& r) {
    using pv::text::numberToString;
    // Array order is the order of the lines in the mail.
    const std::pair<const char*, std::string> rows[] = {
        {"Device Manufacturer", r.manufacturer},
        {"OS", r.os},
        {"App Version", r.appVersion},
        {"CPU Arch", r.cpuArchitecture},
        {"Screen ResX", numberToString(r.screenResX)},
        {"Screen ResY", numberToString(r.screenResY)},
        {"Screen DPI", numberToString(r.screenDPI)},
        {"64Bit", r.supports64Bit},
        {"32Bit", r.supports32Bit},
        {"Touch Screen Type", r.touchscreenType},
    };
    std::string link = "mailto:";
    link += supportAddress;
    link += "?subject=Pluvenar App Support&body=Feedback:";
    // Eight line feeds leave seven blank lines between "Feedback:" and the notice.
    link += std::string(8, '\n');
    link += "***Please include this information***";
    for (const auto& [label, value] : rows) {
        // The break comes before each row, so the text ends without one.
        link += '\n';
        link += label;
        link += ": ";
        link += value;
    }
    return link;
}

std::string shareText(std::string_view siteName) {
    std::string text = "Find+in-stock+ammo,+magazines,+guns,+and+reloading+products+at+the+best+prices+at+";
    // Appended as is, so the name must already be in query form.
    text += siteName;
    return text;
}

std::string facebookShareLink(const pv::settings::Settings& s) {
    return s.facebookSharePage + "?t=" + shareText(s.siteName) + "&u=" + pv::text::escape(s.siteAddress);
}

std::string tweetLink(const pv::settings::Settings& s) {
    // "%3A+" decodes to a colon and a space, so the address ends the tweet's text instead of being
    // its own parameter.
    return s.twitterTweetPage + "?source=webclient&text=" + shareText(s.siteName) + "%3A+" +
           pv::text::escape(s.siteAddress);
}

std::string smsLink(const pv::settings::Settings& s, bool iosDevice) {
    std::string link = "sms:/";
    link += "1";
    // Gives "sms:/1&body=" on iOS and "sms:/1?body=" elsewhere.
    link += iosDevice ? "&" : "?";
    link += "body=Great ";
    link += "App! %0a";
    link += "Android App -> ";
    link += s.androidStoreShortLink;
    link += " %0a";
    link += "iOS App -> ";
    link += s.iosStoreShortLink;
    return link;
}

bool isIosDevice(std::string_view manufacturer) {
    // Exact, case-sensitive match.
    return manufacturer == pv::device::iosManufacturer;
}

} // namespace app
