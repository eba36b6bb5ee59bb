// A favourite save killed at random moments: a child process runs the app's save path (the
// favourite store on the store file) and is killed with SIGKILL at a random delay; the file left
// behind always loads and holds the list from before that save or the one after it.

#include "app/save/favoriteStore.h"
#include "platform/store/FileStore.h"

#include "../store/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using app::favEntry;
using app::favoriteStore;
using Clock = std::chrono::steady_clock;

favEntry numbered(long n) {
    return {"fav " + std::to_string(n),
            "https://h.test/api/vesk.pl?find_ammo=1&gun=rifle&caliber_id=" + std::to_string(n), "ammo"};
}

// What the app reads from the folder, as a fresh start does.
struct Loaded {
    std::vector<favEntry> entries;
    std::string problem;
};
Loaded loadFrom(const fs::path& folder) {
    pv::store::FileStore file(folder, std::string(favoriteStore::storeName));
    return {favoriteStore(file).entries(), file.problem()};
}

struct Child {
    pid_t pid = -1;
    int progress = -1; // the read end: a byte when the save starts, one when it is done
};

Child startChild(const fs::path& folder, const std::string& op, const std::string& arg) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const std::string fd = std::to_string(fds[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::execl(PV_SAVE_CHILD, PV_SAVE_CHILD, folder.c_str(), fd.c_str(), op.c_str(), arg.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

bool awaitByte(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&p, 1, timeoutMs) == 1 && ::read(fd, &byte, 1) == 1;
}

TEST(FavoriteSaveKill, AKilledSaveLeavesAFileThatLoadsWithTheOldOrTheNewList) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    std::mt19937 rng(19122026);
    std::vector<favEntry> current;
    long next = 0;
    const auto plan = [&](std::string& op, std::string& arg) {
        std::vector<favEntry> after = current;
        if (current.size() >= 8) {
            const size_t at = std::uniform_int_distribution<size_t>(0, current.size() - 1)(rng);
            op = "delete";
            arg = current[at].name;
            after.erase(after.begin() + static_cast<long>(at));
        } else {
            op = "append";
            arg = std::to_string(next);
            after.push_back(numbered(next++));
        }
        return after;
    };

    // Saves left to run to their end: how long one takes here sets the range of the kill delays.
    std::vector<long long> savesUs;
    for (int i = 0; i < 10; ++i) {
        std::string op, arg;
        const auto after = plan(op, arg);
        Child child = startChild(tmp.path(), op, arg);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(awaitByte(child.progress, 30000)) << "the child did not start its save";
        const auto started = Clock::now();
        ASSERT_TRUE(awaitByte(child.progress, 30000)) << "the save did not end";
        savesUs.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        ::close(child.progress);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        ASSERT_EQ(loadFrom(tmp.path()).entries, after);
        current = after;
    }
    std::sort(savesUs.begin(), savesUs.end());
    const long long rangeUs = std::max<long long>(savesUs[savesUs.size() / 2] * 2, 200);

    int keptOld = 0, tookNew = 0, killedMidway = 0;
    const auto started = Clock::now();
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string op, arg;
        const auto after = plan(op, arg);
        Child child = startChild(tmp.path(), op, arg);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(awaitByte(child.progress, 30000)) << "the child did not start its save";
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<long long>(0, rangeUs)(rng)));
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        ::close(child.progress);
        const bool killed = WIFSIGNALED(status);
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;

        const Loaded loaded = loadFrom(tmp.path());
        ASSERT_EQ(loaded.problem, "") << "the file left behind does not load";
        const bool isOld = loaded.entries == current;
        const bool isNew = loaded.entries == after;
        ASSERT_TRUE(isOld || isNew) << "a list that is neither: " << loaded.entries.size() << " entries, "
                                    << current.size() << " before, " << after.size() << " after";
        ASSERT_TRUE(killed || isNew) << "a save that ended left the old list";
        keptOld += isOld;
        tookNew += isNew;
        killedMidway += killed && isOld;
        if (isNew)
            current = after;
        else if (op == "append")
            --next; // the number is free again
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::cout << "[ measure ] 1000 kills in " << seconds << " s (a save takes " << savesUs[savesUs.size() / 2]
              << " us): " << keptOld << " kept the old list, " << tookNew << " the new one\n";
    // The delays reach both sides of the moment the new file takes the old one's place.
    EXPECT_GT(killedMidway, 0);
    EXPECT_GT(tookNew, 0);
    // A cut save leaves at most its temporary file, which the next opening removes.
    for (const auto& e : fs::directory_iterator(tmp.path()))
        EXPECT_EQ(e.path().filename(), "favorites.json") << e.path();
}

} // namespace
