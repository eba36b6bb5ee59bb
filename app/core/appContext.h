#pragma once

#include "app/core/AppServices.h"
#include "platform/device/PageTracker.h"
#include "platform/display/Runtime.h"

#include <memory>
#include <string>

namespace app {

/// What the classes made by name reach of the running app: the device's services and the page
/// views. The registry's factories capture it, so no class reaches up through a cast.
///
///     registerWith<resultsBar>(rt, "resultsBar", ctx);   // new resultsBar(rt, ctx)
class appContext {
public:
    explicit appContext(AppServices& services)
        : services(services) {}
    appContext(const appContext&) = delete;
    appContext& operator=(const appContext&) = delete;

    AppServices& services;

    /// The app makes the tracker once it knows the analytics account.
    void setTracker(std::unique_ptr<pv::device::PageTracker> tracker) { m_tracker = std::move(tracker); }
    pv::device::PageTracker* tracker() const { return m_tracker.get(); }
    void track(const std::string& page) {
        if (m_tracker)
            m_tracker->trackPageview(page);
    }

private:
    std::unique_ptr<pv::device::PageTracker> m_tracker;
};

/// Links class T, made as T(rt, ctx), to a clip name.
template <class T> void registerWith(pv::Runtime& rt, const std::string& clipName, appContext& ctx) {
    rt.registerClass(clipName,
                     [&ctx](pv::Runtime& r) { return pv::Owned<pv::DisplayObject>(new T(r, ctx)); });
}

} // namespace app
