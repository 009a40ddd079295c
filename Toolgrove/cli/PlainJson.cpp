/*
 * Reads JSON text in one pass by recursive descent and returns either a complete value tree or
 * nothing, with no reason given for a refusal. One parser object walks a view of the text with a
 * single position that moves only forward. parseValue() picks a reader from the next character,
 * and containers call it again for their contents. A reader that returns false may leave a
 * half-filled value behind, and document() drops the whole tree in that case.
 */
#include "cli/PlainJson.h"
#include "Utf8.h"

#include <algorithm>

namespace PlainJson {

namespace {

// Counted in enclosing containers: a value inside 64 of them is read, one inside 65 is refused.
// This bounds the recursion, so hostile nesting cannot exhaust the stack.
constexpr int maxDepth = 64;
// Counts the whole token, minus sign and decimal point included.
constexpr size_t maxNumberLength = 17;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    std::optional<Value> document() {
        Value value;
        skipBlanks();
        if (!parseValue(value, 0))
            return std::nullopt;
        skipBlanks();
        // Anything left after the value refuses the document. This also catches "truex", since
        // literal() does not look at what follows the word.
        if (m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    // At the end this gives a NUL, which no caller accepts as a token, so truncated or empty input
    // fails without separate end checks.
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    void skipBlanks() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_at;
    }

    bool literal(std::string_view word) {
        // Near the end substr() yields fewer characters, which then differ from the word. The
        // position moves only on a match.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    bool parseValue(Value& value, int depth) {
        if (depth > maxDepth)
            return false;
        switch (peek()) {
        case '{':
            return parseObject(value, depth + 1);
        case '[':
            return parseArray(value, depth + 1);
        case '"':
            value.type = Value::Type::string;
            return parseString(value.string);
        case 't':
            value.type = Value::Type::boolean;
            value.boolean = true;
            return literal("true");
        case 'f':
            // The flag keeps its default false, because each value is filled only once.
            value.type = Value::Type::boolean;
            return literal("false");
        case 'n':
            value.type = Value::Type::null;
            return literal("null");
        default:
            // Only the type is recorded; the digits are checked but not kept. Every unexpected
            // character also lands here and fails for lack of a digit.
            value.type = Value::Type::number;
            return parseNumber();
        }
    }

    bool parseObject(Value& value, int depth) {
        value.type = Value::Type::object;
        ++m_at; // {
        skipBlanks();
        // The empty object is accepted only here. After a comma the loop insists on a key, so a
        // trailing comma is refused.
        if (peek() == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            skipBlanks();
            std::string key;
            if (peek() != '"' || !parseString(key))
                return false;
            const bool duplicate = std::any_of(value.object.cbegin(), value.object.cend(),
                                               [&](const Value::Member& member) { return member.first == key; });
            if (duplicate)
                return false;
            skipBlanks();
            if (peek() != ':')
                return false;
            ++m_at;
            skipBlanks();
            // The member is appended first and filled in place. The reference stays valid because
            // this vector does not grow again until the nested call has returned.
            value.object.emplace_back(std::move(key), Value());
            if (!parseValue(value.object.back().second, depth))
                return false;
            skipBlanks();
            if (peek() == ',') {
                ++m_at;
                continue;
            }
            if (peek() != '}')
                return false;
            ++m_at;
            return true;
        }
    }

    bool parseArray(Value& value, int depth) {
        value.type = Value::Type::array;
        ++m_at; // [
        skipBlanks();
        if (peek() == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            skipBlanks();
            value.array.emplace_back();
            // A "]" straight after a comma is no value, so parseValue() fails and a trailing comma
            // is refused.
            if (!parseValue(value.array.back(), depth))
                return false;
            skipBlanks();
            if (peek() == ',') {
                ++m_at;
                continue;
            }
            if (peek() != ']')
                return false;
            ++m_at;
            return true;
        }
    }

    // Four hexadecimal digits after "\u".
    std::optional<char32_t> hexQuad() {
        if (m_text.size() - m_at < 4)
            return std::nullopt;
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<char32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    }

    // Expects the position on the opening quote and appends to `out`, so callers pass an empty
    // string.
    bool parseString(std::string& out) {
        ++m_at; // "
        for (;;) {
            if (atEnd())
                return false;
            const char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                // Whole characters are copied at a time; a length of 0 means malformed UTF-8.
                const size_t length = Utf8::characterLength(m_text.substr(m_at));
                if (length == 0)
                    return false;
                out.append(m_text.substr(m_at, length));
                m_at += length;
                continue;
            }
            ++m_at;
            const char escape = peek();
            // May step past the end when the text stops after a backslash. The NUL from peek()
            // then reaches the default branch, which returns before the position is used again.
            ++m_at;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += escape;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                const auto unit = hexQuad();
                // A low surrogate may only come second in a pair.
                if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF))
                    return false;
                char32_t code = *unit;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (!literal("\\u"))
                        return false;
                    const auto low = hexQuad();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
    }

    // A number by the grammar of JSON, without an exponent and not too long to read back exactly.
    bool parseNumber() {
        const size_t start = m_at;
        if (peek() == '-')
            ++m_at;
        const auto digits = [&] {
            const size_t first = m_at;
            while (!atEnd() && peek() >= '0' && peek() <= '9')
                ++m_at;
            return m_at - first;
        };
        const char lead = peek();
        const size_t integer = digits();
        // Zero may stand alone before the point: "0", "-0" and "0.5" pass, "01" and "-" do not.
        if (integer == 0 || (lead == '0' && integer > 1))
            return false;
        if (peek() == '.') {
            ++m_at;
            if (digits() == 0)
                return false;
        }
        // An exponent is refused here rather than left over as trailing text.
        return m_at - start <= maxNumberLength && peek() != 'e' && peek() != 'E';
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

const Value* Value::find(std::string_view key) const {
    // A value of another type has no members, so the search simply finds nothing. The pointer
    // refers into this value and lasts only while its member list is unchanged.
    const auto it =
        std::find_if(object.cbegin(), object.cend(), [&](const Member& member) { return member.first == key; });
    return it == object.cend() ? nullptr : &it->second;
}

std::optional<Value> parse(std::string_view text) {
    // The parser only views the text during this call; the result owns its strings.
    return Parser(text).document();
}

// Empty input counts as valid. PlainTable's decoder relies on this check before it takes lengths
// from lead bytes.
bool isValidUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = Utf8::characterLength(bytes.substr(at));
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace PlainJson
