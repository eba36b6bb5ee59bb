#pragma once

// Stores that live in memory only, for scene tests: a test can fill them before the app starts,
// read what the app stored, count flushes and make flushes fail.

#include "platform/store/KeyValueStore.h"

#include <map>
#include <memory>
#include <string>

namespace pv::store {

class MemoryStore : public KeyValueStore {
public:
    MemoryStore();

    const json::Value* get(std::string_view key) const override;
    void set(const std::string& key, json::Value value) override;
    void remove(std::string_view key) override;
    bool flush() override;
    const json::Value& contents() const override { return m_entries; }

    /// How many times flush() was called.
    int flushCount() const { return m_flushCount; }
    /// The entries as they were at the last successful flush: what a restart would find.
    const json::Value& flushed() const { return m_flushed; }
    /// Makes later flushes return `result` (true: succeed, as by default).
    void setFlushResult(bool result) { m_flushResult = result; }

private:
    json::Value m_entries;
    json::Value m_flushed;
    int m_flushCount = 0;
    bool m_flushResult = true;
};

class MemoryStoreProvider : public StoreProvider {
public:
    MemoryStore& open(std::string_view name) override;
    /// The store of that name if the app (or the test) opened it, else nullptr.
    MemoryStore* find(std::string_view name);

private:
    std::map<std::string, std::unique_ptr<MemoryStore>, std::less<>> m_stores;
};

} // namespace pv::store
