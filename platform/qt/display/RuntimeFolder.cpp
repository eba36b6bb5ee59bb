#include "platform/qt/display/RuntimeFolder.h"

#include <cstdlib>
#include <string>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pv::qt {

#if defined(_WIN32)

// Qt does not use XDG_RUNTIME_DIR on Windows.
bool isUsableRuntimeFolder(const std::filesystem::path&) {
    return false;
}

std::filesystem::path ensureRuntimeFolder(const std::filesystem::path&) {
    return {};
}

#else

bool isUsableRuntimeFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return !folder.empty() && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
}

namespace {

// The named folder as this user's 0700 folder, made if missing; false when the name is taken by
// something that is not this user's folder.
bool claimFolder(const std::filesystem::path& folder) {
    ::mkdir(folder.c_str(), 0700); // fails harmlessly when it exists
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return false;
    }
    // Made under a restrictive umask, or left with other bits by an earlier run.
    return (info.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

} // namespace

std::filesystem::path ensureRuntimeFolder(const std::filesystem::path& tempFolder) {
    const char* current = std::getenv("XDG_RUNTIME_DIR");
    if (current != nullptr && isUsableRuntimeFolder(current)) {
        return current;
    }
    std::filesystem::path base = tempFolder;
    if (base.empty()) {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            base = "/tmp";
        }
    }
    const std::string name = "pluvenar-runtime-" + std::to_string(::getuid());
    std::filesystem::path folder = base / name;
    if (!claimFolder(folder)) {
        std::string pattern = (base / (name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return {};
        }
        folder = pattern;
    }
    if (!isUsableRuntimeFolder(folder) || ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) != 0) {
        return {};
    }
    return folder;
}

#endif

} // namespace pv::qt
