// Renders the quick-search tab, its rows and the stack a row opens to PNG with the Qt backend
// offscreen, so they can be looked at as the app shows them:
//
//     quicksearch_render OUT_DIR
//
// Writes qs-*-portrait.png and qs-*-landscape.png.

#include "QtWorld.h"
#include "QuickSearchData.h"

#include "app/favorites/favBarWithLP.h"
#include "app/favorites/quickVornTab.h"
#include "app/results/resultsScreen.h"
#include "app/save/addFavBtn.h"
#include "app/search/form/searchForm.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using app::startScreen;

// The stage's shape picks both the picture size and the file suffix, so a name can be used for
// both orientations. A failed write is printed and the run goes on.
void shot(scene::QtWorld& w, const std::string& dir, const std::string& name) {
    bool wide = w.rt->stage().stageWidth() > w.rt->stage().stageHeight();
    std::string path = dir + "/qs-" + name + (wide ? "-landscape" : "-portrait") + ".png";
    bool ok = pv::qt::renderStageToPng(*w.rt, wide ? 1920 : 1080, wide ? 1080 : 1920, path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
}

// Valid only while a world with its home screen exists, as the window is reached through a static.
app::quickVornTab& tab() {
    return *dynamic_cast<app::quickVornTab*>(startScreen::quickVornWindow.get());
}

// Press and release fall on the same point, so the tab sees no travel and takes it as a tap.
void tapCentre(scene::QtWorld& w, pv::DisplayObject& obj) {
    pv::Rect b = obj.bounds(&w.rt->stage());
    w.rt->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    w.rt->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    w.advance(50);
}

// Drags the handle as a finger would: ten moves of 40 units, 16 ms apart, so 400 units in 160 ms.
// The long wait at the end lets the tab finish its snap.
void openTab(scene::QtWorld& w) {
    pv::Rect b = tab().find("background.toucher")->bounds(&w.rt->stage());
    // The handle can begin left of the stage while the tab is shut; clamping to 0 keeps the press
    // on the screen.
    double x = std::max(b.x, 0.0) + 20, y = b.y + b.height / 2;
    w.rt->pointerDown(x, y);
    for (int i = 1; i <= 10; ++i) {
        w.advance(16);
        w.rt->pointerMove(x + 40.0 * i, y);
    }
    w.rt->pointerUp(x + 400, y);
    w.advance(3000);
}

// The wait after the reply covers the rows' fade-in.
void answerList(scene::QtWorld& w, const std::string& reply) {
    w.http.respondMatching("list_popular_calibers", reply);
    w.advance(700);
}

// Rows come after the box's own drawn children, hence the offset. The result is null if the child
// there is no row, and callers use it unchecked, so the list must be answered first.
app::favBarWithLP* row(int i) {
    return dynamic_cast<app::favBarWithLP*>(tab().myBox->getChildAt(app::quickVornTab::drawnBoxChildren + i));
}

// The row sends its request 100 ms after the tap, so 150 ms must pass before there is anything to
// answer; the second wait lets the row notice the reply.
void runRow(scene::QtWorld& w, int i, const std::string& reply) {
    tapCentre(w, *row(i)->find("btn"));
    w.advance(150);
    w.http.respondMatching("find_ammo=1", reply);
    w.advance(200);
}

// Builds a new world for each orientation, so nothing one picture did shows in the next. The
// feature tour is marked as seen before act runs, or it would lie over the results.
void both(const std::string& dir, const std::string& name, const std::function<void(scene::QtWorld&)>& act) {
    for (bool landscape : {false, true}) {
        scene::QtWorld w(landscape ? 1920 : 1080, landscape ? 1080 : 1920);
        w.stores.open("appData").set("FeaturesDemo", "done");
        act(w);
        shot(w, dir, name);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quicksearch_render OUT_DIR\n");
        return 2;
    }
    // Qt chooses its platform plugin while QGuiApplication is constructed, so the variable must be
    // set before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    const std::string dir = argv[1];

    both(dir, "home", [](scene::QtWorld& w) { answerList(w, scene::popularReply(15)); });
    // The list request is left unanswered, which keeps the tab in its waiting state.
    both(dir, "tab-loading", [](scene::QtWorld& w) { openTab(w); });
    both(dir, "tab", [](scene::QtWorld& w) {
        answerList(w, scene::popularReply(15));
        openTab(w);
    });
    both(dir, "tab-scrolled", [](scene::QtWorld& w) {
        answerList(w, scene::popularReply(15));
        openTab(w);
        pv::Rect b = row(3)->bounds(&w.rt->stage());
        double x = b.x + 100, y = b.y + b.height / 2;
        w.rt->pointerDown(x, y);
        // Moves 800 units up in 200 ms, a fast flick; the 2000 ms after the release let the list
        // come to rest.
        for (int i = 1; i <= 10; ++i) {
            w.advance(20);
            w.rt->pointerMove(x, y - 80.0 * i);
        }
        w.rt->pointerUp(x, y - 800);
        w.advance(2000);
    });
    both(dir, "tab-running", [](scene::QtWorld& w) {
        answerList(w, scene::popularReply(15));
        openTab(w);
        tapCentre(w, *row(1)->find("btn"));
        // Past the 100 ms wait the request is out, and with no answer the row stays in its run.
        w.advance(500);
    });
    both(dir, "tab-row-failed", [](scene::QtWorld& w) {
        answerList(w, scene::popularReply(15));
        openTab(w);
        tapCentre(w, *row(1)->find("btn"));
        w.advance(150);
        w.http.failMatching("find_ammo=1");
        w.advance(200);
    });
    both(dir, "tab-try-again", [](scene::QtWorld& w) {
        w.http.failMatching("list_popular_calibers");
        w.advance(200);
    });
    both(dir, "stack", [](scene::QtWorld& w) {
        answerList(w, scene::popularReply(15));
        openTab(w);
        // Row 4 is .223 Remington, so the offers carry a matching description.
        runRow(w, 4, scene::offersReply(6, "Corvane .223 Remington 55gr FMJ, 20 Rounds"));
        w.http.respondMatching("list_grains=1", "[55, 62]");
        w.advance(1200);
    });
    both(dir, "stack-shotgun-empty", [](scene::QtWorld& w) {
        answerList(w, scene::popularReply(15));
        openTab(w);
        runRow(w, 13, "[]");
        w.advance(1200);
    });
    both(dir, "modify", [](scene::QtWorld& w) {
        answerList(w, scene::popularReply(15));
        openTab(w);
        runRow(w, 1, scene::offersReply(6));
        w.advance(300);
        // The results exist only if the run opened them; without them the picture is still taken,
        // of whatever is shown.
        auto* results = row(1)->newResults();
        if (results && results->favBtn && results->favBtn->modifyBtn)
            tapCentre(w, *results->favBtn->modifyBtn);
        w.http.respondMatching("list_grains=1", "[115, 124, 147]");
        w.advance(1500);
    });
    return 0;
}
