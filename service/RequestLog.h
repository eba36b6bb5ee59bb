#pragma once

#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace pv::service {

// One JSON object per line, appended and flushed at once, safe across request threads. It never
// holds the access key or the pass value: the callers redact queries before they log them.
class RequestLog {
public:
    RequestLog() = default;
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;
    ~RequestLog();

    bool open(const std::string& path, std::string& error);
    void write(const nlohmann::ordered_json& entry);
    void close();

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};

// The current time as "2024-06-11T10:15:30.123Z".
std::string utcTimestamp();

} // namespace pv::service
