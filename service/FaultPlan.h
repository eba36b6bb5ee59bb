#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace pv::service {

enum class FaultMode {
    Refused, // "all": the HTTPS port stops listening; one family: closed like Close
    Close,   // the connection is closed without a reply
    Cut,     // the reply announces its full length, sends half and closes
    Html,    // status 500 with an HTML error page
    Delay,   // the normal reply after arg milliseconds
    Empty,   // the reply "[]"
    Blank,   // the reply "[ ]"
    Invalid, // a reply that is not JSON
    Large,   // a valid JSON reply of arg megabytes, made of the family's own elements
    Error,   // {"error":"..."} with status 200
    BadCert, // "all" only: the HTTPS port answers with a certificate no authority of the app's issued
};

std::string_view faultModeName(FaultMode mode);

struct Fault {
    FaultMode mode = FaultMode::Close;
    long arg = 0;
    // How many more requests it applies to; none means until cleared.
    std::optional<long> remaining;
};

struct FaultRule {
    std::string family; // a query family or "all"
    Fault fault;
};

// Builds a fault from its parts; the arg and count texts may be empty.
std::optional<FaultRule> makeFaultRule(std::string_view family, std::string_view mode, std::string_view arg,
                                       std::string_view count, std::string& error);
// "family=mode[:arg][@count]", e.g. "list_mfg_ids=html", "all=delay:1500", "find_ammo=close@2".
std::optional<FaultRule> parseFaultRule(std::string_view text, std::string& error);

// The faults in force, shared by the request threads and the control address.
class FaultPlan {
public:
    void set(const FaultRule& rule);
    void clear();
    // The fault for the next request of this family (its own first, then "all"), counted down.
    std::optional<Fault> take(const std::string& family);
    // Whether the HTTPS port should refuse connections.
    bool refusingAll() const;
    // Whether the HTTPS port should show the stranger's certificate.
    bool strangerCert() const;
    nlohmann::json describe() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

} // namespace pv::service
