/*
 * Percent-encodes and decodes text, orders lists of strings, and changes case and substrings, by
 * JavaScript's rules on UTF-8 input. The URI pair works on UTF-8 bytes after toValidUtf8 has
 * repaired the input, while the escape pair and the UTF-16 ordering convert to 16-bit units first.
 * Both decoders read hex digits through hexPairAt, whose -1 makes decodeURIComponent give up but
 * makes unescape keep the "%" as text. The two sorts compute one key per text, order indices by
 * those keys, then move the strings into place.
 */
#include "platform/text/JsText.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace pv::text {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

bool isAsciiAlnum(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int hexValue(char32_t c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A') + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a') + 10;
    }
    return -1;
}

// The cast keeps a byte such as 0xC3 at 195 where char is signed; converted directly it would
// sign-extend to 0xFFFFFFC3.
char32_t unitAt(const std::string& text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}
char32_t unitAt(const std::u16string& text, std::size_t pos) {
    return text[pos];
}

// The value of the two hex digits at pos and pos + 1, or -1.
template <typename Text> int hexPairAt(const Text& text, std::size_t pos) {
    // Both digits must exist: for "%4" a caller passes pos 1, and 1 + 1 reaches the size 2, so the
    // result is -1.
    if (pos + 1 >= text.size()) {
        return -1;
    }
    const int hi = hexValue(unitAt(text, pos));
    const int lo = hexValue(unitAt(text, pos + 1));
    // A real pair lies in 0..255, so -1 can't be mistaken for one; "E9" gives 14 * 16 + 9 = 233.
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

void appendPercentByte(std::string& out, unsigned value) {
    out.push_back('%');
    out.push_back(hexDigits[(value >> 4) & 0xF]);
    out.push_back(hexDigits[value & 0xF]);
}

} // namespace

std::string encodeURIComponent(std::string_view utf8) {
    static constexpr std::string_view unreserved = "-_.!~*'()";
    // Re-encoding after decoding turns every ill-formed sequence into the bytes of U+FFFD, so
    // the escapes written below always spell valid UTF-8.
    const std::string valid = toValidUtf8(utf8);
    std::string out;
    out.reserve(valid.size() * 3);
    for (const char ch : valid) {
        const auto byte = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up fail both tests, so a multi-byte character is escaped byte by byte:
        // C3 A9 becomes "%C3%A9".
        if (isAsciiAlnum(byte) || (byte < 0x80 && unreserved.find(ch) != std::string_view::npos)) {
            out.push_back(ch);
        } else {
            appendPercentByte(out, byte);
        }
    }
    return out;
}

