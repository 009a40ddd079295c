#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A strict JSON reader without Qt, for the answers the executable gives before it loads any library
// (see QuickWhat). It reads a subset of what the program's JSON files may hold and refuses the rest:
// anything it refuses goes to the full readers, which decide (and word the error) as always. Refused
// are invalid UTF-8, control characters inside strings, escapes of lone surrogates, numbers with an
// exponent or more than 17 significant characters, duplicate keys and nesting deeper than 64.
namespace PlainJson {

struct Value {
    enum class Type { null, boolean, number, string, array, object };
    using Member = std::pair<std::string, Value>;

    Type type = Type::null;
    bool boolean = false;
    std::string string; // decoded UTF-8
    std::vector<Value> array;
    std::vector<Member> object; // in document order

    bool isNull() const { return type == Type::null; }
    bool isString() const { return type == Type::string; }
    bool isArray() const { return type == Type::array; }
    bool isObject() const { return type == Type::object; }
    bool isBool() const { return type == Type::boolean; }

    // The member's value, or null when the key is absent (or this is not an object).
    const Value* find(std::string_view key) const;
};

// The document, or nothing when it is refused. Blanks may surround the value.
std::optional<Value> parse(std::string_view text);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

} // namespace PlainJson
