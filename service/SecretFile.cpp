/*
 * Writes a whole file under a temporary name and renames it over the target, so a reader finds the
 * old content or the new, not a part. Both public functions share writeWithMode and differ in the
 * permission bits alone.
 */
#include "service/SecretFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::service {

namespace {

bool writeWithMode(const std::string& path, const std::string& content, mode_t mode, std::string& error) {
    // The temporary file sits beside the target because rename cannot cross file systems; the
    // process id keeps two processes apart.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    // The mode given to open() is masked by the umask; set it exactly.
    ::fchmod(fd, mode);
    std::size_t done = 0;
    while (done < content.size()) {
        // write may take fewer bytes than asked, so done advances by what was taken. An
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = "cannot write " + temp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write at close, so the target is replaced after a good
    // close.
    if (::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

bool writeSecretFile(const std::string& path, const std::string& content, std::string& error) {
    return writeWithMode(path, content, S_IRUSR | S_IWUSR, error);
}

bool writeTextFile(const std::string& path, const std::string& content, std::string& error) {
    return writeWithMode(path, content, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH, error);
}

} // namespace pv::service
