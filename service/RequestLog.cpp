/*
 * Appends JSON entries to a log file shared by several threads and formats the UTC times they
 * carry. One mutex guards the file handle in open, write and close, and a write without an open
 * file does nothing.
 */
#include "service/RequestLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace pv::service {

RequestLog::~RequestLog() {
    close();
}

bool RequestLog::open(const std::string& path, std::string& error) {
    std::lock_guard lock(m_mutex);
    // Append mode keeps the entries of earlier runs; "e" closes the file in programs this process
    // might start.
    m_file = std::fopen(path.c_str(), "ae");
    if (!m_file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void RequestLog::write(const nlohmann::ordered_json& entry) {
    // Built before the lock is taken, so threads queue for the file alone. Invalid UTF-8 is
    // replaced, where dump would otherwise throw.
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(m_mutex);
    if (m_file) {
        std::fwrite(line.data(), 1, line.size(), m_file);
        std::fflush(m_file);
    }
}

void RequestLog::close() {
    std::lock_guard lock(m_mutex);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

std::string utcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return buf;
}

} // namespace pv::service
