/*
 * Checks the table of product lines and the lookups built on it. A line can be reached by its
 * kind, by the name of one of its clips, or through the type stored with a favourite, and these
 * ways have to agree. Unknown names give an empty screen name or a null pointer.
 */
#include "app/lines/productLines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using app::productKind;

// Every favourite type a save dialog may store, and the screen its re-run must open.
TEST(ProductLines, EveryFavouriteTypeReRunsIntoItsLinesScreen) {
    // Four types share the ammunition screen, while shotgun has its own. A type that is unknown,
    // empty or in another case gives an empty name, not a default screen.
    const std::pair<const char*, const char*> cases[] = {
        {"ammo", "ammoSearchResults"},
        {"handgun", "ammoSearchResults"},
        {"rifle", "ammoSearchResults"},
        {"rimfire", "ammoSearchResults"},
        {"shotgun", "shotgunSearchResults"},
        {"gun", "gunSearchResults"},
        {"mags", "magSearchResults"},
        {"brass", "brassSearchResults"},
        {"bullet", "bulletsSearchResults"},
        {"powder", "powderSearchResults"},
        {"primer", "primerSearchResults"},
        {"misc", "miscSearchResults"},
        {"knives", ""},
        {"", ""},
        {"Ammo", ""}, // compared exactly
    };
    for (auto& [type, screen] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(app::screenForFavoriteType(type), screen);
    }
}

TEST(ProductLines, EachLineIsFoundByEveryClipOfItsOwn) {
    std::set<std::string_view> clips;
    for (const app::productLine& line : app::productLines()) {
        SCOPED_TRACE(line.listingClip);
        // Addresses are compared, so the lookup has to return the row of the table itself and not
        // an equal copy.
        EXPECT_EQ(&app::lineOf(line.kind), &line) << "rows stand in the order of the kinds";
        for (std::string_view clip : {line.listingClip, line.formScreen, line.favoriteScreen}) {
            EXPECT_EQ(app::lineOfClip(clip), &line) << clip;
            clips.insert(clip);
        }
        EXPECT_NE(line.texts, nullptr);
        EXPECT_FALSE(line.favoriteTypes.empty());
    }
    // Nine listings and ten screens: the ammunition line has a form screen and a favourite one.
    EXPECT_EQ(clips.size(), 19u);
    EXPECT_EQ(app::lineOfClip("startScreen"), nullptr);
}

TEST(ProductLines, OnlyTheAmmunitionLinesScrollInTheFirstGenerationAndShowTheTour) {
    for (const app::productLine& line : app::productLines()) {
        SCOPED_TRACE(line.listingClip);
        // Shotgun counts as ammunition for the tour, but its scrolling is not of the first
        // generation; only the ammo kind has that.
        const bool ammunition = line.kind == productKind::ammo || line.kind == productKind::shotgun;
        EXPECT_EQ(line.tour, ammunition);
        EXPECT_EQ(line.generation == app::scrollGeneration::first, line.kind == productKind::ammo);
        EXPECT_EQ(line.title.empty(), line.kind == productKind::guns) << "the gun screen has no top bar";
    }
}

} // namespace
