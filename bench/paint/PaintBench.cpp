// A results listing at its longest: 104 offer rows, each drawn once and kept as a bitmap, in a
// list scrolled half way, painted at 1080x1920. The floor of any raster frame is one blit of a
// whole 1080x1920 image; the frame should cost no more than three of them.

#include "platform/display/AssetLibrary.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Runtime.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/QtDisplayBackend.h"

#include "platform/qt/display/RuntimeFolder.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int frameWidth = 1080, frameHeight = 1920;
constexpr int rowCount = 104;
constexpr double rowWidth = 630, rowHeight = 150;

/// The stage with the listing, built once for all runs.
struct Listing {
    Listing()
        : backend(frameWidth / 640.0, frameHeight / 960.0)
        , rt(backend, assets) {
        auto list = pv::Owned<pv::Container>(new pv::Container(rt));
        for (int i = 0; i < rowCount; ++i) {
            auto row = drawRow(i);
            auto picture = backend.snapshot(*row, pv::Matrix{}, rowWidth, rowHeight);
            auto bmp = pv::Owned<pv::Bitmap>(new pv::Bitmap(rt, picture));
            bmp->setPosition(5, i * rowHeight);
            list->addChild(std::move(bmp));
        }
        list->setY(-(rowCount * rowHeight - 960) / 2);
        rt.stage().addChild(std::move(list));
    }

    pv::Owned<pv::Container> drawRow(int i) {
        auto row = pv::Owned<pv::Container>(new pv::Container(rt));
        auto bg = pv::Owned<pv::Shape>(new pv::Shape(rt));
        pv::ShapeItem card;
        card.type = pv::ShapeItem::Type::RoundRect;
        card.rect = {0, 0, rowWidth, rowHeight - 8};
        card.radius = 12;
        card.fill = pv::Fill::solid({0xFFFFFF, 1});
        card.stroke = {2, {0xD8D2C4, 1}};
        bg->add(card);
        row->addChild(std::move(bg));
        auto text = [&](pv::Rect box, std::string s, double size, uint32_t rgb, pv::TextAlign align) {
            auto t = pv::Owned<pv::TextField>(new pv::TextField(rt));
            pv::TextStyle style;
            style.size = size;
            style.color = {rgb, 1};
            style.align = align;
            t->setStyle(style);
            t->setPosition(box.x, box.y);
            t->setWidth(box.width);
            t->setHeight(box.height);
            t->setText(std::move(s));
            row->addChild(std::move(t));
        };
        text({20, 16, 440, 40}, "Offer " + std::to_string(i + 1) + ": 9mm Luger 115gr FMJ", 26, 0x1E252B,
             pv::TextAlign::Left);
        text({20, 64, 440, 30}, "Sold by Example Outfitters, ships free", 20, 0x6B7580, pv::TextAlign::Left);
        text({440, 20, 170, 44}, "$" + std::to_string(15 + i % 20) + ".99", 32, 0xD9472B,
             pv::TextAlign::Right);
        return row;
    }

    pv::qt::QtDisplayBackend backend;
    pv::AssetLibrary assets;
    pv::Runtime rt;
};

// Made in main, after the QGuiApplication and gone before it.
Listing* g_listing = nullptr;
QImage* g_target = nullptr;

Listing& listing() {
    return *g_listing;
}
QImage& target() {
    return *g_target;
}

void paintFrame(Listing& l, QImage& frame, const QTransform& stretch, pv::qt::PaintStats* stats = nullptr) {
    QPainter p(&frame);
    p.fillRect(frame.rect(), QColor(0xF3, 0xF1, 0xEC));
    pv::qt::PaintStats s = pv::qt::paintTree(p, l.rt.stage(), stretch);
    if (stats)
        *stats = s;
}

void blit(QImage& frame, const QImage& source) {
    QPainter p(&frame);
    p.drawImage(QPoint(0, 0), source);
}

void BM_ListingFrame(benchmark::State& state) {
    Listing& l = listing();
    QImage& frame = target();
    const QTransform stretch = pv::qt::stageTransform(l.rt.stage(), QSizeF(frameWidth, frameHeight));
    pv::qt::PaintStats stats;
    for (auto _ : state) {
        paintFrame(l, frame, stretch, &stats);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["painted"] = stats.painted;
    state.counters["skipped"] = stats.culled;
}
BENCHMARK(BM_ListingFrame)->Unit(benchmark::kMillisecond);

void BM_FullScreenBlit(benchmark::State& state) {
    QImage& frame = target();
    QImage source = pv::qt::renderStage(listing().rt, QSize(frameWidth, frameHeight));
    for (auto _ : state) {
        blit(frame, source);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_FullScreenBlit)->Unit(benchmark::kMillisecond);

// The two side by side, one after the other in every iteration, so that a busy machine slows
// both alike; the counters are the medians and their ratio.
void BM_FrameInBlits(benchmark::State& state) {
    Listing& l = listing();
    QImage& frame = target();
    const QTransform stretch = pv::qt::stageTransform(l.rt.stage(), QSizeF(frameWidth, frameHeight));
    QImage source = pv::qt::renderStage(l.rt, QSize(frameWidth, frameHeight));
    std::vector<double> frames, blits;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        paintFrame(l, frame, stretch);
        benchmark::DoNotOptimize(frame.constBits());
        auto t1 = Clock::now();
        blit(frame, source);
        benchmark::DoNotOptimize(frame.constBits());
        auto t2 = Clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        blits.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    double f = median(frames), b = median(blits);
    state.counters["frame_ms"] = f;
    state.counters["blit_ms"] = b;
    state.counters["blits_per_frame"] = b > 0 ? f / b : 0;
}
BENCHMARK(BM_FrameInBlits)->Unit(benchmark::kMillisecond);

/// The console report, and at its end the frame's cost in blits (medians where repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_times[name].push_back(run.real_accumulated_time / double(run.iterations));
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedRealTime() / timeUnitPerSecond(run.time_unit);
            if (name == "BM_FrameInBlits" && run.counters.count("blits_per_frame") &&
                (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                m_interleaved = {run.counters.at("frame_ms"), run.counters.at("blit_ms"),
                                 run.counters.at("blits_per_frame")};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double frame = seconds("BM_ListingFrame"), blit = seconds("BM_FullScreenBlit");
        if (frame > 0 && blit > 0)
            std::printf(
                "apart:       listing frame %.3f ms, full-screen blit %.3f ms: %.2f blits per frame\n",
                frame * 1e3, blit * 1e3, frame / blit);
        if (m_interleaved[2] > 0)
            std::printf(
                "interleaved: listing frame %.3f ms, full-screen blit %.3f ms: %.2f blits per frame\n",
                m_interleaved[0], m_interleaved[1], m_interleaved[2]);
        std::printf("(aim: 3 blits per frame or less)\n");
    }

private:
    static double timeUnitPerSecond(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e9;
        case benchmark::kMicrosecond:
            return 1e6;
        case benchmark::kMillisecond:
            return 1e3;
        default:
            return 1;
        }
    }
    double seconds(const std::string& name) {
        if (auto it = m_medians.find(name); it != m_medians.end())
            return it->second;
        auto it = m_times.find(name);
        if (it == m_times.end() || it->second.empty())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
    std::array<double, 3> m_interleaved{};
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Listing l;
    QImage frame(frameWidth, frameHeight, QImage::Format_ARGB32_Premultiplied);
    g_listing = &l;
    g_target = &frame;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
