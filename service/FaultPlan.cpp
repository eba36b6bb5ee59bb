/*
 * Turns fault texts into rules and hands the faults in force to requests. parseFaultRule() cuts a
 * text into its parts, makeFaultRule() checks them against the mode table and the query families,
 * and FaultPlan::set() stores the result, one fault per family. take() is the one method that
 * counts a fault down. Each FaultPlan method locks the same mutex itself, so none may call another
 * while holding it.
 */
#include "service/FaultPlan.h"

#include "service/Api.h"

#include <charconv>

namespace pv::service {

namespace {

struct ModeInfo {
    const char* name;
    FaultMode mode;
    long defaultArg;
};

// faultModeName() returns the first entry of a mode, so "close" has to stay ahead of its alias
// "closed". The last column applies when a rule gives no argument.
const ModeInfo kModes[] = {
    {"refused", FaultMode::Refused, 0}, {"close", FaultMode::Close, 0}, {"closed", FaultMode::Close, 0},
    {"cut", FaultMode::Cut, 0},         {"html", FaultMode::Html, 0},   {"delay", FaultMode::Delay, 1000},
    {"empty", FaultMode::Empty, 0},     {"blank", FaultMode::Blank, 0}, {"invalid", FaultMode::Invalid, 0},
    {"large", FaultMode::Large, 40},    {"error", FaultMode::Error, 0}, {"badcert", FaultMode::BadCert, 0},
};

bool parseLong(std::string_view text, long& out) {
    if (text.empty()) {
        return false;
    }
    // The whole text has to be one number in range: "1500" passes, while "1500ms", "+5" and an
    // overflowing value fail.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

} // namespace

std::string_view faultModeName(FaultMode mode) {
    for (const auto& m : kModes) {
        if (m.mode == mode) {
            return m.name;
        }
    }
    return "";
}

std::optional<FaultRule> makeFaultRule(std::string_view family, std::string_view mode, std::string_view arg,
                                       std::string_view count, std::string& error) {
    if (family != "all" && !isQueryFamily(family)) {
        error = "unknown query family '" + std::string(family) + "'";
        return std::nullopt;
    }
    const ModeInfo* info = nullptr;
    for (const auto& m : kModes) {
        if (mode == m.name) {
            info = &m;
        }
    }
    if (!info) {
        error = "unknown fault mode '" + std::string(mode) + "'";
        return std::nullopt;
    }
    // A certificate belongs to the connection, not to one request.
    if (info->mode == FaultMode::BadCert && family != "all") {
        error = "fault mode 'badcert' is for 'all' only";
        return std::nullopt;
    }
    FaultRule rule;
    rule.family = std::string(family);
    rule.fault.mode = info->mode;
    rule.fault.arg = info->defaultArg;
    // An empty text stands for an absent part here, which is why parseFaultRule() itself rejects
    // an empty one after ':' or '@'.
    if (!arg.empty()) {
        if (info->mode != FaultMode::Delay && info->mode != FaultMode::Large) {
            error = "fault mode '" + std::string(mode) + "' takes no argument";
            return std::nullopt;
        }
        long value = 0;
        // Milliseconds for a delay, so at most ten minutes; megabytes for a large reply.
        const long limit = info->mode == FaultMode::Delay ? 600000 : 1024;
        if (!parseLong(arg, value) || value < 0 || value > limit) {
            error = "bad argument '" + std::string(arg) + "' for fault mode '" + std::string(mode) + "'";
            return std::nullopt;
        }
        rule.fault.arg = value;
    }
    if (!count.empty()) {
        long value = 0;
        if (!parseLong(count, value) || value < 1) {
            error = "bad count '" + std::string(count) + "'";
            return std::nullopt;
        }
        // A refused connection never reaches the service, so it cannot be counted.
        if ((info->mode == FaultMode::Refused && rule.family == "all") || info->mode == FaultMode::BadCert) {
            error = "'all=" + std::string(mode) + "' lasts until reset and takes no count";
            return std::nullopt;
        }
        // Without a count, remaining stays unset and the fault lasts until cleared or replaced.
        rule.fault.remaining = value;
    }
    return rule;
}

// "find_ammo=delay:1500@2" gives family find_ammo, count 2, argument 1500 and mode delay. The
// count is cut off first, so a ':' after the '@' belongs to the count and fails as a number.
std::optional<FaultRule> parseFaultRule(std::string_view text, std::string& error) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        error = "fault '" + std::string(text) + "' is not family=mode[:arg][@count]";
        return std::nullopt;
    }
    const std::string_view family = text.substr(0, eq);
    std::string_view rest = text.substr(eq + 1);
    std::string_view count;
    if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
        count = rest.substr(at + 1);
        rest = rest.substr(0, at);
        if (count.empty()) {
            error = "fault '" + std::string(text) + "' has an empty count";
            return std::nullopt;
        }
    }
    std::string_view arg;
    if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        arg = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
        if (arg.empty()) {
            error = "fault '" + std::string(text) + "' has an empty argument";
            return std::nullopt;
        }
    }
    return makeFaultRule(family, rest, arg, count, error);
}

void FaultPlan::set(const FaultRule& rule) {
    std::lock_guard lock(m_mutex);
    // Replaces the family's earlier fault together with what was left of its count.
    m_faults[rule.family] = rule.fault;
}

void FaultPlan::clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// Lookup and countdown share one lock, so two requests cannot both take the last use. With a count
// of 2, the first call returns remaining 2 and leaves 1; the second returns 1 and erases the
// entry, after which the family falls back to "all".
std::optional<Fault> FaultPlan::take(const std::string& family) {
    std::lock_guard lock(m_mutex);
    for (const std::string& key : {family, std::string("all")}) {
        auto it = m_faults.find(key);
        if (it == m_faults.end()) {
            continue;
        }
        Fault fault = it->second;
        if (fault.remaining) {
            if (--*it->second.remaining <= 0) {
                m_faults.erase(it);
            }
        }
        return fault;
    }
    return std::nullopt;
}

// Looks without counting down; a refused fault of a single family has no effect here.
bool FaultPlan::refusingAll() const {
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find("all");
    return it != m_faults.end() && it->second.mode == FaultMode::Refused;
}

bool FaultPlan::strangerCert() const {
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find("all");
    return it != m_faults.end() && it->second.mode == FaultMode::BadCert;
}

nlohmann::json FaultPlan::describe() const {
    std::lock_guard lock(m_mutex);
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [family, fault] : m_faults) {
        nlohmann::json f;
        f["mode"] = faultModeName(fault.mode);
        f["arg"] = fault.arg;
        // Left out when the fault has no count.
        if (fault.remaining) {
            f["remaining"] = *fault.remaining;
        }
        out[family] = f;
    }
    return out;
}

} // namespace pv::service
