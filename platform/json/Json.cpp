#include "platform/json/Json.h"

#include "platform/text/JsText.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

namespace pv::json {

namespace {

// What one linear scan outside strings tells before anything is built.
struct TextScan {
    bool tooDeep = false;
    bool minusZero = false; // a "-0" without fraction or exponent
};

// Counts the nesting of arrays and objects by their brackets outside strings. It stops as soon as
// the limit is passed, so a hostile "[[[[..." costs one pass and no recursion.
TextScan scanText(std::string_view text, int maxDepth) {
    TextScan scan;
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
                scan.tooDeep = true;
                return scan;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '0') {
            const char after = i + 2 < text.size() ? text[i + 2] : ' ';
            scan.minusZero = scan.minusZero || (after != '.' && after != 'e' && after != 'E');
        }
    }
    return scan;
}

// nlohmann reads "-0" as the integer 0 (it keeps whole numbers exact), but JSON.parse gives
// negative zero. Whole numbers without a sign are read as unsigned, so a signed integer 0 can
// only come from "-0". (The parser's per-value callback would do this too, but it makes the
// parse quadratic in the length of an array of objects.)
void readMinusZeros(Value& root) {
    std::vector<Value*> pending{&root};
    while (!pending.empty()) {
        Value* value = pending.back();
        pending.pop_back();
        if (value->type() == Value::value_t::number_integer && value->get<std::int64_t>() == 0) {
            *value = -0.0;
        } else if (value->is_structured()) {
            for (auto& item : *value) {
                pending.push_back(&item);
            }
        }
    }
}

// A string as JSON.stringify quotes it; invalid UTF-8 is first replaced as a browser decodes it.
void writeString(std::string& out, std::string_view raw) {
    std::string valid;
    if (!text::isValidUtf8(raw)) {
        valid = text::toValidUtf8(raw);
        raw = valid;
    }
    constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : raw) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out.push_back(hex[(c >> 4) & 0xF]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

// Everything but arrays and objects. Whole numbers are written exactly (see toText); other
// numbers as String(number) does, and NaN and the infinities as null, as JSON.stringify does.
void writeScalar(std::string& out, const Value& value) {
    switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded: // undefined in an array or alone
        out += "null";
        return;
    case Value::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Value::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case Value::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case Value::value_t::number_float: {
        const double number = value.get<double>();
        out += std::isfinite(number) ? text::numberToString(number) : "null";
        return;
    }
    case Value::value_t::string:
        writeString(out, value.get_ref<const std::string&>());
        return;
    case Value::value_t::binary:
    case Value::value_t::array:
    case Value::value_t::object:
        break;
    }
    // Binary data never comes from text; the library's own form keeps it readable.
    out += value.dump(-1, ' ', /*ensure_ascii=*/false, Value::error_handler_t::replace);
}

} // namespace

std::optional<Value> parse(std::string_view text, const Limits& limits) {
    // The parser takes a NUL byte for the end of the text and would accept "[1]\0xyz"; a NUL is
    // never valid JSON (in a string it must be escaped), so it refuses the whole text.
    if (text.size() > limits.maxBytes || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const TextScan scan = scanText(text, limits.maxDepth);
    if (scan.tooDeep) {
        return std::nullopt;
    }
    try {
        Value value = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                                   /*ignore_comments=*/false);
        if (value.is_discarded()) {
            return std::nullopt;
        }
        if (scan.minusZero) {
            readMinusZeros(value);
        }
        return value;
    } catch (const std::exception&) {
        // Out of memory while building a large reply: a failed parse, like any other.
        return std::nullopt;
    }
}

std::string stringify(const Value& value) {
    std::string out;
    // Arrays and objects being written, innermost last, so that depth costs no recursion.
    struct Open {
        const Value* container;
        Value::const_iterator next;
        bool wroteMember;
    };
    std::vector<Open> open;
    const auto write = [&](const Value& item) {
        if (item.is_array() || item.is_object()) {
            out.push_back(item.is_array() ? '[' : '{');
            open.push_back({&item, item.cbegin(), false});
        } else {
            writeScalar(out, item);
        }
    };
    write(value);
    while (!open.empty()) {
        Open& top = open.back();
        const bool isObject = top.container->is_object();
        if (top.next == top.container->cend()) {
            out.push_back(isObject ? '}' : ']');
            open.pop_back();
            continue;
        }
        const auto it = top.next++;
        if (isObject && it->is_discarded()) {
            continue; // an undefined member is left out, as JSON.stringify leaves it
        }
        if (top.wroteMember) {
            out.push_back(',');
        }
        top.wroteMember = true;
        if (isObject) {
            writeString(out, it.key());
            out.push_back(':');
        }
        write(*it); // may grow `open`; `top` is not used after this
    }
    return out;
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
