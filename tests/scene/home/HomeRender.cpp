// Renders the running app's home screen and the picker in their states to PNG files, with the Qt
// backend on its offscreen platform, so the screens can be looked at as the app shows them:
//
//     home_render OUT_DIR
//
// Writes home-portrait.png, home-landscape.png, favorites-*.png, tab-open-*.png, screen-*.png,
// notice-*.png, loading-*.png, try-again-*.png, review-*.png, exit-*.png and picker-*.png
// (1080x1920 and 1920x1080).

#include "AppWorld.h"

#include "app/controls/myBtn.h"
#include "app/shell/catalogChain.h"
#include "app/shell/startScreen.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Members are destroyed in reverse order, so the runtime goes before the backend and assets it was
// built from; keep it below them. The app pointer is null until startLoading() runs.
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

    World() {
        services.makeTracker = [](const std::string& account) {
            return std::make_unique<pv::device::RecordingTracker>(account);
        };
        app::registerAppClasses(rt, context);
    }

    void deliver() {
        http.deliverAll();
        rt.flush();
    }
    // One single step of the clock with one delivery at its end, so a request sent midway is
    // answered only after the whole time has passed. Scenes that depend on replies in between
    // advance in small steps.
    void advance(uint64_t ms) {
        rt.advance(ms);
        deliver();
    }
    // Started, with the first `answered` catalogue requests answered; the loading clip stays.
    void startLoading(bool landscape, size_t answered = 0) {
        // Set before the app exists, so that its loading clip is laid out in this orientation from
        // the beginning.
        if (landscape)
            rt.setOrientation(pv::Orientation::RotatedLeft);
        app = app::Pluvenar::start(rt, context);
        answerCatalogue(answered);
    }
    // Answers the first upTo queries in chain order and caps the count at the number there are.
    // Each delivery lets the chain go on before the next query is looked for.
    void answerCatalogue(size_t upTo) {
        const auto& queries = app::catalogChain::queries();
        for (size_t step = 0; step < std::min(upTo, queries.size()); ++step) {
            for (size_t i : http.pending())
                if (http.requests()[i].url.find(queries[step]) != std::string::npos) {
                    http.respond(i, scene::catalogueReplies()[step]);
                    break;
                }
            deliver();
        }
    }
    // Answers the whole catalogue, then gives the loading clip up to 400 x 17 = 6800 ms to go and
    // one second more for the home screen to settle.
    void start(bool landscape) {
        startLoading(landscape, app::catalogChain::queries().size());
        for (int i = 0; i < 400 && app->displayLoading; ++i)
            advance(17);
        advance(1000);
    }
    // For worlds whose home screen exists, as after start(); a world left in startLoading() may
    // have none yet.
    app::startScreen& home() { return *app->displayStartScreen.get(); }
};

