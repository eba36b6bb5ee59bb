/*
 * Asks the service for the banner's adverts, downloads a picture for each slot and opens the
 * slot's link on a tap. Pictures and links sit in static records, one per slot, so that several
 * clips of the same slot can share them. getAd fills a record, and each adSlot polls its own every
 * 100 ms until it can adopt the picture or finds it on stage in another clip.
 */
#include "app/shell/ads.h"

#include "app/core/appContext.h"
#include "app/shell/refCatalog.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Runtime.h"

#include <cmath>

namespace app {

namespace {
std::array<adSlotShared, 4>& slots() {
    static std::array<adSlotShared, 4> s;
    return s;
}
} // namespace

ads::ads(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "ads")
    , m_ctx(ctx) {}

// Needs u from 0 to 1, because requestList uses the result unchecked to form an index: 0.1 gives 1
// + floor(0.8) = 1, 0.5 gives 1 + floor(2.0) = 3.
int ads::chooseSlot(double u) {
    return 1 + static_cast<int>(std::floor(3 * u + 0.5));
}

void ads::resetStatics() {
    for (auto& s : slots()) {
        s.client.reset();
        s.myDest.clear();
        s.loaderOffStage.reset();
        s.loader.reset();
    }
}

void ads::requestList() {
    m_request = std::make_unique<apiRequest>(m_ctx.services);
    m_request->send(
        "list_ads=1", this,
        [this](const apiRequest::Reply& reply) {
            int k = 0;
            refCatalog::forEachMember(reply.value, [&](const pv::json::Value& record) {
                if (++k > 4)
                    return;
                adSlot::getAd(runtime(), m_ctx, k, pv::json::memberText(record, "image_url"),
                              pv::json::memberText(record, "link_url"));
            });
        },
        [this] {
            if (onListFailure)
                onListFailure();
        });
    // The timeline starts without waiting for the reply, as the slots pick their pictures up later
    // by themselves.
    int n = chooseSlot(m_ctx.services.random.next());
    gotoAndPlay(slotFrames[static_cast<size_t>(n - 1)]);
}

adSlotShared& adSlot::shared(int slot) {
    return slots()[static_cast<size_t>(slot - 1)];
}

adSlot::adSlot(pv::Runtime& rt, appContext& ctx, int slot)
    : Clip(rt, "ad" + std::to_string(slot))
    , m_ctx(ctx)
    , m_slot(slot)
    , m_check(rt.juggler(), 100) {
    m_check.onTick([this] { check(); });
    m_check.start();
}

void adSlot::getAd(pv::Runtime& rt, appContext& ctx, int slot, const std::string& imageUrl,
                   const std::string& linkUrl) {
    adSlotShared& s = shared(slot);
    s.myDest = linkUrl;
    auto loader = pv::Owned<pv::Container>(new pv::Container(rt));
    loader->setName("loader");
    s.loader = loader.get();
    s.loaderOffStage = std::move(loader);
    s.client = std::make_unique<pv::net::ImageLoader>(ctx.services.http.createClient());
    // The reply holds the container weakly, since a newer getAd or resetStatics may destroy it
    // before the picture arrives.
    pv::Weak<pv::Container> target = s.loader;
    pv::Runtime* runtime = &rt;
    // An error page is no image: a failed one leaves its slot empty.
    s.client->load(imageUrl, [target, runtime](bool ok, std::string bytes) {
        pv::Container* into = target.get();
        if (!into || !ok)
            return;
        auto picture = runtime->backend().decodeImage(bytes);
        if (!picture)
            return;
        auto bitmap = pv::Owned<pv::Bitmap>(new pv::Bitmap(*runtime, std::move(picture)));
        pv::Bitmap* placed = into->addChild(std::move(bitmap));
        placed->setPosition(0, 0);
        // check takes a width of 640 as the sign that the picture is in, so both numbers must
        // change together.
        placed->setWidth(640);
        placed->setHeight(100);
    });
}

void adSlot::check() {
    adSlotShared& s = shared(m_slot);
    pv::Container* loader = s.loader.get();
    if (!loader)
        return; // nothing loading yet: look again in 100 ms
    if (loader->onStage() && loader->parent() != this) {
        m_check.stop(); // another instance shows it
        return;
    }
    if (std::abs(loader->width() - 640) > 0.01)
        return; // not ready yet
    // The first clip to adopt the container takes ownership from the shared record; after that it
    // is moved over from its former parent.
    if (s.loaderOffStage.get() == loader)
        addChild(std::move(s.loaderOffStage));
    else
        addChild(loader);
    m_click = loader->addEventListener(pv::EventType::Click, [this](pv::Event&) { adClick(); });
    m_check.stop();
}

void adSlot::adClick() {
    const std::string& dest = shared(m_slot).myDest;
    if (!dest.empty())
        m_ctx.services.links.open(dest);
}

} // namespace app
