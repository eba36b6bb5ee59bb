#pragma once

// JSON values for the service replies and the local stores, with JavaScript's conversions.
//
//   auto reply = pv::json::parse(body);              // nullopt: not JSON, too big or too deep
//   if (reply && reply->is_array()) {
//       for (const auto& offer : *reply) {
//           std::string price = pv::json::toText(pv::json::member(offer, "price"));
//       }
//   }
//
// Object members keep the order of the text. parse never throws and never recurses on the
// text: nesting is counted by a linear scan before anything is built.

#include "platform/json/IndexedMap.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pv::json {

// Members in the order of the text, found in constant time (nlohmann's own ordered map searches
// them one by one, which makes a large object quadratic).
using Value = nlohmann::basic_json<IndexedMap>;

struct Limits {
    std::size_t maxBytes = 16 * 1024 * 1024;
    int maxDepth = 256; // arrays and objects nested in one another, the outermost counting 1
};

// Strict JSON (no comments, trailing commas, NaN, single quotes, NUL bytes; strings must be
// valid UTF-8). A leading UTF-8 byte-order mark is skipped, as a browser's text decoding drops
// it. A member named twice keeps its first place and its last value, as JSON.parse does; "-0"
// reads as negative zero. Unlike JSON.parse, a number beyond the double range (1e400) and a "\u"
// escape of a lone surrogate are refused.
std::optional<Value> parse(std::string_view text, const Limits& limits = {});

// Compact JSON text as JSON.stringify writes it: numbers as String(number) does (1, 0.1, 1e-7,
// 1e+21, -0 as 0), NaN and the infinities as null, discarded (undefined) members left out and
// discarded elements as null. Whole numbers are written exactly, as toText does. Invalid UTF-8
// in strings is written as U+FFFD instead of failing.
std::string stringify(const Value& value);

// The member `key` of an object, or nullptr when `obj` is not an object or has no such member.
const Value* member(const Value& obj, std::string_view key);
// Element `index` of an array, or nullptr when `arr` is not an array or is too short.
const Value* element(const Value& arr, std::size_t index);

// String(v): null "null", true/false, numbers as JavaScript writes them (whole numbers that the
// text gave without point or exponent are written exactly as given), strings as they are,
// arrays joined by "," with null elements as "", objects "[object Object]". A missing value
// (nullptr) or a discarded one is undefined: "undefined".
std::string toText(const Value& value);
std::string toText(const Value* value);

// Number(v): null 0, false 0, true 1, strings by pv::text::stringToNumber, arrays by
// Number(String(array)) ([] 0, [x] Number(String(x)), longer NaN), objects and undefined NaN.
double toNumber(const Value& value);
double toNumber(const Value* value);

// Boolean(v): null, undefined, false, 0, NaN and "" are false; arrays and objects are true.
bool toBoolean(const Value& value);
bool toBoolean(const Value* value);

// String(obj[key]) in one call: "undefined" when the member is absent.
std::string memberText(const Value& obj, std::string_view key);

/// Visits list elements by index and object members in order; anything else has none.
template <class Fn> void forEachMember(const Value& v, Fn&& fn) {
    if (v.is_array() || v.is_object())
        for (const Value& member : v)
            fn(member);
}

// A search reply that is exactly "[]" means nothing was found; "[ ]", " []" or "[]\n" are
// ordinary empty lists.
bool isEmptyReply(std::string_view raw);

} // namespace pv::json
