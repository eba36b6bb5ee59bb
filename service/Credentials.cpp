/*
 * Creates, stores, reads and checks the access key and the pass value. generateCredentials() draws
 * both at random, and saveCredentials() writes them under the JSON names that loadCredentials()
 * looks for, so the two must change together. Loading accepts just values of the exact lengths,
 * and checkAccess() compares a request's header and query with a given pair.
 */
#include "service/Credentials.h"

#include "service/SecretFile.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sstream>

namespace pv::service {

// Fills a buffer with random bytes and maps each accepted one to a character, 61 to '9' and 62 to
// 'A' again, refilling until the text is long enough.
std::string randomAlphanumeric(std::size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr unsigned kSize = sizeof kAlphabet - 1; // 62
    std::string out;
    unsigned char buffer[64];
    while (out.size() < length) {
        if (RAND_bytes(buffer, sizeof buffer) != 1) {
            return {};
        }
        for (unsigned char b : buffer) {
            // 248 = 4 * 62: rejecting the rest keeps every character equally likely.
            if (b < 4 * kSize && out.size() < length) {
                out.push_back(kAlphabet[b % kSize]);
            }
        }
    }
    return out;
}

bool isAlphanumeric(std::string_view text, std::size_t length) {
    if (text.size() != length) {
        return false;
    }
    for (char c : text) {
        // Explicit ranges keep the test to ASCII whatever the locale.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::optional<Credentials> generateCredentials() {
    Credentials c{randomAlphanumeric(kAccessKeyLength), randomAlphanumeric(kPassLength)};
    // An empty text is how randomAlphanumeric() reports failure.
    if (c.accessKey.empty() || c.pass.empty()) {
        return std::nullopt;
    }
    return c;
}

std::optional<Credentials> loadCredentials(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // With exceptions off, a syntax error gives a discarded value, which then fails the
    // is_object() test.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object()) {
        error = path + " is not a JSON object";
        return std::nullopt;
    }
    const auto key = doc.find("accessKey");
    const auto pass = doc.find("quickSearchPass");
    if (key == doc.end() || pass == doc.end() || !key->is_string() || !pass->is_string()) {
        error = path + " lacks accessKey or quickSearchPass";
        return std::nullopt;
    }
    Credentials c{key->get<std::string>(), pass->get<std::string>()};
    // The message spells out the length, so it has to follow kAccessKeyLength; the same goes for
    // the pass below.
    if (!isAlphanumeric(c.accessKey, kAccessKeyLength)) {
        error = "accessKey in " + path + " is not 57 letters and digits";
        return std::nullopt;
    }
    if (!isAlphanumeric(c.pass, kPassLength)) {
        error = "quickSearchPass in " + path + " is not 11 letters and digits";
        return std::nullopt;
    }
    return c;
}

bool saveCredentials(const std::string& path, const Credentials& credentials, std::string& error) {
    nlohmann::ordered_json doc;
    doc["accessKey"] = credentials.accessKey;
    doc["quickSearchPass"] = credentials.pass;
    return writeSecretFile(path, doc.dump(2) + "\n", error);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp() needs equal lengths; its time does not depend on where the bytes differ.
    if (a.size() != b.size()) {
        return false;
    }
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Access checkAccess(const Credentials& credentials, const std::optional<std::string>& headerKey,
                   const Query& query) {
    // The key is checked first, so a wrong key gives BadKey whatever pw holds. A query without pw
    // needs the key alone.
    if (!headerKey || !constantTimeEquals(*headerKey, credentials.accessKey)) {
        return Access::BadKey;
    }
    const auto pass = query.get("pw");
    if (pass && !constantTimeEquals(*pass, credentials.pass)) {
        return Access::BadPass;
    }
    return Access::Granted;
}

} // namespace pv::service
