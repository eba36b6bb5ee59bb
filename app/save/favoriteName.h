#pragma once

#include <string>
#include <string_view>

namespace app {

/// The name the save dialog proposes for a search: its description `favText` without the fixed
/// pieces that say nothing ("ANY", empty keyword lists, stray punctuation).
///
///     proposeFavoriteName("ANY ANY, 115 Grain Ammo, keywords(), exclude()");   // "115 Grain Ammo"
std::string proposeFavoriteName(std::string_view favText);

} // namespace app
