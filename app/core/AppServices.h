#pragma once

#include "platform/device/AppControl.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/LinkOpener.h"
#include "platform/device/PageTracker.h"
#include "platform/device/Random.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/store/KeyValueStore.h"

#include <functional>
#include <memory>
#include <string>

namespace app {

/// Everything of the device the app uses besides the display: passed in, so a test builds the app
/// on recorders and scripted replies.
struct AppServices {
    pv::settings::Settings settings;
    pv::net::HttpClientFactory& http;
    pv::store::StoreProvider& stores;
    pv::device::LinkOpener& links;
    pv::device::AppControl& control;
    pv::device::Random& random;
    pv::device::DeviceFacts facts;
    /// Makes the page-view tracker for an analytics account.
    std::function<std::unique_ptr<pv::device::PageTracker>(const std::string& account)> makeTracker;
};

} // namespace app
