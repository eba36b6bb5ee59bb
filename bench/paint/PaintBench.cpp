// The painting and offer-row figures of the app at a phone's size (1080x1920), on the Qt backend
// offscreen, with the app's own results screens, listing, rows and picker:
//
//     pv_bench_paint flick|picker|first_page|rows104|rss
//
// - flick: the 104-row results listing flicked from its top to its end and back, frame by frame
//   (the app's clock step and events, then the frame painted as the stage window paints it);
// - picker: the list picker over the home screen, dragged up and down, painted each frame (over
//   the kept backdrop of the home screen, the tint and the window's panel once it is kept);
// - first_page: from the reply text to the first 20 rows shown (parse, screen, rows, one frame);
// - rows104: from the reply text to all 104 rows (the first page and four show-more taps) shown;
// - rss: the process's peak resident memory once the 104 rows are up and have all been in view.
//
// Each prints one line `NAME VALUE` and its floor beside it: a frame's floor is one full-screen
// blit, timed in the same run between the frames; a reply's floor is its parse and one blit.

#include "QtWorld.h"

#include "app/controls/listGlow.h"
#include "app/controls/myBtn.h"
#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "platform/qt/display/Painter.h"
#include "platform/qt/display/RuntimeFolder.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int phoneWidth = 1080, phoneHeight = 1920;
const QColor windowGround = Qt::white;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())))];
}

/// A reply of `n` offers such as the service sends: mixed makers, sites, codes and prices.
std::string replyText(int n) {
    static const std::array<const char*, 6> makers = {"Bexley", "Arrowfield", "Corvane",
                                                      "Tellin", "Northmark",  "Harlow"};
    static const std::array<const char*, 5> sites = {"Northgate Outfitters", "Ridgeline Ammo", "Summit Sporting",
                                                     "Harbor Range Supply", "Eastfork Armory"};
    static const std::array<const char*, 8> shipping = {"average", "free",   "low",  "conditionally free",
                                                        "highest", "lowest", "high", ""};
    static const std::array<const char*, 6> casing = {"brass", "steel", "aluminum", "plastic", "brass", ""};
    static const std::array<const char*, 4> condition = {"new", "remanufactured", "factory_seconds", "new"};
    pv::json::Value list = pv::json::Value::array();
    for (int i = 1; i <= n; ++i) {
        const size_t k = size_t(i);
        list.push_back(pv::json::Value{
            {"id", std::to_string(1000 + i)},
            {"descr", std::string(makers[k % makers.size()]) + " 9mm Luger 115gr FMJ Range Ammunition, 50 Rounds"},
            {"mfg_name", makers[k % makers.size()]},
            {"retailer_name", sites[k % sites.size()]},
            {"price", std::to_string(18 + i) + ".99"},
            {"cpr", "0." + std::to_string(30 + i)},
            {"cp", "0.0" + std::to_string(1 + i % 9)},
            {"num_rounds", "50"},
            {"count", "500"},
            {"grains", i % 5 == 0 ? "0" : "115"},
            {"shot_size", "#4"},
            {"shipping", shipping[k % shipping.size()]},
            {"casing", casing[k % casing.size()]},
            {"ammo_condition", condition[k % condition.size()]},
            {"purchaselimit", i % 3 == 0 ? "4" : "0"},
        });
    }
    return pv::json::stringify(list);
}

/// The app on a phone, its home screen up, and the window's pixels.
struct Phone {
    scene::QtWorld w{phoneWidth, phoneHeight};
    QImage window{phoneWidth, phoneHeight, QImage::Format_ARGB32_Premultiplied};
    QImage still; // a full-screen picture to blit: the floor of a frame

    Phone() {
        w.stores.open("appData").set("FeaturesDemo", "done");
        window.fill(windowGround);
        still = pv::qt::renderStage(*w.rt, window.size());
    }

    /// The frame as the stage window paints it.
    pv::qt::PaintStats paint() {
        QPainter p(&window);
        return pv::qt::paintFrame(p, w.rt->stage(), QSizeF(window.size()), windowGround);
    }
    /// The floor of any frame: one copy of a whole screen's picture.
    double blitMs() {
        auto start = Clock::now();
        QPainter p(&window);
        p.drawImage(QPoint(0, 0), still);
        p.end();
        return msSince(start);
    }
    /// One frame of the app: 16 ms of its clock, then the paint.
    void step() {
        w.rt->advance(16);
        w.http.deliverAll();
        w.rt->flush();
    }

