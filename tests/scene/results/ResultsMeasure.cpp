// Figures of the longest listing on the Qt backend at a phone's size (1080x1920):
//
//     results-measure [runs]
//
// - building the first page (20 rows, each drawn once and kept as an image) of a 104-offer reply;
// - building all five pages (104 rows);
// - the time of one frame (clock step and a full paint of the stage) while that listing is flicked;
// - the process's resident memory with the 104 rows up, and what the row images hold.

#include "QtWorld.h"
#include "ResultsFixture.h"

#include "platform/display/Bitmap.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/RuntimeFolder.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double msSince(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())))];
}

size_t imageBytes(app::resultsScreen& s) {
    size_t bytes = 0;
    auto* box = s.resultsPane->myBox;
    for (int i = 2; i < box->numChildren(); ++i)
        if (auto* row = dynamic_cast<pv::Container*>(box->getChildAt(i)))
            if (auto* image = dynamic_cast<pv::Bitmap*>(row->getChildAt(1)); image && image->picture())
                bytes += image->picture()->bytes();
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    constexpr int width = 1080, height = 1920;
    scene::QtWorld w(width, height);
    w.stores.open("appData").set("FeaturesDemo", "done");
    const std::string reply = resultsTest::offersText(104, [](int i, pv::json::Value& o) {
        static const char* casings[] = {"brass", "steel", "aluminum", "plastic"};
        o["casing"] = casings[i % 4];
        o["purchaselimit"] = i % 3 == 0 ? "2" : "0";
        o["shipping"] = i % 2 ? "free" : "average";
    });
    const auto parsed = resultsTest::reply(reply);

    // Warm the text shaping and the painter once.
    w.opener->open(w.home(), "genericSearchResults", parsed, {});
    w.opener->close();
    w.advance(50);

    const long rssBefore = residentKb();
    std::vector<double> firstPage, allPages;
    long rssWith104 = 0;
    size_t bytes104 = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = clock_type::now();
        app::resultsScreen* s = w.opener->open(w.home(), "genericSearchResults", parsed, {});
        firstPage.push_back(msSince(start));
        for (int page = 0; page < 4; ++page)
            s->resultsPane->showBtn->click();
        allPages.push_back(msSince(start));
        if (run == runs - 1)
            break; // the last one stays up for the frame figures
        w.opener->close();
        w.advance(50);
    }
    app::resultsScreen* s = w.opener->screen();
    w.advance(200); // the poll finds it tall
    rssWith104 = residentKb();
    bytes104 = imageBytes(*s);

    // Flick it up and down again and again, painting every frame at the device's size.
    std::vector<double> frames;
    QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int flick = 0; flick < 12; ++flick) {
        const double dir = flick % 2 ? 1 : -1;
        w.rt->pointerDown(320, 500);
        for (int step = 1; step <= 4; ++step) {
            w.rt->advance(16);
            w.rt->pointerMove(320, 500 + dir * 40 * step);
        }
        w.rt->pointerUp(320, 500 + dir * 160);
        for (int f = 0; f < 50; ++f) { // 0.8 s: the throw and the bounds check
            auto start = clock_type::now();
            w.rt->advance(16);
            QPainter p(&frame);
            pv::qt::paintTree(p, w.rt->stage(), pv::qt::stageTransform(w.rt->stage(), QSizeF(width, height)));
            p.end();
            frames.push_back(msSince(start));
        }
    }
    // What of it is the results screen's: the same stage painted with the screen hidden.
    auto paintMs = [&](int n) {
        auto start = clock_type::now();
        for (int i = 0; i < n; ++i) {
            QPainter p(&frame);
            pv::qt::paintTree(p, w.rt->stage(), pv::qt::stageTransform(w.rt->stage(), QSizeF(width, height)));
        }
        return msSince(start) / n;
    };
    const double withResults = paintMs(30);
    s->setVisible(false);
    const double underneath = paintMs(30);
    s->setVisible(true);

    double mean = 0;
    for (double f : frames)
        mean += f;
    mean /= double(frames.size());

    std::printf("device %dx%d, device scale %.4f x %.4f\n", width, height, w.backend.deviceScaleX(),
                w.backend.deviceScaleY());
    std::printf("first page (20 rows with images), median of %d: %.2f ms\n", runs, median(firstPage));
    std::printf("all five pages (104 rows), median of %d: %.2f ms\n", runs, median(allPages));
    std::printf("frame while flicking 104 rows (clock step + full paint), %zu frames: mean %.2f ms, "
                "p95 %.2f ms, max %.2f ms\n",
                frames.size(), mean, percentile(frames, 0.95),
                *std::max_element(frames.begin(), frames.end()));
    std::printf(
        "a still paint of that stage: %.2f ms, of which the layers under the results screen %.2f ms\n",
        withResults, underneath);
    std::printf(
        "resident memory: %.1f MiB before, %.1f MiB with 104 rows up (+%.1f MiB); row images hold %.1f MiB\n",
        rssBefore / 1024.0, rssWith104 / 1024.0, (rssWith104 - rssBefore) / 1024.0,
        double(bytes104) / (1024.0 * 1024.0));
    return 0;
}
