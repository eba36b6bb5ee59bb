/*
 * Tests the two-way translation between the label a filter tile shows and the value the search
 * form keeps, for casing, condition, shipping and lot. Two tables check each direction on its own,
 * with nullopt meaning that the text has no counterpart. The picker tests then take the real rows
 * of each list and send them through both functions, label to value and back, so a row added to a
 * picker without a matching translation fails here.
 */
#include "app/search/ammo/ammoFilterValues.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using app::ammoFilter;
using app::filterLabelFor;
using app::filterPickerList;
using app::filterValueFor;

namespace {

// Gives the filter a readable name for test names and failure messages. The switch has no default,
// so a compiler can warn when a new filter is missing; the last return covers values outside the
// enum.
const char* nameOf(ammoFilter f) {
    switch (f) {
    case ammoFilter::casing:
        return "casing";
    case ammoFilter::condition:
        return "condition";
    case ammoFilter::shipping:
        return "shipping";
    case ammoFilter::lot:
        return "lot";
    }
    return "?";
}

// GoogleTest allows only letters, digits and underscores in a test name, so every other character
// becomes an underscore: "1-100" turns into "1_100".
std::string testName(std::string text) {
    std::string out;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have for bytes above 127.
    for (char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// A label on a tile and what the form keeps for it; nullopt: the form keeps what it had.
struct LabelCase {
    ammoFilter filter;
    const char* label;
    std::optional<std::string> value;
};

// Shows the filter and the label in a failure message instead of the raw bytes of the struct.
void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << nameOf(c.filter) << " \"" << c.label << "\"";
}

class LabelToValue : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelToValue, GivesTheValueTheFormSends) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(filterValueFor(c.filter, c.label), c.value);
}

// Casing lower-cases whatever it gets, while condition and shipping accept only their known labels
// in exact case, so "new" gives nothing. Lot percent-encodes the text and also turns each plus
// sign into %2B: "5+5+" becomes "5%2B5%2B", and "1 000" becomes "1%20000", that is 1, an encoded
// blank and 000. In all four filters "ANY" gives an empty value.
INSTANTIATE_TEST_SUITE_P(
    Filters, LabelToValue,
    ::testing::Values(
        LabelCase{ammoFilter::casing, "ANY", ""}, LabelCase{ammoFilter::casing, "Brass", "brass"},
        LabelCase{ammoFilter::casing, "Aluminum", "aluminum"},
        // any text is lower-cased, not only the rows
        LabelCase{ammoFilter::casing, "Nickel Plated", "nickel plated"},
        LabelCase{ammoFilter::condition, "ANY", ""}, LabelCase{ammoFilter::condition, "New", "new"},
        LabelCase{ammoFilter::condition, "Reman", "remanufactured"},
        LabelCase{ammoFilter::condition, "Factory 2nd", "factory_seconds"},
        LabelCase{ammoFilter::condition, "Used", std::nullopt},
        LabelCase{ammoFilter::condition, "new", std::nullopt}, LabelCase{ammoFilter::shipping, "ANY", ""},
        LabelCase{ammoFilter::shipping, "Free Shipping Only", "free"},
        LabelCase{ammoFilter::shipping, "Show Below Average", "average"},
        LabelCase{ammoFilter::shipping, "Remove High Items", "high"},
        LabelCase{ammoFilter::shipping, "Remove Highest Items", "highest"},
        LabelCase{ammoFilter::shipping, "Cheap", std::nullopt}, LabelCase{ammoFilter::lot, "ANY", ""},
        LabelCase{ammoFilter::lot, "5", "5"}, LabelCase{ammoFilter::lot, "1-100", "1-100"},
        LabelCase{ammoFilter::lot, "1000+", "1000%2B"},
        // escape's own encodings stay as they are
        LabelCase{ammoFilter::lot, "1 000", "1%20000"}, LabelCase{ammoFilter::lot, "50%", "50%25"},
        LabelCase{ammoFilter::lot, "5+5+", "5%2B5%2B"}),
    [](const ::testing::TestParamInfo<LabelCase>& info) {
        // The index at the end keeps names unique when two labels differ only in characters that
        // testName replaces.
        return std::string(nameOf(info.param.filter)) + "_" + testName(info.param.label) + "_" +
               std::to_string(info.index);
    });

// A value the form keeps and what its tile shows; nullopt: the tile keeps what it shows.
struct ValueCase {
    ammoFilter filter;
    const char* value;
    std::optional<std::string> label;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << nameOf(c.filter) << " \"" << c.value << "\"";
}

class ValueToLabel : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueToLabel, GivesTheLabelTheTileShows) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(filterLabelFor(c.filter, c.value), c.label);
}

