/*
 * Reads the app's settings from a JSON file and hands back either a filled Settings or one message
 * saying what is wrong. load() reads the file and passes its text, with the file's folder, to
 * parse(), which walks the table from rules(): each row names a key, says whether it must be
 * present, and holds a check that validates the value and stores it in the Settings being built.
 * The small predicates before the table decide what a host, link or mail address may look like.
 * The first problem found ends the parse, so a partly filled Settings is never returned.
 * defaultPath() picks where the file is expected, and redacted() prints settings with the access
 * key and the quick-search pass hidden.
 */
#include "platform/settings/Settings.h"

#include "platform/json/Json.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace pv::settings {

namespace {

namespace fs = std::filesystem;
using json::Value;

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for an empty text as well, so callers that need content must test the length themselves, as
// the rules for accessKey and quickSearchPass do.
bool allAlnum(std::string_view s) {
    for (char c : s) {
        if (!isAlnum(c)) {
            return false;
        }
    }
    return true;
}

// A DNS-style host name (which includes a dotted IPv4 address): labels of letters, digits and
// "-", not starting or ending with "-", joined by single dots.
bool isHostName(std::string_view host) {
    // The length limits here and below are those of DNS: 253 characters for the whole name, 63 for
    // one label.
    if (host.empty() || host.size() > 253) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // An empty label stands for a leading, trailing or doubled dot: "a..b" gives "a", then "",
        // and is refused. The test comes first because front() and back() need at least one
        // character.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!isAlnum(c) && c != '-') {
                return false;
            }
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

bool isPort(std::string_view port) {
    // At most five digits keep the sum below at 99999 or less, so it cannot overflow. Leading
    // zeros pass within that length: "00080" counts as 80, while "0" and "65536" fail the range
    // test.
    if (port.empty() || port.size() > 5) {
        return false;
    }
    long value = 0;
    for (char c : port) {
        if (!isDigit(c)) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

bool isHostAndPort(std::string_view text) {
    // Splits at the last colon, so "example.org:8080" gives the host "example.org" and the port
    // "8080". A bare colon at the end leaves an empty port and is refused, and so is a bracketed
    // IPv6 address, as its brackets and colons cannot be part of a host name.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return isHostName(text);
    }
    return isHostName(text.substr(0, colon)) && isPort(text.substr(colon + 1));
}

// Both views point into the text given to parseAddress(), so an Address must not be kept longer
// than that text.
struct Address {
    std::string_view scheme;
    std::string_view rest; // path, query and fragment, as written
};

// scheme "://" host[":"port] then nothing, or a path, query or fragment. Printable ASCII only, so
// no blank or line break can slip into a link built from it; no user part before the host.
std::optional<Address> parseAddress(std::string_view text) {
    for (char c : text) {
        // Bytes of 0x80 and over are refused whether char is signed or not: as negative values
        // they fall under the first test, as positive ones under the second.
        if (c <= 0x20 || c >= 0x7f) {
            return std::nullopt;
        }
    }
    const std::size_t sep = text.find("://");
    if (sep == std::string_view::npos) {
        return std::nullopt;
    }
    Address a;
    // The scheme is taken as written and not checked here; callers compare it with the ones they
    // accept.
    a.scheme = text.substr(0, sep);
    const std::string_view afterScheme = text.substr(sep + 3);
    // With no "/", "?" or "#", end is npos and the whole remainder is the authority. A user part
    // fails in isHostAndPort(), since "@" fits neither a host name nor a port.
    const std::size_t end = afterScheme.find_first_of("/?#");
    const std::string_view authority = afterScheme.substr(0, end);
    if (!isHostAndPort(authority)) {
        return std::nullopt;
    }
    a.rest = end == std::string_view::npos ? std::string_view() : afterScheme.substr(end);
    return a;
}

bool isAddressOf(std::string_view text, std::initializer_list<std::string_view> schemes) {
    const auto a = parseAddress(text);
    if (!a) {
        return false;
    }
    for (auto s : schemes) {
        if (a->scheme == s) {
            return true;
        }
    }
    return false;
}

bool isAnalyticsAccount(std::string_view s) {
    // Two capital letters, "-", seven digits, "-", one digit.
    if (s.size() != 12 || s[2] != '-' || s[10] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i == 2 || i == 10) {
            continue;
        }
        // Positions 0 and 1 must be capitals, and the others that reach this line, 3 to 9 and 11,
        // must be digits.
        if (i < 2 ? !(s[i] >= 'A' && s[i] <= 'Z') : !isDigit(s[i])) {
            return false;
        }
    }
    return true;
}

bool isRedirectBase(std::string_view s) {
    const auto a = parseAddress(s);
    return a && a->scheme == "http" && !a->rest.empty() && a->rest.front() == '/' && s.back() == '/' &&
           a->rest.find_first_of("?#") == std::string_view::npos;
}

// Accepts an https link whose query has a non-empty id and, somewhere after it, the exact pair
// reviewId=0. With "id=app&hl=en&reviewId=0" the first pair sets haveId, the second is passed over
// and the third succeeds; with "reviewId=0&id=app" the first pair is not an id, so the query ends
// without a match.
bool isAndroidReviewLink(std::string_view s) {
    const auto a = parseAddress(s);
    if (!a || a->scheme != "https") {
        return false;
    }
    const std::size_t q = a->rest.find('?');
    if (q == std::string_view::npos) {
        return false;
    }
    std::string_view query = a->rest.substr(q + 1);
    // Cuts off a fragment that follows the query, so that "reviewId=0#top" still compares equal to
    // "reviewId=0".
    query = query.substr(0, query.find('#'));
    bool haveId = false;
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!haveId) {
            // More than three characters means that something follows "id=".
            haveId = pair.size() > 3 && pair.substr(0, 3) == "id=";
        } else if (pair == "reviewId=0") {
            return true;
        }
        if (amp == std::string_view::npos) {
            return false;
        }
        query.remove_prefix(amp + 1);
    }
}

