/*
 * Feeds settings text and files to the parser and checks the values, the defaults and the exact
 * wording of refusals. Most tests start from one complete valid object, change or remove a member,
 * turn it back into text and parse that, so a failure points at the one change. Tables hold the
 * refused and the accepted forms of each setting. Tests that need real files make them in a
 * temporary directory that is removed when the test ends. Two rules run through the error checks:
 * a message names the setting at fault, and it does not show the value.
 */
#include "platform/settings/Settings.h"

#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using pv::json::Value;
using pv::settings::Settings;

namespace {

// The refused forms in kMalformed are handwritten variants of this text, cut, lengthened or with
// one character replaced, so they do not follow a change made here.
const std::string kAccessKey = "Ab5oRd2oGn1nLv5pHl2xYq2yCy3eJd0tEy9rSx3mHf9wMq0lJv5yDc6vJ"; // 57
const std::string kPass = "Qs7Pass9Xy2";                                                    // 11

// Every setting in a valid form.
Value validSettings() {
    // The raw strings end right after the JSON quote that opens a value and resume with the quote
    // that closes it. The constants are pasted in without escaping, so they must not hold quotes
    // or backslashes.
    return Value::parse(R"({
        "serviceHost": "127.0.0.1:8443",
        "accessKey": ")" +
                        kAccessKey + R"(",
        "quickSearchPass": ")" +
                        kPass + R"(",
        "analyticsAccount": "UA-1234567-1",
        "redirectBase": "http://www.example.test/r/",
        "iosReviewLink": "https://apps.example.test/app/id123456?action=write-review",
        "androidReviewLink": "https://play.example.test/store/apps/details?id=com.example.pluvenar&reviewId=0",
        "supportAddress": "support@example.test",
        "siteName": "Pluvenar.com",
        "siteAddress": "http://www.example.test",
        "facebookSharePage": "https://www.facebook.example.test/sharer/sharer.php",
        "twitterTweetPage": "https://twitter.example.test/intent/tweet",
        "iosStoreShortLink": "http://ios.example.test/pv",
        "androidStoreShortLink": "https://and.example.test/pv",
        "isAmazonApp": false
    })");
}

// Goes through text so that the real entry point is tested, JSON reading included. With the
// default base no folder is given for a relative caFile, so tests using this pass absolute paths.
pv::settings::Result parseValue(const Value& v, const fs::path& base = {}) {
    return pv::settings::parse(pv::json::stringify(v), base);
}

// The settings text with one member written as `rawJson` exactly: stringify writes 30000.0 as
// 30000, as JavaScript does, and the file's own spelling is what is under test.
pv::settings::Result parseWithRawMember(Value v, const std::string& key, const std::string& rawJson) {
    // Removed first, or the text would hold the key twice.
    v.erase(key);
    std::string text = pv::json::stringify(v);
    // Inserts just before the closing brace: {"a":1} with timeoutMs and 30000.0 becomes
    // {"a":1,"timeoutMs":30000.0}. The leading comma needs at least one other member to be left in
    // the object.
    text.insert(text.size() - 1, ",\"" + key + "\":" + rawJson);
    return pv::settings::parse(text, {});
}

// Holds the same keys as validSettings(). The optional ones, caFile, timeoutMs, maxReplyBytes and
// analyticsCollector, are in neither.
const std::vector<std::string> kRequired = {"serviceHost",       "accessKey",
                                            "quickSearchPass",   "analyticsAccount",
                                            "redirectBase",      "iosReviewLink",
                                            "androidReviewLink", "supportAddress",
                                            "siteName",          "siteAddress",
                                            "facebookSharePage", "twitterTweetPage",
                                            "iosStoreShortLink", "androidStoreShortLink",
                                            "isAmazonApp"};

// Owns a fresh directory for the life of one test and deletes it with all its content, also when
// an ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // Not const, as mkdtemp writes the final name over the X characters in this buffer.
        std::string t = (fs::temp_directory_path() / "pv-settings-XXXXXX").string();
        m_path = ::mkdtemp(t.data());
    }
    ~TempDir() {
        // The error_code form reports failure without throwing for it; an exception leaving a
        // destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    fs::path write(const std::string& name, const std::string& text) const {
        // Lets a name contain folders, such as conf/ca/extra.pem. Folders that already exist are
        // no error.
        fs::create_directories((m_path / name).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(m_path / name, std::ios::binary) << text;
        return m_path / name;
    }

private:
    fs::path m_path;
};

