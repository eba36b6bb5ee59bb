/*
 * Turns the command line into ServiceOptions and holds the help text. The parser walks the
 * arguments once from left to right and writes values into the caller's options as it goes, so
 * untouched fields keep what they had, a repeated option replaces the earlier value, and fault
 * rules add up. The first bad argument ends the walk with false, and options set before it stay
 * set. The state folder is checked after the walk, when its final value is known.
 */
#include "service/Service.h"

#include <charconv>

namespace pv::service {

namespace {

// The whole text must be a decimal number from 0 to 65535; port is left alone otherwise. Comparing
// r.ptr with the end refuses trailing characters: "80x" parses as 80 but stops at the x. Empty
// text and a leading space or plus sign fail in from_chars itself.
bool parsePort(const std::string& text, int& port) {
    int value = -1;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 0 || value > 65535) {
        return false;
    }
    port = value;
    return true;
}

} // namespace

std::string serviceUsage() {
    return "usage: pluvenar-service [options]\n"
           "  --port N             HTTPS port of the API (0: any free port; default 0)\n"
           "  --http-port N        plain HTTP port of the redirect pages, banners, collector and\n"
           "                       control address (0: any free port; default 0)\n"
           "  --state DIR          state folder: CA, certificates, keys, logs (default\n"
           "                       ./pluvenar-service-state)\n"
           "  --key-file PATH      JSON with accessKey and quickSearchPass (a settings file will do);\n"
           "                       default: generated once and kept in the state folder\n"
           "  --settings-out PATH  also write the app's settings file here\n"
           "  --fault RULE         family=mode[:arg][@count], repeatable; family is a query family\n"
           "                       or all; modes: refused close cut html delay:MS empty blank\n"
           "                       invalid large:MB error; all=badcert (a certificate that\n"
           "                       no authority of the app issued)\n"
           "  --seed N             seed of the fixture data\n"
           "  --exit-with-parent   end when the process that started it ends (test harnesses)\n"
           "  --help               this text\n";
}

bool parseServiceOptions(const std::vector<std::string>& args, ServiceOptions& options, bool& help,
                         std::string& error) {
    help = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Help ends parsing at once: later arguments are not looked at and the state folder
            // check is skipped. A bad argument before it still fails first.
            help = true;
            return true;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        // The split is at the first equals sign, so "--fault=all=badcert" gives the name "--fault"
        // and the value "all=badcert".
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // Takes the value after the equals sign, or else the following argument, moving i on so
        // that the loop does not read it as an option. hasValue is kept apart from value so that
        // "--key-file=" counts as an empty value and does not swallow the next argument.
        const auto next = [&](std::string& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (name == "--port" || name == "--http-port") {
            if (!next(v)) {
                return false;
            }
            if (!parsePort(v, name == "--port" ? options.port : options.httpPort)) {
                error = "bad port '" + v + "'";
                return false;
            }
        } else if (name == "--exit-with-parent") {
            options.exitWithParent = true;
        } else if (name == "--state") {
            if (!next(options.stateDir)) {
                return false;
            }
        } else if (name == "--key-file") {
            if (!next(options.keyFile)) {
                return false;
            }
        } else if (name == "--settings-out") {
            if (!next(options.settingsOut)) {
                return false;
            }
        } else if (name == "--fault") {
            if (!next(v)) {
                return false;
            }
            auto rule = parseFaultRule(v, error);
            if (!rule) {
                return false;
            }
            options.faults.push_back(*rule);
        } else if (name == "--seed") {
            if (!next(v)) {
                return false;
            }
            std::uint64_t seed = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), seed);
            // A minus sign is not accepted for an unsigned type, and 18446744073709551616, one
            // past the largest 64-bit value, is reported as out of range, so neither wraps round
            // to some other seed.
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
                error = "bad seed '" + v + "'";
                return false;
            }
            options.seed = seed;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // "--state=" passes the loop as a given but empty value and is caught here.
    if (options.stateDir.empty()) {
        error = "--state needs a folder";
        return false;
    }
    return true;
}

} // namespace pv::service
