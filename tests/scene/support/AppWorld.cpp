#include "AppWorld.h"

#include "app/shell/catalogChain.h"

#include "platform/qt/display/QtText.h"
#include "platform/qt/display/RuntimeFolder.h"

#include <QGuiApplication>

namespace scene {

pv::settings::Settings testSettings() {
    pv::settings::Settings s;
    s.serviceHost = "api.pluvenar.test";
    s.accessKey = std::string(57, 'K');
    s.quickSearchPass = "Pass1234567";
    s.analyticsAccount = "UA-1234567-1";
    s.redirectBase = "http://www.pluvenar.test/out/";
    s.iosReviewLink = "https://apps.example.test/app/pluvenar";
    s.androidReviewLink = "https://play.example.test/store/apps/details?id=com.pluvenar.app&reviewId=0";
    s.supportAddress = "support@pluvenar.test";
    s.siteName = "Pluvenar";
    s.siteAddress = "https://www.pluvenar.test";
    s.facebookSharePage = "https://social.example.test/sharer.php";
    s.twitterTweetPage = "https://micro.example.test/intent/tweet";
    s.iosStoreShortLink = "https://s.pluvenar.test/ios";
    s.androidStoreShortLink = "https://s.pluvenar.test/android";
    return s;
}

const std::vector<std::string>& catalogueReplies() {
    static const std::vector<std::string> replies = {
        // 1 bullet calibers: groups of records with aliases
        R"([[{"caliber_id":"101","label":".224 diam.","aliases":["22-250","223 Rem"]},)"
        R"({"caliber_id":"102","label":"Rifle unspecified","aliases":[]}],)"
        R"([{"caliber_id":"103","label":"9mm Luger","aliases":["9x19"]}]])",
        // 2 bullet grains
        R"([55, 62, "", 115])",
        // 3 brands
        R"([{"name":"Arrowfield","id":"11"},{"name":"Bexley","id":"12"}])",
        // 4 handgun calibers: inch marks and a numeric popular flag
        R"([[{"label":"9mm Luger","popular":"1","caliber_id":"201"},)"
        R"({"label":".45\" Auto","popular":1,"caliber_id":"202"}],)"
        R"([{"label":"10mm Auto","popular":"0","caliber_id":"203"}]])",
        // 5 rifle calibers
        R"([[{"label":".223 Remington","popular":"1","caliber_id":"301"}]])",
        // 6 all calibers
        R"([[{"label":"12 Gauge","popular":"0","caliber_id":"401"},{"label":"9mm Luger","popular":"1","caliber_id":"201"}]])",
        // 7 rimfire calibers: the label list keeps inch marks
        R"([[{"label":".22\" LR","popular":"1","caliber_id":"501"}]])",
        // 8 shotgun gauges
        R"([[{"label":"12 Gauge","popular":"1","caliber_id":"401"},{"label":"20 Gauge","popular":"0","caliber_id":"402"}]])",
        // 9 gun brands
        R"([{"name":"Corvane Arms","id":"21"}])",
        // 10 shot sizes
        R"(["00 Buck", "#4", 7.5])",
        // 11 shell lengths
        R"(["2 3/4\"", "3\""])",
        // 12-14 grains per gun
        R"([55, 62])",
        R"([115, 124, 147])",
        R"([36, 40])",
    };
    return replies;
}

std::string pngOfSize(uint32_t width, uint32_t height) {
    // The signature, then IHDR with the size.
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            png += static_cast<char>((v >> shift) & 0xFF);
    png += std::string(5, '\0');
    return png;
}

namespace {
// Text is measured with the app's own fonts, so wrapping and caret places in the scene tests match
// the app. That needs a Qt application on the offscreen platform, made once for the test process.
void ensureQtApplication() {
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "scene-tests";
        static char* argv[] = {name, nullptr};
        pv::qt::ensureRuntimeFolder();
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
}

pv::HeadlessBackend qtMeasuredBackend() {
    ensureQtApplication();
    return pv::HeadlessBackend(pv::qt::layoutTextWithQt, pv::qt::textGeometryWithQt);
}
} // namespace

// The drawn clips are read once per test process; nothing changes them.
const pv::AssetLibrary& sharedAssets() {
    static const pv::AssetLibrary library = pv::AssetLibrary::loadFolder(app::defaultAssetsFolder());
    return library;
}

AppWorld::AppWorld()
    : AppWorld(stores) {}

AppWorld::AppWorld(pv::store::StoreProvider& otherStores)
    : assets(sharedAssets())
    , backend(qtMeasuredBackend())
    , services{testSettings(), http, otherStores, links, control, random, pv::device::headlessFacts(), {}} {
    services.makeTracker = [this](const std::string& account) {
        auto tracker = std::make_unique<pv::device::RecordingTracker>(account);
        m_tracker = tracker.get();
        return tracker;
    };
    m_rt = std::make_unique<pv::Runtime>(backend, assets);
    app::registerAppClasses(*m_rt, context);
    m_scene = std::make_unique<pv::Scene>(*m_rt);
}

AppWorld::~AppWorld() {
    // The app goes before the runtime it stands on.
    m_scene.reset();
    m_rt.reset();
}

void AppWorld::start() {
    m_app = app::Pluvenar::start(*m_rt, context);
}

void AppWorld::deliver() {
    http.deliverAll();
    m_rt->flush();
}

long AppWorld::lastRequest(std::string_view part) const {
    const auto& reqs = http.requests();
    for (size_t i = reqs.size(); i-- > 0;)
        if (reqs[i].url.find(part) != std::string::npos)
            return static_cast<long>(i);
    return -1;
}

void AppWorld::answerCatalogue(size_t upTo) {
    const auto& queries = app::catalogChain::queries();
    for (size_t answered = 0; answered < upTo;) {
        bool found = false;
        for (size_t i : http.pending()) {
            const std::string& url = http.requests()[i].url;
            for (size_t step = 0; step < queries.size() && !found; ++step) {
                std::string suffix = "?" + queries[step];
                if (url.size() >= suffix.size() &&
                    url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0) {
                    http.respond(i, catalogueReplies()[step]);
                    found = true;
                }
            }
            if (found)
                break;
        }
        if (!found)
            return;
        ++answered;
        deliver();
    }
}

void AppWorld::advance(uint64_t ms) {
    m_scene->advance(ms);
    deliver();
}

bool AppWorld::advanceUntilLoaded(uint64_t limitMs) {
    if (!m_app->displayLoading)
        return true;
    for (uint64_t t = 0; t < limitMs && m_app->displayLoading; t += 17)
        advance(17);
    if (m_app->displayLoading)
        return false;
    advance(17); // the frame after: what waits for the home screen to be shown has run
    return true;
}

} // namespace scene
