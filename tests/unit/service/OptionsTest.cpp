/*
 * Checks the service's command-line parser by handing it argument lists and looking at the options
 * and error text it fills in. A small wrapper drops the help flag for tests that have no use for
 * it; the help test calls the parser itself. Each case starts from fresh options, so a field no
 * argument names still holds its default.
 */
#include "service/Service.h"

#include <gtest/gtest.h>

namespace pv::service {
namespace {

bool parse(const std::vector<std::string>& args, ServiceOptions& options, std::string& error) {
    bool help = false;
    return parseServiceOptions(args, options, help, error);
}

TEST(ServiceOptions, ReadsEveryOption) {
    ServiceOptions o;
    std::string error;
    // Values come both as the next argument and after an equals sign. Only the first equals sign
    // ends the option name, so --fault=all=delay:20@3 gives family all, argument 20 and a
    // remaining count of 3.
    ASSERT_TRUE(parse({"--port", "8443", "--http-port=8080", "--state", "/tmp/s", "--key-file", "k.json",
                       "--settings-out", "out.json", "--fault", "list_ads=html", "--fault=all=delay:20@3",
                       "--seed", "7"},
                      o, error))
        << error;
    EXPECT_EQ(o.port, 8443);
    EXPECT_EQ(o.httpPort, 8080);
    EXPECT_EQ(o.stateDir, "/tmp/s");
    EXPECT_EQ(o.keyFile, "k.json");
    EXPECT_EQ(o.settingsOut, "out.json");
    // Fatal, because the checks below index the second fault.
    ASSERT_EQ(o.faults.size(), 2u);
    EXPECT_EQ(o.faults[1].family, "all");
    EXPECT_EQ(o.faults[1].fault.arg, 20);
    EXPECT_EQ(o.faults[1].fault.remaining, 3);
    EXPECT_EQ(o.seed, 7u);
}

TEST(ServiceOptions, DefaultsPickFreePorts) {
    ServiceOptions o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.httpPort, 0);
    EXPECT_EQ(o.seed, kDefaultSeed);
}

TEST(ServiceOptions, RejectsBadInput) {
    // 70000 is above the highest port, 65535, and 80a shows that a number with trailing text is
    // refused whole. A new case needs at least one argument, as the failure message reads
    // args.front().
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--port"},
                                                                                      {"--port", "70000"},
                                                                                      {"--port", "-1"},
                                                                                      {"--port", "80a"},
                                                                                      {"--fault", "nothing"},
                                                                                      {"--seed", "x"},
                                                                                      {"--verbose"},
                                                                                      {"--state="}}) {
        ServiceOptions o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << args.front();
        EXPECT_FALSE(error.empty());
    }
}

TEST(ServiceOptions, Help) {
    ServiceOptions o;
    bool help = false;
    std::string error;
    EXPECT_TRUE(parseServiceOptions({"--help"}, o, help, error));
    EXPECT_TRUE(help);
}

} // namespace
} // namespace pv::service
