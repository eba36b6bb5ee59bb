// The Pluvenar app on a desktop or device: Qt window, real network, stores on disk.
//
//   pluvenar [--settings FILE] [--data DIR] [--assets DIR] [--size WxH]
//            [--screenshot FILE [--screenshot-size WxH]] [--report-home] [-h | --help]
//
// The arguments are read before Qt starts, so --help needs no display.
// With --screenshot the app runs until the home screen is revealed (or 60 s pass), writes the
// stage to FILE as a PNG, prints its path and exits.
// With --report-home the app prints "started" on standard output when the window's clock starts,
// right before the application class is made and loading begins, and "home shown" once the window
// has painted the home screen after loading (the start-up benchmark reads both).

#include "app/assets/registry.h"
#include "app/core/AppServices.h"
#include "app/shell/Pluvenar.h"
#include "platform/device/PageTracker.h"
#include "platform/device/Random.h"
#include "platform/display/AssetLibrary.h"
#include "platform/qt/device/QtDevice.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/RuntimeFolder.h"
#include "platform/qt/display/StageScreenshot.h"
#include "platform/qt/display/StageWindow.h"
#include "platform/qt/net/QtHttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/store/FileStore.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <set>
#include <string>

namespace {

const char* const kUsage = "usage: pluvenar [--settings FILE] [--data DIR] [--assets DIR] [--size WxH] "
                           "[--screenshot FILE [--screenshot-size WxH]] [--report-home] [-h | --help]\n";

// QGuiApplication's own options that take a value; it takes them out of the arguments once it
// starts, after they have been read here.
const std::set<std::string> kQtOptionsWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-display"};

struct Options {
    bool help = false;
    std::string settings;
    std::string data;
    std::string assets = app::defaultAssetsFolder();
    int width = 540, height = 960;
    std::string screenshot;
    int shotWidth = 1080, shotHeight = 1920;
    bool reportHome = false;
};

bool parseSize(const std::string& text, int& w, int& h) {
    return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

std::optional<Options> parseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "-h" || a == "--help")
            o.help = true;
        else if (kQtOptionsWithValue.count(a) > 0)
            ++i; // the option and its value are Qt's
        else if (a == "--settings")
            o.settings = value();
        else if (a == "--data")
            o.data = value();
        else if (a == "--assets")
            o.assets = value();
        else if (a == "--size") {
            if (!parseSize(value(), o.width, o.height))
                return std::nullopt;
        } else if (a == "--screenshot")
            o.screenshot = value();
        else if (a == "--screenshot-size") {
            if (!parseSize(value(), o.shotWidth, o.shotHeight))
                return std::nullopt;
        } else if (a == "--report-home")
            o.reportHome = true;
        else if (a.rfind("-", 0) == 0)
            return std::nullopt;
    }
    return o;
}

// Says "home shown" once, right after the first paint that has the home screen revealed.
class HomeShownReporter : public QObject {
public:
    HomeShownReporter(QWindow& window, std::function<bool()> revealed)
        : m_window(window)
        , m_revealed(std::move(revealed)) {}

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        const bool paints = e->type() == QEvent::UpdateRequest || e->type() == QEvent::Expose;
        if (!m_done && target == &m_window && paints && m_revealed()) {
            m_done = true;
            // Runs once this event, the paint, has been handled.
            QTimer::singleShot(0, [] { std::cout << "home shown" << std::endl; });
        }
        return false;
    }

private:
    QWindow& m_window;
    std::function<bool()> m_revealed;
    bool m_done = false;
};

} // namespace

