/*
 * Ties a uniquely named directory to the lifetime of an object, so a test's files go away when it
 * leaves scope.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer.
        std::string tmpl = (std::filesystem::temp_directory_path() / "pv-store-XXXXXX").string();
        if (char* made = ::mkdtemp(tmpl.data())) {
            m_path = made;
        }
    }
    ~TempFolder() {
        std::error_code ec;
        // Gives the owner access back, without which the contents might not be removable. The
        // error codes keep the destructor from throwing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