// The usual practical form: local part of letters, digits and . _ + - (no leading, trailing or
// doubled dot), "@", a host name with at least one dot. The mail link is built without encoding,
// so "?", "&", "%" and blanks must not appear.
bool isMailAddress(std::string_view s) {
    const std::size_t at = s.find('@');
    // Exactly one "@", and not at the start; the local part is therefore not empty when front()
    // and back() are called on it below.
    if (at == std::string_view::npos || at == 0 || s.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view local = s.substr(0, at);
    const std::string_view domain = s.substr(at + 1);
    if (local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : local) {
        if (!isAlnum(c) && c != '.' && c != '_' && c != '+' && c != '-') {
            return false;
        }
    }
    // isHostName() alone would take a single label such as "localhost", hence the separate search
    // for a dot.
    return domain.find('.') != std::string_view::npos && isHostName(domain);
}

// Reports failure through ec and leaves it as it was otherwise, so an error already in ec when the
// call is made still counts as a failure for a caller that tests it afterwards.
std::string readFile(const fs::path& path, std::error_code& ec) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // An error code of 0 would read as success, so a failed open with no errno set is reported
        // as ENOENT.
        ec = std::error_code(errno != 0 ? errno : ENOENT, std::generic_category());
        return {};
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ec = std::make_error_code(std::errc::io_error);
    }
    return text;
}

std::string quoteKey(std::string_view key) {
    // A key comes from the file: write it as JSON so a line break in it cannot split the message.
    return json::stringify(Value(std::string(key.substr(0, 64))));
}

// What a check may need besides the value itself: the folder against which a relative caFile is
// resolved.
struct Context {
    fs::path baseFolder;
};

// Checks one present value and stores it; returns what the value must be when it is not.
using Check = std::function<std::optional<std::string>(const Value&, Settings&, const Context&)>;

// One row of the settings table. When an optional key is absent its check does not run, and the
// field keeps the default that Settings gives it.
struct Rule {
    const char* key;
    bool required;
    Check check;
};

