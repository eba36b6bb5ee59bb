/*
 * Splits a raw query at "&" and "=" first and decodes the parts afterwards, so an escaped %26 or
 * %3D stays inside its key or value. Pairs keep their order and their duplicates, which lets
 * family read the first key and get return the first match. redactQuery repeats the same splitting
 * on the raw text but copies it undecoded, so a logged query looks as it was sent apart from the
 * masked values.
 */
#include "service/Query.h"

namespace pv::service {

namespace {

// Accepts both letter cases; -1 tells percentDecode to leave the escape alone.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Keys whose values are secrets and never reach a log.
bool isSecretKey(std::string_view key) {
    return key == "pw";
}

} // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size()) {
            // Two characters must follow the "%". "%41" becomes "A"; "%4G" keeps its "%" and the
            // loop goes on with "4G".
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                out.push_back(c);
                continue;
            }
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Query Query::parse(std::string_view raw) {
    std::vector<Pair> pairs;
    std::size_t start = 0;
    while (start <= raw.size()) {
        std::size_t end = raw.find('&', start);
        if (end == std::string_view::npos) {
            end = raw.size();
        }
        const std::string_view piece = raw.substr(start, end - start);
        if (!piece.empty()) {
            // The first "=" splits the piece, so "a=b=c" gives the key "a" and the value "b=c".
            const std::size_t eq = piece.find('=');
            if (eq == std::string_view::npos) {
                pairs.emplace_back(percentDecode(piece), std::string());
            } else {
                pairs.emplace_back(percentDecode(piece.substr(0, eq)), percentDecode(piece.substr(eq + 1)));
            }
        }
        start = end + 1;
    }
    return Query(std::move(pairs));
}

std::string Query::family() const {
    return m_pairs.empty() ? std::string() : m_pairs.front().first;
}

bool Query::has(std::string_view key) const {
    // A key sent with an empty value counts as present.
    return get(key).has_value();
}

std::optional<std::string> Query::get(std::string_view key) const {
    for (const auto& [k, v] : m_pairs) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

std::string Query::valueOr(std::string_view key, std::string_view fallback) const {
    auto value = get(key);
    return value ? *value : std::string(fallback);
}

std::string redactQuery(std::string_view raw) {
    std::string out;
    std::size_t start = 0;
    while (start <= raw.size()) {
        std::size_t end = raw.find('&', start);
        if (end == std::string_view::npos) {
            end = raw.size();
        }
        const std::string_view piece = raw.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        const std::string_view key = piece.substr(0, eq);
        // Separators are put back even around empty pieces, so "a=1&&b=2" comes out unchanged.
        if (start > 0) {
            out.push_back('&');
        }
        // The key is decoded for the test, so "%70w=x" is masked too, and is logged in its raw
        // form as "%70w=***".
        if (eq != std::string_view::npos && isSecretKey(percentDecode(key))) {
            out.append(key);
            out.append("=***");
        } else {
            out.append(piece);
        }
        start = end + 1;
    }
    return out;
}

} // namespace pv::service
