// Renders the favourites panel and its rows in their states to PNG with the Qt backend offscreen,
// so they can be looked at as the app shows them:
//
//     favorites_render OUT_DIR
//
// Writes favs-*.png (a short list, a long name, a list of 12 scrolled, delete revealed, a run
// under way, a failed run, the results of a favourite and the empty-reply notice) in portrait
// and landscape.

#include "../results/ResultsFixture.h"
#include "QtWorld.h"

#include "app/favorites/favBar.h"
#include "app/favorites/favorite.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using V = pv::json::Value;

// Ends in the question mark, so a query can be appended directly.
const std::string service = "https://api.pluvenar.test/api/vesk.pl?";

// The three names differ in length on purpose: the last is too long for one line and shows how a
// row draws a long name.
V sampleFavourites() {
    return V::array({
        V::array({"9mm Luger 115 Grain Ammo", service + "find_ammo=1&gun=handgun&caliber_id=201", "ammo"}),
        V::array({"12 Gauge 00 Buck", service + "find_ammo=1&gun=shotgun&caliber_id=401", "shotgun"}),
        V::array({"Glock 19 magazines, keywords(gen5 extended factory), exclude(used worn aftermarket)",
                  service + "find_magazines=1&keywords=gen5", "mags"}),
    });
}

V twelve() {
    const char* names[] = {
        "9mm Luger 115 Grain Ammo", ".223 Remington 55 Grain", "12 Gauge 00 Buck", ".22 LR bulk",
        "Corvane Model 17",         "Glock 19 magazines",      ".308 Win brass",   ".355 124 Grain bullets",
        "Ball rifle powder",        "Small pistol primers",    "Case trimmer",     ".45 ACP 230 Grain FMJ"};
    V list = V::array();
    // The bound has to match the number of names above. The index in the address keeps the twelve
    // entries apart even where type and query are the same.
    for (int i = 0; i < 12; ++i)
        list.push_back(
            V::array({names[i], service + "find_ammo=1&gun=handgun&n=" + std::to_string(i), "ammo"}));
    return list;
}

struct favWorld {
    scene::QtWorld w;
    // The stage size is fixed when the world is built, so an orientation needs its own favWorld.
    // The 2000 ms let the home screen's opening movements finish before a picture or a tap.
    explicit favWorld(bool landscape)
        : w(landscape ? 1920 : 1080, landscape ? 1080 : 1920) {
        w.stores.open("appData").set("FeaturesDemo", true); // the tour would lie over the offers
        w.advance(2000);
    }
    pv::Clip& panel() { return *dynamic_cast<app::startScreen&>(w.home()).favBtn.get(); }
    app::favBar& row(int i) {
        auto* container = panel().findAs<pv::Container>("favContainer");
        // Child 0 of the container is not a row, so row i is child i + 1. The list must be open
        // and hold that row.
        return *dynamic_cast<app::favBar*>(container->getChildAt(i + 1));
    }
    pv::Point centreOf(pv::DisplayObject& obj) {
        pv::Rect b = obj.bounds(&w.rt->stage());
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void tap(pv::DisplayObject& obj) {
        pv::Point c = centreOf(obj);
        w.rt->pointerDown(c.x, c.y);
        w.rt->pointerUp(c.x, c.y);
        w.advance(17);
    }
    // The list is stored before the tap because the panel builds its rows from the store as it
    // opens. The 2500 ms cover building them and fading them in.
    void open(V list) {
        w.stores.open("favorites").set("favArray", std::move(list));
        tap(*panel().find("myFav"));
        w.advance(2500);
    }
    // Runs row i and answers its request with `reply`.
    void run(int i, const std::string& reply) {
        tap(*row(i).btn);
        // A row sends its request 100 ms after the tap, so 120 ms are enough for it to be the
        // newest one, which is the one answered. The 300 ms that follow leave time for the row's
        // 100 ms poll to pick the reply up.
        w.advance(120);
        w.http.respond(w.http.requests().size() - 1, reply);
        w.advance(300);
    }
};

void shot(favWorld& f, const std::string& dir, const std::string& name) {
    bool wide = f.w.rt->stage().stageWidth() > f.w.rt->stage().stageHeight();
    std::string path = dir + "/" + name + (wide ? "-landscape" : "-portrait") + ".png";
    bool ok = pv::qt::renderStageToPng(*f.w.rt, wide ? 1920 : 1080, wide ? 1080 : 1920, path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
}

void both(const std::string& dir, const std::string& name, const std::function<void(favWorld&)>& setUp) {
    // Each orientation gets a fresh world, so setUp runs twice and nothing it did for portrait
    // shows in the landscape picture.
    for (bool landscape : {false, true}) {
        favWorld f(landscape);
        setUp(f);
        shot(f, dir, name);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: favorites_render OUT_DIR\n");
        return 2;
    }
    // Qt reads this variable when the application object is constructed, so it must be set before
    // that. A value chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    const std::string dir = argv[1];

    both(dir, "favs-short", [](favWorld& f) { f.open(sampleFavourites()); });
    both(dir, "favs-twelve", [](favWorld& f) { f.open(twelve()); });
    both(dir, "favs-twelve-scrolled", [](favWorld& f) {
        f.open(twelve());
        pv::Point c = f.centreOf(*f.row(4).btn);
        f.w.rt->pointerDown(c.x, c.y);
        // Six moves of 30 units, 50 ms apart, pull the list up by 180 units at 600 units per
        // second. That is a fling, and the 2000 ms after the release let the throw and the settle
        // end.
        for (int i = 1; i <= 6; ++i) {
            f.w.advance(50);
            f.w.rt->pointerMove(c.x, c.y - 30.0 * i);
        }
        f.w.rt->pointerUp(c.x, c.y - 180);
        f.w.advance(2000);
    });
    both(dir, "favs-delete", [](favWorld& f) {
        f.open(sampleFavourites());
        pv::Point c = f.centreOf(*f.row(1).btn);
        f.w.rt->swipe(-200, 0, c.x, c.y);
        f.w.advance(1000);
    });
    both(dir, "favs-running", [](favWorld& f) {
        f.open(sampleFavourites());
        f.tap(*f.row(0).btn);
        // The request gets no answer, so the spinner is still there when the picture is taken.
        f.w.advance(600);
    });
    both(dir, "favs-failed", [](favWorld& f) {
        f.open(sampleFavourites());
        f.tap(*f.row(1).btn);
        f.w.advance(120);
        f.w.http.fail(f.w.http.requests().size() - 1);
        f.w.advance(300);
    });
    both(dir, "favs-results", [](favWorld& f) {
        f.open(sampleFavourites());
        f.run(0, resultsTest::offersText(8));
        f.w.advance(1000);
    });
    both(dir, "favs-empty-reply", [](favWorld& f) {
        f.open(sampleFavourites());
        f.run(1, "[]");
        // The notice goes after 4000 ms, and about 1300 ms have passed since the reply, so it is
        // still up.
        f.w.advance(1000);
    });
    return 0;
}
