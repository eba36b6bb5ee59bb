#pragma once

// The whole app on the Qt backend, offscreen, with the scene tests' scripted service and memory
// stores: for rendering screens to PNG and for measuring them at a device's size.

#include "AppWorld.h"

#include "app/assets/registry.h"
#include "app/results/resultsOpener.h"
#include "app/shell/catalogChain.h"
#include "app/shell/startScreen.h"
#include "platform/qt/display/QtDisplayBackend.h"

#include <memory>
#include <string>

namespace scene {

class QtWorld {
public:
    /// A device of `width` by `height` pixels; wider than tall starts in landscape.
    QtWorld(int width, int height)
        : assets(pv::AssetLibrary::loadFolder(app::defaultAssetsFolder()))
        , backend(double(width) / (width > height ? 960 : 640), double(height) / (width > height ? 640 : 960))
        , services{scene::testSettings(),       http, stores, links, control, random,
                   pv::device::headlessFacts(), {}} {
        services.makeTracker = [](const std::string& account) {
            return std::make_unique<pv::device::RecordingTracker>(account);
        };
        rt = std::make_unique<pv::Runtime>(backend, assets);
        if (width > height)
            rt->setOrientation(pv::Orientation::RotatedLeft);
        app::registerAppClasses(*rt, context);
        // The catalogue answers itself, in chain order.
        const auto& queries = app::catalogChain::queries();
        for (size_t i = 0; i < queries.size(); ++i) {
            const std::string suffix = "?" + queries[i];
            http.script(
                [suffix](const std::string& url) {
                    return url.size() >= suffix.size() &&
                           url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0;
                },
                pv::net::ScriptedHttpClient::reply(scene::catalogueReplies()[i]));
        }
        root = app::Pluvenar::start(*rt, context);
        for (int t = 0; t < 20000 && root->displayLoading; t += 17) {
            rt->advance(17);
            http.deliverAll();
            rt->flush();
        }
    }
    ~QtWorld() {
        opener.reset();
        rt.reset();
    }

    void advance(uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += 17) {
            rt->advance(std::min<uint64_t>(17, ms - t));
            http.deliverAll();
            rt->flush();
        }
    }
    pv::Container& home() { return *root->displayStartScreen.get(); }

    pv::AssetLibrary assets;
    pv::qt::QtDisplayBackend backend;
    pv::net::ScriptedHttpClient http;
    pv::store::MemoryStoreProvider stores;
    pv::device::RecordingLinkOpener links;
    pv::device::RecordingAppControl control;
    pv::device::FixedRandom random{{0.0}};
    app::AppServices services;
    app::appContext context{services};
    std::unique_ptr<pv::Runtime> rt;
    app::Pluvenar* root = nullptr;
    std::unique_ptr<app::resultsOpener> opener = std::make_unique<app::resultsOpener>();
};

} // namespace scene