// Has the PEM begin and end lines but no real certificate between them, which is enough for the
// tests that expect a caFile to be accepted.
const char* kPem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

TEST(Settings, ValidFileGivesEveryValueAndTheDefaults) {
    const auto r = parseValue(validSettings());
    ASSERT_TRUE(r.ok()) << r.error();
    const Settings& s = r.settings();
    EXPECT_EQ(s.serviceHost, "127.0.0.1:8443");
    EXPECT_EQ(s.accessKey, kAccessKey);
    EXPECT_EQ(s.quickSearchPass, kPass);
    EXPECT_EQ(s.analyticsAccount, "UA-1234567-1");
    EXPECT_EQ(s.redirectBase, "http://www.example.test/r/");
    EXPECT_EQ(s.iosReviewLink, "https://apps.example.test/app/id123456?action=write-review");
    EXPECT_EQ(s.androidReviewLink,
              "https://play.example.test/store/apps/details?id=com.example.pluvenar&reviewId=0");
    EXPECT_EQ(s.supportAddress, "support@example.test");
    EXPECT_EQ(s.siteName, "Pluvenar.com");
    EXPECT_EQ(s.siteAddress, "http://www.example.test");
    EXPECT_EQ(s.facebookSharePage, "https://www.facebook.example.test/sharer/sharer.php");
    EXPECT_EQ(s.twitterTweetPage, "https://twitter.example.test/intent/tweet");
    EXPECT_EQ(s.iosStoreShortLink, "http://ios.example.test/pv");
    EXPECT_EQ(s.androidStoreShortLink, "https://and.example.test/pv");
    EXPECT_FALSE(s.isAmazonApp);
    // The input leaves out the four optional settings, so the rest are defaults; 16777216 is 16 *
    // 1024 * 1024.
    EXPECT_EQ(s.caFile, "");
    EXPECT_EQ(s.timeoutMs, 30000);
    EXPECT_EQ(s.maxReplyBytes, 16777216);
    EXPECT_EQ(s.analyticsCollector, "");
}

TEST(Settings, OptionalSettingsAreTaken) {
    TempDir dir;
    const fs::path ca = dir.write("certs/ca.pem", kPem);
    Value v = validSettings();
    v["isAmazonApp"] = true;
    // An absolute path, as no base folder is passed to the parser here.
    v["caFile"] = ca.string();
    v["timeoutMs"] = 1500;
    v["maxReplyBytes"] = 1;
    v["analyticsCollector"] = "http://127.0.0.1:8080/collect";
    const auto r = parseValue(v);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r.settings().isAmazonApp);
    EXPECT_EQ(r.settings().caFile, ca.string());
    EXPECT_EQ(r.settings().timeoutMs, 1500);
    EXPECT_EQ(r.settings().maxReplyBytes, 1);
    EXPECT_EQ(r.settings().analyticsCollector, "http://127.0.0.1:8080/collect");
}

// Removes one key at a time from a valid object, so nothing else can be the cause, and compares
// the whole message.
TEST(Settings, EachMissingRequiredSettingIsNamed) {
    for (const auto& key : kRequired) {
        SCOPED_TRACE(key);
        Value v = validSettings();
        v.erase(key);
        const auto r = parseValue(v);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "setting \"" + key + "\" is missing");
    }
}

// One setting and one spelling of its value. FormsAtTheEdgesAreAccepted uses the same type for
// values that must pass.
struct Malformed {
    const char* key;
    const char* json; // the value, as JSON text
};

