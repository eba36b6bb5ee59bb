// Renders one drawn clip to a PNG, as the app would show it on a screen of the given size:
//
//     pluvenar-render --clip startScreen --assets app/assets --size 1080x1920 --out home.png
//
// A size wider than tall turns the stage to landscape. --frame N stops the clip at frame N.

#include "platform/display/AssetLibrary.h"
#include "platform/display/Clip.h"
#include "platform/display/Runtime.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageScreenshot.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// An empty string marks a required option not given, and frame 0 means no frame was asked for. The
// size stays at portrait 1080x1920 unless --size replaces it.
struct Options {
    std::string clip, assets, out;
    int width = 1080, height = 1920;
    int frame = 0;
};

void usage() {
    std::fprintf(stderr, "usage: pluvenar-render --clip NAME --assets DIR --size WIDTHxHEIGHT --out FILE.png "
                         "[--frame N]\n");
}

// Reads WIDTHxHEIGHT and writes w and h only once both parts have passed, so a refused size leaves
// the caller's values alone.
bool parseSize(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    if (x == std::string::npos)
        return false;
    char* end = nullptr;
    long a = std::strtol(s.c_str(), &end, 10);
    // The first number must end exactly at the "x": "10a80x1920" stops at index 2 instead of 5 and
    // is refused.
    if (end != s.c_str() + x)
        return false;
    long b = std::strtol(s.c_str() + x + 1, &end, 10);
    // A missing number reads as 0 and an overflowing one as the limit of long, so the range check
    // refuses both, and the casts below cannot lose digits.
    if (*end != '\0' || a <= 0 || b <= 0 || a > 16384 || b > 16384)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Options come as name and value pairs, so each pass consumes two arguments and a trailing name
// without a value is refused. A repeated option keeps its last value.
bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return false;
        std::string value = argv[++i];
        if (arg == "--clip")
            o.clip = value;
        else if (arg == "--assets")
            o.assets = value;
        else if (arg == "--out")
            o.out = value;
        else if (arg == "--size") {
            if (!parseSize(value, o.width, o.height))
                return false;
        } else if (arg == "--frame") {
            o.frame = std::atoi(value.c_str());
            // atoi returns 0 for text that does not start with a number, so this one check refuses
            // that as well as zero and negative frames.
            if (o.frame <= 0)
                return false;
        } else
            return false;
    }
    return !o.clip.empty() && !o.assets.empty() && !o.out.empty();
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) {
        usage();
        return 2;
    }
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that. The offscreen plugin needs no display; a value already in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pv::qt::ensureRuntimeFolder();
    QGuiApplication app(argc, argv);

    pv::AssetLibrary assets = pv::AssetLibrary::loadFolder(o.assets);
    // Loading errors are only reported; the run goes on as long as the requested clip itself is
    // present.
    for (auto& e : assets.errors())
        std::fprintf(stderr, "pluvenar-render: %s\n", e.c_str());
    if (!assets.has(o.clip)) {
        std::fprintf(stderr, "pluvenar-render: no drawn clip named \"%s\" in %s\n", o.clip.c_str(),
                     o.assets.c_str());
        return 1;
    }

    pv::qt::QtDisplayBackend backend;
    pv::Runtime rt(backend, assets);
    // The turn comes before the scale is computed, because the scale divides by the stage's width
    // and height. A square size is not turned.
    if (o.width > o.height)
        rt.setOrientation(pv::Orientation::RotatedLeft);
    const pv::Stage& stage = rt.stage();
    // Each axis gets its own factor, so the stage fills the whole image even when the proportions
    // differ. A stage 360 units wide drawn at 1080 pixels would have a horizontal factor of 3.
    backend.setDeviceScale(o.width / stage.stageWidth(), o.height / stage.stageHeight());

    auto clip = rt.create(o.clip);
    // The move hands the clip over to the stage, so the code below uses the pointer that addChild
    // returns.
    auto* shown = rt.stage().addChild(std::move(clip));
    if (o.frame > 0) {
        // Only a Clip has a timeline to stop; for another kind of display object the frame option
        // has no effect.
        if (auto* timeline = dynamic_cast<pv::Clip*>(shown))
            timeline->gotoAndStop(o.frame);
    }
    if (!pv::qt::renderStageToPng(rt, o.width, o.height, o.out)) {
        std::fprintf(stderr, "pluvenar-render: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
