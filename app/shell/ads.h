#pragma once

#include "app/core/apiRequest.h"
#include "platform/display/Clip.h"
#include "platform/net/ImageLoader.h"
#include "platform/time/Juggler.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace app {

class appContext;

/// The advertising banner over every screen: a looping timeline of four slots, each showing an
/// image the service names and opening its link when tapped.
class ads : public pv::Clip {
public:
    ads(pv::Runtime& rt, appContext& ctx);

    /// Asks the service for the slots and starts the timeline at a slot chosen at random.
    void requestList();
    /// What the app shows when the list cannot be had (the try-again overlay).
    std::function<void()> onListFailure;

    /// The frames at which the four slots' spans start.
    static constexpr std::array<int, 4> slotFrames = {1, 794, 1589, 2328};
    /// 1 + round(3u), halves rounded up: slots 1 and 4 one time in six, 2 and 3 one in three.
    static int chooseSlot(double u);

    static void resetStatics();

private:
    appContext& m_ctx;
    std::unique_ptr<apiRequest> m_request;
};

/// What one slot class shares among its instances: the link and the image loader.
struct adSlotShared {
    std::string myDest;
    pv::Owned<pv::Container> loaderOffStage{nullptr};
    pv::Weak<pv::Container> loader;
    std::unique_ptr<pv::net::ImageLoader> client;
};

/// One slot of the banner, drawn as "ad1" to "ad4". The four slots behave alike; each has its own
/// shared state.
class adSlot : public pv::Clip {
public:
    adSlot(pv::Runtime& rt, appContext& ctx, int slot);

    /// Stores the link and starts loading the image, without the access key.
    static void getAd(pv::Runtime& rt, appContext& ctx, int slot, const std::string& imageUrl,
                      const std::string& linkUrl);
    static adSlotShared& shared(int slot);
    void adClick();

private:
    void check();

    appContext& m_ctx;
    int m_slot;
    pv::Timer m_check;
    pv::Handle m_click;
};

} // namespace app