// Each setting in forms it must refuse; the message names the setting and never shows the value.
const std::vector<Malformed> kMalformed = {
    {"serviceHost", "\"\""},
    {"serviceHost", "\"https://api.example.test\""},
    {"serviceHost", "\"api.example.test/path\""},
    {"serviceHost", "\"api.example.test:\""},
    {"serviceHost", "\"api.example.test:0\""},
    {"serviceHost", "\"api.example.test:65536\""},
    {"serviceHost", "\"api.example.test:84a3\""},
    {"serviceHost", "\"user@api.example.test\""},
    {"serviceHost", "\"api..example.test\""},
    {"serviceHost", "\"-api.example.test\""},
    {"serviceHost", "\"api example.test\""},
    {"serviceHost", "\"api.example.test?x=1\""},
    {"serviceHost", "\"[::1]:8443\""},
    {"serviceHost", "8443"},
    {"accessKey", "\"Ab3dEf6hIj9kLm2oPq5sTu8wXy1zAb4dEf7hIj0kLm3oPq6sTu9wXy2z\""},      // 56
    {"accessKey", "\"Ab5oRd2oGn1nLv5pHl2xYq2yCy3eJd0tEy9rSx3mHf9wMq0lJv5yDc6vJB\""},    // 58
    {"accessKey", "\"Ab3dEf6hIj9kLm2oPq5sTu8wXy1zAb4dEf7hIj0kLm3oPq6sTu9wXy2-A\""},     // 57 with "-"
    {"accessKey", "\"Ab3dEf6hIj9kLm2oPq5sTu8wXy1zAb4dEf7hIj0kLm3oPq6sTu9wXy2\u00e9\""}, // non-ASCII
    {"accessKey", "null"},
    {"quickSearchPass", "\"Qs7Pass9Xy\""},
    {"quickSearchPass", "\"Qs7Pass9Xy23\""},
    {"quickSearchPass", "\"Qs7Pass 9Xy\""},
    {"quickSearchPass", "12345678901"},
    {"analyticsAccount", "\"UA-123456-1\""},
    {"analyticsAccount", "\"ua-1234567-1\""},
    {"analyticsAccount", "\"UA-1234567-12\""},
    {"analyticsAccount", "\"UA_1234567-1\""},
    {"analyticsAccount", "\"U1-1234567-1\""},
    {"analyticsAccount", "\"UA-12345a7-1\""},
    {"redirectBase", "\"https://www.example.test/r/\""},
    {"redirectBase", "\"http://www.example.test/r\""},
    {"redirectBase", "\"http://www.example.test\""},
    {"redirectBase", "\"http:///r/\""},
    {"redirectBase", "\"http://www.example.test/r/?x=/\""},
    {"redirectBase", "\"www.example.test/r/\""},
    {"iosReviewLink", "\"http://apps.example.test/app/id1\""},
    {"iosReviewLink", "\"https://\""},
    {"iosReviewLink", "\"https://apps.example.test/app id\""},
    {"androidReviewLink", "\"https://play.example.test/details?id=com.example\""},
    {"androidReviewLink", "\"https://play.example.test/details?reviewId=0&id=com.example\""},
    {"androidReviewLink", "\"https://play.example.test/details?id=&reviewId=0\""},
    {"androidReviewLink", "\"https://play.example.test/details?id=com.example&reviewId=1\""},
    {"androidReviewLink", "\"http://play.example.test/details?id=com.example&reviewId=0\""},
    {"androidReviewLink", "\"https://play.example.test/details#id=com.example&reviewId=0\""},
    {"supportAddress", "\"support.example.test\""},
    {"supportAddress", "\"support@localhost\""},
    {"supportAddress", "\"@example.test\""},
    {"supportAddress", "\"a@b@example.test\""},
    {"supportAddress", "\"sup port@example.test\""},
    {"supportAddress", "\"support@example.test?cc=x\""},
    {"supportAddress", "\"sup&port@example.test\""},
    {"supportAddress", "\".support@example.test\""},
    {"supportAddress", "\"mailto:support@example.test\""},
    {"siteName", "\"\""},
    {"siteName", "[\"Pluvenar.com\"]"},
    {"siteAddress", "\"ftp://www.example.test\""},
    {"siteAddress", "\"www.example.test\""},
    {"facebookSharePage", "\"http://www.facebook.example.test/sharer/sharer.php\""},
    {"twitterTweetPage", "\"http://twitter.example.test/intent/tweet\""},
    {"iosStoreShortLink", "\"itms-apps://ios.example.test/pv\""},
    {"androidStoreShortLink", "\"market://details?id=com.example\""},
    {"isAmazonApp", "\"false\""},
    {"isAmazonApp", "0"},
    {"caFile", "\"\""},
    {"caFile", "\"/no/such/ca.pem\""},
    {"caFile", "7"},
    {"timeoutMs", "0"},
    {"timeoutMs", "-1"},
    {"timeoutMs", "1.5"},
    {"timeoutMs", "30000.0"},
    {"timeoutMs", "\"30000\""},
    {"timeoutMs", "2147483648"},
    {"timeoutMs", "true"},
    {"maxReplyBytes", "0"},
    {"maxReplyBytes", "-16"},
    {"maxReplyBytes", "1e6"},
    {"maxReplyBytes", "18446744073709551615"},
    {"analyticsCollector", "\"\""},
    {"analyticsCollector", "\"file:///tmp/collect\""},
    {"analyticsCollector", "\"collector.example.test\""},
};

