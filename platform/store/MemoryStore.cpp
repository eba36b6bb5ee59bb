/*
 * Holds entries in memory, where flush() copies m_entries to m_flushed instead of writing a file,
 * so a test can tell a change that was saved from one that was only made.
 */
#include "platform/store/MemoryStore.h"

#include <utility>

namespace pv::store {

MemoryStore::MemoryStore()
    : m_entries(json::Value::object())
    , m_flushed(json::Value::object()) {}

const json::Value* MemoryStore::get(std::string_view key) const {
    return json::member(m_entries, key);
}

void MemoryStore::set(const std::string& key, json::Value value) {
    m_entries[key] = std::move(value);
}

void MemoryStore::remove(std::string_view key) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        m_entries.erase(it);
    }
}

bool MemoryStore::flush() {
    ++m_flushCount;
    // The call counts even when set to fail, but m_flushed then keeps the copy from the last
    // successful flush.
    if (m_flushResult) {
        m_flushed = m_entries;
    }
    return m_flushResult;
}

MemoryStore& MemoryStoreProvider::open(std::string_view name) {
    auto it = m_stores.find(name);
    if (it == m_stores.end()) {
        it = m_stores.emplace(std::string(name), std::make_unique<MemoryStore>()).first;
    }
    return *it->second;
}

MemoryStore* MemoryStoreProvider::find(std::string_view name) {
    auto it = m_stores.find(name);
    return it == m_stores.end() ? nullptr : it->second.get();
}

} // namespace pv::store
