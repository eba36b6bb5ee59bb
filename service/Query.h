#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv::service {

// Decodes %XX escapes and "+" (a blank in form encoding). Malformed escapes stay as written.
std::string percentDecode(std::string_view text);

// The query of one request: its pairs in the order they were sent, values decoded.
class Query {
public:
    using Pair = std::pair<std::string, std::string>;

    Query() = default;
    explicit Query(std::vector<Pair> pairs)
        : m_pairs(std::move(pairs)) {}

    // Parses the text after "?" ("a=1&b=&c"): a pair without "=" has an empty value; empty
    // pieces between "&" are skipped.
    static Query parse(std::string_view raw);

    const std::vector<Pair>& pairs() const { return m_pairs; }
    bool empty() const { return m_pairs.empty(); }

    // The query family: the first key, whatever its value.
    std::string family() const;

    bool has(std::string_view key) const;
    // The value of the first pair with this key.
    std::optional<std::string> get(std::string_view key) const;
    std::string valueOr(std::string_view key, std::string_view fallback) const;

private:
    std::vector<Pair> m_pairs;
};

// The raw query with the values of the secret keys (the quick-search pass) replaced, for logs.
std::string redactQuery(std::string_view raw);

} // namespace pv::service