TEST(Settings, EachMalformedSettingIsNamedWithoutItsValue) {
    for (const auto& c : kMalformed) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.json);
        Value v = validSettings();
        // The parsed value stays in v for the check on the message below. parseWithRawMember works
        // on its own copy and puts the raw spelling in, which keeps 30000.0 and 1e6 as written.
        v[c.key] = Value::parse(c.json);
        const auto r = parseWithRawMember(v, c.key, c.json);
        ASSERT_FALSE(r.ok());
        // rfind with position 0 can match only at the start, so this tests for a prefix. The words
        // "must be" tell a malformed setting from one that is missing.
        EXPECT_EQ(r.error().rfind("setting \"" + std::string(c.key) + "\" must be", 0), 0u) << r.error();
        // ("false" is part of the form's own wording.)
        if (v[c.key].is_string() && v[c.key].get<std::string>().size() > 5) {
            // The length test above also keeps out empty strings, which find would report as
            // present in any message.
            EXPECT_EQ(r.error().find(v[c.key].get<std::string>()), std::string::npos)
                << "the message shows the value: " << r.error();
        }
    }
}

TEST(Settings, FormsAtTheEdgesAreAccepted) {
    // These sit just inside limits whose other side is in kMalformed: port 65535 passes and 65536
    // does not, and a timeout of 2147483647 passes while 2147483648 does not. The
    // androidReviewLink row shows that other parameters may stand before, between and after id and
    // reviewId, although id must come first.
    const std::vector<Malformed> valid = {
        {"serviceHost", "\"api.example.test\""},
        {"serviceHost", "\"localhost\""},
        {"serviceHost", "\"service-1.example.test:65535\""},
        {"serviceHost", "\"127.0.0.1:1\""},
        {"redirectBase", "\"http://127.0.0.1:8080/\""},
        {"androidReviewLink", "\"https://play.example.test/d?hl=en&id=com.example&x=1&reviewId=0&y=2\""},
        {"supportAddress", "\"first.last+app_support-1@mail.example.test\""},
        {"siteName", "\"Pluvenar\""},
        {"siteAddress", "\"https://www.example.test/about?x=1#top\""},
        {"isAmazonApp", "true"},
        {"timeoutMs", "1"},
        {"timeoutMs", "2147483647"},
        {"maxReplyBytes", "9223372036854775807"},
        {"analyticsCollector", "\"https://collect.example.test/pv?site=1\""},
    };
    for (const auto& c : valid) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.json);
        Value v = validSettings();
        v[c.key] = Value::parse(c.json);
        const auto r = parseWithRawMember(v, c.key, c.json);
        EXPECT_TRUE(r.ok()) << r.error();
    }
}

TEST(Settings, SecretsNeverShowInAnyMessage) {
    // The secrets put where they do not belong: the messages name the setting only.
    for (const char* key : {"serviceHost", "siteAddress", "redirectBase", "supportAddress", "caFile"}) {
        SCOPED_TRACE(key);
        Value v = validSettings();
        // Both secrets in one value, so a message that quoted it would show them. Each of the keys
        // refuses this text; the space alone breaks the address forms, and for caFile no such file
        // exists.
        v[key] = kAccessKey + " " + kPass;
        const auto r = parseValue(v);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().find(kAccessKey), std::string::npos) << r.error();
        EXPECT_EQ(r.error().find(kPass), std::string::npos) << r.error();
    }
    // The second half covers the description of accepted settings: secrets are replaced by their
    // length, while ordinary values such as serviceHost stay readable.
    const auto r = parseValue(validSettings());
    ASSERT_TRUE(r.ok());
    const std::string described = pv::settings::redacted(r.settings());
    EXPECT_EQ(described.find(kAccessKey), std::string::npos);
    EXPECT_EQ(described.find(kPass), std::string::npos);
    EXPECT_NE(described.find("accessKey: (hidden, 57 characters)"), std::string::npos);
    EXPECT_NE(described.find("serviceHost: 127.0.0.1:8443"), std::string::npos);
}

TEST(Settings, FirstFaultInTableOrderIsTheOneReported) {
    // Three faults at once: one setting missing, one malformed and one out of range.
    // quickSearchPass comes before the other two in the table, so a missing setting does not take
    // priority over an earlier malformed one.
    Value v = validSettings();
    v.erase("isAmazonApp");
    v["quickSearchPass"] = "short";
    v["timeoutMs"] = 0;
    EXPECT_EQ(parseValue(v).error().rfind("setting \"quickSearchPass\"", 0), 0u);
}

