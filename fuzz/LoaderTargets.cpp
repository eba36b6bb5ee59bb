// The targets of the files the app reads at start: a store file ("favorites") and the settings
// file, each written with the fuzzed bytes and read by the app's own loader.

#include "AppWorld.h"
#include "FuzzCheck.h"

#include "app/favorites/favorite.h"
#include "app/save/favoriteStore.h"
#include "app/shell/startScreen.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "platform/store/FileStore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pvfuzz {

namespace {

namespace fs = std::filesystem;

// One folder per process, on a memory file system where there is one: a store flush syncs.
const fs::path& scratch() {
    static const fs::path dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
        std::string pattern = base + "/pluvenar-fuzz-XXXXXX";
        PV_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return dir;
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    PV_FUZZ_CHECK(out.good());
}

void emptyScratch() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratch(), ec))
        fs::remove_all(entry.path(), ec);
}

// The favourites as the app reads them: whatever the file holds, what the app writes back reads
// back the same, and a save and a delete change only the one favourite.
void store(std::string_view input) {
    emptyScratch();
    writeFile(scratch() / "favorites.json", input);
    pv::store::FileStore file(scratch(), "favorites");
    if (!file.setAsidePath().empty()) {
        // A damaged file is moved aside and the store starts empty.
        PV_FUZZ_CHECK(file.contents().is_object() && file.contents().empty());
        PV_FUZZ_CHECK(!fs::exists(scratch() / "favorites.json"));
    }
    app::favoriteStore favs(file);
    const std::vector<app::favEntry> entries = favs.entries();
    PV_FUZZ_CHECK(entries.size() == favs.size());
    PV_FUZZ_CHECK(favs.hasEntries() || entries.empty());
    std::size_t shown = 0;
    if (const pv::json::Value* list = file.get(app::favoriteStore::key); list && list->is_array())
        for (const auto& stored : *list)
            shown += app::favoriteStore::entryOf(stored) ? 1 : 0;
    PV_FUZZ_CHECK(shown <= entries.size());

    const app::favEntry added{"fuzz favourite \x01", "https://api.pluvenar.test/api/vesk.pl?find_guns=1",
                              "gun"};
    const auto verdict = favs.check(added.url, added.name).verdict;
    PV_FUZZ_CHECK(verdict != app::favoriteStore::verdict::full ||
                  favs.size() >= app::favoriteStore::maxEntries);
    PV_FUZZ_CHECK(favs.append(added));
    PV_FUZZ_CHECK(favs.entries().size() == entries.size() + 1 && favs.entries().back() == added);
    {
        pv::store::FileStore again(scratch(), "favorites");
        PV_FUZZ_CHECK(again.setAsidePath().empty());
        PV_FUZZ_CHECK(again.contents() == file.contents());
    }
    const std::size_t withAdded = favs.size();
    PV_FUZZ_CHECK(favs.removeNamed(added.name));
    PV_FUZZ_CHECK(favs.size() == withAdded - 1 || (withAdded == 1 && !favs.hasEntries()));
    {
        pv::store::FileStore again(scratch(), "favorites");
        PV_FUZZ_CHECK(again.contents() == file.contents());
    }
}

// The app started on store files of any content ("appData" and "favorites" both hold the input):
// it loads, counts the launch, and its favourites panel shows each stored favourite up to the
// most the store may hold.
void storeApp(std::string_view input) {
    emptyScratch();
    writeFile(scratch() / "appData.json", input);
    writeFile(scratch() / "favorites.json", input);
    scene::AppWorld w;
    for (const char* name : {"appData", "favorites"}) {
        pv::store::FileStore file(scratch(), name);
        pv::store::MemoryStore& into = w.stores.open(name);
        for (auto it = file.contents().begin(); it != file.contents().end(); ++it)
            into.set(it.key(), *it);
    }
    std::size_t favourites = 0;
    if (const pv::json::Value* list = w.favorites().get(app::favoriteStore::key); list && list->is_array())
        for (const auto& stored : *list)
            favourites += app::favoriteStore::entryOf(stored) ? 1 : 0;
    w.start();
    w.answerCatalogue();
    PV_FUZZ_CHECK(w.advanceUntilLoaded());
    PV_FUZZ_CHECK(w.appData().get("launchCount") != nullptr);
    if (pv::Clip* prompt = w.app().reviewPrompt())
        if (auto* no = prompt->find("noBtn"))
            no->click();
    w.advance(2500);
    auto* panel = dynamic_cast<app::favorite*>(w.app().displayStartScreen->favBtn.get());
    PV_FUZZ_CHECK(panel && panel->favContainer);
    pv::Rect b = panel->find("myFav")->bounds(&w.rt().stage());
    w.scene().tap(b.x + b.width / 2, b.y + b.height / 2);
    w.deliver();
    w.advance(2200); // the rows are built and shown
    const int rows = panel->favContainer->numChildren() - 1;
    PV_FUZZ_CHECK(rows == static_cast<int>(std::min(favourites, app::favoriteStore::maxEntries)));
}

// The settings file: read and checked; what the loader reports of good settings never depends on
// the secrets' content.
std::string otherThan(const std::string& secret) {
    return std::string(secret.size(), secret.find('#') == std::string::npos ? '#' : '*');
}

void settings(std::string_view input) {
    const fs::path path = scratch() / "settings.json";
    writeFile(path, input);
    const pv::settings::Result result = pv::settings::load(path);
    if (!result.ok()) {
        PV_FUZZ_CHECK(!result.error().empty());
        return;
    }
    const pv::settings::Settings& s = result.settings();
    PV_FUZZ_CHECK(!s.serviceHost.empty() && !s.accessKey.empty());
    PV_FUZZ_CHECK(s.timeoutMs > 0 && s.maxReplyBytes > 0);
    pv::settings::Settings masked = s;
    masked.accessKey = otherThan(s.accessKey);
    masked.quickSearchPass = otherThan(s.quickSearchPass);
    PV_FUZZ_CHECK(pv::settings::redacted(s) == pv::settings::redacted(masked));
}

} // namespace

void addLoaderTargets(std::vector<target>& out) {
    out.push_back({"store", store});
    out.push_back({"store_app", storeApp});
    out.push_back({"settings", settings});
}

} // namespace pvfuzz
