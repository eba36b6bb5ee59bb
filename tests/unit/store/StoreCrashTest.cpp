#include "platform/store/FileStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using pv::json::Value;

namespace {

constexpr int kEntries = 3000; // about 250 kB a version: a write takes long enough to be cut

// One version of the store: every part carries the version number, so a file mixing two versions
// or cut short is caught.
Value versionContent(std::int64_t v) {
    Value favs = Value::array();
    for (int i = 0; i < kEntries; ++i) {
        favs.push_back(
            Value::array({"fav " + std::to_string(v) + "/" + std::to_string(i),
                          "https://h/api/vesk.pl?find_ammo=1&gun=rifle&v=" + std::to_string(v), "ammo"}));
    }
    Value content = Value::object();
    content["version"] = v;
    content["favArray"] = std::move(favs);
    content["check"] = v;
    return content;
}

// The version the content holds, or -1 when it is not exactly one whole version.
std::int64_t wholeVersion(const Value& content) {
    if (!content.is_object() || content.size() != 3 || !content["version"].is_number_integer()) {
        return -1;
    }
    const std::int64_t v = content["version"].get<std::int64_t>();
    return content == versionContent(v) ? v : -1;
}

// Writes version after version; a byte on `progress` after each completed flush.
[[noreturn]] void writeForever(const fs::path& folder, int progress) {
    pv::store::FileStore store(folder, "favorites");
    std::int64_t v = 0;
    if (const Value* old = store.get("version"); old != nullptr && old->is_number_integer()) {
        v = old->get<std::int64_t>();
    }
    for (int i = 0; i < 1000000; ++i) {
        const Value next = versionContent(++v);
        for (const auto& [k, val] : next.items()) {
            store.set(k, val);
        }
        if (!store.flush()) {
            ::_exit(3);
        }
        const char tick = 1;
        if (::write(progress, &tick, 1) != 1) {
            ::_exit(4);
        }
    }
    ::_exit(0);
}

TEST(FileStoreCrash, KilledWriterLeavesTheOldOrTheNewContentNeverAMix) {
    TempFolder tmp;
    std::mt19937 rng(20261227);
    std::int64_t lastSeen = 0;
    int sawNewVersion = 0;
    const int kills = 60;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            writeForever(tmp.path(), progress[1]);
        }
        ::close(progress[1]);
        // Wait for one whole flush, then kill at a random moment of the following ones; the
        // time one flush took (slow under the sanitizers) sets the range.
        pollfd wait{progress[0], POLLIN, 0};
        ASSERT_EQ(::poll(&wait, 1, 60000), 1) << "the writer never finished a flush";
        const auto firstFlush = std::chrono::steady_clock::now() - started;
        const auto rangeUs = std::chrono::duration_cast<std::chrono::microseconds>(firstFlush).count();
        std::uniform_int_distribution<long long> delayUs(0, std::max<long long>(rangeUs, 1000) * 2);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: status " << status;

        const fs::path file = tmp.path() / "favorites.json";
        ASSERT_TRUE(fs::exists(file));
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pv::json::Limits limits;
        limits.maxBytes = 64 * 1024 * 1024;
        const auto parsed = pv::json::parse(bytes, limits);
        ASSERT_TRUE(parsed.has_value()) << "the file does not parse (" << bytes.size() << " bytes)";
        const std::int64_t v = wholeVersion(*parsed);
        ASSERT_GT(v, 0) << "the file is not one whole version";
        ASSERT_GE(v, lastSeen) << "the file went back to an older version";
        sawNewVersion += v > lastSeen ? 1 : 0;
        lastSeen = v;

        // The app opening after the crash sees that same version, and nothing is set aside.
        pv::store::FileStore reopened(tmp.path(), "favorites");
        EXPECT_TRUE(reopened.setAsidePath().empty()) << reopened.problem();
        EXPECT_EQ(wholeVersion(reopened.contents()), v);
    }
    EXPECT_EQ(sawNewVersion, kills) << "each round completed at least one flush";
    for (const auto& e : fs::directory_iterator(tmp.path())) {
        EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
    }
}

} // namespace
