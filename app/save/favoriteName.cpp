#include "app/save/favoriteName.h"

#include "platform/text/JsText.h"

#include <array>

namespace app {

namespace {

// Removed in this order, each from what the one before left.
constexpr std::array<std::string_view, 11> fixedPieces = {
    ", ANY Grain", "ANY ANY,",   "ANY,",   "ANY ", "keywords(),", "exclude()",
    "ANY",         ", \", Shot", ", Shot", ", \"", "  \",",
};

// Drops the last whole character, so a name never ends in half of a multi-byte character.
void dropLastCharacter(std::string& text) {
    if (text.empty())
        return;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    text.resize(i);
}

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
