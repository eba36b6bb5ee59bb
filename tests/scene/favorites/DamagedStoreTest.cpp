// A favourites file on disk that is damaged or hostile: the app reads it through the real file
// store, within a bounded time, and shows the favourites panel as usual: the rows of the entries
// that are favourites, or the no-favourites notice.

#include "../../unit/store/TempFolder.h"
#include "../support/AppWorld.h"

#include "app/favorites/favBar.h"
#include "app/favorites/favorite.h"
#include "app/save/favoriteStore.h"
#include "app/shell/startScreen.h"
#include "platform/display/TextField.h"
#include "platform/store/FileStore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

namespace {

// One well-formed entry as raw JSON text: name, address, type. The cases set it beside damaged
// values to show that a usable neighbour still gets its row.
const std::string good = R"(["Good","https://api.pluvenar.test/api/vesk.pl?find_ammo=1&gun=rifle","ammo"])";

std::string repeated(const std::string& unit, size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Many favourites, `bytes` of text or a little more.
std::string manyFavourites(size_t bytes) {
    std::string out = R"({"favArray":[)";
    // The size is tested before an entry is added, so the text passes the wanted size by less than
    // one entry, plus the closing brackets. The index goes into both name and address, which keeps
    // the entries distinct.
    for (size_t i = 0; out.size() < bytes; ++i)
        out += (i ? "," : "") + std::string(R"([")") + "Fav " + std::to_string(i) +
               R"(","https://api.pluvenar.test/api/vesk.pl?find_ammo=1&caliber_id=)" + std::to_string(i) +
               R"(","ammo"])";
    return out + "]}";
}

struct damageCase {
    const char* name;
    std::function<std::string()> file;
    int rows; // 0: the no-favourites notice
};

void PrintTo(const damageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedStore : public ::testing::TestWithParam<damageCase> {};

TEST_P(DamagedStore, LoadsInBoundedTimeAndThePanelShowsWhatIsAFavourite) {
    const damageCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    {
        // The inner block closes the stream, so the whole file is on disk before the store
        // provider is pointed at the folder.
        std::ofstream out(folder.path() / "favorites.json", std::ios::binary);
        out << c.file();
    }
    pv::store::FileStoreProvider files(folder.path());
    scene::AppWorld w(files);
    files.open("appData").set("FeaturesDemo", true);

    // Started after the file has been generated and written, so the time for producing 50 or 70 MB
    // of text does not count against the limit.
    const auto started = std::chrono::steady_clock::now();
    w.start();
    w.answerCatalogue();
    ASSERT_TRUE(w.advanceUntilLoaded());
    w.advance(2000);
    app::startScreen& home = *w.app().displayStartScreen.get();
    pv::Rect header = home.favBtn->find("myFav")->bounds(&w.rt().stage());
    w.scene().tap(header.x + header.width / 2, header.y + header.height / 2);
    w.deliver();
    w.advance(2200); // rows built and faded in
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[ measure ] " << c.name << ": start, file read, panel opened in " << seconds << " s\n";
    EXPECT_LT(seconds, 20) << "the file held the app up";

    auto* panel = dynamic_cast<app::favorite*>(home.favBtn.get());
    ASSERT_NE(panel, nullptr);
    // The container's first child is not a row, hence one less than its child count. The rows
    // start at index 1, which makes the row count also the index of the last row.
    const int rows = panel->favContainer->numChildren() - 1;
    EXPECT_EQ(rows, c.rows);
    if (c.rows == 0) {
        EXPECT_EQ(home.topmost()->name(), "favoritesError");
    } else {
        auto* last = dynamic_cast<app::favBar*>(panel->favContainer->getChildAt(rows));
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(last->favName->text().empty());
        EXPECT_LE(last->favName->text().size(), app::favoriteStore::maxNameBytes);
    }
}

// The truncated text keeps 13 characters of the opening and 27 of the first entry, so it ends
// inside that entry's address and the file is not JSON. Among the wrong types, the list with true
// in third place has the right length but not three strings, so one row remains. The 70 MB file
// holds a good favourite and still expects the notice, because it is refused as a whole, while the
// 50 MB list is read and stops at 999 rows.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStore,
    ::testing::Values(
        damageCase{"empty", [] { return std::string(); }, 0},
        damageCase{"truncated",
                   [] { return std::string(R"({"favArray":[)" + good + "," + good).substr(0, 40); }, 0},
        damageCase{"a list in place of the object", [] { return "[" + good + "]"; }, 0},
        damageCase{"favArray a number", [] { return std::string(R"({"favArray":5})"); }, 0},
        damageCase{"favArray an object", [] { return R"({"favArray":{"0":)" + good + "}}"; }, 0},
        damageCase{
            "entries of wrong types",
            [] { return R"({"favArray":[5,null,{"a":1},["x"],[1,2,3],["a","b",true],)" + good + "]}"; }, 1},
        damageCase{"a 50 MB name",
                   [] {
                       // The oversized name stands before the good entry, so the one expected row
                       // shows that reading goes on past it.
                       return R"({"favArray":[[")" + std::string(50 << 20, 'a') + R"(","u","ammo"],)" + good +
                              "]}";
                   },
                   1},
        damageCase{"50 MB of favourites", [] { return manyFavourites(50 << 20); }, 999},
        damageCase{"nested a million deep",
                   [] { return R"({"favArray":)" + repeated("[", 1000000) + repeated("]", 1000000) + "}"; },
                   0},
        damageCase{
            "70 MB, beyond any store",
            [] { return R"({"favArray":[)" + good + R"(],"pad":")" + std::string(70 << 20, ' ') + R"("})"; },
            0}),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores, so "a 50 MB name" becomes
        // a_50_MB_name. The cast is needed because isalnum is undefined for negative char values.
        std::string n;
        for (char ch : std::string(info.param.name))
            n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

} // namespace