std::optional<std::string> decodeURIComponent(std::string_view text) {
    const std::string valid = toValidUtf8(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t pos = 0;
    while (pos < valid.size()) {
        // Unescaped text is copied one byte at a time. This can't split a character at a false
        // "%", because the bytes of a multi-byte character are all 0x80 or above.
        if (valid[pos] != '%') {
            out.push_back(valid[pos++]);
            continue;
        }
        const int first = hexPairAt(valid, pos + 1);
        if (first < 0) {
            return std::nullopt;
        }
        // Moves past "%XX" before the sequence length is known, so the loop below finds the next
        // escape exactly at pos.
        pos += 3;
        if (first < 0x80) {
            out.push_back(static_cast<char>(first));
            continue;
        }
        int length = 0;
        // The top bits of the lead byte give the sequence length: for "%E2%82%AC", 0xE2 & 0xF0 is
        // 0xE0, so two more escapes must follow. The masks also let through leads such as 0xC0,
        // which isValidUtf8 rejects further down.
        if ((first & 0xE0) == 0xC0) {
            length = 2;
        } else if ((first & 0xF0) == 0xE0) {
            length = 3;
        } else if ((first & 0xF8) == 0xF0) {
            length = 4;
        } else {
            return std::nullopt; // a continuation byte first, or no UTF-8 lead byte at all
        }
        std::string bytes(1, static_cast<char>(first));
        for (int i = 1; i < length; ++i) {
            // Continuation bytes have to be escaped as well; "%C3" followed by a plain character
            // or by the end of the text fails the whole decode.
            if (pos >= valid.size() || valid[pos] != '%') {
                return std::nullopt;
            }
            const int next = hexPairAt(valid, pos + 1);
            if (next < 0 || (next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            bytes.push_back(static_cast<char>(next));
            pos += 3;
        }
        // Overlong forms, surrogates and values above U+10FFFF are URIErrors too.
        if (!isValidUtf8(bytes)) {
            return std::nullopt;
        }
        out += bytes;
    }
    return out;
}

std::string escape(std::string_view utf8) {
    static constexpr std::string_view unescaped = "@*_+-./";
    const std::u16string units = toUtf16(utf8);
    std::string out;
    out.reserve(units.size() * 3);
    for (const char16_t unit : units) {
        // The range test must come before the cast: U+012B narrowed to char would become 0x2B,
        // which is "+", and would be written unescaped.
        if (isAsciiAlnum(unit) ||
            (unit < 0x80 && unescaped.find(static_cast<char>(unit)) != std::string_view::npos)) {
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x100) {
            // Units 0x80 to 0xFF are written as the code unit and not as UTF-8 bytes, so U+00E9
            // gives "%E9" here but "%C3%A9" in encodeURIComponent.
            appendPercentByte(out, unit);
        } else {
            out += "%u";
            out.push_back(hexDigits[(unit >> 12) & 0xF]);
            out.push_back(hexDigits[(unit >> 8) & 0xF]);
            out.push_back(hexDigits[(unit >> 4) & 0xF]);
            out.push_back(hexDigits[unit & 0xF]);
        }
    }
    return out;
}

std::string unescape(std::string_view text) {
    const std::u16string units = toUtf16(text);
    std::u16string out;
    out.reserve(units.size());
    std::size_t pos = 0;
    while (pos < units.size()) {
        if (units[pos] == u'%') {
            // The long form needs six units, so pos + 5 must still be inside the text. If its
            // digits are bad, the short form is tried next and fails on the "u", which leaves the
            // "%" as it stands.
            if (pos + 5 < units.size() && units[pos + 1] == u'u') {
                const int hi = hexPairAt(units, pos + 2);
                const int lo = hexPairAt(units, pos + 4);
                if (hi >= 0 && lo >= 0) {
                    // The two pairs are the high and low byte of the unit: "%u20AC" gives 32 * 256
                    // + 172 = 8364, which is U+20AC.
                    out.push_back(static_cast<char16_t>(hi * 256 + lo));
                    pos += 6;
                    continue;
                }
            }
            const int value = hexPairAt(units, pos + 1);
            if (value >= 0) {
                out.push_back(static_cast<char16_t>(value));
                pos += 3;
                continue;
            }
        }
        // Only one unit is consumed after a failed escape, so scanning resumes right behind the
        // "%": "%%41" becomes "%A".
        out.push_back(units[pos++]);
    }
    // Converting only once the whole text is decoded lets surrogates from two neighbouring escapes
    // join: "%uD83D%uDE00" becomes the single character U+1F600.
    return fromUtf16(out);
}

int compareUtf16(std::string_view a, std::string_view b) {
    const std::u16string ua = toUtf16(a);
    const std::u16string ub = toUtf16(b);
    // Comparing the UTF-8 bytes directly would differ: U+1F600 starts with unit D83D and sorts
    // before U+FFFD, although its first byte F0 is above EF.
    return ua.compare(ub);
}

void sortUtf16(std::vector<std::string>& texts) {
    // Convert each text once, then order the indices, so a long list does not convert the same
    // text at every comparison.
    std::vector<std::u16string> keys;
    keys.reserve(texts.size());
    for (const auto& text : texts) {
        keys.push_back(toUtf16(text));
    }
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The keys stay in input order and only the indices move, so keys[l] remains the key of
    // texts[l] throughout the sort.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t l, std::size_t r) { return keys[l] < keys[r]; });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const std::size_t i : order) {
        // Each index occurs once in order, so no string is moved from twice.
        sorted.push_back(std::move(texts[i]));
    }
    texts = std::move(sorted);
}

void sortNumeric(std::vector<std::string>& texts) {
    std::vector<double> keys;
    keys.reserve(texts.size());
    for (const auto& text : texts) {
        keys.push_back(stringToNumber(text));
    }
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // NaN is "greater" than every number and equal to itself, which keeps the order strict weak.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) {
        const double a = keys[l];
        const double b = keys[r];
        // Only NaN differs from itself. Testing a first makes two NaN keys compare as equal, so
        // "x", "10", "9" sorts to "9", "10", "x".
        if (a != a) {
            return false;
        }
        if (b != b) {
            return true;
        }
        return a < b;
    });
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(texts[i]));
    }
    texts = std::move(sorted);
}

std::string titleCase(std::string_view text) {
    std::string out(text);
    bool wordStart = true;
    for (char& ch : out) {
        if (wordStart && ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
        // Any character other than a blank ends the word start, even one that has no upper case,
        // so "3mm" stays "3mm".
        wordStart = ch == ' ';
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search text would match at every position without moving pos, and the loop below
    // would never end.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Continues behind the match in the source text, so inserted text is not searched again
        // and matches don't overlap: replacing "aa" by "b" in "aaa" gives "ba".
        pos = hit + from.size();
    }
}

} // namespace pv::text
