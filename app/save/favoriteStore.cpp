/*
 * Reads and rewrites one JSON array held under a single key. Nothing is cached: each call fetches
 * the list from the store again. Both writers change a copy of the list, set it, flush, and put
 * the earlier value back if the flush fails. The save checks read entries leniently through
 * partOf, while removal matches only values that pass isEntry.
 */
#include "app/save/favoriteStore.h"

namespace app {

namespace {

using pv::json::Value;

// A missing part reads as empty text and a non-string part as its JSON text, so a malformed value
// still yields an entry to compare.
std::string partOf(const Value& entry, std::size_t index) {
    const Value* v = pv::json::element(entry, index);
    return v && v->is_string() ? v->get<std::string>() : (v ? pv::json::toText(*v) : std::string());
}

} // namespace

bool favoriteStore::hasEntries() const {
    return m_store.get(key) != nullptr;
}

std::size_t favoriteStore::size() const {
    const Value* list = m_store.get(key);
    return list && list->is_array() ? list->size() : 0;
}

std::vector<favEntry> favoriteStore::entries() const {
    std::vector<favEntry> out;
    const Value* list = m_store.get(key);
    if (!list || !list->is_array())
        return out;
    for (const Value& e : *list)
        out.push_back({partOf(e, 0), partOf(e, 1), partOf(e, 2)});
    return out;
}

favoriteStore::checkResult favoriteStore::check(std::string_view url, std::string_view name) const {
    if (!hasEntries())
        return {};
    // Malformed values count too: at 998 one more fits, at 999 even a duplicate gets full.
    if (size() >= maxEntries)
        return {verdict::full, {}};
    for (const favEntry& e : entries()) {
        if (e.url == url)
            return {verdict::sameAddress, e.name};
        if (e.name == name)
            return {verdict::sameName, {}};
    }
    return {};
}

bool favoriteStore::append(const favEntry& entry) {
    // This points at the stored value, so the copy for the way back is taken before set() replaces
    // it.
    const Value* current = m_store.get(key);
    std::optional<Value> before;
    if (current)
        before = *current;
    // A stored value that is no array gives way to a new list.
    Value list = current && current->is_array() ? *current : Value::array();
    list.push_back(Value::array({entry.name, entry.url, entry.type}));
    m_store.set(key, std::move(list));
    if (m_store.flush())
        return true;
    // The device still holds the old list: keep showing that one.
    if (before)
        m_store.set(key, std::move(*before));
    else
        m_store.remove(key);
    return false;
}

bool favoriteStore::isEntry(const Value& stored) {
    if (!stored.is_array() || stored.size() != 3)
        return false;
    for (const Value& part : stored)
        if (!part.is_string())
            return false;
    // The loop above has proved this a string, as get_ref requires; the limit counts bytes, not
    // characters.
    return stored[0].get_ref<const std::string&>().size() <= maxNameBytes;
}

std::optional<favEntry> favoriteStore::entryOf(const Value& stored) {
    if (!isEntry(stored))
        return std::nullopt;
    return favEntry{stored[0].get<std::string>(), stored[1].get<std::string>(), stored[2].get<std::string>()};
}

bool favoriteStore::removeNamed(std::string_view name) {
    const Value* current = m_store.get(key);
    if (!current || !current->is_array())
        return false;
    std::size_t at = 0;
    // isEntry runs first, so malformed values are stepped over before their name is read.
    while (at < current->size() &&
           !(isEntry((*current)[at]) && (*current)[at][0].get_ref<const std::string&>() == name))
        ++at;
    if (at == current->size())
        return false;
    Value before = *current;
    if (before.size() == 1) {
        m_store.remove(key); // no favourite left: the key goes, never an empty list
    } else {
        Value rest = before;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at));
        m_store.set(key, std::move(rest));
    }
    if (m_store.flush())
        return true;
    // This also brings back a key that was removed above.
    m_store.set(key, std::move(before));
    return false;
}

} // namespace app