// Builds the check for a plain text setting: the value must be a JSON string that valid accepts,
// and it is then copied to the given field. The lambda captures by value because it lives on in
// the table after this call returns. The form text is worded to follow the key in a message:
// setting "siteName" must be a non-empty text.
Check textOf(std::string Settings::*field, std::function<bool(std::string_view)> valid, std::string form) {
    return [=](const Value& v, Settings& s, const Context&) -> std::optional<std::string> {
        if (!v.is_string() || !valid(v.get_ref<const std::string&>())) {
            return form;
        }
        s.*field = v.get<std::string>();
        return std::nullopt;
    };
}

// Tests in order that the value is a non-empty string, that it names a regular file, that the file
// can be read and that it contains a PEM certificate header. The field is set only after all of
// these pass.
std::optional<std::string> checkCaFile(const Value& v, Settings& s, const Context& ctx) {
    const std::string form = "must be the path of a readable PEM file of certificate authorities";
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        return form;
    }
    fs::path path = v.get<std::string>();
    if (path.is_relative()) {
        path = (ctx.baseFolder.empty() ? fs::current_path() : ctx.baseFolder) / path;
    }
    std::error_code ec;
    // The overload with ec reports a failure instead of throwing. A folder is not a regular file
    // either, so it gets the same message as a missing file.
    if (!fs::is_regular_file(path, ec)) {
        return form + " (no such file)";
    }
    const std::string text = readFile(path, ec);
    if (ec) {
        return form + " (it cannot be read: " + ec.message() + ")";
    }
    // Looks for the header line only; the certificate is not decoded here, so one with a damaged
    // body passes this check and can still be refused when the TLS settings are made.
    if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        return form + " (it holds no PEM certificate)";
    }
    // Removes "." and ".." from the text of the path without looking at the disk:
    // "/etc/app/../ca.pem" is stored as "/etc/ca.pem".
    s.caFile = path.lexically_normal().string();
    return std::nullopt;
}

// Returns the number when it lies between 1 and max, else nothing. Callers pass a positive max,
// which the cast to unsigned below relies on.
std::optional<std::int64_t> positiveInteger(const Value& v, std::int64_t max) {
    // JSON integers only: 30000, not 30000.0, "30000" or 3e4.
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        // Compared while still unsigned: 9223372036854775808 is one more than an int64 holds and
        // would turn negative if it were cast first.
        if (n >= 1 && n <= static_cast<std::uint64_t>(max)) {
            return static_cast<std::int64_t>(n);
        }
    } else if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n >= 1 && n <= max) {
            return n;
        }
    }
    return std::nullopt;
}

