/*
 * Parses JSON text into Value trees and writes Values back out as indented text. Reader is a
 * recursive-descent parser over one byte offset, m_at. It enforces the byte, value-count and depth
 * limits, checks strings as UTF-8, and rejects duplicate keys. The first failure records a reason
 * and an offset, and parse hands these to the caller. write renders a Value four spaces per level
 * with object keys sorted, escaping control characters. It replaces invalid UTF-8 so the output
 * stays valid UTF-8 text. utf8Length is shared by both directions.
 */
#include "Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace quillet::json {

namespace {

// Skipped when it opens the text. Error offsets still count from the text's first byte.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Written once for each byte that does not begin a valid sequence.
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of `text` (RFC 3629:
// no overlong form, no surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8Length(std::string_view text)
{
    // The text must hold at least one byte. Both callers only call this at a position inside the
    // text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the second byte's range, narrowed where the first byte asks
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only encode values below 0x80, and 0x80 to 0xBF are continuation bytes,
    // so all of them fall to the final else along with 0xF5 and above.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // 0xE0 with a second byte below 0xA0 would be an overlong form of a value under U+0800.
        // 0xED above 0x9F would encode the surrogates U+D800 to U+DFFF.
        if (first == 0xE0)
            low = 0xA0;
        else if (first == 0xED)
            high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        // 0xF0 below 0x90 would be overlong for values under U+10000, and 0xF4 above 0x8F would
        // pass U+10FFFF.
        if (first == 0xF0)
            low = 0x90;
        else if (first == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid: a first byte of 0xE2 with only two
    // bytes left gives 0.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// The code must be at most 0x10FFFF and not a surrogate, which string ensures before calling.
// Example: 0xE9 becomes 0xC3, 0xA9.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Holds the text and limits by reference, so both must outlive the reader; parse keeps them on its
// stack. m_at only moves forward, except where it is set back so that an error points at the start
// of what failed.
class Reader {
public:
    Reader(std::string_view text, const Limits& limits) : m_text(text), m_limits(limits) {}

    std::optional<Value> document()
    {
        // The limit applies to the raw byte count, the byte-order mark included, and is checked
        // before any parsing.
        if (m_text.size() > m_limits.maxBytes)
            return fail("too large a document");
        if (m_text.starts_with(ByteOrderMark))
            m_at = ByteOrderMark.size();
        skipSpace();
        // The top-level value is depth 1, so maxDepth counts the outermost object or array.
        std::optional<Value> value = this->value(1);
        if (!value)
            return std::nullopt;
        skipSpace();
        // Anything other than whitespace after the value fails here: "1 2" stops at the 2.
        if (m_at != m_text.size())
            return fail("garbage at the end of the document");
        return value;
    }

    const ParseError& error() const { return m_error; }

private:
    // Returns nullopt_t, so every parsing function can return the failure whatever its optional
    // type. The offset is wherever m_at stands when it is called.
    std::nullopt_t fail(const char* reason)
    {
        m_error = {reason, m_at};
        return std::nullopt;
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    // The end reads as NUL, which matches no case in value and counts as a control character in
    // string, so running off the end fails at the next check.
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_at;
    }

    // substr stops at the end, so a cut-off "tru" compares unequal and m_at does not move.
    bool take(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    std::optional<Value> value(int depth)
    {
        // Every value counts, members and items included, before it is parsed: [1,[2]] counts 4.
        if (++m_values > m_limits.maxValues)
            return fail("too many values in the document");
        switch (peek()) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"': {
            std::optional<std::string> text = string();
            if (!text)
                return std::nullopt;
            return Value(std::move(*text));
        }
        case 't':
            // A 't' not followed by "rue" falls through to "illegal value" at the 't'.
            if (take("true"))
                return Value(true);
            break;
        case 'f':
            if (take("false"))
                return Value(false);
            break;
        case 'n':
            if (take("null"))
                return Value();
            break;
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return number();
            break;
        }
        return fail("illegal value");
    }

    std::optional<Value> object(int depth)
    {
        // Checked before the brace is consumed, so the error points at the brace that went one
        // level too deep.
        if (depth > m_limits.maxDepth)
            return fail("too deeply nested document");
        ++m_at; // {
        Value::Object members;
        std::vector<std::size_t> keyOffsets;
        skipSpace();
        // An empty object returns here, without the duplicate check.
        if (peek() == '}') {
            ++m_at;
            return Value(std::move(members));
        }
        for (;;) {
            if (atEnd())
                return fail("unterminated object");
            if (peek() != '"')
                return fail(members.empty() ? "unterminated object" : "object is missing after a comma");
            // The offset of each key's opening quote, kept so a duplicate can be reported where it
            // starts.
            keyOffsets.push_back(m_at);
            std::optional<std::string> key = string();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (peek() != ':')
                return fail(atEnd() ? "unterminated object" : "missing name separator");
            ++m_at;
            skipSpace();
            if (atEnd())
                return fail("unterminated object");
            std::optional<Value> member = value(depth + 1);
            if (!member)
                return std::nullopt;
            members.push_back({std::move(*key), std::move(*member)});
            skipSpace();
            if (peek() == '}') {
                ++m_at;
                // Duplicates are checked once the object is complete. Until then an object with
                // both a repeated key and a syntax error reports the syntax error.
                if (const auto twice = duplicateKey(members)) {
                    m_at = keyOffsets[*twice];
                    return fail("duplicate key");
                }
                return Value(std::move(members));
            }
            if (peek() != ',')
                return fail("unterminated object");
            ++m_at;
            skipSpace();
        }
    }

    // The index of the first member whose key an earlier member has, if
    // any. Sorted once, so an object of a million keys costs no more than
    // sorting them, and no key is copied.
    static std::optional<std::size_t> duplicateKey(const Value::Object& members)
    {
        std::vector<std::size_t> order(members.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // A stable sort keeps equal keys in document order, so in a run of equal keys every entry
        // after the first is a later repeat. Keys b,a,b,a sort to a(1),a(3),b(0),b(2); the repeats
        // are 3 and 2, and 2 is returned.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return members[a].key < members[b].key; });
        std::optional<std::size_t> first;
        for (std::size_t i = 1; i < order.size(); ++i)
            if (members[order[i]].key == members[order[i - 1]].key && (!first || order[i] < *first))
                first = order[i];
        return first;
    }

    std::optional<Value> array(int depth)
    {
        if (depth > m_limits.maxDepth)
            return fail("too deeply nested document");
        ++m_at; // [
        Value::Array items;
        skipSpace();
        if (peek() == ']') {
            ++m_at;
            return Value(std::move(items));
        }
        for (;;) {
            if (atEnd())
                return fail("unterminated array");
            // Reached only after a comma, so a ']' here means a trailing comma, as in [1,].
            if (!items.empty() && peek() == ']')
                return fail("value is missing after a comma");
            std::optional<Value> item = value(depth + 1);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
            skipSpace();
            if (peek() == ']') {
                ++m_at;
                return Value(std::move(items));
            }
            if (atEnd())
                return fail("unterminated array");
            if (peek() != ',')
                return fail("missing value separator");
            ++m_at;
            skipSpace();
        }
    }

    std::optional<Value> number()
    {
        const std::size_t start = m_at;
        const auto digits = [this] {
            const std::size_t from = m_at;
            while (peek() >= '0' && peek() <= '9')
                ++m_at;
            return m_at - from;
        };
        // The grammar is checked by hand first, since from_chars also takes forms JSON forbids,
        // such as 01 or 1. with no digit after the point.
        if (peek() == '-')
            ++m_at;
        if (peek() == '0') {
            ++m_at;
            if (peek() >= '0' && peek() <= '9')
                return fail("illegal number");
        } else if (digits() == 0) {
            return fail("illegal number");
        }
        if (peek() == '.') {
            ++m_at;
            if (digits() == 0)
                return fail("illegal number");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            if (digits() == 0)
                return fail("illegal number");
        }
        double parsed = 0;
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_at;
        const auto [end, status] = std::from_chars(first, last, parsed);
        // A value out of range, such as 1e400, fails here. m_at goes back so the error points at
        // the number's first character.
        if (status != std::errc() || end != last || !std::isfinite(parsed)) {
            m_at = start;
            return fail("illegal number");
        }
        return Value(parsed);
    }

    // Four hex digits of a \u escape.
    std::optional<std::uint32_t> hex4()
    {
        // Exactly four hex digits in either case: from_chars stops at "12G4"'s G and takes no sign
        // or prefix, so the end check rejects it.
        if (m_text.size() - m_at < 4)
            return std::nullopt;
        std::uint32_t code = 0;
        const auto [end, status] = std::from_chars(m_text.data() + m_at, m_text.data() + m_at + 4, code, 16);
        if (status != std::errc() || end != m_text.data() + m_at + 4)
            return std::nullopt;
        m_at += 4;
        return code;
    }

    std::optional<std::string> string()
    {
        ++m_at; // "
        std::string text;
        for (;;) {
            if (atEnd())
                return fail("unterminated string");
            const char c = peek();
            if (c == '"') {
                ++m_at;
                return text;
            }
            // Raw bytes below 0x20 must come escaped; a tab typed straight into a string fails.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in a string");
            if (c != '\\') {
                // A valid multi-byte character is copied whole; a plain ASCII byte has length 1.
                const std::size_t length = utf8Length(m_text.substr(m_at));
                if (length == 0)
                    return fail("invalid UTF-8 in a string");
                text.append(m_text.substr(m_at, length));
                m_at += length;
                continue;
            }
            const std::size_t escapeAt = m_at;
            ++m_at;
            // A backslash that ends the text reads NUL here and fails as an invalid escape at the
            // backslash.
            const char escaped = peek();
            ++m_at;
            switch (escaped) {
            case '"': text.push_back('"'); continue;
            case '\\': text.push_back('\\'); continue;
            case '/': text.push_back('/'); continue;
            case 'b': text.push_back('\b'); continue;
            case 'f': text.push_back('\f'); continue;
            case 'n': text.push_back('\n'); continue;
            case 'r': text.push_back('\r'); continue;
            case 't': text.push_back('\t'); continue;
            case 'u': break;
            default:
                m_at = escapeAt;
                return fail("invalid escape sequence");
            }
            std::optional<std::uint32_t> code = hex4();
            if (code && *code >= 0xD800 && *code <= 0xDBFF) {
                // A character beyond the first 65,536 is a pair of escapes.
                std::optional<std::uint32_t> second;
                if (take("\\u"))
                    second = hex4();
                code = second && *second >= 0xDC00 && *second <= 0xDFFF
                           ? std::optional(0x10000 + ((*code - 0xD800) << 10) + (*second - 0xDC00))
                           : std::nullopt;
            } else if (code && *code >= 0xDC00 && *code <= 0xDFFF) {
                code = std::nullopt;
            }
            if (!code) {
                m_at = escapeAt;
                return fail("invalid escape sequence");
            }
            appendUtf8(text, *code);
        }
    }

    std::string_view m_text;
    const Limits& m_limits;
    std::size_t m_at = 0;
    std::size_t m_values = 0;
    ParseError m_error;
};

char hexDigit(unsigned value)
{
    // Only the low four bits are used, so writeString can pass the whole byte for the second
    // digit.
    return "0123456789abcdef"[value & 0xF];
}

void writeString(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // An invalid byte is replaced alone and the next byte is looked at afresh, so a lone 0xFF
        // becomes one replacement character.
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text.substr(i));
            if (length == 0) {
                out.append(ReplacementCharacter);
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.push_back(hexDigit(c >> 4));
                out.push_back(hexDigit(c));
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

void writeNumber(std::string& out, double number)
{
    // JSON has no spelling for NaN or infinity, so they are written as null.
    if (!std::isfinite(number)) {
        out.append("null");
        return;
    }
    char buffer[32];
    // Whole numbers as integers; 2^53 is where a double stops holding each one.
    const auto result = std::abs(number) < 9007199254740992.0 && number == std::trunc(number)
                            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(number))
                            : std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

void writeValue(std::string& out, const Value& value, int level)
{
    // Members sit four spaces deeper than the closing bracket, which is indented at the current
    // level.
    const std::string inner(4 * static_cast<std::size_t>(level + 1), ' ');
    if (const Value::Object* members = value.object()) {
        std::vector<const Member*> sorted;
        for (const Member& member : *members)
            sorted.push_back(&member);
        // Pointers are sorted so members are not copied. The stable sort keeps a built Value's
        // repeated keys in their stored order, and the sorting makes the output independent of
        // member order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Member* a, const Member* b) { return a->key < b->key; });
        // An empty object or array still breaks the line: at level 0 it is written as "{\n}".
        out.append("{\n");
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            out.append(inner);
            writeString(out, sorted[i]->key);
            out.append(": ");
            writeValue(out, sorted[i]->value, level + 1);
            out.append(i + 1 < sorted.size() ? ",\n" : "\n");
        }
        out.append(4 * static_cast<std::size_t>(level), ' ');
        out.push_back('}');
    } else if (const Value::Array* items = value.array()) {
        out.append("[\n");
        for (std::size_t i = 0; i < items->size(); ++i) {
            out.append(inner);
            writeValue(out, (*items)[i], level + 1);
            out.append(i + 1 < items->size() ? ",\n" : "\n");
        }
        out.append(4 * static_cast<std::size_t>(level), ' ');
        out.push_back(']');
    } else if (const std::string* text = value.string()) {
        writeString(out, *text);
    } else if (const double* number = value.number()) {
        writeNumber(out, *number);
    } else if (const bool* boolean = value.boolean()) {
        out.append(*boolean ? "true" : "false");
    } else {
        out.append("null");
    }
}

} // namespace

const Value* Value::member(std::string_view key) const
{
    const Object* members = object();
    if (members == nullptr)
        return nullptr;
    // A linear scan that returns the first member with the key, or null when this value is not an
    // object.
    const auto found = std::find_if(members->begin(), members->end(), [&](const Member& m) { return m.key == key; });
    return found != members->end() ? &found->value : nullptr;
}

bool Value::operator==(const Value& other) const
{
    return m_data == other.m_data;
}

std::optional<Value> parse(std::string_view text, ParseError* error, const Limits& limits)
{
    Reader reader(text, limits);
    std::optional<Value> value = reader.document();
    // The caller's error is written only on failure and left untouched on success.
    if (!value && error != nullptr)
        *error = reader.error();
    return value;
}

std::string write(const Value& value)
{
    std::string out;
    writeValue(out, value, 0);
    // The document ends with a newline after the closing bracket or value.
    out.push_back('\n');
    return out;
}

} // namespace quillet::json
