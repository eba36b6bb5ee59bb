/*
 * Tests the list of favourites kept under the key favArray, where an entry is an array of three
 * texts: name, address and type. Most tests fill a MemoryStore directly or through append, act
 * through favoriteStore, then compare the raw stored value as well as the answer, since the stored
 * form matters as much as the result. MemoryStore can be told to fail its flush, which shows that
 * a change that could not be written is undone. One test uses real files in a temporary folder to
 * prove that odd characters survive reopening.
 */
#include "app/save/favoriteStore.h"

#include "platform/store/FileStore.h"
#include "platform/store/MemoryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using app::favEntry;
using app::favoriteStore;
using pv::json::Value;
using verdict = favoriteStore::verdict;

namespace {

// Builds a stored list of n well-formed favourites, "fav 0" to "fav n-1", each with its own
// address. Setting it directly in the store avoids one flush per entry and can exceed the limit
// that check enforces.
Value entries(size_t n) {
    Value list = Value::array();
    for (size_t i = 0; i < n; ++i)
        list.push_back(
            Value::array({"fav " + std::to_string(i), "https://h/?q=" + std::to_string(i), "ammo"}));
    return list;
}

// A fresh folder for one test, removed with its contents when the object goes out of scope. The
// path stays empty if the folder could not be made.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pv-favs-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of the
        // string and not a constant.
        if (char* made = ::mkdtemp(tmpl.data()))
            m_path = made;
    }
    ~TempDir() {
        // With an error code, remove_all reports a failure there instead of throwing, which
        // matters in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace

TEST(FavoriteStore, FirstFavouriteCreatesTheKeyWithOneEntry) {
    pv::store::MemoryStore store;
    favoriteStore favs(store);
    EXPECT_FALSE(favs.hasEntries());
    EXPECT_EQ(favs.check("https://h/?a", "").verdict, verdict::ok);
    ASSERT_TRUE(favs.append({"Ammo", "https://h/?a", "ammo"}));
    EXPECT_EQ(pv::json::stringify(*store.get("favArray")), R"([["Ammo","https://h/?a","ammo"]])");
    // One append means one flush, and what was flushed equals what is in memory, so the favourite
    // is already written when append returns.
    EXPECT_EQ(store.flushCount(), 1);
    EXPECT_EQ(store.flushed(), store.contents());
}

TEST(FavoriteStore, AppendsAtTheEndWithoutSorting) {
    pv::store::MemoryStore store;
    favoriteStore favs(store);
    // The names are neither in alphabetical order nor of one case, so sorting of either kind would
    // change the order checked below.
    for (const char* name : {"zeta", "Alpha", "mid"})
        ASSERT_TRUE(favs.append({name, std::string("u-") + name, "gun"}));
    auto all = favs.entries();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "zeta");
    EXPECT_EQ(all[1].name, "Alpha");
    EXPECT_EQ(all[2], (favEntry{"mid", "u-mid", "gun"}));
}

TEST(FavoriteStore, FullAtNineHundredNinetyNine) {
    pv::store::MemoryStore store;
    // One below the limit: the 999th favourite is still accepted, and the next check answers full.
    store.set("favArray", entries(998));
    favoriteStore favs(store);
    EXPECT_EQ(favs.check("new", "new").verdict, verdict::ok);
    ASSERT_TRUE(favs.append({"new", "new", "ammo"}));
    EXPECT_EQ(favs.size(), 999u);
    // Full wins over everything, also over a matching address.
    EXPECT_EQ(favs.check("other", "other").verdict, verdict::full);
    EXPECT_EQ(favs.check("https://h/?q=0", "fav 0").verdict, verdict::full);
}

TEST(FavoriteStore, AddressBeforeNameInStoreOrder) {
    pv::store::MemoryStore store;
    // The favourite store is made before the lists are set, so the checks below also require it to
    // read the store anew and not keep a list from its construction.
    favoriteStore favs(store);
    // Entry 1 has the address, entry 2 the name: the address decides.
    store.set("favArray",
              Value::array({Value::array({"first", "U", "ammo"}), Value::array({"N", "other", "ammo"})}));
    auto r = favs.check("U", "N");
    EXPECT_EQ(r.verdict, verdict::sameAddress);
    // The name reported is that of the entry that matched, not the name that was asked for.
    EXPECT_EQ(r.storedName, "first");
    // The other way round: the name of an earlier entry decides.
    store.set("favArray",
              Value::array({Value::array({"N", "other", "ammo"}), Value::array({"first", "U", "ammo"})}));
    EXPECT_EQ(favs.check("U", "N").verdict, verdict::sameName);
    // One entry matching both: its address is compared first.
    store.set("favArray", Value::array({Value::array({"N", "U", "ammo"})}));
    EXPECT_EQ(favs.check("U", "N").verdict, verdict::sameAddress);
}

TEST(FavoriteStore, ComparisonsAreExact) {
    pv::store::MemoryStore store;
    store.set("favArray", Value::array({Value::array({"Ammo", "https://h/?a=1", "ammo"})}));
    favoriteStore favs(store);
    // Each of these differs from the stored entry by letter case or one trailing blank, and
    // neither is folded or trimmed before comparing.
    EXPECT_EQ(favs.check("x", "ammo").verdict, verdict::ok);
    EXPECT_EQ(favs.check("x", "Ammo ").verdict, verdict::ok);
    EXPECT_EQ(favs.check("https://h/?a=1 ", "x").verdict, verdict::ok);
    EXPECT_EQ(favs.check("HTTPS://h/?a=1", "x").verdict, verdict::ok);
    EXPECT_EQ(favs.check("x", "Ammo").verdict, verdict::sameName);
    // An empty name is a name like any other: one favourite may have it.
    ASSERT_TRUE(favs.append({"", "e", "ammo"}));
    EXPECT_EQ(favs.check("f", "").verdict, verdict::sameName);
}

TEST(FavoriteStore, FailedWriteLeavesTheStoredListAsItWas) {
    pv::store::MemoryStore store;
    favoriteStore favs(store);
    ASSERT_TRUE(favs.append({"one", "u1", "ammo"}));
    // A copy of the value, taken before the failing append, so that it cannot change along with
    // the store.
    const Value before = *store.get("favArray");
    store.setFlushResult(false);
    EXPECT_FALSE(favs.append({"two", "u2", "gun"}));
    EXPECT_EQ(*store.get("favArray"), before);
    // After the failed write the list in memory has been put back, so it again equals what the
    // last successful flush wrote.
    EXPECT_EQ(store.flushed(), store.contents());
    // The first favourite ever, not written: the key stays absent.
    pv::store::MemoryStore empty;
    empty.setFlushResult(false);
    favoriteStore none(empty);
    EXPECT_FALSE(none.append({"one", "u1", "ammo"}));
    // A null pointer means that the key is absent. Undoing the first append must not leave an
    // empty list behind.
    EXPECT_EQ(empty.get("favArray"), nullptr);
    // Once the device takes writes again the same save works.
    store.setFlushResult(true);
    EXPECT_TRUE(favs.append({"two", "u2", "gun"}));
    EXPECT_EQ(favs.size(), 2u);
}

TEST(FavoriteStore, NamesAndAddressesOfAnyCharactersSurviveARestart) {
    TempDir dir;
    // Holds what could break the JSON text or a byte-wise reading: quotes, a backslash, control
    // characters, closing brackets and characters of three and four bytes in UTF-8.
    const favEntry odd{"\"Quotes\", back\\slash, tab\t, new\nline, \xE2\x82\xAC, \xF0\x9F\x8E\xAF, ]}",
                       "https://api.test/api/vesk.pl?find_ammo=1&include_kw=9mm%20%26%20.45&x=\"'<>", "ammo"};
    {
        // The provider and the store live only in this block, so the list read after it has to
        // come from the file.
        pv::store::FileStoreProvider stores(dir.path());
        favoriteStore favs(stores.open(favoriteStore::storeName));
        ASSERT_TRUE(favs.append(odd));
        ASSERT_TRUE(favs.append({"", "second", "misc"}));
    }
    pv::store::FileStoreProvider reopened(dir.path());
    favoriteStore favs(reopened.open(favoriteStore::storeName));
    auto all = favs.entries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], odd);
    EXPECT_EQ(all[1], (favEntry{"", "second", "misc"}));
    // The texts read back must still match byte for byte, or a duplicate would go unnoticed after
    // a restart.
    EXPECT_EQ(favs.check(odd.url, "z").verdict, verdict::sameAddress);
    EXPECT_EQ(favs.check("z", odd.name).verdict, verdict::sameName);
}

