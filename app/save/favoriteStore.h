#pragma once

#include "platform/store/KeyValueStore.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// One saved search, stored as the array [name, request address, favourite type].
struct favEntry {
    std::string name;
    std::string url;
    std::string type;
    bool operator==(const favEntry&) const = default;
};

/// The favourites in the local store "favorites": the key `favArray` holds the entries in save
/// order and is absent when there are none (never an empty array). At most 999 entries; no two
/// share a name or an address, compared exactly.
///
///     favoriteStore favs(services.stores.open(favoriteStore::storeName));
///     if (favs.check(url, name).verdict == favoriteStore::verdict::ok) favs.append({name, url, "ammo"});
class favoriteStore {
public:
    static constexpr std::string_view storeName = "favorites";
    static constexpr const char* key = "favArray";
    static constexpr std::size_t maxEntries = 999;

    explicit favoriteStore(pv::store::KeyValueStore& store)
        : m_store(store) {}

    /// Whether the key is there at all.
    bool hasEntries() const;
    std::size_t size() const;
    std::vector<favEntry> entries() const;

    enum class verdict { ok, full, sameAddress, sameName };
    struct checkResult {
        favoriteStore::verdict verdict = verdict::ok;
        std::string storedName; // the name of the entry whose address matched
    };
    /// The save checks in store order: the store full, then each entry's address before its name;
    /// the first entry that matches decides. With the key absent nothing is compared.
    checkResult check(std::string_view url, std::string_view name) const;

    /// Appends the entry and writes the store at once. When the write fails the list is put back
    /// as it was, so what the app shows never differs from what the device keeps; returns false.
    bool append(const favEntry& entry);

    /// The longest name a row shows: the store file is outside input, and every row lays out its
    /// whole name.
    static constexpr std::size_t maxNameBytes = 2048;
    /// Whether a stored value is a favourite the app can show: an array of exactly three texts,
    /// the name no longer than maxNameBytes. Anything else is left alone, never shown.
    static bool isEntry(const pv::json::Value& stored);
    /// The favourite at that place of the stored list, when it is one (see isEntry).
    static std::optional<favEntry> entryOf(const pv::json::Value& stored);

    /// Deletes the first favourite of that exact name and writes the store at once; when it was
    /// the list's only value the key goes. Values that are no favourite stay as they are. False
    /// when no favourite has the name, or the write failed (the list is then put back).
    bool removeNamed(std::string_view name);

private:
    pv::store::KeyValueStore& m_store;
};

} // namespace app
