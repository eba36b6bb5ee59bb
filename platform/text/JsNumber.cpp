// Number <-> text as JavaScript converts them (Number::toString and StringToNumber).

#include "platform/text/JsText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace pv::text {

namespace {

// Line terminators such as 0x0A and 0x2028 are included, since JavaScript strips them along with
// white space when converting text to a number.
bool isJsWhiteSpace(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0x2028:
    case 0x2029:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// The text without the JavaScript white space around it.
std::string_view trimJsWhiteSpace(std::string_view text) {
    // The size serves as "nothing found yet", which no real start can equal. The scan goes forward
    // over whole UTF-8 characters, moving end past each one that is not white space: " 12 " gives
    // begin 1 and end 3. Text of white space alone leaves begin above end and yields an empty
    // view.
    std::size_t begin = text.size();
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (!isJsWhiteSpace(decodeUtf8At(text, pos))) {
            if (begin == text.size()) {
                begin = start;
            }
            end = pos;
        }
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

double parseHexDigits(std::string_view digits) {
    double value = 0;
    const auto result =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
    if (result.ec == std::errc::result_out_of_range) {
        return infinity; // a whole number never underflows
    }
    // from_chars stops quietly at the first character it cannot use, so the end pointer must be
    // checked too.
    if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) {
        return notANumber;
    }
    return value;
}

// 0o and 0b digits are rewritten as hex digits, so that from_chars does the rounding of long
// values.
double parseBinaryDigits(std::string_view digits, int bitsPerDigit) {
    std::string bits;
    for (const char c : digits) {
        const int v = c - '0';
        if (v < 0 || v >= (1 << bitsPerDigit)) {
            return notANumber;
        }
        for (int b = bitsPerDigit - 1; b >= 0; --b) {
            bits.push_back(((v >> b) & 1) != 0 ? '1' : '0');
        }
    }
    // Pads on the left to whole groups of four; the outer % 4 adds nothing when the length already
    // fits. For "0o17" the bits 001111 become 00001111, then "0f", which is 15.
    bits.insert(0, (4 - bits.size() % 4) % 4, '0');
    std::string hex;
    for (std::size_t i = 0; i < bits.size(); i += 4) {
        const int v =
            (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
        hex.push_back("0123456789abcdef"[v]);
    }
    return parseHexDigits(hex);
}

// A decimal literal whose value from_chars reports as out of range: the decimal exponent of its
// first significant digit tells overflow (Infinity) from underflow (0).
double outOfRangeValue(std::string_view literal) {
    // Expects text that passed isDecimalLiteral(), with at most a leading "-". "123e400" has three
    // integer digits, so place is 2 + 400 and the result is Infinity; "0.001e-400" has two zeros
    // after the point, so place is -3 - 400 and the result is 0.
    const bool negative = !literal.empty() && literal.front() == '-';
    long long firstDigitPlace = 0; // exponent of the first non-zero digit, before the 'e' part
    bool seenNonZero = false;
    bool afterPoint = false;
    long long intDigits = 0;
    long long fracZeros = 0;
    std::size_t i = negative ? 1 : 0;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        const char c = literal[i];
        if (c == '.') {
            afterPoint = true;
        } else if (!seenNonZero && c == '0') {
            if (afterPoint) {
                ++fracZeros;
            }
        } else if (!seenNonZero) {
            seenNonZero = true;
            if (afterPoint) {
                firstDigitPlace = -(fracZeros + 1);
            } else {
                intDigits = 1;
            }
        } else if (!afterPoint) {
            ++intDigits;
        }
    }
    if (intDigits > 0) {
        firstDigitPlace = intDigits - 1;
    }
    long long exponent = 0;
    bool negativeExponent = false;
    if (i < literal.size()) {
        ++i;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) {
            negativeExponent = literal[i] == '-';
            ++i;
        }
        for (; i < literal.size(); ++i) {
            // Digits past this bound are dropped so that a very long exponent cannot overflow the
            // integer.
            if (exponent < 1'000'000'000LL) {
                exponent = exponent * 10 + (literal[i] - '0');
            }
        }
    }
    const long long place = firstDigitPlace + (negativeExponent ? -exponent : exponent);
    // The sign of place is enough, because doubles run out only some 300 decimal places away from
    // 1 in either direction.
    const double magnitude = seenNonZero && place > 0 ? infinity : 0.0;
    return negative ? -magnitude : magnitude;
}

// StrUnsignedDecimalLiteral after an optional sign: digits with an optional point (at least one
// digit on either side) and an optional exponent.
bool isDecimalLiteral(std::string_view s) {
    // This check comes before from_chars, which would also take "inf" and "nan". "5." and ".5"
    // pass, while "." and "1e" do not.
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        const std::size_t expStart = i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
        }
        if (i == expStart) {
            return false;
        }
    }
    return i == s.size();
}

} // namespace