// The table is built at the first call and shared from then on. parse() uses it twice, to check
// the values and to recognise the keys, so a new setting needs a row here or its key is refused as
// unknown. The order of the rows decides which of several problems is reported.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {"serviceHost", true,
         textOf(&Settings::serviceHost, isHostAndPort,
                "must be a host name, optionally followed by \":port\"")},
        {"accessKey", true,
         textOf(
             &Settings::accessKey, [](std::string_view s) { return s.size() == 57 && allAlnum(s); },
             "must be exactly 57 ASCII letters and digits")},
        {"quickSearchPass", true,
         textOf(
             &Settings::quickSearchPass, [](std::string_view s) { return s.size() == 11 && allAlnum(s); },
             "must be exactly 11 ASCII letters and digits")},
        {"analyticsAccount", true,
         textOf(
             &Settings::analyticsAccount, isAnalyticsAccount,
             "must be two capital letters, \"-\", seven digits, \"-\" and one digit, like \"UA-1234567-1\"")},
        {"redirectBase", true,
         textOf(&Settings::redirectBase, isRedirectBase, "must be an \"http://\" address ending in \"/\"")},
        {"iosReviewLink", true,
         textOf(
             &Settings::iosReviewLink, [](std::string_view s) { return isAddressOf(s, {"https"}); },
             "must be an https address")},
        {"androidReviewLink", true,
         textOf(
             &Settings::androidReviewLink, isAndroidReviewLink,
             "must be an https address whose query carries the app id (\"id=...\") and then \"reviewId=0\"")},
        {"supportAddress", true,
         textOf(&Settings::supportAddress, isMailAddress, "must be an e-mail address")},
        {"siteName", true,
         textOf(
             &Settings::siteName, [](std::string_view s) { return !s.empty(); }, "must be a non-empty text")},
        {"siteAddress", true,
         textOf(
             &Settings::siteAddress,
             [](std::string_view s) {
                 return isAddressOf(s, {"http", "https"});
             },
             "must be an http or https address")},
        {"facebookSharePage", true,
         textOf(
             &Settings::facebookSharePage, [](std::string_view s) { return isAddressOf(s, {"https"}); },
             "must be an https address")},
        {"twitterTweetPage", true,
         textOf(
             &Settings::twitterTweetPage, [](std::string_view s) { return isAddressOf(s, {"https"}); },
             "must be an https address")},
        {"iosStoreShortLink", true,
         textOf(
             &Settings::iosStoreShortLink,
             [](std::string_view s) {
                 return isAddressOf(s, {"http", "https"});
             },
             "must be an http or https address")},
        {"androidStoreShortLink", true,
         textOf(
             &Settings::androidStoreShortLink,
             [](std::string_view s) {
                 return isAddressOf(s, {"http", "https"});
             },
             "must be an http or https address")},
        {"isAmazonApp", true,
         [](const Value& v, Settings& s, const Context&) -> std::optional<std::string> {
             if (!v.is_boolean()) {
                 return "must be true or false";
             }
             s.isAmazonApp = v.get<bool>();
             return std::nullopt;
         }},
        {"caFile", false, checkCaFile},
        {"timeoutMs", false,
         [](const Value& v, Settings& s, const Context&) -> std::optional<std::string> {
             const auto n = positiveInteger(v, INT_MAX);
             if (!n) {
                 return "must be a whole number of milliseconds from 1 to " + std::to_string(INT_MAX);
             }
             // The cast loses nothing, as positiveInteger() was given INT_MAX as its limit.
             s.timeoutMs = static_cast<int>(*n);
             return std::nullopt;
         }},
        {"maxReplyBytes", false,
         [](const Value& v, Settings& s, const Context&) -> std::optional<std::string> {
             const auto n = positiveInteger(v, INT64_MAX);
             if (!n) {
                 return std::string("must be a positive whole number of bytes");
             }
             s.maxReplyBytes = *n;
             return std::nullopt;
         }},
        {"analyticsCollector", false,
         textOf(
             &Settings::analyticsCollector,
             [](std::string_view s) {
                 return isAddressOf(s, {"http", "https"});
             },
             "must be an http or https address")},
    };
    return table;
}

// Takes HOME when it is set and not empty, else the home folder in the user's password entry;
// nothing when neither gives one.
std::optional<std::string> homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home);
    }
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    // A return of 0 with found still null means that the user has no entry, so both are tested.
    // pw_dir points into buf, which is why the path is copied into a string before returning.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return std::string(found->pw_dir);
    }
    return std::nullopt;
}

} // namespace

Result Result::success(Settings settings) {
    Result r;
    r.m_settings = std::move(settings);
    return r;
}

Result Result::failure(std::string message) {
    Result r;
    r.m_error = std::move(message);
    return r;
}

// Checks the settings text and builds the result. baseFolder is where a relative caFile starts;
// when it is empty, checkCaFile() uses the current folder.
Result parse(std::string_view text, const std::filesystem::path& baseFolder) {
    try {
        const auto value = json::parse(text);
        if (!value) {
            return Result::failure("settings are not valid JSON");
        }
        if (!value->is_object()) {
            return Result::failure("settings must be a JSON object");
        }
        Settings settings;
        const Context ctx{baseFolder};
        // The table is walked before the keys of the file, so a misspelt required key such as
        // "sitename" is reported as "siteName" missing. A misspelt optional one such as
        // "timeoutMS" gets past this loop and is caught by the next.
        for (const Rule& rule : rules()) {
            const Value* v = json::member(*value, rule.key);
            if (v == nullptr) {
                if (rule.required) {
                    return Result::failure(std::string("setting \"") + rule.key + "\" is missing");
                }
                continue;
            }
            // A check returns a text only when it refuses the value; it reads as the end of the
            // sentence begun here.
            if (auto problem = rule.check(*v, settings, ctx)) {
                return Result::failure(std::string("setting \"") + rule.key + "\" " + *problem);
            }
        }
        // Refusing unknown keys keeps a misspelt optional setting from being passed over in
        // silence with its default in force.
        for (const auto& [key, unused] : value->items()) {
            bool known = false;
            for (const Rule& rule : rules()) {
                known = known || key == rule.key;
            }
            if (!known) {
                return Result::failure("setting " + quoteKey(key) + " is not known (a misspelt name?)");
            }
        }
        return Result::success(std::move(settings));
    } catch (const std::exception&) {
        // Out of memory or a file system error while checking caFile.
        return Result::failure("settings could not be checked");
    }
}