// Draws the scene just as it stands without moving the clock, so each scene must first advance to
// the moment it wants to show. A failed picture is reported on the printed line.
bool shot(World& w, const std::string& dir, const std::string& name) {
    bool wide = w.rt.stage().stageWidth() > w.rt.stage().stageHeight();
    std::string path = dir + "/" + name + ".png";
    bool ok = pv::qt::renderStageToPng(w.rt, wide ? 1920 : 1080, wide ? 1080 : 1920, path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

// Sends the press and release without delivering anything; the advance() that callers make next
// does that.
void tapCentre(World& w, pv::DisplayObject& obj) {
    pv::Rect b = obj.bounds(&w.rt.stage());
    w.rt.pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    w.rt.pointerUp(b.x + b.width / 2, b.y + b.height / 2);
}

// A new World for each orientation keeps stores, open panels and clock time from leaking from one
// picture into the next. setUp runs on a home screen that has finished loading.
void withBothOrientations(const std::string& dir, const std::string& name,
                          const std::function<void(World&)>& setUp) {
    for (bool landscape : {false, true}) {
        World w;
        w.start(landscape);
        setUp(w);
        shot(w, dir, name + (landscape ? "-landscape" : "-portrait"));
    }
}

void turn(World& w, pv::Orientation o) {
    w.rt.setOrientation(o);
    w.advance(100);
}

// Shot in the orientation it starts in, then turned to the other one and back.
void withTurns(const std::string& dir, const std::string& name,
               const std::function<void(World&, bool)>& setUp) {
    // Here setUp has to start the app itself, which lets a scene stop while still loading or write
    // to the stores before launch. Each pass gives three pictures, for example loading-portrait,
    // loading-turned-landscape and loading-turned-back-portrait.
    for (bool landscape : {false, true}) {
        World w;
        setUp(w, landscape);
        shot(w, dir, name + (landscape ? "-landscape" : "-portrait"));
        turn(w, landscape ? pv::Orientation::Default : pv::Orientation::RotatedLeft);
        shot(w, dir, name + (landscape ? "-turned-portrait" : "-turned-landscape"));
        // The way back to landscape uses the other side, RotatedRight after a start in
        // RotatedLeft, so both landscape orientations get drawn.
        turn(w, landscape ? pv::Orientation::RotatedRight : pv::Orientation::Default);
        shot(w, dir, name + (landscape ? "-turned-back-landscape" : "-turned-back-portrait"));
    }
}

// Two sections, each an array that begins with its title and goes on with its rows. The second is
// long enough to fill more of the list than the first.
pv::json::Value pickerContent() {
    using V = pv::json::Value;
    V popular = V::array({"Popular Calibers", "9mm Luger", ".45 ACP", ".40 S&W", ".380 Auto"});
    V all =
        V::array({"All Calibers", ".22 LR", ".25 ACP", ".32 ACP", ".357 Magnum", ".38 Special", ".44 Magnum",
                  "10mm Auto", "5.7x28mm", "7.62x25mm Tokarev", "9mm Makarov", ".357 SIG", ".45 GAP"});
    return V::array({popular, all});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: home_render OUT_DIR\n");
        return 2;
    }
    // Both this and the runtime folder are settled before the QGuiApplication is constructed,
    // since Qt reads its environment then. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    std::string dir = argv[1];

    withBothOrientations(dir, "home", [](World&) {});
    withBothOrientations(dir, "home-unscaled", [](World& w) {
        // The home screen at scale 1, as its own layouts place it on the stage.
        w.home().setScaleX(1);
        w.home().setScaleY(1);
    });
    {
        // Started upright and turned: the application class rescales the home screen on the turn.
        World w;
        w.start(false);
        w.rt.setOrientation(pv::Orientation::RotatedLeft);
        w.advance(100);
        // Printed so that the rescaling can be checked as numbers too, next to the pictures taken
        // before and after turning back.
        std::printf("home scale after the turn: %g x %g\n", w.home().scaleX(), w.home().scaleY());
        shot(w, dir, "home-turned-landscape");
        w.rt.setOrientation(pv::Orientation::Default);
        w.advance(100);
        shot(w, dir, "home-turned-back-portrait");
    }
    // The stores of a fresh World hold no favourites, so tapping the header brings up the notice
    // instead of the panel. After 300 ms it is still up.
    withBothOrientations(dir, "notice", [](World& w) {
        tapCentre(w, *w.home().favBtn->find("myFav"));
        w.advance(300);
    });
    withBothOrientations(dir, "favorites", [](World& w) {
        using V = pv::json::Value;
        // Stored before the tap, because that is when the panel opens. Each entry is name, address
        // and type; the last name is long and has commas and brackets in it. The rows are built
        // 1000 ms after the tap, so 2500 ms shows them faded in.
        w.stores.open("favorites")
            .set("favArray", V::array({V::array({"9mm Luger 115 Grain Ammo", "https://x/1", "ammo"}),
                                       V::array({"12 Gauge 00 Buck", "https://x/2", "shotgun"}),
                                       V::array({"Glock 19 magazines, keywords(gen5), exclude(used)",
                                                 "https://x/3", "mags"})}));
        tapCentre(w, *w.home().favBtn->find("myFav"));
        w.advance(2500);
    });
    withBothOrientations(dir, "tab-open", [](World& w) {
        auto* toucher =
            static_cast<pv::Container*>(app::startScreen::quickVornWindow.get())->find("background.toucher");
        pv::Rect b = toucher->bounds(&w.rt.stage());
        // Presses 20 units inside the handle's right edge, since the shut tab lies mostly to the
        // left of the stage and its left part cannot be touched.
        double x = b.x + b.width - 20, y = b.y + b.height / 2;
        w.rt.pointerDown(x, y);
        // Ten moves of 40 units, 16 ms apart, make a fast pull of 400 units to the right.
        // Advancing before each move gives the samples different times, from which the release
        // speed is found. The 3 s after it let the tab come to rest.
        for (int i = 1; i <= 10; ++i) {
            w.advance(16);
            w.rt.pointerMove(x + 40.0 * i, y);
        }
        w.rt.pointerUp(x + 400, y);
        w.advance(3000);
    });
    withBothOrientations(dir, "screen-ammo", [](World& w) {
        tapCentre(w, *w.home().find("ammoBtn"));
        // Long enough for the tiles to slide away and the chooser to fade in fully.
        w.advance(2500);
    });
    withTurns(dir, "loading", [](World& w, bool landscape) {
        w.startLoading(landscape, 3);
        w.advance(3000); // held at its frame 50, the spinner up
    });
    withTurns(dir, "try-again", [](World& w, bool landscape) {
        w.startLoading(landscape, 3);
        w.advance(1000);
        // With three queries answered, the request whose address holds this text is failed, which
        // brings up the try-again state while loading.
        w.http.failMatching("list_calibers=1&gun=handgun");
        w.deliver();
        w.advance(100);
    });
    withTurns(dir, "review", [](World& w, bool landscape) {
        // Written before start(), so that the app finds them in the store when it launches.
        w.stores.open("appData").set("launchCount", 8);
        w.stores.open("appData").set("reviewLeft", false);
        w.start(landscape);
    });
    withTurns(dir, "exit", [](World& w, bool landscape) {
        w.start(landscape);
        w.rt.keyDown(pv::KeyCode::Back); // the exit prompt, at rest
        w.rt.keyUp(pv::KeyCode::Back);
        w.advance(100);
    });
    withBothOrientations(dir, "picker", [](World& w) {
        auto button = w.rt.createAs<app::myBtn>("myBtn");
        button->setPosition(40, 300);
        // Filled before the button is tapped, as the list is made from it. The button goes
        // straight onto the app, and the raw pointer stays good because the app now owns it.
        button->myArray = pickerContent();
        app::myBtn* shown = w.app->addChild(std::move(button));
        tapCentre(w, *shown);
        w.advance(300);
    });
    withBothOrientations(dir, "picker-one-section", [](World& w) {
        using V = pv::json::Value;
        auto button = w.rt.createAs<app::myBtn>("myBtn");
        button->setPosition(40, 300);
        // A single section that mixes text with whole and fractional numbers, so the picture also
        // shows how number values are written as rows.
        button->myArray = V::array({V::array({"No Cats", "ANY", 55, 62, 115, 124, 147.5})});
        app::myBtn* shown = w.app->addChild(std::move(button));
        tapCentre(w, *shown);
        w.advance(300);
    });
    return 0;
}