std::string numberToString(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (value == 0) {
        return "0"; // -0 too
    }
    // NaN and zero are handled above, so the recursion runs once, with a positive value; it also
    // produces "-Infinity".
    if (value < 0) {
        return "-" + numberToString(-value);
    }
    if (std::isinf(value)) {
        return "Infinity";
    }
    // The shortest round-trip digits, in d.ddde±x form, then laid out by JavaScript's rules.
    char buffer[64];
    // The shortest form of a double has at most 17 digits plus point and exponent, so the buffer
    // cannot be too small and the error code is not looked at.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (const char c : sci.substr(0, ePos)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    // from_chars accepts "-" but not "+", so a plus sign is skipped: "e+21" is read from "21",
    // "e-07" from "-07".
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1; // value = 0.digits * 10^n

    // Whole numbers: 1500 has digits "15", k = 2 and n = 4, so two zeros are added. The limit of
    // 21 makes 1e20 print in full and 1e21 as "1e+21".
    if (k <= n && n <= 21) {
        return digits + std::string(static_cast<std::size_t>(n - k), '0');
    }
    // The point falls inside the digits: 12.5 has digits "125" and n = 2.
    if (0 < n && n <= 21) {
        return digits.substr(0, static_cast<std::size_t>(n)) + "." +
               digits.substr(static_cast<std::size_t>(n));
    }
    // 0.00015 has digits "15" and n = -3, so three zeros follow the point. 0.000001 (n = -5) is
    // the smallest power of ten written this way; 1e-7 goes on to the exponent form.
    if (-6 < n && n <= 0) {
        return "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    }
    const int e = n - 1;
    std::string out = digits.substr(0, 1);
    if (k > 1) {
        out += "." + digits.substr(1);
    }
    out += e > 0 ? "e+" : "e-";
    out += std::to_string(e < 0 ? -e : e);
    return out;
}

double stringToNumber(std::string_view text) {
    const std::string_view s = trimJsWhiteSpace(text);
    if (s.empty()) {
        return 0;
    }
    // A prefix counts only without a sign and with something after it, so "-0x10" and "0x" fall
    // through to the decimal check and give NaN.
    if (s.size() > 2 && s[0] == '0') {
        const std::string_view digits = s.substr(2);
        switch (s[1]) {
        case 'x':
        case 'X':
            // Checked first because from_chars in hex format would also accept a sign, a point or
            // a "p" exponent.
            for (const char c : digits) {
                if (!isHexDigit(c)) {
                    return notANumber;
                }
            }
            return parseHexDigits(digits);
        case 'o':
        case 'O':
            return parseBinaryDigits(digits, 3);
        case 'b':
        case 'B':
            return parseBinaryDigits(digits, 1);
        // Ordinary decimals with a leading zero, such as "0.5" or "007", carry on below.
        default:
            break;
        }
    }
    const bool negative = s[0] == '-';
    const std::string_view unsignedPart = s[0] == '+' || s[0] == '-' ? s.substr(1) : s;
    if (unsignedPart == "Infinity") {
        return negative ? -infinity : infinity;
    }
    if (!isDecimalLiteral(unsignedPart)) {
        return notANumber;
    }
    // from_chars takes a leading "-" but not "+".
    const std::string_view literal = negative ? s : unsignedPart;
    double value = 0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // value is left unchanged in this case, so the literal itself must show whether it was too
    // large or too small.
    if (result.ec == std::errc::result_out_of_range) {
        return outOfRangeValue(literal);
    }
    if (result.ec != std::errc{} || result.ptr != literal.data() + literal.size()) {
        return notANumber;
    }
    return value;
}

bool toBoolean(double value) {
    return !(std::isnan(value) || value == 0);
}

// Only the length matters: "0" is true here, although the number 0 is false.
bool toBoolean(std::string_view text) {
    return !text.empty();
}

} // namespace pv::text