    app::resultsScreen* open(const std::string& text) {
        auto reply = app::apiRequest::readBody(text);
        if (!reply)
            return nullptr;
        return w.opener->open(w.home(), "genericSearchResults", *reply, {});
    }
    static void allPages(app::resultsScreen& s) {
        for (int page = 0; page < 4; ++page)
            if (auto* button = s.resultsPane->showBtn.get())
                button->click();
    }
    void closeResults() {
        w.opener->close();
        w.advance(50);
    }
};

/// Frame times beside blit times, taken in turn.
struct FrameFigures {
    std::vector<double> frames, blits;
    pv::qt::PaintStats last;
    int overBackdrop = 0; // frames painted over a kept backdrop

    void print(const char* name) const {
        const double f = mean(frames), b = mean(blits);
        std::printf("%s %.2f\n", name, b > 0 ? f / b : 0);
        std::printf("  %zu frames: mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms; "
                    "floor: a full-screen blit, mean %.3f ms, median %.3f ms (median frame %.2f blits)\n",
                    frames.size(), f, median(frames), percentile(frames, 0.95),
                    frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end()), b, median(blits),
                    median(blits) > 0 ? median(frames) / median(blits) : 0);
        std::printf("  %d of them painted over a kept backdrop\n", overBackdrop);
    }
};

/// The 104-row listing flicked from its top to its end and back: each flick drags the finger 600
/// units in ten moves, lets go (a throw of 300), and waits out the throw.
void flick() {
    Phone phone;
    app::resultsScreen* s = phone.open(replyText(104));
    if (!s) {
        std::fprintf(stderr, "no results screen\n");
        std::exit(1);
    }
    Phone::allPages(*s);
    phone.w.advance(200); // the height poll finds it tall
    for (int i = 0; i < 5; ++i)
        phone.paint();

    FrameFigures fig;
    auto frame = [&](const std::function<void()>& input) {
        auto start = Clock::now();
        if (input)
            input();
        phone.step();
        fig.last = phone.paint();
        fig.overBackdrop += fig.last.overBackdrop;
        fig.frames.push_back(msSince(start));
        fig.blits.push_back(phone.blitMs());
    };
    for (int pass = 0; pass < 2; ++pass) {
        const double dir = pass == 0 ? -1 : 1; // up the screen first: on through the list
        const double endY = pass == 0 ? s->intY - s->resultsPane->height() + app::resultsScreen::bottomReach : s->intY;
        for (int flicks = 0; flicks < 200; ++flicks) {
            const double y = s->resultsPane->y();
            if ((pass == 0 && y <= endY + 1) || (pass == 1 && y >= endY - 1))
                break;
            const double from = dir < 0 ? 780 : 180; // between the top bar and the banner
            frame([&] { phone.w.rt->pointerDown(320, from); });
            for (int m = 1; m <= 10; ++m)
                frame([&] { phone.w.rt->pointerMove(320, from + dir * 60 * m); });
            frame([&] { phone.w.rt->pointerUp(320, from + dir * 600); });
            for (int f = 0; f < 44; ++f)
                frame({});
        }
    }
    for (int f = 0; f < 60; ++f) // the spring-back at the top
        frame({});
    fig.print("flick_frame_blits");
    int draws = 0, rows = 0;
    for (int i = 2; i < s->resultsPane->myBox->numChildren(); ++i)
        if (auto* row = dynamic_cast<pv::Container*>(s->resultsPane->myBox->getChildAt(i)))
            if (auto* image = dynamic_cast<pv::Bitmap*>(row->getChildAt(1)))
                if (auto* still = dynamic_cast<pv::qt::QtStillPicture*>(image->picture().get())) {
                    ++rows;
                    draws += still->draws();
                }
    std::printf("  %d row pictures drew their pixels %d times in all; %.1f MiB of them held at the end\n", rows,
                draws, phone.w.backend.stillBytes() / 1048576.0);
    std::printf("  the listing went to y %.0f and back to %.0f; the last frame drew %d and skipped %d\n",
                s->intY - s->resultsPane->height() + app::resultsScreen::bottomReach, s->resultsPane->y(),
                fig.last.painted, fig.last.culled);
}

pv::json::Value pickerRows(int n) {
    pv::json::Value section = pv::json::Value::array({"No Cats", "ANY"});
    for (int i = 1; i < n; ++i)
        section.push_back(".22" + std::to_string(i) + " Long Rifle, lot " + std::to_string(i * 7));
    return pv::json::Value::array({section});
}