// Reads the file and has parse() check it, putting the file's path in front of any message so that
// the user knows which file to correct.
Result load(const std::filesystem::path& path) {
    try {
        std::error_code ec;
        // Tested first because on Linux a folder can be opened like a file and fails only when
        // read, which would give a less clear message.
        if (fs::is_directory(path, ec)) {
            return Result::failure("settings file " + path.string() + " is a folder");
        }
        const std::string text = readFile(path, ec);
        if (ec) {
            return Result::failure("settings file " + path.string() + " cannot be read: " + ec.message());
        }
        fs::path folder = path.parent_path();
        // A bare name such as "settings.json" has no parent path; it lies in the current folder.
        if (folder.empty()) {
            folder = fs::current_path();
        }
        // The folder is made absolute so that caFile no longer depends on the current folder after
        // loading: "conf/settings.json" loaded from /srv with caFile "ca.pem" stores
        // "/srv/conf/ca.pem".
        Result r = parse(text, fs::absolute(folder));
        if (!r.ok()) {
            return Result::failure("settings file " + path.string() + ": " + r.error());
        }
        return r;
    } catch (const std::exception&) {
        return Result::failure("settings file " + path.string() + " could not be read");
    }
}

// Chooses a path without testing whether a file is there. XDG_CONFIG_HOME counts only when it is
// absolute; after it comes .config in the home folder, and last a bare file name, which means the
// current folder.
std::filesystem::path defaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg) / "pluvenar" / "settings.json";
    }
    if (auto home = homeFolder()) {
        return fs::path(*home) / ".config" / "pluvenar" / "settings.json";
    }
    return fs::path("settings.json");
}

// Lists the settings one per line. A new setting that must stay secret has to go through hidden()
// here, as this text would otherwise show it in full.
std::string redacted(const Settings& s) {
    std::ostringstream out;
    const auto hidden = [](const std::string& secret) {
        // Gives the length in place of the value: a valid access key shows as "(hidden, 57
        // characters)".
        return "(hidden, " + std::to_string(secret.size()) + " characters)";
    };
    out << "serviceHost: " << s.serviceHost << '\n'
        << "accessKey: " << hidden(s.accessKey) << '\n'
        << "quickSearchPass: " << hidden(s.quickSearchPass) << '\n'
        << "analyticsAccount: " << s.analyticsAccount << '\n'
        << "redirectBase: " << s.redirectBase << '\n'
        << "iosReviewLink: " << s.iosReviewLink << '\n'
        << "androidReviewLink: " << s.androidReviewLink << '\n'
        << "supportAddress: " << s.supportAddress << '\n'
        << "siteName: " << s.siteName << '\n'
        << "siteAddress: " << s.siteAddress << '\n'
        << "facebookSharePage: " << s.facebookSharePage << '\n'
        << "twitterTweetPage: " << s.twitterTweetPage << '\n'
        << "iosStoreShortLink: " << s.iosStoreShortLink << '\n'
        << "androidStoreShortLink: " << s.androidStoreShortLink << '\n'
        << "isAmazonApp: " << (s.isAmazonApp ? "true" : "false") << '\n'
        << "caFile: " << (s.caFile.empty() ? "(none)" : s.caFile) << '\n'
        << "timeoutMs: " << s.timeoutMs << '\n'
        << "maxReplyBytes: " << s.maxReplyBytes << '\n'
        << "analyticsCollector: " << (s.analyticsCollector.empty() ? "(none)" : s.analyticsCollector) << '\n';
    return out.str();
}

} // namespace pv::settings
