#pragma once

#include "app/assets/registry.h"
#include "app/core/AppServices.h"
#include "app/shell/Pluvenar.h"
#include "platform/device/AppControl.h"
#include "platform/device/LinkOpener.h"
#include "platform/device/PageTracker.h"
#include "platform/device/Random.h"
#include "platform/display/AssetLibrary.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/Scene.h"
#include "platform/net/ScriptedHttpClient.h"
#include "platform/store/MemoryStore.h"

#include <memory>
#include <string>
#include <vector>

namespace scene {

/// Settings a test app runs with: no real host, invented secrets.
pv::settings::Settings testSettings();

/// The replies of the fourteen catalogue requests, in chain order: small but with every shape the
/// catalogue reads (groups, popular flags, inch marks, aliases, numbers).
const std::vector<std::string>& catalogueReplies();

/// The smallest PNG header the headless backend reads as an image of that size.
std::string pngOfSize(uint32_t width, uint32_t height);

/// The whole app on the headless backend, virtual time, scripted service replies, in-memory stores
/// and recorders. Build it, adjust `services`/stores, then start().
///
///     AppWorld w;
///     w.start();
///     w.answerCatalogue();
///     w.advanceUntilLoaded();
class AppWorld {
public:
    AppWorld();
    /// The app on other stores, such as files on disk (`stores` is then left unused).
    explicit AppWorld(pv::store::StoreProvider& otherStores);
    ~AppWorld();

    void start();
    app::Pluvenar& app() { return *m_app; }
    pv::Runtime& rt() { return *m_rt; }
    pv::Scene& scene() { return *m_scene; }
    pv::store::MemoryStore& appData() { return stores.open("appData"); }
    pv::store::MemoryStore& favorites() { return stores.open("favorites"); }
    const std::vector<std::string>& pages() const { return m_tracker->pages(); }

    /// Answers pending catalogue requests with their fixture replies, one after another as the
    /// chain sends them, `upTo` answers at most.
    void answerCatalogue(size_t upTo = 14);
    /// Index into http.requests() of the request whose URL contains `part`, the latest; -1 if none.
    long lastRequest(std::string_view part) const;
    /// Advances frame by frame until the loading clip has gone (at most `limitMs`), then one
    /// frame more, in which the launch is counted.
    bool advanceUntilLoaded(uint64_t limitMs = 20000);
    void advance(uint64_t ms);
    /// Delivers answered requests and flushes the runtime.
    void deliver();

    const pv::AssetLibrary& assets;
    pv::HeadlessBackend backend;
    pv::net::ScriptedHttpClient http;
    pv::store::MemoryStoreProvider stores;
    pv::device::RecordingLinkOpener links;
    pv::device::RecordingAppControl control;
    pv::device::FixedRandom random{{0.0}};
    app::AppServices services;
    app::appContext context{services};

private:
    std::unique_ptr<pv::Runtime> m_rt;
    std::unique_ptr<pv::Scene> m_scene;
    pv::device::RecordingTracker* m_tracker = nullptr;
    app::Pluvenar* m_app = nullptr;
};

} // namespace scene