TEST(FavoriteStore, AnUnreadableListIsReplacedNotMerged) {
    pv::store::MemoryStore store;
    store.set("favArray", "not a list");
    favoriteStore favs(store);
    // A value that is not a list counts as no favourites. The append then writes a new list in its
    // place.
    EXPECT_EQ(favs.size(), 0u);
    ASSERT_TRUE(favs.append({"a", "u", "ammo"}));
    EXPECT_EQ(favs.size(), 1u);
}

// What the rows are made from: the store file is outside input.
TEST(FavoriteStore, OnlyThreeTextsWithANameOfShowableLengthAreAFavourite) {
    struct Case {
        const char* what;
        Value stored;
        bool entry;
    };
    // The shape is strict: exactly three elements, each of them text. Empty texts pass, and a name
    // may have maxNameBytes bytes but not one more.
    const Case cases[] = {
        {"three texts", Value::array({"Ammo", "https://h/?a", "ammo"}), true},
        {"empty texts", Value::array({"", "", ""}), true},
        {"a name at the limit", Value::array({std::string(favoriteStore::maxNameBytes, 'n'), "u", "gun"}),
         true},
        {"a name over the limit",
         Value::array({std::string(favoriteStore::maxNameBytes + 1, 'n'), "u", "gun"}), false},
        {"two texts", Value::array({"Ammo", "https://h/?a"}), false},
        {"four texts", Value::array({"Ammo", "https://h/?a", "ammo", "x"}), false},
        {"a number for a name", Value::array({7, "https://h/?a", "ammo"}), false},
        {"null for a type", Value::array({"Ammo", "https://h/?a", nullptr}), false},
        {"an object", Value::object({{"name", "Ammo"}}), false},
        {"a text", Value("Ammo"), false},
        {"null", Value(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(favoriteStore::isEntry(c.stored), c.entry);
        // isEntry and entryOf have to agree on every value, so that a value accepted by one can be
        // converted by the other.
        EXPECT_EQ(favoriteStore::entryOf(c.stored).has_value(), c.entry);
    }
    EXPECT_EQ(favoriteStore::entryOf(Value::array({"Ammo", "https://h/?a", "ammo"})),
              (favEntry{"Ammo", "https://h/?a", "ammo"}));
}

TEST(FavoriteStore, RemovingCutsTheNamedEntryAndKeepsTheOrder) {
    pv::store::MemoryStore store;
    store.set("favArray", entries(4));
    favoriteStore favs(store);
    ASSERT_TRUE(favs.removeNamed("fav 1"));
    EXPECT_EQ(favs.size(), 3u);
    EXPECT_EQ(favs.entries()[0].name, "fav 0");
    EXPECT_EQ(favs.entries()[1].name, "fav 2");
    EXPECT_EQ(favs.entries()[2].name, "fav 3");
    EXPECT_EQ(store.flushed(), store.contents()) << "written at once";
    EXPECT_FALSE(favs.removeNamed("fav 1")) << "gone";
    EXPECT_FALSE(favs.removeNamed("FAV 2")) << "names are compared exactly";
    EXPECT_EQ(favs.size(), 3u);
}

TEST(FavoriteStore, RemovingTheOnlyEntryClearsTheKey) {
    pv::store::MemoryStore store;
    store.set("favArray", entries(1));
    favoriteStore favs(store);
    ASSERT_TRUE(favs.removeNamed("fav 0"));
    // Another test sees an absent key as "no favourites yet", so removing the last entry returns
    // the store to that same state.
    EXPECT_EQ(store.get("favArray"), nullptr) << "absent, never an empty list";
    EXPECT_FALSE(favs.hasEntries());
    EXPECT_EQ(store.flushed(), store.contents());
}

TEST(FavoriteStore, RemovingKeepsValuesThatAreNoFavourite) {
    pv::store::MemoryStore store;
    // The first value has the right name but only one text, so it is no favourite and is passed
    // over. The removal takes index 1, and a second call takes the later namesake.
    Value list = Value::array({Value::array({"fav 0"}), Value::array({"fav 0", "https://h/?0", "ammo"}), 42,
                               Value::array({"fav 0", "https://h/?dup", "ammo"})});
    store.set("favArray", list);
    favoriteStore favs(store);
    ASSERT_TRUE(favs.removeNamed("fav 0"));
    // Only the first favourite of the name; the shapeless values and a later namesake stay.
    EXPECT_EQ(pv::json::stringify(*store.get("favArray")),
              R"([["fav 0"],42,["fav 0","https://h/?dup","ammo"]])");
    // The last favourite goes, and the values that are none keep the key.
    ASSERT_TRUE(favs.removeNamed("fav 0"));
    EXPECT_EQ(pv::json::stringify(*store.get("favArray")), R"([["fav 0"],42])");
    // Only values that are no favourites are left, so there is nothing to remove although the text
    // "fav 0" is still stored.
    EXPECT_FALSE(favs.removeNamed("fav 0"));
}

TEST(FavoriteStore, AFailedRemovalPutsTheListBack) {
    pv::store::MemoryStore store;
    store.set("favArray", entries(3));
    store.flush();
    store.setFlushResult(false);
    favoriteStore favs(store);
    EXPECT_FALSE(favs.removeNamed("fav 1"));
    EXPECT_EQ(*store.get("favArray"), entries(3));
    // A list of one takes the other path, where a removal clears the key instead of storing a
    // shorter list. The undo has to restore the key as well.
    store.set("favArray", entries(1));
    EXPECT_FALSE(favs.removeNamed("fav 0"));
    EXPECT_EQ(*store.get("favArray"), entries(1)) << "the key stays too";
}

TEST(FavoriteStore, RemovingFromAHugeListTakesOnePass) {
    pv::store::MemoryStore store;
    // Far above the limit of 999, which is possible because the store is filled directly. The
    // entry removed is the last one, so the whole list has to be searched.
    store.set("favArray", entries(60000));
    favoriteStore favs(store);
    ASSERT_TRUE(favs.removeNamed("fav 59999"));
    EXPECT_EQ(favs.size(), 59999u);
    EXPECT_FALSE(favs.removeNamed("no such name"));
}
