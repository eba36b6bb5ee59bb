#pragma once

// Stores kept as files under the app's data folder, one JSON object per store
// (<folder>/<name>.json).
//
//   pv::store::FileStoreProvider stores(pv::store::defaultDataDir());
//   auto& favs = stores.open("favorites");
//
// flush() replaces the file atomically: the whole store goes to a temporary file in the same
// folder, which is synced, renamed over the old file, and the folder is synced. A crash or a power
// loss at any moment leaves the old content or the new one, never a mix. A file that cannot be
// read or is not a JSON object is moved aside as <name>.json.corrupt-YYYYMMDD-HHMMSS and the
// store starts empty, so a damaged file never stops the app.

#include "platform/store/KeyValueStore.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace pv::store {

class FileStore : public KeyValueStore {
public:
    /// Reads <folder>/<name>.json (creating nothing yet). `name` must be letters, digits, "_" or
    /// "-"; any other name gives a store that never flushes.
    FileStore(std::filesystem::path folder, std::string name);

    const json::Value* get(std::string_view key) const override;
    void set(const std::string& key, json::Value value) override;
    void remove(std::string_view key) override;
    /// Creates the folder when needed (owner-only), then writes the file as described above.
    bool flush() override;
    const json::Value& contents() const override { return m_entries; }

    const std::filesystem::path& path() const { return m_path; }
    /// Where a damaged file was moved at opening; empty when nothing was set aside.
    const std::filesystem::path& setAsidePath() const { return m_setAside; }
    /// A short note on what went wrong at opening or at the last flush (never a stored value);
    /// empty when all went well.
    const std::string& problem() const { return m_problem; }

private:
    void load();
    void setAside(const std::string& why);

    std::filesystem::path m_folder;
    std::string m_name;
    std::filesystem::path m_path;
    std::filesystem::path m_setAside;
    std::string m_problem;
    json::Value m_entries;
    bool m_validName = false;
};

class FileStoreProvider : public StoreProvider {
public:
    explicit FileStoreProvider(std::filesystem::path folder);
    FileStore& open(std::string_view name) override;

private:
    std::filesystem::path m_folder;
    std::map<std::string, std::unique_ptr<FileStore>, std::less<>> m_stores;
};

/// $XDG_DATA_HOME/pluvenar, or ~/.local/share/pluvenar when that is unset or not absolute.
std::filesystem::path defaultDataDir();

} // namespace pv::store
