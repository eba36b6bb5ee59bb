/*
 * Covers the making, checking, saving and loading of the access key and the quick search pass. Two
 * tables drive the pure checks: isAlphanumeric on text and length, and checkAccess on a header and
 * a query. The file tests write into a TempDir of their own, which removes its files when the test
 * ends. A failed load must return nothing and, for malformed content, also set an error text.
 */
#include "service/Credentials.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::service {
namespace {

// Owns a fresh directory for one test. The destructor deletes just the file names it lists, and
// rmdir refuses a directory that still holds files, so a test that writes another name must add it
// there.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/pv-service-unit-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() {
        for (const char* f : {"/keys.json", "/bad.json"}) {
            ::unlink((m_path + f).c_str());
        }
        ::rmdir(m_path.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

TEST(ServiceCredentials, RandomTextIsAlphanumericAndFresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string key = randomAlphanumeric(kAccessKeyLength);
        EXPECT_TRUE(isAlphanumeric(key, kAccessKeyLength)) << key;
        // insert reports false for a key already in the set, so a repeat among the 20 keys fails
        // here.
        EXPECT_TRUE(seen.insert(key).second);
    }
    // Every character class turns up over a few thousand draws.
    const std::string many = randomAlphanumeric(4000);
    // Drawn evenly from 62 letters and digits, each character is expected about 64 times in 4000
    // draws, so an absent class points to a wrong range rather than bad luck.
    EXPECT_NE(many.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    EXPECT_NE(many.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    EXPECT_NE(many.find_first_of("0123456789"), std::string::npos);
    EXPECT_NE(many.find('9'), std::string::npos); // the alphabet's last character
}

struct FormCase {
    const char* name;
    const char* text;
    // The exact length required, not an upper limit: 10 or 12 characters fail against 11.
    std::size_t length;
    bool ok;
};
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << "\" of length " << c.length << (c.ok ? " passes" : " fails");
}

class ServiceCredentialForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ServiceCredentialForm, Checks) {
    EXPECT_EQ(isAlphanumeric(GetParam().text, GetParam().length), GetParam().ok) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceCredentialForm,
                         ::testing::Values(FormCase{"Exact", "Ab3dE6gH9jK", 11, true},
                                           FormCase{"OneShort", "Ab3dE6gH9j", 11, false},
                                           FormCase{"OneLong", "Ab3dE6gH9jKL", 11, false},
                                           FormCase{"Dash", "Ab3dE6gH9j-", 11, false},
                                           FormCase{"Space", "Ab3dE6gH9j ", 11, false},
                                           FormCase{"EmptyOfLengthZero", "", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AccessCase {
    const char* name;
    // Without a value the request has no header at all, which is a different case from a header
    // with empty text.
    std::optional<std::string> header;
    const char* query;
    Access access;
};
const char* accessName(Access access) {
    // There is no default label, so compilers that check switches over enums can warn when a new
    // Access value is not handled here.
    switch (access) {
    case Access::Granted:
        return "granted";
    case Access::BadKey:
        return "bad key";
    case Access::BadPass:
        return "bad pass";
    }
    return "unknown";
}
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name << ": header " << (c.header ? ::testing::PrintToString(*c.header) : "none") << ", query \""
        << c.query << "\" is " << accessName(c.access);
}

class ServiceAccess : public ::testing::TestWithParam<AccessCase> {};

// The key is 57 equal characters, so the table can build a near miss by changing or dropping the
// last one.
const Credentials kCredentials{std::string(57, 'k'), "Ab3dE6gH9jK"};

TEST_P(ServiceAccess, Checks) {
    const auto& c = GetParam();
    EXPECT_EQ(checkAccess(kCredentials, c.header, Query::parse(c.query)), c.access) << c.name;
}

// A query without pw needs just the key, while a pw that is present but empty counts as wrong. The
// pass is compared with case, as wrong_pass differs in its first letter alone. In pass_without_key
// the pass is right and the answer is still BadKey, so the key decides first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceAccess,
    ::testing::Values(AccessCase{"key", std::string(57, 'k'), "list_mfg_ids=1", Access::Granted},
                      AccessCase{"no_header", std::nullopt, "list_mfg_ids=1", Access::BadKey},
                      AccessCase{"empty_header", std::string(), "list_mfg_ids=1", Access::BadKey},
                      AccessCase{"wrong_key", std::string(56, 'k') + "K", "list_mfg_ids=1", Access::BadKey},
                      AccessCase{"key_prefix", std::string(56, 'k'), "list_mfg_ids=1", Access::BadKey},
                      AccessCase{"pass", std::string(57, 'k'),
                                 "find_ammo=1&gun=rifle&caliber_id=45&pw=Ab3dE6gH9jK", Access::Granted},
                      AccessCase{"wrong_pass", std::string(57, 'k'),
                                 "find_ammo=1&gun=rifle&caliber_id=45&pw=ab3dE6gH9jK", Access::BadPass},
                      AccessCase{"empty_pass", std::string(57, 'k'), "find_ammo=1&pw=", Access::BadPass},
                      AccessCase{"pass_without_key", std::nullopt, "find_ammo=1&pw=Ab3dE6gH9jK",
                                 Access::BadKey}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceCredentials, SavedFileLoadsBackAndIsPrivate) {
    TempDir dir;
    const std::string path = dir.path() + "/keys.json";
    const auto made = generateCredentials();
    ASSERT_TRUE(made);
    std::string error;
    ASSERT_TRUE(saveCredentials(path, *made, error)) << error;
    // The struct keyword is required, because the function stat hides the type of the same name.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps the permission bits; 0600 lets the owner
    // read and write and gives nobody else access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto loaded = loadCredentials(path, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->accessKey, made->accessKey);
    EXPECT_EQ(loaded->pass, made->pass);
}

TEST(ServiceCredentials, RejectsMalformedKeyFiles) {
    TempDir dir;
    const std::string path = dir.path() + "/bad.json";
    // In turn: no JSON, JSON that is not an object, a key that is too short, a pass of the right
    // length with a character that is not allowed, and a file without the pass.
    for (const std::string& content :
         {std::string("not json"), std::string("[]"),
          std::string(R"({"accessKey":"short","quickSearchPass":"Ab3dE6gH9jK"})"),
          R"({"accessKey":")" + std::string(57, 'a') + R"(","quickSearchPass":"Ab3dE6gH9j!"})",
          R"({"accessKey":")" + std::string(57, 'a') + R"("})"}) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is loaded. Opening it truncates the previous content, so one path
        // serves all cases.
        std::ofstream(path) << content;
        std::string error;
        EXPECT_FALSE(loadCredentials(path, error)) << content;
        EXPECT_FALSE(error.empty());
        // The message names the problem, never the secret.
        EXPECT_EQ(error.find(std::string(57, 'a')), std::string::npos);
    }
    std::string error;
    EXPECT_FALSE(loadCredentials(dir.path() + "/missing.json", error));
}

} // namespace
} // namespace pv::service
