// Where the access key goes: every request path of the app runs against the stand-in service, a
// second host name of it and a plain-HTTP listener of the test's own that records every header.
// The key must reach only the service's own address over TLS, and no output, store, text on the
// screen, link or file of the app may hold it.

#include "../search/StageSearch.h"

#include "app/core/startScreenStatics.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favBarWithLP.h"
#include "app/favorites/favorite.h"
#include "app/favorites/quickVornTab.h"
#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "app/shell/ads.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"


#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using V = pv::json::Value;
using statics = app::startScreenStatics;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Every file below the folder that holds the bytes.
std::vector<std::string> filesHolding(const fs::path& folder, const std::string& bytes) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && fileText(it->path()).find(bytes) != std::string::npos)
            out.push_back(it->path().string());
    return out;
}

/// The text with every occurrence of the secret blanked out.
std::string redacted(std::string text, const std::string& secret) {
    if (secret.empty())
        return text;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "<access key>");
    return text;
}

/// A plain-HTTP listener that stands for any other host: it answers "[]" and keeps every header.
class Recorder {
public:
    Recorder() {
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back(req.target);
            for (const auto& [name, value] : req.headers)
                m_seen.push_back(name + ": " + value);
            res.set_content("[]", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~Recorder() {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }
    std::vector<std::string> seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
};

/// Sends the process's own stdout and stderr to a file while it lives.
class CapturedOutput {
public:
    explicit CapturedOutput(const fs::path& file)
        : m_file(file) {
        std::fflush(stdout);
        std::fflush(stderr);
        m_out = ::dup(1);
        m_err = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    /// Restores the two and returns what was written meanwhile.
    std::string end() {
        if (m_out >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(m_out, 1);
            ::dup2(m_err, 2);
            ::close(m_out);
            ::close(m_err);
            m_out = m_err = -1;
        }
        return fileText(m_file);
    }
    ~CapturedOutput() { end(); }

private:
    fs::path m_file;
    int m_out = -1, m_err = -1;
};

struct TempDir {
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "pv-key-XXXXXX").string();
        if (char* made = ::mkdtemp(tmpl.data()))
            path = made;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

class AccessKeyE2E : public SearchE2E {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.path.empty());
        output = std::make_unique<CapturedOutput>(tmp.path / "output.txt");
        SearchE2E::SetUp();
    }

    app::startScreen& home() { return *application->displayStartScreen.get(); }

    /// Runs one search form's search from a fresh form on the home screen, then closes what it
    /// opened; with `caliber` the caliber is chosen first, which fetches its grain list.
    void searchWith(const std::string& clip, const std::string& caliber = {}) {
        SCOPED_TRACE(clip);
        auto owned = qt->rt.createAs<app::searchForm>(clip);
        ASSERT_TRUE(owned);
        app::searchForm& form = *home().addChild(std::move(owned));
        if (!caliber.empty()) {
            // A fast reply can come and go between two looks at the form, so the service's log
            // tells that the list was asked for.
            const auto grainAsks = [&] {
                int n = 0;
                for (const auto& entry : requestLog()) {
                    const std::string family = entry.value("family", "");
                    n += family == "list_grains" || family == "list_bullet_grains";
                }
                return n;
            };
            const int before = grainAsks();
            form.picker("caliberBtn")->myLabel = caliber;
            ASSERT_TRUE(waitFor([&] { return grainAsks() > before; }, 5000)) << "no grain list asked for";
            ASSERT_TRUE(waitFor([&] { return !form.busy(); }));
        }
        form.searchIt();
        ASSERT_TRUE(waitFor([&] { return !form.busy(); })) << "the search did not end";
        ASSERT_NE(form.newResults(), nullptr);
        if (pv::Clip* dialog = form.newErr.get()) {
            dialog->find("noBtn")->click();
        } else if (rowsShown(*form.newResults()) && !offerTapped) {
            // The first offer row's tap opens its redirect address.
            pv::Container& box = *form.newResults()->resultsPane->myBox;
            for (int i = 0; i < box.numChildren(); ++i)
                if (box.getChildAt(i)->name() == "resultsBar") {
                    statics::resultsDiff = 0; // as a tap without travel leaves it
                    box.getChildAt(i)->click();
                    offerTapped = true;
                    break;
                }
            form.newResults()->backBtn->click();
        } else {
            form.newResults()->backBtn->click();
        }
        ASSERT_TRUE(waitFor([&] { return form.newResults() == nullptr; }));
        home().removeChild(&form);
    }
    static bool rowsShown(app::resultsScreen& results) {
        return results.resultsPane && results.resultsPane->myBox->numChildren() > 2;
    }

    /// Every text on the stage.
    static void texts(const pv::DisplayObject& obj, std::vector<std::string>& out) {
        if (auto* field = dynamic_cast<const pv::TextField*>(&obj))
            out.push_back(field->text());
        if (auto* box = dynamic_cast<const pv::Container*>(&obj))
            for (int i = 0; i < box->numChildren(); ++i)
                texts(*box->getChildAt(i), out);
    }

    /// The banner slot that is shown.
    static app::adSlot* adSlotIn(pv::DisplayObject& obj) {
        if (auto* slot = dynamic_cast<app::adSlot*>(&obj))
            return slot;
        if (auto* box = dynamic_cast<pv::Container*>(&obj))
            for (int i = 0; i < box->numChildren(); ++i)
                if (app::adSlot* found = adSlotIn(*box->getChildAt(i)))
                    return found;
        return nullptr;
    }

    void TearDown() override {
        if (output)
            std::cout << redacted(output->end(), qt ? qt->settings.accessKey : std::string("-"));
    }

    TempDir tmp;
    std::unique_ptr<CapturedOutput> output;
    Recorder recorder;
    bool offerTapped = false;
};

TEST_F(AccessKeyE2E, TheKeyGoesOnlyToTheServiceOverTlsAndNowhereElse) {
    const std::string key = qt->settings.accessKey;
    ASSERT_EQ(key.size(), 57u);
    const std::string serviceHost = qt->settings.serviceHost; // 127.0.0.1:port
    const std::string otherHost = "localhost:" + std::to_string(service.port());
    ASSERT_TRUE(waitFor([&] { return !application->displayLoading; }, 30000));
    std::vector<std::string> seenTexts;
    texts(qt->rt.stage(), seenTexts);

    // Searches of every line; the per-caliber grain lists of the ammunition and the bullet forms.
    const auto& catalog = app::startScreen::catalog;
    ASSERT_FALSE(catalog.handgunAmmoCalibersArray.empty());
    ASSERT_FALSE(catalog.bulletCalibersArray.empty());
    for (const char* clip :
         {"rifleSearchForm", "rimfireSearchForm", "shotgunSearchForm", "gunsSearchForm", "magsSearchForm",
          "brassSearchForm", "powdersSearchForm", "primersSearchForm", "miscSearchForm"})
        ASSERT_NO_FATAL_FAILURE(searchWith(clip));
    ASSERT_NO_FATAL_FAILURE(searchWith("handgunSearchForm", catalog.handgunAmmoCalibersArray.front()));
    ASSERT_NO_FATAL_FAILURE(searchWith("bulletSearchForm", catalog.bulletCalibersArray.front()));
    texts(qt->rt.stage(), seenTexts);

    // Favourites stored with the service's address, another host name of it over TLS, a plain
    // HTTP address of another host, and the service's host with another path.
    const std::string query = "find_guns=1&caliber_id=0&mfg_id=0&include_kw=&exclude_kw=";
    const std::vector<std::string> stored = {
        "https://" + serviceHost + "/api/vesk.pl?" + query,
        "https://" + otherHost + "/api/vesk.pl?" + query,
        "http://127.0.0.1:" + std::to_string(recorder.port()) + "/api/vesk.pl?" + query,
        "https://" + serviceHost + "/api/other.pl?" + query,
    };
    V list = V::array();
    for (size_t i = 0; i < stored.size(); ++i)
        list.push_back(V::array({"Favourite " + std::to_string(i), stored[i], "gun"}));
    qt->stores.open("favorites").set("favArray", list);
    ASSERT_NO_FATAL_FAILURE(tap(*home().favBtn->find("myFav"), "the favourites header"));
    std::vector<app::favBar*> rows;
    ASSERT_TRUE(waitFor([&] {
        auto* panel = dynamic_cast<app::favorite*>(home().favBtn.get());
        rows.clear();
        for (int i = 1; panel && panel->favContainer && i < panel->favContainer->numChildren(); ++i)
            rows.push_back(dynamic_cast<app::favBar*>(panel->favContainer->getChildAt(i)));
        return rows.size() == stored.size();
    }));
    for (app::favBar* row : rows) {
        statics::favDiff = 0;
        row->loadSearch();
        ASSERT_TRUE(waitFor([&] { return row->spinner() != nullptr; }, 2000));
        ASSERT_TRUE(waitFor([&] { return row->spinner() == nullptr; }, 15000));
        texts(qt->rt.stage(), seenTexts);
        if (app::resultsScreen* results = row->newResults()) {
            results->backBtn->click();
            ASSERT_TRUE(waitFor([&] { return row->newResults() == nullptr; }));
        }
    }
    if (pv::DisplayObject* logo = statics::homeBtn.get())
        logo->click(); // the panel closes

    // A quick-search row's run, and the banner's link.
    auto* tab = dynamic_cast<app::quickVornTab*>(statics::quickVornWindow.get());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(waitFor([&] { return tab->myBox->numChildren() > app::quickVornTab::drawnBoxChildren; }));
    auto* quick =
        dynamic_cast<app::favBarWithLP*>(tab->myBox->getChildAt(app::quickVornTab::drawnBoxChildren));
    ASSERT_NE(quick, nullptr);
    statics::favDiff = 0;
    quick->loadSearch();
    ASSERT_TRUE(waitFor([&] { return quick->newResults() != nullptr || !quick->running(); }, 15000));
    ASSERT_NE(quick->newResults(), nullptr) << "the quick search failed";
    texts(qt->rt.stage(), seenTexts);
    quick->newResults()->backBtn->click();
    ASSERT_TRUE(waitFor([&] { return !app::favBarWithLP::searchFormOnStage; }));
    ASSERT_TRUE(waitFor([&] { return !app::adSlot::shared(1).myDest.empty(); }));
    app::adSlot* ad = nullptr;
    ASSERT_TRUE(waitFor([&] { return (ad = adSlotIn(qt->rt.stage())) != nullptr; })) << "no banner slot";
    ad->adClick();
    waitFor([] { return false; }, 300);

    // What the service saw: the key only over TLS, on its script, under its own host name.
    std::set<std::string> families;
    int otherHostRequests = 0, plainRequests = 0;
    for (const auto& entry : requestLog()) {
        if (!entry.contains("keyHeader"))
            continue;
        const std::string where = entry.value("listener", "") + " " + entry.value("host", "") +
                                  entry.value("path", "") + "?" + entry.value("query", "");
        if (entry["keyHeader"] == true) {
            EXPECT_EQ(entry.value("listener", ""), "https") << where;
            EXPECT_EQ(entry.value("host", ""), serviceHost) << where;
            EXPECT_EQ(entry.value("path", ""), "/api/vesk.pl") << where;
            EXPECT_EQ(entry.value("keyOk", false), true) << where;
            families.insert(entry.value("family", ""));
        } else {
            EXPECT_FALSE(entry.value("listener", "") == "https" && entry.value("host", "") == serviceHost &&
                         entry.value("path", "") == "/api/vesk.pl")
                << "a service request without the key: " << where;
        }
        otherHostRequests += entry.value("host", "") == otherHost;
        plainRequests += entry.value("listener", "") == "http";
    }
    for (const char* family :
         {"list_bullet_calibers", "list_bullet_grains", "list_mfg_ids", "list_calibers", "list_gun_mfg_ids",
          "list_shot_sizes", "list_shell_lengths", "list_grains", "list_ads", "list_popular_calibers",
          "find_ammo", "find_guns", "find_magazines", "find_reloading"})
        EXPECT_EQ(families.count(family), 1u) << family << " was not asked for";
    EXPECT_EQ(otherHostRequests, 1) << "the favourite of the other host name";
    EXPECT_GE(plainRequests, 4) << "the banner images";

    // The plain listener of the other host: asked once, without the key.
    const std::vector<std::string> seen = recorder.seen();
    ASSERT_FALSE(seen.empty()) << "the favourite of the plain address was not asked for";
    for (const std::string& line : seen) {
        EXPECT_EQ(line.find(key), std::string::npos) << "the other host got the key";
        EXPECT_NE(line.rfind("X-key", 0), 0u) << "the other host got a key header";
    }

    // Links handed to the browser: the offer's redirect and the banner's page, without the key.
    EXPECT_TRUE(offerTapped);
    ASSERT_FALSE(qt->links.links().empty());
    for (const std::string& link : qt->links.links())
        EXPECT_EQ(link.find(key), std::string::npos) << "a link holds the key";

    // Nothing the app showed, stored or printed holds it.
    for (const std::string& text : seenTexts)
        EXPECT_EQ(text.find(key), std::string::npos) << "a text on the screen holds the key";
    for (const char* name : {"favorites", "appData"})
        EXPECT_EQ(pv::json::stringify(qt->stores.open(name).contents()).find(key), std::string::npos) << name;
    const std::string printed = output->end();
    EXPECT_EQ(printed.find(key), std::string::npos) << "the output holds the key";
    output.reset();
    std::cout << redacted(printed, key); // the test's own messages written meanwhile
    EXPECT_TRUE(filesHolding(tmp.path, key).empty());
    EXPECT_EQ(service.readStateFile("requests.jsonl").find(key), std::string::npos)
        << "the service's own log holds the key";
}

// The app as shipped, with its stores on disk, its page views sent over the network and its
// output and every file it writes kept in a folder of its own.
TEST(AccessKeyApp, TheAppWritesAndPrintsNothingThatHoldsTheKey) {
    pv::service::testing::ServiceProcess service;
    ASSERT_TRUE(service.running()) << service.error();
    TempDir tmp;
    ASSERT_FALSE(tmp.path.empty());
    for (const char* sub : {"home", "data", "config", "cache", "state", "run"})
        fs::create_directories(tmp.path / sub);
    fs::permissions(tmp.path / "run", fs::perms::owner_all);
    const std::string shot = (tmp.path / "home.png").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = ::open((tmp.path / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("HOME", (tmp.path / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (tmp.path / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (tmp.path / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (tmp.path / "cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (tmp.path / "state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (tmp.path / "run").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(PV_APP_EXECUTABLE, PV_APP_EXECUTABLE, "--settings", service.settingsFile().c_str(),
                "--screenshot", shot.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    for (int waited = 0; waited < 90000 && ::waitpid(pid, &status, WNOHANG) == 0; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the app did not end";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fileText(tmp.path / "output.txt");
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_TRUE(fs::exists(tmp.path / "data" / "pluvenar" / "appData.json") ||
                !filesHolding(tmp.path / "data", "launchCount").empty())
        << "the app's store was not written where it was looked for";

    const std::string key = service.accessKey();
    EXPECT_TRUE(filesHolding(tmp.path, key).empty()) << "a file the app wrote holds the key";

    // Page views went out to the collector over plain HTTP, without the key.
    int views = 0;
    std::istringstream lines(service.readStateFile("requests.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object() || !entry.contains("keyHeader"))
            continue;
        views += entry.value("path", "") == "/collect";
        if (entry["keyHeader"] == true) {
            EXPECT_EQ(entry.value("listener", ""), "https") << line;
            EXPECT_EQ(entry.value("path", ""), "/api/vesk.pl") << line;
        }
    }
    EXPECT_GE(views, 2) << "\"/AppLaunch\" and \"/\"";
}

} // namespace
