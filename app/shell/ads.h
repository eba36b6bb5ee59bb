#pragma once

#include "platform/display/Clip.h"
#include "platform/net/HttpClient.h"
#include "app/core/apiRequest.h"
#include "platform/time/Juggler.h"

#include <array>
#include <memory>
#include <string>

namespace app {

/// The advertising banner over every screen: a looping timeline of four slots, each showing an
/// image the service names and opening its link when tapped.
class ads : public pv::Clip {
public:
    explicit ads(pv::Runtime& rt);

    /// Asks the service for the slots and starts the timeline at a slot chosen at random.
    void requestList();

    /// The frames at which the four slots' spans start.
    static constexpr std::array<int, 4> slotFrames = {1, 794, 1589, 2328};
    /// 1 + round(3u), halves rounded up: slots 1 and 4 one time in six, 2 and 3 one in three.
    static int chooseSlot(double u);

    static void resetStatics();

private:
    std::unique_ptr<apiRequest> m_request;
};

/// What one slot class shares among its instances: the link and the image loader.
struct adSlotShared {
    std::string myDest;
    pv::Owned<pv::Container> loaderOffStage{nullptr};
    pv::Weak<pv::Container> loader;
    std::unique_ptr<pv::net::HttpClient> client;
};

/// One slot of the banner. The four slot classes behave alike; each has its own shared state.
class adSlot : public pv::Clip {
public:
    adSlot(pv::Runtime& rt, int slot);

    /// Stores the link and starts loading the image, without the access key.
    static void getAd(pv::Runtime& rt, int slot, const std::string& imageUrl, const std::string& linkUrl);
    static adSlotShared& shared(int slot);
    void adClick();

private:
    void check();

    int m_slot;
    pv::Timer m_check;
    pv::Handle m_click;
};

class ad1 : public adSlot {
public:
    explicit ad1(pv::Runtime& rt)
        : adSlot(rt, 1) {}
};
class ad2 : public adSlot {
public:
    explicit ad2(pv::Runtime& rt)
        : adSlot(rt, 2) {}
};
class ad3 : public adSlot {
public:
    explicit ad3(pv::Runtime& rt)
        : adSlot(rt, 3) {}
};
class ad4 : public adSlot {
public:
    explicit ad4(pv::Runtime& rt)
        : adSlot(rt, 4) {}
};

} // namespace app
