#include "app/shell/ads.h"

#include "platform/display/Bitmap.h"
#include "platform/display/Runtime.h"
#include "app/shell/Pluvenar.h"
#include "app/shell/refCatalog.h"

#include <cmath>

namespace app {

namespace {
std::array<adSlotShared, 4>& slots() {
    static std::array<adSlotShared, 4> s;
    return s;
}
} // namespace

ads::ads(pv::Runtime& rt)
    : Clip(rt, "ads") {}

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
    Pluvenar& app = Pluvenar::of(runtime());
    m_request = std::make_unique<apiRequest>(app.services());
    m_request->send(
        "list_ads=1", this,
        [this](const apiRequest::Reply& reply) {
            int k = 0;
            refCatalog::forEachMember(reply.value, [&](const pv::json::Value& record) {
                if (++k > 4)
                    return;
                adSlot::getAd(runtime(), k, pv::json::memberText(record, "image_url"),
                              pv::json::memberText(record, "link_url"));
            });
        },
        [this] { Pluvenar::of(runtime()).showTryAgain(); });
    int n = chooseSlot(app.services().random.next());
    gotoAndPlay(slotFrames[static_cast<size_t>(n - 1)]);
}

adSlotShared& adSlot::shared(int slot) {
    return slots()[static_cast<size_t>(slot - 1)];
}

adSlot::adSlot(pv::Runtime& rt, int slot)
    : Clip(rt, "ad" + std::to_string(slot))
    , m_slot(slot)
    , m_check(rt.juggler(), 100) {
    m_check.onTick([this] { check(); });
    m_check.start();
}

void adSlot::getAd(pv::Runtime& rt, int slot, const std::string& imageUrl, const std::string& linkUrl) {
    adSlotShared& s = shared(slot);
    s.myDest = linkUrl;
    auto loader = pv::Owned<pv::Container>(new pv::Container(rt));
    loader->setName("loader");
    s.loader = loader.get();
    s.loaderOffStage = std::move(loader);
    s.client = Pluvenar::of(rt).services().http.createClient();
    pv::Weak<pv::Container> target = s.loader;
    pv::Runtime* runtime = &rt;
    s.client->get(imageUrl, {}, [target, runtime](pv::net::HttpReply reply) {
        pv::Container* into = target.get();
        if (!into || !reply.ok)
            return; // a failed image leaves its slot empty
        auto picture = runtime->backend().decodeImage(reply.body);
        if (!picture)
            return;
        auto bitmap = pv::Owned<pv::Bitmap>(new pv::Bitmap(*runtime, std::move(picture)));
        pv::Bitmap* placed = into->addChild(std::move(bitmap));
        placed->setPosition(0, 0);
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
        Pluvenar::of(runtime()).services().links.open(dest);
}

} // namespace app
