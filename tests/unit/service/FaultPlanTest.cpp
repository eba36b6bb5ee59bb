/*
 * Checks how fault rules are read from text and how a FaultPlan hands them out. The table feeds
 * parseFaultRule and compares family, mode, argument and remaining count. The plan tests then
 * build rules with the rule helper, store them with set and call take once per simulated request.
 * Since take spends counted rules, the order of those calls is part of each test.
 */
#include "service/FaultPlan.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace pv::service {
namespace {

// For refused text the fields after ok are placeholders: the test returns before reading them.
struct ParseCase {
    const char* text;
    bool ok;
    const char* family;
    FaultMode mode;
    long arg;
    // The number of requests still to be hit; no value means the fault lasts until it is cleared.
    std::optional<long> remaining;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\"";
    // A refused case stops here, since its remaining fields mean nothing.
    if (!c.ok) {
        *os << " is refused";
        return;
    }
    *os << " is " << c.family << " " << faultModeName(c.mode) << " arg " << c.arg
        << (c.remaining ? ", " + std::to_string(*c.remaining) + " left" : std::string(" until cleared"));
}

class ServiceFaultParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ServiceFaultParse, Parses) {
    const auto& c = GetParam();
    std::string error;
    const auto rule = parseFaultRule(c.text, error);
    // Must be fatal, because the accepted cases dereference the rule below.
    ASSERT_EQ(rule.has_value(), c.ok) << c.text << ": " << error;
    if (!c.ok) {
        // A refusal has to come with a reason.
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(rule->family, c.family);
    EXPECT_EQ(rule->fault.mode, c.mode);
    EXPECT_EQ(rule->fault.arg, c.arg);
    EXPECT_EQ(rule->fault.remaining, c.remaining);
}

// The text is family=mode, then an optional :argument and an optional @count. So
// "list_ads=large:3@1" gives Large with argument 3 for 1 request, while bare large takes 40 and
// bare delay 1000. Modes such as html refuse an argument, and a count of 0 is refused. The word
// closed is accepted for close. A count goes with refused for a single family but not for all, and
// badcert is accepted for all alone, without a count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceFaultParse,
    ::testing::Values(ParseCase{"list_mfg_ids=html", true, "list_mfg_ids", FaultMode::Html, 0, std::nullopt},
                      ParseCase{"all=delay:1500", true, "all", FaultMode::Delay, 1500, std::nullopt},
                      ParseCase{"all=delay", true, "all", FaultMode::Delay, 1000, std::nullopt},
                      ParseCase{"find_ammo=close@2", true, "find_ammo", FaultMode::Close, 0, 2},
                      ParseCase{"find_ammo=closed", true, "find_ammo", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"list_ads=large:3@1", true, "list_ads", FaultMode::Large, 3, 1},
                      ParseCase{"list_ads=large", true, "list_ads", FaultMode::Large, 40, std::nullopt},
                      ParseCase{"find_guns=empty", true, "find_guns", FaultMode::Empty, 0, std::nullopt},
                      ParseCase{"find_guns=blank", true, "find_guns", FaultMode::Blank, 0, std::nullopt},
                      ParseCase{"list_grains=invalid", true, "list_grains", FaultMode::Invalid, 0,
                                std::nullopt},
                      ParseCase{"list_calibers=cut", true, "list_calibers", FaultMode::Cut, 0, std::nullopt},
                      ParseCase{"list_bullet_calibers=error", true, "list_bullet_calibers", FaultMode::Error,
                                0, std::nullopt},
                      ParseCase{"all=refused", true, "all", FaultMode::Refused, 0, std::nullopt},
                      ParseCase{"find_ammo=refused@1", true, "find_ammo", FaultMode::Refused, 0, 1},
                      ParseCase{"all=refused@1", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"all=badcert", true, "all", FaultMode::BadCert, 0, std::nullopt},
                      ParseCase{"all=badcert@1", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"find_ammo=badcert", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"list_everything=html", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"list_mfg_ids=explode", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"list_mfg_ids", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"=html", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"list_mfg_ids=html:5", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"all=delay:", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"all=delay:-5", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"all=delay:5s", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"all=html@0", false, "", FaultMode::Close, 0, std::nullopt},
                      ParseCase{"all=html@", false, "", FaultMode::Close, 0, std::nullopt}),
    [](const auto& info) { return testing::caseName(info.param.text); });

