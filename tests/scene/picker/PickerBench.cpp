// Wall-clock figures of the picker with a long list, on the app as it runs:
//
//     picker_bench [ROWS]
//
// 1. From the release on the picker button to the window fully built (rows drawn and replaced by
//    snapshots): the release, then the 100 ms of app time until the window comes, frames included;
//    and the window's build alone (the tick that creates it).
// 2. The frame time while the list is dragged: one pointer move and one frame of the app; with the
//    Qt backend also the painting of the whole stage at 1080x1920.
// Run on the headless backend, and on the Qt backend (offscreen, real snapshots) when it is built.

#include "AppWorld.h"

#include "app/controls/listGlow.h"
#include "app/controls/listItems.h"
#include "app/controls/myBtn.h"
#include "app/controls/pickerList.h"
#include "app/shell/catalogChain.h"

#ifdef PICKER_BENCH_QT
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/RuntimeFolder.h"

#include <QGuiApplication>
#include <QPainter>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Backend> struct World {
    pv::AssetLibrary assets = pv::AssetLibrary::loadFolder(app::defaultAssetsFolder());
    Backend backend;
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

    template <class... Args>
    explicit World(Args... args)
        : backend(args...) {
        services.makeTracker = [](const std::string& account) {
            return std::make_unique<pv::device::RecordingTracker>(account);
        };
        app::registerAppClasses(rt, context);
        app = app::Pluvenar::start(rt, context);
        const auto& queries = app::catalogChain::queries();
        for (size_t step = 0; step < queries.size(); ++step) {
            for (size_t i : http.pending())
                if (http.requests()[i].url.find(queries[step]) != std::string::npos) {
                    http.respond(i, scene::catalogueReplies()[step]);
                    break;
                }
            http.deliverAll();
            rt.flush();
        }
        for (int i = 0; i < 400 && app->displayLoading; ++i)
            rt.advance(17);
        rt.advance(1000);
    }
};

struct Stats {
    double mean, median, p95, max;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = std::accumulate(v.begin(), v.end(), 0.0);
    return {sum / v.size(), v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

pv::json::Value rows(int n) {
    pv::json::Value section = pv::json::Value::array({"No Cats", "ANY"});
    for (int i = 1; i < n; ++i)
        section.push_back(".22" + std::to_string(i) + " Long Rifle, lot " + std::to_string(i * 7));
    return pv::json::Value::array({section});
}

template <class Backend, class... Args>
void run(const char* label, int rowCount, const std::function<void(pv::Runtime&)>& paint, Args... args) {
    const int repeats = 5;
    std::vector<double> opens, builds, frames;
    for (int r = 0; r < repeats; ++r) {
        World<Backend> w(args...);
        auto button = w.rt.template createAs<app::myBtn>("myBtn");
        button->setPosition(40, 300);
        button->myArray = rows(rowCount);
        app::myBtn* btn = w.app->addChild(std::move(button));
        pv::Rect b = btn->bounds(&w.rt.stage());

        auto start = Clock::now();
        w.rt.pointerUp(b.x + b.width / 2, b.y + b.height / 2);
        w.rt.advance(99);
        auto beforeBuild = Clock::now();
        w.rt.advance(1);
        builds.push_back(msSince(beforeBuild));
        opens.push_back(msSince(start));
        if (!btn->window() || btn->window()->list()->listing()->numChildren() != rowCount + 1) {
            std::fprintf(stderr, "the window was not built\n");
            std::exit(1);
        }

        // Drag: press, then 120 frames of moves, up and down the list.
        double x = 200, y = 700;
        w.rt.pointerDown(x, y);
        for (int f = 0; f < 120; ++f) {
            y += (f / 30) % 2 == 0 ? -9 : 9;
            auto frameStart = Clock::now();
            w.rt.pointerMove(x, y);
            w.rt.advance(16);
            if (paint)
                paint(w.rt);
            frames.push_back(msSince(frameStart));
        }
        w.rt.pointerUp(x, y);
    }
    Stats o = stats(opens), bd = stats(builds), fr = stats(frames);
    std::printf("%s, %d rows, %d runs\n", label, rowCount, repeats);
    std::printf("  release to window built: mean %.1f ms, median %.1f ms, max %.1f ms (window build alone: "
                "median %.1f ms)\n",
                o.mean, o.median, o.max, bd.median);
    std::printf("  frame while dragging:    mean %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                fr.mean, fr.median, fr.p95, fr.max);
}

} // namespace

int main(int argc, char** argv) {
    int rowCount = argc > 1 ? std::atoi(argv[1]) : 300;
    if (rowCount < 2)
        rowCount = 300;
    run<pv::HeadlessBackend>("headless backend", rowCount, {});
#ifdef PICKER_BENCH_QT
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    // A 1080x1920 phone: the canvas stretched 1.6875 by 2.
    run<pv::qt::QtDisplayBackend>("Qt backend, real snapshots, no painting", rowCount, {}, 1.6875, 2.0);
    {
        // For comparison: the home screen alone, painted the same way, with no picker up.
        World<pv::qt::QtDisplayBackend> w(1.6875, 2.0);
        std::vector<double> paints;
        pv::qt::PaintStats last;
        for (int f = 0; f < 60; ++f) {
            auto start = Clock::now();
            w.rt.advance(16);
            QImage image(1080, 1920, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            last =
                pv::qt::paintTree(p, w.rt.stage(), pv::qt::stageTransform(w.rt.stage(), QSizeF(1080, 1920)));
            paints.push_back(msSince(start));
        }
        Stats h = stats(paints);
        std::printf(
            "Qt backend, home screen alone painted at 1080x1920: median %.2f ms, p95 %.2f ms (%d drawn)\n",
            h.median, h.p95, last.painted);
    }
    run<pv::qt::QtDisplayBackend>(
        "Qt backend, real snapshots, stage painted at 1080x1920 each frame", rowCount,
        [](pv::Runtime& rt) {
            QImage image(1080, 1920, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            static pv::qt::PaintStats last;
            last = pv::qt::paintTree(p, rt.stage(), pv::qt::stageTransform(rt.stage(), QSizeF(1080, 1920)));
            static int reported = 0;
            if (reported++ == 0)
                std::printf("  (%d drawn, %d culled per frame)\n", last.painted, last.culled);
        },
        1.6875, 2.0);
#endif
    return 0;
}