TEST(Settings, UnknownSettingIsRefusedAndNamed) {
    Value v = validSettings();
    // Differs from timeoutMs only in the case of the last letter, so names are matched
    // case-sensitively.
    v["timeoutMS"] = 5000; // a typo would otherwise leave the default silently
    const auto r = parseValue(v);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "setting \"timeoutMS\" is not known (a misspelt name?)");

    Value w = validSettings();
    // stringify escapes the line break and the parser restores it, so the key reaches the message
    // code with a real newline in it.
    w["bad\nkey"] = 1;
    EXPECT_EQ(parseValue(w).error().find('\n'), std::string::npos) << "a key cannot break the message line";
}

TEST(Settings, TextThatIsNotAJsonObjectIsRefused) {
    // Some of these are not JSON at all, while [] and "settings" are valid JSON of the wrong kind.
    // The last two show that a trailing comma and a comment are refused as well.
    for (const char* text : {"", "{", "[]", "\"settings\"", "{\"serviceHost\": \"a\",}", "// x\n{}"}) {
        SCOPED_TRACE(text);
        const auto r = pv::settings::parse(text);
        ASSERT_FALSE(r.ok());
        EXPECT_FALSE(r.error().empty());
    }
}

TEST(Settings, LoadNamesTheFileAndTakesARelativeCaFileFromItsFolder) {
    TempDir dir;
    dir.write("conf/ca/extra.pem", kPem);
    Value v = validSettings();
    // Relative to conf, the folder of settings.json, and not to the working directory: it has to
    // resolve to conf/ca/extra.pem under the temporary directory.
    v["caFile"] = "ca/extra.pem";
    const fs::path file = dir.write("conf/settings.json", pv::json::stringify(v));
    const auto r = pv::settings::load(file);
    ASSERT_TRUE(r.ok()) << r.error();
    // Compared as paths, so repeated separators make no difference.
    EXPECT_EQ(fs::path(r.settings().caFile), dir.path() / "conf/ca/extra.pem");

    const auto missing = pv::settings::load(dir.path() / "nope.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find((dir.path() / "nope.json").string()), std::string::npos)
        << missing.error();

    // A path that exists but is a directory must give an error result too.
    const auto folder = pv::settings::load(dir.path());
    EXPECT_FALSE(folder.ok());

    // v still has its relative caFile, and from the top folder ca/extra.pem does not exist. The
    // file therefore has two faults, and the check below relies on siteName being reported before
    // caFile.
    v.erase("siteName");
    const fs::path bad = dir.write("bad.json", pv::json::stringify(v));
    const auto r2 = pv::settings::load(bad);
    ASSERT_FALSE(r2.ok());
    // load puts the file's path in front of the same message that parse gives.
    EXPECT_EQ(r2.error(), "settings file " + bad.string() + ": setting \"siteName\" is missing");
}

TEST(Settings, CaFileMustHoldAPemCertificate) {
    TempDir dir;
    // The file exists and can be read, so only its content can be the reason for the refusal.
    const fs::path notPem = dir.write("key.txt", "just some text");
    Value v = validSettings();
    v["caFile"] = notPem.string();
    const auto r = parseValue(v);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("setting \"caFile\"", 0), 0u) << r.error();
}

TEST(Settings, DefaultPathFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, which may invalidate the text that getenv returned. After
    // this, old is only tested for null.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/etc/xdg-test", 1);
    EXPECT_EQ(pv::settings::defaultPath(), fs::path("/etc/xdg-test/pluvenar/settings.json"));
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // The fallback is built from HOME, so without a usable one there is nothing to compare with.
    if (home != nullptr && home[0] != '\0') {
        EXPECT_EQ(pv::settings::defaultPath(), fs::path(home) / ".config/pluvenar/settings.json");
        ::setenv("XDG_CONFIG_HOME", "not/absolute", 1);
        // A relative XDG_CONFIG_HOME counts as if it were not set, giving the same path as above.
        EXPECT_EQ(pv::settings::defaultPath(), fs::path(home) / ".config/pluvenar/settings.json");
    }
    // The environment belongs to the whole process, so later tests would see the change. Testing
    // old and not saved keeps a variable that was set but empty apart from one that was not set.
    if (old) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
