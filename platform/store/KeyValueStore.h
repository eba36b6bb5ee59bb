#pragma once

// Named local stores of JSON values ("appData", "favorites"). Changes live in memory until
// flush() writes the whole store; the app flushes after every change.
//
//   pv::store::KeyValueStore& data = stores.open("appData");
//   const pv::json::Value* count = data.get("launchCount");   // nullptr: unset
//   data.set("launchCount", count ? count->get<double>() + 1 : 0);
//   data.flush();

#include "platform/json/Json.h"

#include <string>
#include <string_view>

namespace pv::store {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    /// The value under `key`, or nullptr when unset. The pointer holds until the next set() or
    /// remove() on this store.
    virtual const json::Value* get(std::string_view key) const = 0;
    /// Replaces the value under `key` (a new key goes at the end).
    virtual void set(const std::string& key, json::Value value) = 0;
    virtual void remove(std::string_view key) = 0;
    /// Writes the whole store; false when it could not be written (the values stay in memory and
    /// the next flush tries again).
    virtual bool flush() = 0;
    /// Every entry, as one JSON object in key order.
    virtual const json::Value& contents() const = 0;
};

/// Hands out one store per name for the whole run: every open() of the same name gives the same
/// store, as every screen must see the others' changes.
class StoreProvider {
public:
    virtual ~StoreProvider() = default;
    virtual KeyValueStore& open(std::string_view name) = 0;
};

} // namespace pv::store
