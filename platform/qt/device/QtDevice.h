#pragma once

// The device services on Qt: links through QDesktopServices, facts from QSysInfo and the primary
// screen, exit through the application's event loop.
//
//   pv::qt::QtLinkOpener links;
//   pv::device::DeviceFacts facts = pv::qt::readDeviceFacts();   // after QGuiApplication exists

#include "platform/device/AppControl.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/LinkOpener.h"

#include <QUrl>

#include <optional>
#include <string>

namespace pv::qt {

/// The link as the desktop takes it. Blanks, line breaks and other characters that a URL cannot
/// hold are percent-encoded, and what is already encoded ("%0a") stays as it is. nullopt for a
/// link that must not leave the app (see pv::device::isOpenableLink).
std::optional<QUrl> linkToUrl(const std::string& link);

class QtLinkOpener : public device::LinkOpener {
public:
    /// Refused links (see linkToUrl) are not opened.
    void open(const std::string& url) override;
};

/// Reads the facts once; needs a QGuiApplication for the screen.
device::DeviceFacts readDeviceFacts();

class QtAppControl : public device::AppControl {
public:
    void exit() override;
    /// A desktop app keeps running when it is not in front anyway; the wish is kept.
    void keepRunningInBackground(bool keep) override { m_keepRunning = keep; }
    /// Memory is freed as objects go; nothing to do.
    void collectGarbage() override {}

    bool keepsRunningInBackground() const { return m_keepRunning; }

private:
    bool m_keepRunning = false;
};

} // namespace pv::qt
