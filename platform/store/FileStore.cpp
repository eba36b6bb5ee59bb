/*
 * Keeps each store as a JSON object in memory and mirrors it to one file. The constructor checks
 * the name and then loads; a missing file means an empty store, and an unusable one goes through
 * setAside(). After that set() and remove() touch only m_entries, and nothing reaches the disk
 * until flush() writes the whole object through a temporary file. Both loading and flushing report
 * through m_problem, whose text is built from errno, so errno must survive until the message is
 * made. FileStoreProvider builds a store at its first open() and returns that same object
 * afterwards.
 */
#include "platform/store/FileStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::store {

namespace {

namespace fs = std::filesystem;

// Far beyond anything the app stores (999 favourites are well under a megabyte); a file larger
// than this is not ours.
constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;

// The name becomes part of a path, so dots and slashes are refused: "../x" fails at its first
// character and cannot lead out of the folder. Bytes of non-ASCII letters fail too.
bool validStoreName(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string errnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write() may take only part of the data: if 4 of 10 bytes went out, the view now starts
        // at the fifth and the loop sends the other 6.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The whole file, or nullopt with errno set.
std::optional<std::string> readAll(int fd) {
    std::string out;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            return out;
        }
        // Checked before appending, so a file of exactly kMaxFileBytes still passes. EFBIG gives
        // the caller a meaningful errno although no system call failed.
        if (out.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int rc = ::fsync(fd);
    // Some file systems cannot sync a folder at all; the rename itself has happened.
    if (rc != 0 && errno == EINVAL) {
        rc = 0;
    }
    ::close(fd);
    return rc == 0;
}

bool ensureFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        return true;
    }
    // Errors here are ignored because the mkdir() below fails when the parent is still absent.
    // Only the last folder gets mode 0700; missing parents get the default permissions.
    if (folder.has_parent_path()) {
        fs::create_directories(folder.parent_path(), ec);
    }
    // The data folder holds the user's favourites: owner only.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    // EEXIST may mean that something other than a folder has this name, so the result is checked
    // once more.
    return fs::is_directory(folder, ec);
}

} // namespace

FileStore::FileStore(std::filesystem::path folder, std::string name)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_entries(json::Value::object())
    , m_validName(validStoreName(m_name)) {
    // m_path stays empty for a refused name, and flush() returns before changing m_problem, so
    // this note remains for the store's whole life.
    if (!m_validName) {
        m_problem = "not a store name";
        return;
    }
    m_path = m_folder / (m_name + ".json");
    load();
}

void FileStore::load() {
    // Temporary files left by a flush that was cut short are never the store's content.
    std::error_code ec;
    const std::string tmpPrefix = m_name + ".json.tmp-";
    // A folder that does not exist yet sets ec, which skips the loop. The prefix includes the
    // store's own name, so other stores' temporary files are left alone.
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(tmpPrefix, 0) == 0) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }

    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT is the normal first run: the store stays empty and no problem is noted.
        if (errno != ENOENT) {
            setAside("cannot be opened: " + errnoText(errno));
        }
        return;
    }
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) != 0) {
        setAside("cannot be read: " + errnoText(errno));
    } else if (!S_ISREG(info.st_mode)) {
        setAside("is not a file");
    } else if (!(text = readAll(fd))) {
        setAside("cannot be read: " + errnoText(errno));
    }
    ::close(fd);
    // Empty after any of the three failures above, which all share the one close().
    if (!text) {
        return;
    }
    // Reading, parsing and writing use the same bound, so a store that flush() accepts is also
    // within readAll()'s limit at the next start.
    json::Limits limits;
    limits.maxBytes = kMaxFileBytes;
    auto value = json::parse(*text, limits);
    // Valid JSON such as [1,2] is refused as well, because set() and remove() work on the keys of
    // an object.
    if (!value || !value->is_object()) {
        setAside(value ? "is not a JSON object" : "is not valid JSON");
        return;
    }
    m_entries = std::move(*value);
}

