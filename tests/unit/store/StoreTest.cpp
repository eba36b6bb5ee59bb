/*
 * Checks the in-memory and the file-backed key/value stores. Values are set in memory, reach the
 * file at flush, and are read back by a second store opened on the same folder, so what it sees
 * can only have come from disk. Other cases plant damaged, misplaced or leftover files before a
 * store opens and check what it moves aside, deletes or leaves alone. The file tests work in a
 * TempFolder, while the last test changes an environment variable of the whole process and puts it
 * back.
 */
#include "platform/store/FileStore.h"
#include "platform/store/MemoryStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using pv::json::Value;
using pv::store::FileStore;

namespace {

// Binary mode keeps NULs and line breaks as they are, which the byte comparisons rely on. A file
// that cannot be opened gives an empty string, just as an empty file does.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content but does not create the parent folder. The stream closes on return,
// so a store opened next sees the bytes.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Directory iteration has no fixed order, so the names are sorted to make the comparison stable.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        out.push_back(e.path().filename());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// "favorites.json.corrupt-" then YYYYMMDD-HHMMSS.
bool isDatedSetAsideName(const std::string& name) {
    const std::string prefix = "favorites.json.corrupt-";
    // The stamp is 15 characters: eight digits, a hyphen, six digits. Checking the exact size
    // first also keeps the index in the loop below within the name.
    if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 15) {
        return false;
    }
    for (std::size_t i = 0; i < 15; ++i) {
        const char c = name[prefix.size() + i];
        // Index 8 is the hyphen between date and time. The cast is needed because isdigit is
        // undefined for negative char values.
        if (i == 8 ? c != '-' : !std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

TEST(MemoryStore, KeepsValuesCountsFlushesAndRemembersWhatWasFlushed) {
    pv::store::MemoryStoreProvider stores;
    auto& data = stores.open("appData");
    EXPECT_EQ(&data, &stores.open("appData")) << "one store per name";
    EXPECT_NE(&data, &stores.open("favorites"));
    // A name that was never opened gives null from find, where open would hand back a store.
    EXPECT_EQ(stores.find("nothing"), nullptr);

    EXPECT_EQ(data.get("launchCount"), nullptr);
    data.set("launchCount", 0);
    data.set("reviewLeft", false);
    ASSERT_NE(data.get("launchCount"), nullptr);
    EXPECT_EQ(*data.get("launchCount"), 0);
    // The store keeps the live values apart from a copy of what was last flushed, and that copy is
    // empty until the first flush.
    EXPECT_TRUE(data.flushed().empty());
    EXPECT_TRUE(data.flush());
    data.set("launchCount", 1);
    EXPECT_EQ(data.flushed()["launchCount"], 0) << "not flushed yet";

    // From here flush reports failure. The failed attempt is still counted, which makes flushCount
    // 2 below.
    data.setFlushResult(false);
    EXPECT_FALSE(data.flush());
    EXPECT_EQ(data.flushed()["launchCount"], 0) << "a failed flush leaves the old content";
    EXPECT_EQ(data.flushCount(), 2);

    data.remove("reviewLeft");
    // Removing a key that is already gone must do nothing.
    data.remove("reviewLeft");
    EXPECT_EQ(data.get("reviewLeft"), nullptr);
    EXPECT_EQ(pv::json::stringify(data.contents()), "{\"launchCount\":1}");
}

TEST(FileStore, MissingFileIsAnEmptyStoreAndFlushMakesAPrivateFolderAndFile) {
    TempFolder tmp;
    // Neither "a" nor "pluvenar" exists yet, so flush has to create the parent folder as well.
    const fs::path folder = tmp.path() / "a" / "pluvenar";
    FileStore store(folder, "favorites");
    EXPECT_TRUE(store.contents().empty());
    EXPECT_TRUE(store.problem().empty());
    EXPECT_TRUE(store.setAsidePath().empty());
    EXPECT_FALSE(fs::exists(folder)) << "opening creates nothing";

    store.set("favArray", Value::array({Value::array({"9mm", "https://h/api/vesk.pl?find_ammo=1", "ammo"})}));
    ASSERT_TRUE(store.flush()) << store.problem();
    // The exact text matters: no spaces, no final line break, and slashes left unescaped.
    EXPECT_EQ(readBytes(folder / "favorites.json"),
              "{\"favArray\":[[\"9mm\",\"https://h/api/vesk.pl?find_ammo=1\",\"ammo\"]]}");
    EXPECT_EQ(filesIn(folder), std::vector<fs::path>{"favorites.json"}) << "no temporary file left";

    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: only the owner may enter the
    // folder or read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder / "favorites.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileStore, RoundTripsAnyKeyAndValue) {
    using namespace std::string_literals;
    // A vector of pairs fixes the expected order without leaning on the JSON object under test.
    // The s suffix keeps "nul\0key" at seven characters; a plain literal would be cut at the NUL.
    const std::vector<std::pair<std::string, Value>> entries = {
        {"launchCount", 999999},
        {"reviewLeft", true},
        {"ratio", 0.1},
        {"negative", -7.5},
        {"quote\"key", "a \"quoted\" value"},
        {"back\\slash", "C:\\path\\"},
        {"line\nbreak\r\tkey", "first line\nsecond line\r\n"},
        {"nul\0key"s, "before\0after"s},
        {"ünïcødé 弾薬 🔫", "Ünïcødé value – 7.62×39 🎯"},
        {"", "empty key"},
        {"emptyValue", ""},
        {"nothing", nullptr},
        {"favArray", Value::array({Value::array({"", "https://h/?a=1&b=%20", "ammo"}),
                                   Value::array({"name 2", "https://h/?c=\u00e9", "gun"})})},
        {"nested", Value::object({{"deep", Value::array({1, Value::object({{"x", "y"}})})}})},
    };
    TempFolder tmp;
    {
        // This store is gone before the next one opens, so everything found there was read from
        // the file.
        FileStore store(tmp.path(), "appData");
        for (const auto& [k, v] : entries) {
            store.set(k, v);
        }
        ASSERT_TRUE(store.flush()) << store.problem();
    }
    FileStore again(tmp.path(), "appData");
    EXPECT_TRUE(again.problem().empty()) << again.problem();
    // The loop below uses i to index entries while walking the contents, so the sizes must agree
    // first.
    ASSERT_EQ(again.contents().size(), entries.size());
    std::size_t i = 0;
    for (const auto& [k, v] : again.contents().items()) {
        SCOPED_TRACE(entries[i].first);
        EXPECT_EQ(k, entries[i].first) << "key order kept";
        EXPECT_EQ(v, entries[i].second);
        ASSERT_NE(again.get(k), nullptr);
        ++i;
    }
}

TEST(FileStore, SetAndRemoveOnlyReachTheFileAtFlush) {
    TempFolder tmp;
    FileStore store(tmp.path(), "appData");
    store.set("launchCount", 3);
    ASSERT_TRUE(store.flush());
    store.set("launchCount", 4);
    store.set("optionsDemo", "completed");
    // A second store reads the file, which still holds 3 although the first store already holds 4
    // and a new key.
    EXPECT_EQ(FileStore(tmp.path(), "appData").contents(), Value::object({{"launchCount", 3}}));
    store.remove("launchCount");
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(FileStore(tmp.path(), "appData").contents(), Value::object({{"optionsDemo", "completed"}}));
}

struct CorruptCase {
    const char* name;
    std::string bytes;
};

TEST(FileStore, DamagedFileIsSetAsideUnderADatedNameAndTheStoreStartsEmpty) {
    using namespace std::string_literals;
    // Valid JSON that is not an object counts as damage too. Without the s suffix the NUL case
    // would be an empty string and only repeat the "empty file" case.
    const std::vector<CorruptCase> cases = {
        {"garbage", "not json at all"},
        {"cut short", "{\"favArray\":[[\"a\",\"b\",\"ammo\"],[\"c\""},
        {"empty file", ""},
        {"array, not object", "[1,2,3]"},
        {"bare string", "\"favArray\""},
        {"trailing garbage", "{\"a\":1}xyz"},
        {"NUL bytes", "\0\0\0\0"s},
        {"invalid UTF-8", "{\"a\":\"\xff\xfe\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        writeBytes(tmp.path() / "favorites.json", c.bytes);
        FileStore store(tmp.path(), "favorites");
        EXPECT_TRUE(store.contents().empty());
        EXPECT_FALSE(store.problem().empty());
        ASSERT_FALSE(store.setAsidePath().empty());
        EXPECT_TRUE(isDatedSetAsideName(store.setAsidePath().filename().string())) << store.setAsidePath();
        EXPECT_EQ(readBytes(store.setAsidePath()), c.bytes) << "the damaged bytes are kept for inspection";
        // The original name must be free again, or the next opening would meet the same damage.
        EXPECT_FALSE(fs::exists(tmp.path() / "favorites.json"));

        // The app goes on: the next flush writes a sound file.
        store.set("favArray", Value::array({Value::array({"n", "u", "ammo"})}));
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(FileStore(tmp.path(), "favorites").contents().size(), 1u);
    }
}

TEST(FileStore, DamageAgainSoonAfterNeverOverwritesAnEarlierSetAsideFile) {
    // Several in the same second: each keeps its own name and bytes.
    TempFolder tmp;
    std::vector<fs::path> aside;
    for (int i = 0; i < 4; ++i) {
        // Each round plants different bytes, so a later file that took over an earlier name would
        // show up as wrong content.
        writeBytes(tmp.path() / "favorites.json", "bad " + std::to_string(i));
        FileStore store(tmp.path(), "favorites");
        ASSERT_FALSE(store.setAsidePath().empty());
        aside.push_back(store.setAsidePath());
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(readBytes(aside[i]), "bad " + std::to_string(i));
        // Compares each pair of names once, which is six pairs for four files.
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(aside[i], aside[j]);
        }
    }
}

TEST(FileStore, FolderInPlaceOfTheFileIsSetAside) {
    TempFolder tmp;
    // A folder cannot be read as the store's file, nor simply replaced by one, so it has to be
    // moved away before the flush below can succeed.
    fs::create_directory(tmp.path() / "appData.json");
    FileStore store(tmp.path(), "appData");
    EXPECT_TRUE(store.contents().empty());
    EXPECT_FALSE(store.setAsidePath().empty());
    store.set("launchCount", 0);
    EXPECT_TRUE(store.flush()) << store.problem();
}

TEST(FileStore, FailedFlushKeepsTheValuesAndALaterFlushWritesThem) {
    TempFolder tmp;
    const fs::path folder = tmp.path() / "data";
    // With a plain file at this path the folder cannot be created. That holds even for root, which
    // permission bits would not stop.
    writeBytes(folder, "a file where the folder should be");
    FileStore store(folder, "appData");
    store.set("launchCount", 5);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.problem().empty());
    EXPECT_EQ(*store.get("launchCount"), 5);

    // Nothing is set again after this, so the later flush can only write the 5 that the store kept
    // through the failure.
    fs::remove(folder);
    EXPECT_TRUE(store.flush()) << store.problem();
    EXPECT_EQ(FileStore(folder, "appData").contents(), Value::object({{"launchCount", 5}}));
}

TEST(FileStore, LeftoverTemporaryFilesAreNeverReadAndAreCleanedUp) {
    TempFolder tmp;
    {
        FileStore store(tmp.path(), "favorites");
        store.set("favArray", Value::array({Value::array({"kept", "u", "ammo"})}));
        ASSERT_TRUE(store.flush());
    }
    // The JSON is cut short, so a store that read this file would show damage or lose the "kept"
    // entry.
    writeBytes(tmp.path() / "favorites.json.tmp-abc123", "{\"favArray\":[[\"half");
    writeBytes(tmp.path() / "appData.json.tmp-zzz999", "{}");
    // Opening the store is what cleans up, and only temporary files that begin with its own file
    // name are removed.
    FileStore store(tmp.path(), "favorites");
    EXPECT_EQ(store.contents()["favArray"][0][0], "kept");
    EXPECT_TRUE(store.setAsidePath().empty());
    EXPECT_FALSE(fs::exists(tmp.path() / "favorites.json.tmp-abc123"));
    EXPECT_TRUE(fs::exists(tmp.path() / "appData.json.tmp-zzz999")) << "another store's file is left alone";
}

TEST(FileStore, NamesThatAreNotPlainAreRefused) {
    TempFolder tmp;
    for (const char* name : {"../escape", "a/b", "", ".hidden", "name with space"}) {
        SCOPED_TRACE(name);
        FileStore store(tmp.path() / "data", name);
        // Neither opening nor setting reports the bad name; the refusal shows when flush returns
        // false.
        store.set("k", 1);
        EXPECT_FALSE(store.flush());
    }
    // From the data folder, "../escape" would lead to exactly this path.
    EXPECT_FALSE(fs::exists(tmp.path() / "escape.json"));
    EXPECT_FALSE(fs::exists(tmp.path() / "data"));
}

TEST(FileStoreProvider, GivesOneStorePerNameSharingChanges) {
    TempFolder tmp;
    pv::store::FileStoreProvider stores(tmp.path());
    auto& a = stores.open("appData");
    auto& b = stores.open("appData");
    EXPECT_EQ(&a, &b);
    // Both references are the same object, so b sees the value at once and can flush it, with no
    // file in between.
    a.set("FeaturesDemo", "completed");
    ASSERT_NE(b.get("FeaturesDemo"), nullptr);
    EXPECT_TRUE(b.flush());
    EXPECT_TRUE(fs::exists(tmp.path() / "appData.json"));
}

TEST(FileStore, DefaultDataDirFollowsXdgDataHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate what getenv returned. After this oldXdg
    // only tells whether the variable was set, so that an unset one is unset again and not left
    // empty.
    const std::string saved = oldXdg ? oldXdg : "";
    ::setenv("XDG_DATA_HOME", "/srv/xdg-data", 1);
    EXPECT_EQ(pv::store::defaultDataDir(), fs::path("/srv/xdg-data/pluvenar"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // The XDG rules say a relative path is to be ignored, so the default under HOME applies.
    // Without a HOME there is nothing to compare with.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        EXPECT_EQ(pv::store::defaultDataDir(), fs::path(home) / ".local/share/pluvenar");
    }
    if (oldXdg) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

} // namespace
