#include "app/save/favoriteName.h"

#include <gtest/gtest.h>

TEST(ProposedName, WorkedDescriptionsOfTheForms) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ANY ANY, ANY Grain Ammo, keywords(), exclude()", "Ammo"},
        {"ANY ANY, 115 Grain Ammo, keywords(), exclude()", "115 Grain Ammo"},
        {"Bexley 9mm Luger, 115 Grain Ammo, keywords(), exclude()", "Bexley 9mm Luger, 115 Grain Ammo"},
        {"ANY 9mm Luger, ANY Grain Ammo, keywords(), exclude()", "9mm Luger Ammo"},
        {"ANY ANY Gun, keywords(), exclude()", "Gun"},
        {"ANY ANY Mag, keywords(), exclude()", "Mag"},
        {"ANY ANY Brass, keywords(), exclude()", "Brass"},
        {"ANY Misc Reloading, keywords(), exclude()", "Misc Reloading"},
        {"ANY Powder, keywords(), exclude()", "Powder"},
        {"ANY Primers, keywords(), exclude()", "Primers"},
        {"ANY ANY, ANY Grain Bullet, keywords(), exclude()", "Bullet"},
        // Shotgun: brand, gauge, length with its inch mark, shot size.
        {"ANY ANY, ANY\", ANY Shot Ammo, keywords(), exclude()", "Ammo"},
        {"ANY 12 Gauge, ANY\", ANY Shot Ammo, keywords(), exclude()", "12 Gauge Ammo"},
        // Include words stay.
        {"ANY ANY, ANY Grain Ammo, keywords(fmj), exclude()", "Ammo, keywords(fmj)"},
        {"ANY ANY Gun, keywords(), exclude(used)", "Gun,  exclude(used)"},
    };
    for (auto& [text, name] : cases)
        EXPECT_EQ(app::proposeFavoriteName(text), name) << text;
}

TEST(ProposedName, EachStageOnItsOwn) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Stage 1: every occurrence of each piece, in order (piece 4 after 2 leaves "ANY" + 7).
        {"ANY ANY,ANY,x", "x"},
        {"a, ANY Grain, ANY Grain b", "a b"},
        // Stage 2: one blank at the end takes the character before it; then a comma goes.
        {"Ammo x ", "Ammo "}, // once only
        {"Ammo, ", "Ammo"},
        {"Ammo,,", "Ammo,"},
        {" ", ""},
        // A trailing blank after a multi-byte character takes the whole character.
        {"Caf\xC3\xA9 ", "Caf"},
        // Stage 3: blank, quote, blank, comma, blank, once each.
        {" \" , x", "x"},
        {"\"x", "x"},
        {"  x", "x"},
        {"    x", " x"},
        {",, x", ", x"},
        {"", ""},
    };
    for (auto& [text, name] : cases)
        EXPECT_EQ(app::proposeFavoriteName(text), name) << "[" << text << "]";
}
