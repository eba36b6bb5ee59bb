/*
 * Feeds JSON replies, written as literals, to the refCatalog functions and compares the lists
 * derived from them. Records arrive in groups, and both the reply and a group may be an array or
 * an object, so the cases mix the two shapes. The bullet caliber functions can also give no value
 * at all, which the tests keep apart from a value with empty lists. Order is part of what is
 * checked, since the vectors are compared element by element.
 */
#include "app/shell/refCatalog.h"

#include <gtest/gtest.h>

namespace rc = app::refCatalog;
using Strings = std::vector<std::string>;

namespace {
// Text that does not parse is reported as a non-fatal failure and replaced by a default Value, so
// the caller's own checks still run and no empty optional is read.
pv::json::Value parse(const std::string& text) {
    auto v = pv::json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(pv::json::Value());
}
} // namespace

// A label is sorted by its wording, but aliases go to the cartridge list whichever list their
// label went to: 22-250 follows a diameter label and "any" a generic one. The second group is an
// object, and its record comes after those of the first group.
TEST(BulletCalibers, SortsLabelsAndAliasesIntoTheThreeLists) {
    auto lists = rc::deriveBulletCalibers(parse(R"([
        [{"caliber_id":"1","label":".224 diam.","aliases":["22-250"]},
         {"caliber_id":"2","label":"Pistol unspecified diam.","aliases":["any"]},
         {"caliber_id":"3","label":"","aliases":["hidden alias"]}],
        {"a":{"caliber_id":"4","label":"6.5 \"Creed\"","aliases":["6.5CM","6.5 Creedmoor"]}}
    ])"));
    // The checks below dereference the optional, so the test must stop here when there is none.
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->diameter, Strings{".224 diam."});
    // Both words: the generic list wins.
    EXPECT_EQ(lists->generic, Strings{"Pistol unspecified diam."});
    // A record's label goes before its aliases; an empty label drops its aliases; quotes stay.
    EXPECT_EQ(lists->cartridge, (Strings{"22-250", "any", "6.5 \"Creed\"", "6.5CM", "6.5 Creedmoor"}));
}

// What matters is whether the error value is truthy, not whether the member exists. "down", 1 and
// "bad" fail the step, at the top, in a group and in a record; false, 0, "" and null let it pass.
TEST(BulletCalibers, SetErrorMembersFailTheStep) {
    struct Case {
        const char* reply;
        bool fails;
    };
    // In the second case the false stands where a group would, so the walk over the groups must
    // cope with a member that is neither a list nor an object.
    const Case cases[] = {
        {R"({"error":"down"})", true},
        {R"({"error":false,"g":[{"label":"9mm","aliases":[]}]})", false},
        {R"([{"error":1,"x":{"label":"9mm"}}])", true},
        {R"([[{"label":"9mm","aliases":[],"error":"bad"}]])", true},
        {R"([[{"label":"9mm","aliases":[],"error":0}]])", false},
        {R"([[{"label":"9mm","aliases":[],"error":""}]])", false},
        {R"([[{"label":"9mm","aliases":[],"error":null}]])", false},
        {"[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(!rc::deriveBulletCalibers(parse(c.reply)).has_value(), c.fails);
    }
}

TEST(ValueLists, TakeTheTextOfEachValueAndDropEmptyOnes) {
    // Numbers take their JavaScript text, so 1e21 becomes "1e+21". Six values go in and five come
    // out, because the empty text is dropped.
    EXPECT_EQ(rc::deriveValueList(parse(R"([55, 62.5, "", "00 Buck", 7.5, 1e21])")),
              (Strings{"55", "62.5", "00 Buck", "7.5", "1e+21"}));
    EXPECT_TRUE(rc::deriveValueList(parse("[]")).empty());
}

TEST(BrandLists, KeepEveryRecordsNameInOrder) {
    // Unlike the value lists, an empty name keeps its place here, and nothing is sorted by name or
    // id.
    EXPECT_EQ(
        rc::deriveBrandNames(parse(R"([{"name":"B","id":"2"},{"name":"","id":"3"},{"name":"A","id":"1"}])")),
        (Strings{"B", "", "A"}));
}

TEST(CaliberLists, NumberRecordsAcrossGroupsAndBuildLabelAndPopularLists) {
    auto reply = parse(R"([
        [{"label":"9mm Luger","popular":"1","caliber_id":"201"},
         {"label":".45\" Auto","popular":1,"caliber_id":"202"}],
        {"x":{"label":"","popular":"1","caliber_id":"203"},
         "y":{"label":"10mm","popular":"0","caliber_id":"204"}}
    ])");
    // The flag decides whether labels keep their double quotes. With false, .45" Auto is listed as
    // .45 Auto.
    auto plain = rc::deriveCalibers(reply, false);
    // Records are kept whole, with their quotes, under 0..n-1 across the groups.
    ASSERT_EQ(plain.records.size(), 4u);
    // The keys are decimal digits held as text. "2" is the first record of the second group, whose
    // own keys x and y play no part in the numbering.
    EXPECT_EQ(plain.records["1"]["label"], ".45\" Auto");
    EXPECT_EQ(plain.records["2"]["caliber_id"], "203");
    EXPECT_EQ(plain.records["3"]["caliber_id"], "204");
    // The record with the empty label took number 2 but is left out here, so a position in this
    // list is not a record number: 10mm is at index 2 and is record "3".
    EXPECT_EQ(plain.labels, (Strings{"9mm Luger", ".45 Auto", "10mm"}));
    // A numeric 1 counts as popular; the popular list takes an empty label too.
    EXPECT_EQ(plain.popular, (Strings{"9mm Luger", ".45 Auto", ""}));

    auto rimfire = rc::deriveCalibers(reply, true);
    EXPECT_EQ(rimfire.labels, (Strings{"9mm Luger", ".45\" Auto", "10mm"}));
    EXPECT_EQ(rimfire.popular, (Strings{"9mm Luger", ".45 Auto", ""})) << "popular labels never keep quotes";
}