// An empty value gives no label, so the way back from "ANY" is not symmetric. Casing capitalises
// each word again, and lot decodes both escape forms: in "%u0031%30" the first part is the
// character 1 and the second is 0, which gives "10".
INSTANTIATE_TEST_SUITE_P(Filters, ValueToLabel,
                         ::testing::Values(ValueCase{ammoFilter::casing, "", std::nullopt},
                                           ValueCase{ammoFilter::casing, "steel", "Steel"},
                                           ValueCase{ammoFilter::casing, "aluminum", "Aluminum"},
                                           ValueCase{ammoFilter::casing, "nickel plated", "Nickel Plated"},
                                           ValueCase{ammoFilter::condition, "", std::nullopt},
                                           ValueCase{ammoFilter::condition, "new", "New"},
                                           ValueCase{ammoFilter::condition, "remanufactured", "Reman"},
                                           ValueCase{ammoFilter::condition, "factory_seconds", "Factory 2nd"},
                                           ValueCase{ammoFilter::condition, "used", std::nullopt},
                                           ValueCase{ammoFilter::shipping, "", std::nullopt},
                                           ValueCase{ammoFilter::shipping, "free", "Free Shipping Only"},
                                           ValueCase{ammoFilter::shipping, "average", "Show Below Average"},
                                           ValueCase{ammoFilter::shipping, "high", "Remove High Items"},
                                           ValueCase{ammoFilter::shipping, "highest", "Remove Highest Items"},
                                           ValueCase{ammoFilter::shipping, "low", std::nullopt},
                                           ValueCase{ammoFilter::lot, "", std::nullopt},
                                           ValueCase{ammoFilter::lot, "1000%2B", "1000+"},
                                           ValueCase{ammoFilter::lot, "1-100", "1-100"},
                                           ValueCase{ammoFilter::lot, "1%20000", "1 000"},
                                           ValueCase{ammoFilter::lot, "%u0031%30", "10"}),
                         [](const ::testing::TestParamInfo<ValueCase>& info) {
                             // An empty value leaves nothing between the underscores, and the
                             // index still tells the cases apart.
                             return std::string(nameOf(info.param.filter)) + "_" +
                                    testName(info.param.value) + "_" + std::to_string(info.index);
                         });

// Unpacks the picker list, which must be an array holding exactly one array of rows. Any other
// shape gives an empty result, so the comparisons in the tests fail instead of reading a missing
// element.
std::vector<std::string> rowsOf(ammoFilter filter) {
    pv::json::Value list = filterPickerList(filter);
    std::vector<std::string> rows;
    // The order of these conditions matters: the first element is looked at only once the list is
    // known to be an array with one element.
    if (!list.is_array() || list.size() != 1 || !list[0].is_array())
        return rows;
    // A row that is not text keeps its place as a marker, so the failure message shows where it
    // stands.
    for (const auto& entry : list[0])
        rows.push_back(entry.is_string() ? entry.get<std::string>() : "<not text>");
    return rows;
}

TEST(FilterPickers, EachIsOneSectionOfItsRowsInOrder) {
    using Rows = std::vector<std::string>;
    // The order is part of the check, and so are the two leading rows, "No Cats" and "ANY", which
    // the next test relies on when it skips them.
    EXPECT_EQ(rowsOf(ammoFilter::casing), (Rows{"No Cats", "ANY", "Brass", "Steel", "Aluminum", "Plastic"}));
    EXPECT_EQ(rowsOf(ammoFilter::condition), (Rows{"No Cats", "ANY", "New", "Reman", "Factory 2nd"}));
    EXPECT_EQ(rowsOf(ammoFilter::shipping),
              (Rows{"No Cats", "ANY", "Free Shipping Only", "Show Below Average", "Remove High Items",
                    "Remove Highest Items"}));
    EXPECT_EQ(rowsOf(ammoFilter::lot),
              (Rows{"No Cats", "ANY",   "5",      "10",      "15",      "20",       "25",
                    "50",      "100",   "200",    "250",     "500",     "1000",     "1-100",
                    "1-250",   "1-500", "1-1000", "100-250", "250-500", "500-1000", "1000+"}));
}

TEST(FilterPickers, EveryRowButAnyComesBackAsItselfFromTheValueItWrites) {
    for (ammoFilter filter :
         {ammoFilter::casing, ammoFilter::condition, ammoFilter::shipping, ammoFilter::lot}) {
        std::vector<std::string> rows = rowsOf(filter);
        // At least one row has to follow the two that are skipped, or the loop below would pass
        // without testing anything. An empty result from rowsOf is caught here too.
        ASSERT_GE(rows.size(), 3u) << nameOf(filter);
        // Starts behind "No Cats" and "ANY". "ANY" cannot make the round trip, since it gives an
        // empty value and an empty value has no label.
        for (size_t i = 2; i < rows.size(); ++i) {
            SCOPED_TRACE(std::string(nameOf(filter)) + " " + rows[i]);
            std::optional<std::string> value = filterValueFor(filter, rows[i]);
            // Stops the test before the value is dereferenced when a row has no translation.
            ASSERT_TRUE(value);
            EXPECT_FALSE(value->empty());
            EXPECT_EQ(value->find('+'), std::string::npos) << "a + in the address would read as a blank";
            // The full circle for one row: "1000+" is kept as "1000%2B" and has to be shown as
            // "1000+" again.
            EXPECT_EQ(filterLabelFor(filter, *value), rows[i]);
        }
    }
}

} // namespace