void FileStore::setAside(const std::string& why) {
    m_entries = json::Value::object();
    const std::string base = m_path.string() + ".corrupt-" + timeStamp();
    std::error_code ec;
    fs::path target = base;
    // Two files set aside within one second would get the same name, so the second gets "-2" at
    // its end. symlink_status() makes a dangling link count as a taken name.
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)) && n < 1000; ++n) {
        target = base + "-" + std::to_string(n);
    }
    if (::rename(m_path.c_str(), target.c_str()) == 0) {
        m_setAside = target;
        m_problem = "store file " + why + "; moved aside";
    } else {
        m_problem = "store file " + why + "; could not be moved aside: " + errnoText(errno);
    }
}

const json::Value* FileStore::get(std::string_view key) const {
    return json::member(m_entries, key);
}

void FileStore::set(const std::string& key, json::Value value) {
    m_entries[key] = std::move(value);
}

void FileStore::remove(std::string_view key) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        m_entries.erase(it);
    }
}

bool FileStore::flush() {
    if (!m_validName) {
        return false;
    }
    if (!ensureFolder(m_folder)) {
        m_problem = "data folder cannot be made: " + errnoText(errno);
        return false;
    }
    // The text is made and measured before the temporary file exists, so a store that is too large
    // leaves nothing to clean up.
    const std::string text = json::stringify(m_entries);
    if (text.size() > kMaxFileBytes) {
        m_problem = "store too large to write";
        return false;
    }

    // The file must be in the same folder, as rename() cannot cross file systems, and its name
    // must match the prefix that load() cleans up. mkostemp() overwrites the X's in place, hence
    // the writable, null-terminated copy.
    std::string tmpl = (m_folder / (m_name + ".json.tmp-XXXXXX")).string();
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');
    const int fd = ::mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0) {
        m_problem = "temporary file cannot be made: " + errnoText(errno);
        return false;
    }
    // Builds the message before unlink() can change errno. Callers that close the file first save
    // errno and restore it for the same reason.
    const auto fail = [&](const char* what) {
        m_problem = std::string(what) + ": " + errnoText(errno);
        ::unlink(tmpName.data());
        return false;
    };
    if (!writeAll(fd, text)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return fail("write failed");
    }
    // Must come before the rename, or a power loss could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return fail("sync failed");
    }
    if (::close(fd) != 0) {
        return fail("close failed");
    }
    if (::rename(tmpName.data(), m_path.c_str()) != 0) {
        return fail("rename failed");
    }
    // The new content is already in place under the final name here; false means only that the
    // rename may not survive a power loss.
    if (!syncFolder(m_folder)) {
        m_problem = "folder sync failed: " + errnoText(errno);
        return false;
    }
    // This also drops a note left from opening, while m_setAside keeps the moved file's path.
    m_problem.clear();
    return true;
}

FileStoreProvider::FileStoreProvider(std::filesystem::path folder)
    : m_folder(std::move(folder)) {}

FileStore& FileStoreProvider::open(std::string_view name) {
    auto it = m_stores.find(name);
    if (it == m_stores.end()) {
        // Stores are held by pointer, so references handed out earlier stay good as the map grows.
        it = m_stores.emplace(std::string(name), std::make_unique<FileStore>(m_folder, std::string(name)))
                 .first;
    }
    return *it->second;
}

std::filesystem::path defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg) / "pluvenar";
    }
    const char* home = std::getenv("HOME");
    std::string homeDir = home != nullptr ? home : "";
    // An empty HOME counts as unset, and the user database is asked instead.
    if (homeDir.empty()) {
        struct passwd pw {};
        struct passwd* found = nullptr;
        std::vector<char> buf(16384);
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            homeDir = found->pw_dir;
        }
    }
    if (homeDir.empty()) {
        // With no home folder known, the path is relative and so depends on the current folder.
        return fs::path("pluvenar-data");
    }
    return fs::path(homeDir) / ".local" / "share" / "pluvenar";
}

} // namespace pv::store