TEST(CaliberLists, EmptyReplyGivesEmptyLists) {
    // Groups may come in an object as well as in an array, so an empty object must count as an
    // empty reply too.
    for (const char* reply : {"[]", "[ ]", "{}"}) {
        SCOPED_TRACE(reply);
        auto lists = rc::deriveCalibers(parse(reply), false);
        EXPECT_TRUE(lists.records.empty());
        EXPECT_TRUE(lists.labels.empty());
        EXPECT_TRUE(lists.popular.empty());
    }
}

TEST(CaliberLists, ANullLabelCountsAsAnEmptyOne) {
    auto lists = rc::deriveCalibers(parse(R"([[{"label":null,"popular":"1","caliber_id":"7"},
                                               {"label":"9mm","popular":"0","caliber_id":"8"}]])"),
                                    false);
    EXPECT_EQ(lists.labels, (Strings{"9mm"}));
    EXPECT_EQ(lists.popular, (Strings{""}));
    EXPECT_TRUE(lists.records["0"]["label"].is_null()) << "the record is kept as sent";
}

TEST(BulletCalibers, ANullLabelDropsTheRecordAndItsAliases) {
    // An alias depends on its record having a label: "ghost" must not reach the list, while 9x19
    // follows 9mm.
    auto lists = rc::deriveBulletCalibers(parse(R"([[{"label":null,"aliases":["ghost"]},
                                                     {"label":"9mm","aliases":["9x19"]}]])"));
    ASSERT_TRUE(lists.has_value());
    EXPECT_EQ(lists->cartridge, (Strings{"9mm", "9x19"}));
}

TEST(ReadableList, OnlyListsAndObjectsWithoutAnErrorMemberCanBeRead) {
    // Here the mere presence of error decides. {"error":false} is refused, although
    // deriveBulletCalibers accepts a false error beside its groups.
    const std::pair<const char*, bool> cases[] = {
        {"[]", true},
        {"[1,2]", true},
        {R"({"g":[{"label":"9mm"}]})", true},
        {R"({"error":"x"})", false},
        {R"({"error":false})", false},
        {"null", false},
        {"42", false},
        {R"("text")", false},
        {"true", false},
    };
    for (auto& [reply, readable] : cases) {
        SCOPED_TRACE(reply);
        EXPECT_EQ(rc::readableList(parse(reply)), readable);
    }
}

TEST(BulletCalibers, AReplyWithNoGroupsFailsTheStep) {
    // These replies parse but hold no groups, so there is no value. An empty list does give one,
    // which lets a caller tell an empty reply from an unusable one.
    for (const char* reply : {"null", "42", R"("text")"}) {
        SCOPED_TRACE(reply);
        EXPECT_FALSE(rc::deriveBulletCalibers(parse(reply)).has_value());
    }
    EXPECT_TRUE(rc::deriveBulletCalibers(parse("[]")).has_value());
}
