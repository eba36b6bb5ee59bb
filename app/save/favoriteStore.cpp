#include "app/save/favoriteStore.h"

#include <optional>

namespace app {

namespace {

using pv::json::Value;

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
    const Value* current = m_store.get(key);
    std::optional<Value> before;
    if (current)
        before = *current;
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

} // namespace app
