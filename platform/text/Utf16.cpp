/*
 * Converts between UTF-8 and UTF-16 and checks or repairs UTF-8. Reading UTF-8 goes through
 * decodeUtf8At, which advances the caller's position by at least one byte per call, so the loops
 * built on it end even on broken input. Writing UTF-8 goes through appendUtf8, which replaces code
 * points that have no valid form. Validity is therefore decided in one place, and the counting,
 * checking and converting functions agree on where each sequence ends.
 */
#include "platform/text/Utf16.h"

namespace pv::text {

char32_t decodeUtf8At(std::string_view utf8, std::size_t& pos) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byteAt(pos++);
    if (lead < 0x80) {
        return lead;
    }
    int needed = 0;
    char32_t cp = 0;
    // These limits apply to the first continuation byte only, where a narrower range rules out
    // forms that the lead byte alone can't exclude. The loop widens them to 80..BF again after
    // that byte.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    // Leads C0 and C1 could only start overlong forms, so they fall to the last branch together
    // with stray continuation bytes and F5..FF. That branch consumes just the one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) {
            lower = 0xA0; // overlong
        } else if (lead == 0xED) {
            upper = 0x9F; // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) {
            lower = 0x90; // overlong
        } else if (lead == 0xF4) {
            upper = 0x8F; // above U+10FFFF
        }
    } else {
        return replacementCharacter;
    }
    while (needed > 0) {
        // A byte that does not continue the sequence is left for the next call, so it is not
        // swallowed with the broken sequence.
        if (pos >= utf8.size() || byteAt(pos) < lower || byteAt(pos) > upper) {
            return replacementCharacter;
        }
        // Each continuation byte adds six bits: E2 82 AC starts with 2, then gives 2 * 64 + 2 =
        // 130, then 130 * 64 + 44 = 8364, which is U+20AC.
        cp = (cp << 6) | (byteAt(pos++) & 0x3F);
        lower = 0x80;
        upper = 0xBF;
        --needed;
    }
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        cp = replacementCharacter;
    }
    // The thresholds choose the shortest form, which is the only valid one. U+00E9 takes two
    // bytes: 0xC0 | 3 is C3 and 0x80 | 0x29 is A9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    // The byte count is an upper bound for the units: one to three bytes give one unit, and four
    // bytes give two.
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = decodeUtf8At(utf8, pos);
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // Taking off 0x10000 leaves 20 bits, ten for each surrogate: U+1F600 leaves 0xF600,
            // whose halves 0x3D and 0x200 give D83D and DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        // A high surrogate counts as a pair only with a low one right behind it. Otherwise just
        // this unit is replaced, and the next is examined on its own.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            appendUtf8(out, cp);
            // Skips the low surrogate, which would otherwise be read again as a lone one.
            ++i;
        } else {
            // A lone surrogate has no UTF-8 form; appendUtf8 writes U+FFFD for it.
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string toValidUtf8(std::string_view utf8) {
    if (isValidUtf8(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    // The result can be longer than the input, since a single bad byte turns into the three bytes
    // of U+FFFD; the string grows if the spare room runs out.
    out.reserve(utf8.size() + 8);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        appendUtf8(out, decodeUtf8At(utf8, pos));
    }
    return out;
}

bool isValidUtf8(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t cp = decodeUtf8At(utf8, pos);
        // U+FFFD itself is valid when it was really written (EF BF BD); a broken four-byte
        // sequence can also take three bytes, so compare the bytes.
        if (cp == replacementCharacter && utf8.substr(start, pos - start) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // Counts without building the UTF-16 text. An ill-formed sequence counts as one unit, the
        // same as toUtf16 would write for it.
        count += decodeUtf8At(utf8, pos) < 0x10000 ? 1 : 2;
    }
    return count;
}

} // namespace pv::text