/// A picker of 300 rows opened over the home screen and its list dragged up and down.
void picker() {
    Phone phone;
    auto owned = phone.w.rt->createAs<app::myBtn>("myBtn");
    owned->setPosition(40, 300);
    owned->myArray = pickerRows(300);
    app::myBtn* button = phone.w.root->addChild(std::move(owned));
    const pv::Rect b = button->bounds(&phone.w.rt->stage());
    phone.w.rt->pointerDown(b.x + b.width / 2, b.y + b.height / 2);
    phone.w.rt->pointerUp(b.x + b.width / 2, b.y + b.height / 2);
    phone.w.advance(1000);
    if (!button->window()) {
        std::fprintf(stderr, "the picker did not open\n");
        std::exit(1);
    }
    for (int i = 0; i < 5; ++i)
        phone.paint();

    FrameFigures fig;
    double x = 200, y = 700;
    phone.w.rt->pointerDown(x, y);
    for (int round = 0; round < 4; ++round)
        for (int f = 0; f < 120; ++f) {
            y += (f / 30) % 2 == 0 ? -9 : 9;
            auto start = Clock::now();
            phone.w.rt->pointerMove(x, y);
            phone.step();
            fig.last = phone.paint();
            fig.overBackdrop += fig.last.overBackdrop;
            fig.frames.push_back(msSince(start));
            fig.blits.push_back(phone.blitMs());
        }
    phone.w.rt->pointerUp(x, y);
    fig.print("picker_drag_blits");
    std::printf("  the backdrop holds %.1f MiB\n", phone.w.backend.backdrop().bytes() / 1048576.0);
}

/// From the reply text to `pages` pages of rows shown, the median of several runs, beside the parse
/// of the same text and one blit.
void replyToRows(const char* name, int pages) {
    Phone phone;
    const std::string text = replyText(104);
    const int runs = 15;
    std::vector<double> times, parses, blits;
    double cold = 0;
    for (int run = 0; run < runs + 1; ++run) {
        auto start = Clock::now();
        app::resultsScreen* s = phone.open(text);
        if (!s) {
            std::fprintf(stderr, "no results screen\n");
            std::exit(1);
        }
        if (pages > 1)
            Phone::allPages(*s);
        phone.paint();
        const double ms = msSince(start);
        const int rows = s->resultsPane->myBox->numChildren() - 2;
        if (rows != (pages > 1 ? 104 : 20)) {
            std::fprintf(stderr, "%d rows built\n", rows);
            std::exit(1);
        }
        auto parseStart = Clock::now();
        auto parsed = app::apiRequest::readBody(text);
        const double parseMs = msSince(parseStart);
        const double blit = phone.blitMs();
        phone.closeResults();
        if (run == 0) {
            cold = ms; // text shaping and the painter warmed, the first pixel buffers taken
            continue;
        }
        times.push_back(ms);
        parses.push_back(parseMs);
        blits.push_back(blit);
    }
    std::printf("%s %.2f\n", name, median(times));
    std::printf("  median of %d runs (min %.2f, max %.2f; the first, cold, %.2f); floor: the parse of the "
                "%zu-byte reply %.2f ms and one blit %.2f ms\n",
                runs, *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                cold, text.size(), median(parses), median(blits));
}

long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0)
            return std::stol(line.substr(n));
    return -1;
}

/// The peak resident memory of the process with the 104 rows up, after every row has been in view.
void rss() {
    Phone phone;
    for (int i = 0; i < 3; ++i)
        phone.paint();
    const long home = statusKb("VmHWM:");
    app::resultsScreen* s = phone.open(replyText(104));
    if (!s) {
        std::fprintf(stderr, "no results screen\n");
        std::exit(1);
    }
    Phone::allPages(*s);
    phone.w.advance(200);
    phone.paint();
    // Through the whole listing and back, one screen at a time.
    const double end = -(s->resultsPane->height() - 960);
    for (double y = 0; y >= end; y -= 480) {
        s->resultsPane->setY(y);
        phone.paint();
    }
    for (double y = end; y <= 0; y += 480) {
        s->resultsPane->setY(y);
        phone.paint();
    }
    const long peak = statusKb("VmHWM:");
    std::printf("rss_104_mib %.1f\n", peak / 1024.0);
    std::printf("  peak with the home screen up, before the results: %.1f MiB; now resident %.1f MiB\n",
                home / 1024.0, statusKb("VmRSS:") / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    if (mode == "flick")
        flick();
    else if (mode == "picker")
        picker();
    else if (mode == "first_page")
        replyToRows("first_page_ms", 1);
    else if (mode == "rows104")
        replyToRows("rows104_ms", 5);
    else if (mode == "rss")
        rss();
    else {
        std::fprintf(stderr, "usage: pv_bench_paint flick|picker|first_page|rows104|rss\n");
        return 2;
    }
    return 0;
}
