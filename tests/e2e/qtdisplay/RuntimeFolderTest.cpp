/*
 * Calls ensureRuntimeFolder with XDG_RUNTIME_DIR unset, usable or unusable in several ways, and
 * checks the folder returned, the variable afterwards, what lies on disk and whether Qt accepts
 * the result without a warning. The fixture supplies an empty temp folder as the base and puts the
 * variable back. The variable, the umask and Qt's message handler belong to the whole process, so
 * every change to them has to be undone and the tests cannot run side by side in one process.
 */
#include "platform/qt/display/RuntimeFolder.h"

#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// lstat describes a link itself, not what it points to. A path that cannot be read gives -1, which
// equals no real mode.
int modeOf(const fs::path& p) {
    struct stat info {};
    return ::lstat(p.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Sorted because a directory is listed in no fixed order.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Qt takes a plain function as its message handler, which can capture nothing, so the messages
// land in a global.
std::vector<QString> heardByQt;

void hearQt(QtMsgType, const QMessageLogContext&, const QString& text) {
    heardByQt.push_back(text);
}

// Each test gets a temp folder of its own and the process's XDG_RUNTIME_DIR back at the end.
class RuntimeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty variable is saved as an empty string and an unset one as no value, so TearDown
        // can restore either.
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) {
            m_saved = v;
        }
        // mkdtemp writes the final name over the X characters, so the string must be writable and
        // is read only after the call.
        std::string pattern = (fs::temp_directory_path() / "pv-runtime-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ownName = "pluvenar-runtime-" + std::to_string(::getuid());
    }
    void TearDown() override {
        if (m_saved) {
            ::setenv("XDG_RUNTIME_DIR", m_saved->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        // With an error code a failed cleanup does not throw.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static std::string variable() {
        const char* v = std::getenv("XDG_RUNTIME_DIR");
        return v ? v : "(unset)";
    }

    // What Qt says about its runtime folder once started.
    static std::vector<QString> qtWarnings(QString& location) {
        // Cleared on each call, so the result holds only the messages of this one query; the
        // former handler is back before returning.
        heardByQt.clear();
        const QtMessageHandler previous = qInstallMessageHandler(hearQt);
        location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        qInstallMessageHandler(previous);
        return heardByQt;
    }

    fs::path root;
    std::string ownName;

private:
    std::optional<std::string> m_saved;
};

TEST_F(RuntimeFolder, UnsetMakesAPrivateFolderThatQtTakesWithoutAWarning) {
    ::unsetenv("XDG_RUNTIME_DIR");
    QString location;
    // Shows that warnings are really heard, which gives the empty list further down its meaning.
    EXPECT_FALSE(qtWarnings(location).empty()) << "Qt warns when it has no folder";

    const fs::path made = pv::qt::ensureRuntimeFolder(root);
    EXPECT_EQ(made, root / ownName);
    EXPECT_EQ(variable(), made.string());
    EXPECT_EQ(modeOf(made), 0700);
    EXPECT_TRUE(qtWarnings(location).empty());
    EXPECT_EQ(location.toStdString(), made.string());

    // The next start finds it usable and keeps it.
    EXPECT_EQ(pv::qt::ensureRuntimeFolder(root), made);
    EXPECT_EQ(namesIn(root), std::vector<std::string>{ownName});
}

TEST_F(RuntimeFolder, AUsableFolderIsLeftAsItIs) {
    const fs::path mine = root / "session";
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask, chmod's is not, so this sets the exact mode.
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", mine.c_str(), 1);
    EXPECT_EQ(pv::qt::ensureRuntimeFolder(root), mine);
    EXPECT_EQ(variable(), mine.string());
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"session"}) << "nothing else is made";
}

TEST_F(RuntimeFolder, AnUnusableFolderIsReplacedAndLeftUntouched) {
    const fs::path open = root / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    const fs::path file = root / "file";
    std::ofstream(file) << "x";
    // The target is itself a private folder of mode 0700, so being a link is all that rules the
    // link out.
    const fs::path target = root / "target";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0700), 0);
    const fs::path link = root / "link";
    fs::create_directory_symlink(target, link);

    struct Case {
        std::string name;
        std::string value;
    };
    // The cases share one base: the first makes the replacement folder, and the later ones must
    // come back to that same folder.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"missing", (root / "missing").string()},
        {"a file", file.string()},
        {"mode 0755", open.string()},
        {"a link", link.string()},
        {"relative", "relative/run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
        EXPECT_EQ(pv::qt::ensureRuntimeFolder(root), root / ownName);
        EXPECT_EQ(variable(), (root / ownName).string());
        QString location;
        EXPECT_TRUE(qtWarnings(location).empty());
    }
    EXPECT_EQ(modeOf(open), 0755) << "a folder the user named is not changed";
    EXPECT_FALSE(fs::exists(root / "missing"));
    // A relative value would have been created under the working directory, not under the base.
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(RuntimeFolder, OwnFolderIsRepairedAndAForeignNameAvoided) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // Left open by an earlier run: it is this user's, so it is closed again.
    const fs::path own = root / ownName;
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    EXPECT_EQ(pv::qt::ensureRuntimeFolder(root), own);
    EXPECT_EQ(modeOf(own), 0700);

    // A link in its place is not followed: a fresh folder is made beside it.
    fs::remove(own);
    const fs::path elsewhere = root / "elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    fs::create_directory_symlink(elsewhere, own);
    ::unsetenv("XDG_RUNTIME_DIR");
    const fs::path fresh = pv::qt::ensureRuntimeFolder(root);
    EXPECT_EQ(fresh.parent_path(), root);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(fresh.filename().string().rfind(ownName + "-", 0), 0u) << fresh;
    EXPECT_EQ(modeOf(fresh), 0700);
    EXPECT_EQ(variable(), fresh.string());
    EXPECT_TRUE(fs::is_symlink(own));
}

TEST_F(RuntimeFolder, ARestrictiveUmaskStillGivesMode0700) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // This umask would turn a plain mkdir with 0700 into 0400, a folder its owner cannot enter. It
    // is put back straight after the call.
    const mode_t previous = ::umask(0377);
    const fs::path made = pv::qt::ensureRuntimeFolder(root);
    ::umask(previous);
    EXPECT_EQ(made, root / ownName);
    EXPECT_EQ(modeOf(made), 0700);
}

} // namespace
