/*
 * Answers the app's device questions through Qt: opening links, describing the hardware and
 * system, and quitting. A link passes through linkToUrl before the desktop services see it, and
 * one that fails there is silently ignored. readDeviceFacts gathers its values afresh on each
 * call.
 */
#include "platform/qt/device/QtDevice.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputDevice>
#include <QScreen>
#include <QString>
#include <QSysInfo>

#include <cmath>

#if defined(Q_OS_IOS)
#include <sys/sysctl.h>
#endif

namespace pv::qt {

std::optional<QUrl> linkToUrl(const std::string& link) {
    if (!device::isOpenableLink(link)) {
        return std::nullopt;
    }
    QUrl url(QString::fromStdString(link), QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

void QtLinkOpener::open(const std::string& url) {
    if (auto target = linkToUrl(url)) {
        QDesktopServices::openUrl(*target);
    }
}

namespace {

// A touch screen wins at once, whatever the device order; a stylus counts only when no touch
// screen is found.
std::string touchscreenType() {
    bool stylus = false;
    for (const QInputDevice* d : QInputDevice::devices()) {
        if (d->type() == QInputDevice::DeviceType::TouchScreen) {
            return "finger";
        }
        stylus = stylus || d->type() == QInputDevice::DeviceType::Stylus;
    }
    return stylus ? "stylus" : "none";
}

std::string osDescription() {
    std::string os = QSysInfo::prettyProductName().toStdString();
#if defined(Q_OS_IOS)
    // The model ("iPad8,1") tells a tablet from a phone; Qt does not report it.
    size_t size = 0;
    // The first call asks only for the size, which includes the closing NUL, so 1 would mean an
    // empty name.
    if (sysctlbyname("hw.machine", nullptr, &size, nullptr, 0) == 0 && size > 1) {
        std::string model(size, '\0');
        if (sysctlbyname("hw.machine", model.data(), &size, nullptr, 0) == 0) {
            // Cuts at the first NUL: "iPad8,1" arrives as 8 bytes and is kept as 7.
            model.resize(model.find('\0') == std::string::npos ? model.size() : model.find('\0'));
            os += " " + model;
        }
    }
#endif
    return os;
}

} // namespace

device::DeviceFacts readDeviceFacts() {
    device::DeviceFacts f;
    f.manufacturer = device::manufacturerFor(QSysInfo::productType().toStdString());
    f.os = osDescription();
    f.cpuArchitecture = QSysInfo::currentCpuArchitecture().toStdString();
    const device::BitSupport bits = device::bitSupportFor(f.cpuArchitecture);
    f.supports32BitProcesses = bits.runs32Bit;
    f.supports64BitProcesses = bits.runs64Bit;
    // Without a primary screen the resolution and DPI keep their defaults.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const double ratio = screen->devicePixelRatio();
        // Qt gives the size in device-independent pixels: a width of 390 at ratio 3 is reported as
        // 1170.
        f.screenResolutionX = std::round(screen->size().width() * ratio);
        f.screenResolutionY = std::round(screen->size().height() * ratio);
        f.screenDPI = std::round(screen->physicalDotsPerInch());
    }
    f.touchscreenType = touchscreenType();
    f.appVersion = device::buildVersion();
    return f;
}

void QtAppControl::exit() {
    QCoreApplication::exit(0);
}

} // namespace pv::qt
