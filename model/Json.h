#pragma once

// A small JSON reader and writer for the files Quillet keeps for itself (the
// vault). The reader is strict: RFC 8259 and nothing more (no comments, no
// trailing comma, no leading zero, no raw control character or invalid
// UTF-8 in a string, no lone surrogate, no key twice in one object), and it
// refuses a document larger, deeper or with more values than its limits,
// so no input makes it recurse or allocate without bound.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillet::json {

struct Member;

class Value {
public:
    using Array = std::vector<Value>;
    // In document order; the reader never keeps a key twice.
    using Object = std::vector<Member>;

    // Defined below Member: a constructor needs every alternative's
    // destructor, and so a whole Member.
    Value() = default; // null
    Value(bool value);
    Value(double value);
    Value(int value);
    Value(std::uint32_t value);
    // Without it a string literal would become a bool.
    Value(const char* text);
    Value(std::string text);
    Value(Array array);
    Value(Object object);

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(m_data); }
    const bool* boolean() const { return std::get_if<bool>(&m_data); }
    const double* number() const { return std::get_if<double>(&m_data); }
    // UTF-8.
    const std::string* string() const { return std::get_if<std::string>(&m_data); }
    const Array* array() const { return std::get_if<Array>(&m_data); }
    const Object* object() const { return std::get_if<Object>(&m_data); }
    // The member with this key, or nullptr (also for a value that is no object).
    const Value* member(std::string_view key) const;

    bool operator==(const Value& other) const;

private:
    // Null unless constructed otherwise: the first alternative.
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> m_data;
};

struct Member {
    std::string key;
    Value value;
    bool operator==(const Member&) const = default;
};

inline Value::Value(bool value) : m_data(value) {}
inline Value::Value(double value) : m_data(value) {}
inline Value::Value(int value) : m_data(static_cast<double>(value)) {}
inline Value::Value(std::uint32_t value) : m_data(static_cast<double>(value)) {}
inline Value::Value(const char* text) : m_data(std::string(text)) {}
inline Value::Value(std::string text) : m_data(std::move(text)) {}
inline Value::Value(Array array) : m_data(std::move(array)) {}
inline Value::Value(Object object) : m_data(std::move(object)) {}

struct Limits {
    std::size_t maxBytes = 64u << 20;
    // Arrays and objects inside one another, the outermost counting 1.
    int maxDepth = 64;
    std::size_t maxValues = 1u << 22;
};

struct ParseError {
    // What is wrong, in words: "unterminated object".
    std::string reason;
    // Where the reader stopped, from the start of the text.
    std::size_t offset = 0;
};

// The one value the text holds (a UTF-8 byte order mark before it is
// skipped, white space around it allowed), or nothing, with `error` saying
// why.
std::optional<Value> parse(std::string_view text, ParseError* error = nullptr, const Limits& limits = {});

// The value indented by four spaces a level, object members in key order and
// a line end at the end: the layout Quillet has always written, so a file
// written again unchanged keeps its bytes. Non-ASCII text is written as
// UTF-8; a byte that is not part of valid UTF-8 becomes U+FFFD.
std::string write(const Value& value);

} // namespace quillet::json