// Shorthand for text that is known to parse; the plan tests use it to fill their plans.
FaultRule rule(const char* text) {
    std::string error;
    auto s = parseFaultRule(text, error);
    EXPECT_TRUE(s) << error;
    return *s;
}

TEST(ServiceFaultPlan, FamilyFaultBeforeAllAndCountedDown) {
    FaultPlan plan;
    plan.set(rule("all=delay:10"));
    plan.set(rule("list_mfg_ids=html@2"));
    // The family's own rule wins over "all" although "all" was set first. This take spends the
    // first of its two requests.
    EXPECT_EQ(plan.take("list_mfg_ids")->mode, FaultMode::Html);
    // A family without a rule of its own gets the one for "all", and the html count stays
    // untouched.
    EXPECT_EQ(plan.take("list_shot_sizes")->mode, FaultMode::Delay);
    EXPECT_EQ(plan.take("list_mfg_ids")->mode, FaultMode::Html);
    // Its two requests spent, the family falls back to "all".
    EXPECT_EQ(plan.take("list_mfg_ids")->mode, FaultMode::Delay);
    plan.clear();
    // clear removes the rule for "all" as well, so there is nothing to fall back to.
    EXPECT_FALSE(plan.take("list_mfg_ids"));
}

TEST(ServiceFaultPlan, OnceAppliesToOneRequest) {
    FaultPlan plan;
    plan.set(rule("find_ammo=close@1"));
    // A request of another family finds no rule and does not use up the single close.
    EXPECT_FALSE(plan.take("find_guns"));
    EXPECT_TRUE(plan.take("find_ammo"));
    EXPECT_FALSE(plan.take("find_ammo"));
    // A spent rule also vanishes from the description, not just from take.
    EXPECT_TRUE(plan.describe().empty());
}

TEST(ServiceFaultPlan, UnknownFamilyMeetsOnlyAll) {
    FaultPlan plan;
    plan.set(rule("find_ammo=html"));
    // The empty string stands for a request whose family is not known. A rule for one family must
    // not reach it, but a rule for "all" does.
    EXPECT_FALSE(plan.take(""));
    plan.set(rule("all=empty"));
    EXPECT_EQ(plan.take("")->mode, FaultMode::Empty);
}

TEST(ServiceFaultPlan, RefusingAllOnlyForAll) {
    FaultPlan plan;
    plan.set(rule("find_ammo=refused"));
    EXPECT_FALSE(plan.refusingAll());
    plan.set(rule("all=refused"));
    EXPECT_TRUE(plan.refusingAll());
    // A new rule for "all" replaces the old one, so refusing stops without a call to clear.
    plan.set(rule("all=html"));
    EXPECT_FALSE(plan.refusingAll());
    EXPECT_FALSE(plan.strangerCert());
    plan.set(rule("all=badcert"));
    EXPECT_TRUE(plan.strangerCert());
    // Both questions look at the one rule for "all", so at most one of them is true at a time.
    EXPECT_FALSE(plan.refusingAll());
    plan.clear();
    EXPECT_FALSE(plan.strangerCert());
}

TEST(ServiceFaultPlan, ControlPartsCheckedLikeTheCommandLine) {
    std::string error;
    // Here the family, mode, argument and count arrive as separate strings instead of one text.
    // The refused calls have a count that is no number, an empty family and an empty mode.
    EXPECT_TRUE(makeFaultRule("list_ads", "delay", "250", "3", error));
    EXPECT_FALSE(makeFaultRule("list_ads", "delay", "250", "x", error));
    EXPECT_FALSE(makeFaultRule("", "html", "", "", error));
    EXPECT_FALSE(makeFaultRule("list_ads", "", "", "", error));
}

} // namespace
} // namespace pv::service
