// Renders the advanced filter screen in its states to PNG files, with the Qt backend on its
// offscreen platform, over a stand-in form where the home screen puts its screens:
//
//     filters-render OUT_DIR
//
// Writes filters-{ready,picked,picker,boxes,tip-casing,tip-condition,tip-shipping,tip-lot}
// -{portrait,landscape}.png (1080x1920 and 1920x1080) and filters-turned-landscape.png.

#include "AppWorld.h"
#include "FilterHost.h"

#include "app/controls/listGlow.h"
#include "app/controls/listItems.h"
#include "app/controls/listRow.h"
#include "app/controls/myBtn.h"
#include "app/controls/pickerList.h"
#include "app/shell/catalogChain.h"
#include "app/shell/startScreen.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using app::advancedSearchOptions;
using app::ammoFilter;

// The members are built from top to bottom and destroyed in reverse, so the runtime goes before
// the backend and assets it was made from, and the context before the services. Keep that order
// when adding one. The two raw pointers stay null until start() sets them.
struct World {
    pv::AssetLibrary assets = pv::AssetLibrary::loadFolder(app::defaultAssetsFolder());
    pv::qt::QtDisplayBackend backend{2};
    pv::net::ScriptedHttpClient http;
    pv::store::MemoryStoreProvider stores;
    pv::device::RecordingLinkOpener links;
    pv::device::RecordingAppControl control;
    pv::device::FixedRandom random{{0.0}};
    app::AppServices services{scene::testSettings(),       http, stores, links, control, random,
                              pv::device::headlessFacts(), {}};
    app::appContext context{services};
    pv::Runtime rt{backend, assets};
    app::Pluvenar* app = nullptr;
    filtersTest::filterHost* host = nullptr;

    World() {
        services.makeTracker = [](const std::string& account) {
            return std::make_unique<pv::device::RecordingTracker>(account);
        };
        app::registerAppClasses(rt, context);
    }

    // Replies go first, so what their handlers change is already in place when the runtime is
    // flushed.
    void deliver() {
        http.deliverAll();
        rt.flush();
    }
    // Splits the time into steps of at most 17 ms with a delivery after each, so a reply asked for
    // on the way arrives near its own time. For 100 ms that is five steps of 17 and one of 15.
    void advance(uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += 17) {
            rt.advance(std::min<uint64_t>(17, ms - t));
            deliver();
        }
    }
    // The turn comes before the app is started, so the app's first layout is already the landscape
    // one.
    void start(bool landscape) {
        if (landscape)
            rt.setOrientation(pv::Orientation::RotatedLeft);
        app = app::Pluvenar::start(rt, context);
        const auto& queries = app::catalogChain::queries();
        // The queries are answered in the chain's own order. Delivering after each answer lets the
        // chain go on before the next step looks for its request among the pending ones.
        for (size_t step = 0; step < queries.size(); ++step) {
            for (size_t i : http.pending())
                if (http.requests()[i].url.find(queries[step]) != std::string::npos) {
                    http.respond(i, scene::catalogueReplies()[step]);
                    break;
                }
            deliver();
        }
        // Waits at most 400 x 17 = 6800 ms of the runtime's clock for the loading clip to go, so a
        // load that hangs cannot loop forever.
        for (int i = 0; i < 400 && app->displayLoading; ++i)
            advance(17);
        advance(1000);
        host = filtersTest::addHost(*app->displayStartScreen.get());
    }
    // Valid from loadAdvancedSettings() until the host closes the screen; before and after that
    // the weak pointer is empty.
    advancedSearchOptions& screen() { return *host->newAdvSettings.get(); }
    void tapAt(pv::Point p) {
        rt.pointerDown(p.x, p.y);
        rt.pointerUp(p.x, p.y);
        deliver();
    }
    void tap(pv::DisplayObject& obj) {
        pv::Rect b = obj.bounds(&rt.stage());
        tapAt({b.x + b.width / 2, b.y + b.height / 2});
    }
    // Sends a release with no press before it, so it relies on the picker answering to the release
    // alone. The 300 ms give the list time to appear.
    void openPicker(ammoFilter f) {
        pv::Rect b = screen().picker(f)->bounds(&rt.stage());
        rt.pointerUp(b.x + b.width / 2, b.y + b.height / 2);
        deliver();
        advance(300);
    }
    // Picks a value as a user would: opens the picker, finds the row with this label, scrolls it
    // into reach and taps it. With no matching row nothing is tapped and the list stays as it is.
    void choose(ammoFilter f, const std::string& label) {
        openPicker(f);
        app::listGlow* window = screen().picker(f)->window();
        if (!window)
            return;
        app::listItems& rows = *window->list()->listing();
        // Child 0 is passed over, and the cast skips any other child that is not a row.
        for (int i = 1; i < rows.numChildren(); ++i)
            if (auto* r = dynamic_cast<app::listRow*>(rows.getChildAt(i)); r && r->btnName == label) {
                // Into view, as a drag would bring it.
                auto at = [&] { return rows.localToGlobal({200, r->y() + 30}); };
                // The position is worked out anew after each move. At scale 1 on a stage 960 high
                // the limit is 840, so a row at 1130 takes three moves of 100 to reach 830.
                for (int step = 0; step < 40 && at().y > rt.stage().stageHeight() - 120; ++step)
                    rows.setY(rows.y() - 100);
                tapAt(at());
                break;
            }
        advance(600);
    }
};

