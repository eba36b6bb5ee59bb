#include "app/save/favoriteName.h"

#include "app/core/textRules.h"

#include "platform/text/JsText.h"

#include <array>

namespace app {

namespace {

// Removed in this order, each from what the one before left.
constexpr std::array<std::string_view, 11> fixedPieces = {
    ", ANY Grain", "ANY ANY,",   "ANY,",   "ANY ", "keywords(),", "exclude()",
    "ANY",         ", \", Shot", ", Shot", ", \"", "  \",",
};

void dropFirstIf(std::string& text, char c) {
    if (!text.empty() && text.front() == c)
        text.erase(0, 1);
}

} // namespace

std::string proposeFavoriteName(std::string_view favText) {
    std::string name(favText);
    for (std::string_view piece : fixedPieces)
        name = pv::text::replaceAll(name, piece, "");

    // The end: a trailing blank goes with the character before it, then a trailing comma.
    if (!name.empty() && name.back() == ' ') {
        dropLastCharacter(name);
        dropLastCharacter(name);
    }
    if (!name.empty() && name.back() == ',')
        name.pop_back();

    // The front, one test each, in this order.
    for (char c : {' ', '"', ' ', ',', ' '})
        dropFirstIf(name, c);
    return name;
}

} // namespace app