int main(int argc, char** argv) {
    auto options = parseArgs(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kUsage;
        return 0;
    }
    // The drawn clips are read on a second thread while Qt, the settings and the TLS set-up start
    // on this one: none of them needs another.
    std::future<pv::AssetLibrary> clipsRead = std::async(
        std::launch::async, [folder = options->assets] { return pv::AssetLibrary::loadFolder(folder); });
    pv::qt::ensureRuntimeFolder();
    QGuiApplication qapp(argc, argv);
    QCoreApplication::setApplicationName("pluvenar");

    std::filesystem::path settingsPath =
        options->settings.empty() ? pv::settings::defaultPath() : std::filesystem::path(options->settings);
    pv::settings::Result loaded = pv::settings::load(settingsPath);
    if (!loaded.ok()) {
        std::cerr << "pluvenar: " << loaded.error() << "\n";
        return 1;
    }
    const pv::settings::Settings& settings = loaded.settings();

    pv::qt::QtHttpOptions httpOptions;
    httpOptions.caFile = settings.caFile;
    httpOptions.timeoutMs = settings.timeoutMs;
    httpOptions.maxReplyBytes = settings.maxReplyBytes;
    pv::qt::QtHttpNetwork network(httpOptions);
    if (!network.problem().empty()) {
        std::cerr << "pluvenar: " << network.problem() << "\n";
        return 1;
    }

    pv::AssetLibrary assets = clipsRead.get();
    pv::qt::QtDisplayBackend backend;
    pv::Runtime rt(backend, assets);

    std::filesystem::path dataDir =
        options->data.empty()
            ? std::filesystem::path(
                  QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString())
            : std::filesystem::path(options->data);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    pv::store::FileStoreProvider stores(dataDir);
    pv::qt::QtLinkOpener links;
    pv::qt::QtAppControl control;
    pv::device::SeededRandom random;

    app::AppServices services{settings, network, stores, links, control, random, pv::qt::readDeviceFacts(),
                              {}};
    services.makeTracker = [&](const std::string& account) -> std::unique_ptr<pv::device::PageTracker> {
        if (settings.analyticsCollector.empty())
            return std::make_unique<pv::device::RecordingTracker>(account);
        return std::make_unique<pv::device::HttpPageTracker>(account, settings.analyticsCollector,
                                                             network.createClient());
    };

    app::appContext context(services);
    app::registerAppClasses(rt, context);
    // A clip the app needs but that is not drawn is a fault of the build: say so now, not later.
    if (auto problems = rt.checkClips(); !problems.empty()) {
        for (auto& p : problems)
            std::cerr << "pluvenar: " << p << "\n";
        return 1;
    }

    pv::qt::StageWindow window(rt, backend);
    window.resize(options->width, options->height);
    window.setTitle("Pluvenar");
    if (options->reportHome)
        std::cout << "started" << std::endl;
    app::Pluvenar* application = app::Pluvenar::start(rt, context);

    int exitCode = 0;
    QTimer watcher;
    if (!options->screenshot.empty()) {
        auto started = std::chrono::steady_clock::now();
        watcher.setInterval(50);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            bool loaded = !application->displayLoading;
            bool late = std::chrono::steady_clock::now() - started > std::chrono::seconds(60);
            if (!loaded && !late)
                return;
            watcher.stop();
            // Let the banner's list and images arrive before the picture is taken.
            QTimer::singleShot(loaded ? 1500 : 0, [&, loaded] {
                bool ok = pv::qt::renderStageToPng(rt, options->shotWidth, options->shotHeight,
                                                   options->screenshot);
                if (ok)
                    std::cout << std::filesystem::absolute(options->screenshot).string() << "\n";
                else
                    std::cerr << "pluvenar: could not write " << options->screenshot << "\n";
                if (!loaded)
                    std::cerr << "pluvenar: loading did not end within 60 s\n";
                exitCode = ok && loaded ? 0 : 1;
                QCoreApplication::exit(exitCode);
            });
        });
        watcher.start();
    }
    HomeShownReporter reporter(window, [application] { return !application->displayLoading; });
    if (options->reportHome)
        window.installEventFilter(&reporter);
    window.show();
    int rc = qapp.exec();
    return options->screenshot.empty() ? rc : exitCode;
}