// Runs 200 ms more before drawing, so a scene needs no wait of its own for short changes. The
// stage's shape, not the file name, decides the picture's size.
bool shot(World& w, const std::string& dir, const std::string& name) {
    w.advance(200);
    bool wide = w.rt.stage().stageWidth() > w.rt.stage().stageHeight();
    std::string path = dir + "/" + name + ".png";
    bool ok = pv::qt::renderStageToPng(w.rt, wide ? 1920 : 1080, wide ? 1080 : 1920, path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

// Each orientation gets a fresh World, so nothing picked or opened for one picture shows in the
// other. setUp runs with the filter screen already open.
bool inBothOrientations(const std::string& dir, const std::string& name,
                        const std::function<void(World&)>& setUp) {
    bool ok = true;
    for (bool landscape : {false, true}) {
        World w;
        w.start(landscape);
        w.host->loadAdvancedSettings();
        w.deliver();
        setUp(w);
        // The shot is always taken and its result then merged, so one failed picture does not stop
        // the ones after it.
        ok &= shot(w, dir, name + (landscape ? "-landscape" : "-portrait"));
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: filters-render OUT_DIR\n");
        return 2;
    }
    // Qt picks its platform plugin when the QGuiApplication is constructed, so this has to come
    // first. A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bool ok = true;

    ok &= inBothOrientations(dir, "filters-ready", [](World&) {});
    ok &= inBothOrientations(dir, "filters-picked", [](World& w) {
        w.choose(ammoFilter::casing, "Aluminum");
        w.choose(ammoFilter::shipping, "Remove Highest Items");
        w.choose(ammoFilter::lot, "1-100");
    });
    ok &= inBothOrientations(dir, "filters-picker", [](World& w) { w.openPicker(ammoFilter::condition); });
    ok &= inBothOrientations(dir, "filters-boxes", [](World& w) {
        // A point in the box's own coordinates, converted to the stage's, so the same pair of
        // numbers works in both orientations.
        w.tapAt(w.screen().limitBtn->localToGlobal({22, 22}));
        w.tapAt(w.screen().blanksBtn->localToGlobal({22, 22}));
    });
    ok &= inBothOrientations(dir, "filters-tip-casing", [](World& w) { w.tap(*w.screen().casingHelp); });
    ok &= inBothOrientations(dir, "filters-tip-condition", [](World& w) {
        w.tap(*w.screen().conditionHelp);
        // Held for 3 s before the picture, which therefore shows what is left of the tip after
        // that time.
        w.advance(3000);
    });
    ok &= inBothOrientations(dir, "filters-tip-shipping", [](World& w) { w.tap(*w.screen().shippingHelp); });
    ok &= inBothOrientations(dir, "filters-tip-lot", [](World& w) { w.tap(*w.screen().lotHelp); });
    {
        // Saved values shown again, then the device turned.
        World w;
        w.start(false);
        // Filled in before the screen is created, so it can show them on opening. The lot value is
        // in its URL-encoded form, where %2B stands for a plus sign.
        w.host->fields = {"steel", "factory_seconds", "free", "1000%2B", true, false};
        w.host->loadAdvancedSettings();
        w.deliver();
        ok &= shot(w, dir, "filters-reopened-portrait");
        // The same open screen is turned rather than made again, so the second picture shows its
        // relayout with the values kept.
        w.rt.setOrientation(pv::Orientation::RotatedLeft);
        w.advance(100);
        ok &= shot(w, dir, "filters-turned-landscape");
    }
    return ok ? 0 : 1;
}
