#include "platform/json/Json.h"

#include "platform/text/JsText.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace pv::json {

namespace {

// Deepest nesting of arrays and objects in the text, counting brackets outside strings. It stops
// as soon as the limit is passed, so a hostile "[[[[..." costs one pass and no recursion.
bool nestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace

std::optional<Value> parse(std::string_view text, const Limits& limits) {
    if (text.size() > limits.maxBytes || !nestingWithin(text, limits.maxDepth)) {
        return std::nullopt;
    }
    try {
        Value value = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                                   /*ignore_comments=*/false);
        if (value.is_discarded()) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        // Out of memory while building a large reply: a failed parse, like any other.
        return std::nullopt;
    }
}

std::string stringify(const Value& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, Value::error_handler_t::replace);
}

const Value* member(const Value& obj, std::string_view key) {
    if (!obj.is_object()) {
        return nullptr;
    }
    for (const auto& [name, item] : obj.get_ref<const Value::object_t&>()) {
        if (name == key) {
            return &item;
        }
    }
    return nullptr;
}

const Value* element(const Value& arr, std::size_t index) {
    if (!arr.is_array() || index >= arr.size()) {
        return nullptr;
    }
    return &arr[index];
}

std::string toText(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null:
        return "null";
    case Value::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case Value::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case Value::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Value::value_t::number_float:
        return text::numberToString(value.get<double>());
    case Value::value_t::string:
        return value.get_ref<const std::string&>();
    case Value::value_t::array: {
        std::string out;
        bool first = true;
        for (const auto& item : value) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            if (!item.is_null() && !item.is_discarded()) {
                out += toText(item);
            }
        }
        return out;
    }
    case Value::value_t::object:
    case Value::value_t::binary:
        return "[object Object]";
    case Value::value_t::discarded:
        break;
    }
    return "undefined";
}

std::string toText(const Value* value) {
    return value != nullptr ? toText(*value) : "undefined";
}

double toNumber(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null:
        return 0;
    case Value::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Value::value_t::number_integer:
        return static_cast<double>(value.get<std::int64_t>());
    case Value::value_t::number_unsigned:
        return static_cast<double>(value.get<std::uint64_t>());
    case Value::value_t::number_float:
        return value.get<double>();
    case Value::value_t::string:
        return text::stringToNumber(value.get_ref<const std::string&>());
    case Value::value_t::array:
        return text::stringToNumber(toText(value));
    case Value::value_t::object:
    case Value::value_t::binary:
    case Value::value_t::discarded:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double toNumber(const Value* value) {
    return value != nullptr ? toNumber(*value) : std::numeric_limits<double>::quiet_NaN();
}

bool toBoolean(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
        return false;
    case Value::value_t::boolean:
        return value.get<bool>();
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
        return text::toBoolean(toNumber(value));
    case Value::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case Value::value_t::array:
    case Value::value_t::object:
    case Value::value_t::binary:
        break;
    }
    return true;
}

bool toBoolean(const Value* value) {
    return value != nullptr && toBoolean(*value);
}

std::string memberText(const Value& obj, std::string_view key) {
    return toText(member(obj, key));
}

bool isEmptyReply(std::string_view raw) {
    return raw == "[]";
}

} // namespace pv::json
