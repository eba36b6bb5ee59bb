#pragma once

#include <string>

namespace app {

/// Drops the last whole character of a UTF-8 text, so a text never ends in half of a multi-byte
/// character.
inline void dropLastCharacter(std::string& text) {
    if (text.empty())
        return;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    text.resize(i);
}

} // namespace app
