// The JSON reader takes strict RFC 8259 text and nothing else, says where it
// stopped, and holds its limits on any input; the writer lays a value out as
// Quillet's files always were.

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Json.h"

using namespace quillet;
using namespace std::string_literals;

namespace {

// Wraps arrays depth levels deep: nested(1) is [] and nested(3) is [[[]]]. Depths below 1 also
// give [].
json::Value nested(int depth)
{
    json::Value value = json::Value::Array{};
    for (int i = 1; i < depth; ++i)
        value = json::Value::Array{value};
    return value;
}

} // namespace

TEST(Json, ReadsEveryKindOfValue)
{
    json::ParseError error;
    const auto value = json::parse("\xEF\xBB\xBF \r\n\t{\"text\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\\u0000 \xC3\xA9\","
                                   " \"numbers\": [0, -0, 12, -3.5, 1e2, 2E-1, 1000000],"
                                   " \"flags\": [true, false, null], \"empty\": {}, \"none\": []} \n",
                                   &error);
    // On failure, the message shows the reason and byte offset taken from ParseError.
    ASSERT_TRUE(value) << error.reason << " at " << error.offset;
    ASSERT_NE(value->member("text"), nullptr);
    ASSERT_NE(value->member("text")->string(), nullptr);
    EXPECT_EQ(*value->member("text")->string(), "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\0 \xC3\xA9"s);

    const json::Value::Array* numbers = value->member("numbers")->array();
    ASSERT_NE(numbers, nullptr);
    // Every number comes back as a double: -0 compares equal to 0, 1e2 becomes 100 and 2E-1
    // becomes 0.2, so the exponent letter is accepted in either case.
    const double expected[] = {0, 0, 12, -3.5, 100, 0.2, 1000000};
    ASSERT_EQ(numbers->size(), std::size(expected));
    for (std::size_t i = 0; i < numbers->size(); ++i) {
        ASSERT_NE((*numbers)[i].number(), nullptr) << i;
        EXPECT_EQ(*(*numbers)[i].number(), expected[i]) << i;
    }
    const json::Value::Array* flags = value->member("flags")->array();
    ASSERT_EQ(flags->size(), 3u);
    EXPECT_TRUE(*(*flags)[0].boolean());
    EXPECT_FALSE(*(*flags)[1].boolean());
    EXPECT_TRUE((*flags)[2].isNull());
    EXPECT_TRUE(value->member("empty")->object()->empty());
    EXPECT_TRUE(value->member("none")->array()->empty());
    // member returns null both for an absent key and when called on a value that is not an object.
    EXPECT_EQ(value->member("missing"), nullptr);
    EXPECT_EQ(value->member("none")->member("text"), nullptr) << "an array has no members";
}

// One refused input: name labels the generated test, and reason and offset are what ParseError
// must report.
struct Refused {
    const char* name;
    std::string text;
    const char* reason;
    std::size_t offset;
};

// Lets gtest name a failing row by its name instead of printing its bytes.
void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }

class JsonRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(JsonRefuses, SaysWhatAndWhere)
{
    json::ParseError error;
    // Only the failure of parse is checked, but both error fields must match exactly.
    EXPECT_FALSE(json::parse(GetParam().text, &error));
    EXPECT_EQ(error.reason, GetParam().reason);
    EXPECT_EQ(error.offset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRefuses,
    ::testing::Values(
        Refused{"empty", "", "illegal value", 0},
        Refused{"onlySpace", "  ", "illegal value", 2},
        Refused{"unterminatedObject", "{\"format\": 1,", "unterminated object", 13},
        Refused{"unterminatedArray", "[[[[", "unterminated array", 4},
        Refused{"trailingCommaInObject", "{\"a\": 1,}", "object is missing after a comma", 8},
        Refused{"trailingCommaInArray", "[1,]", "value is missing after a comma", 3},
        Refused{"keyNotAString", "{a: 1}", "unterminated object", 1},
        Refused{"missingColon", "{\"a\" 1}", "missing name separator", 5},
        Refused{"missingComma", "[1 2]", "missing value separator", 3},
        Refused{"duplicateKey", "{\"a\": 1, \"\\u0061\": 2}", "duplicate key", 9},
        Refused{"garbageAfter", "{} x", "garbage at the end of the document", 3},
        Refused{"twoDocuments", "{}{}", "garbage at the end of the document", 2},
        Refused{"comment", "// note\n{}", "illegal value", 0},
        Refused{"singleQuotes", "['a']", "illegal value", 1},
        Refused{"bareWord", "[tru]", "illegal value", 1},
        Refused{"notANumber", "[NaN]", "illegal value", 1},
        Refused{"leadingZero", "[01]", "illegal number", 2},
        Refused{"leadingPlus", "[+1]", "illegal value", 1},
        Refused{"leadingPoint", "[.5]", "illegal value", 1},
        Refused{"trailingPoint", "[1.]", "illegal number", 3},
        Refused{"bareMinus", "[-]", "illegal number", 2},
        Refused{"emptyExponent", "[1e]", "illegal number", 3},
        Refused{"tooLargeNumber", "[1e400]", "illegal number", 1},
        Refused{"unterminatedString", "[\"abc", "unterminated string", 5},
        Refused{"rawControlCharacter", "[\"a\tb\"]", "control character in a string", 3},
        Refused{"unknownEscape", "[\"\\q\"]", "invalid escape sequence", 2},
        Refused{"shortUnicodeEscape", "[\"\\u12\"]", "invalid escape sequence", 2},
        Refused{"loneHighSurrogate", "[\"\\ud800x\"]", "invalid escape sequence", 2},
        Refused{"highSurrogateThenNoLow", "[\"\\ud800\\u0041\"]", "invalid escape sequence", 2},
        Refused{"loneLowSurrogate", "[\"\\udc00\"]", "invalid escape sequence", 2},
        Refused{"escapeAtTheEnd", "[\"\\", "invalid escape sequence", 2},
        Refused{"invalidByte", "[\"\xFF\"]", "invalid UTF-8 in a string", 2},
        Refused{"overlongForm", "[\"\xC0\x80\"]", "invalid UTF-8 in a string", 2},
        Refused{"encodedSurrogate", "[\"\xED\xA0\x80\"]", "invalid UTF-8 in a string", 2},
        Refused{"beyondUnicode", "[\"\xF4\x90\x80\x80\"]", "invalid UTF-8 in a string", 2},
        Refused{"cutSequence", "[\"\xE6\xBC\"]", "invalid UTF-8 in a string", 2},
        Refused{"nulByteOutsideAString", "[1,\0 2]"s, "illegal value", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// No input makes the reader recurse, or hold values, beyond its limits.
TEST(Json, HoldsItsLimits)
{
    // The default limit allows 64 nested arrays. The 65th opening bracket, at offset 64, is
    // refused.
    json::ParseError error;
    EXPECT_TRUE(json::parse(std::string(64, '[') + std::string(64, ']')));
    EXPECT_FALSE(json::parse(std::string(65, '[') + std::string(65, ']'), &error));
    EXPECT_EQ(error.reason, "too deeply nested document");
    EXPECT_EQ(error.offset, 64u);
    // A million opening brackets fail with the same depth reason instead of recursing a million
    // levels.
    EXPECT_FALSE(json::parse(std::string(1'000'000, '['), &error));
    EXPECT_EQ(error.reason, "too deeply nested document");
    std::string objects;
    // Each {"a": opens one object level, so 500,000 of them reach the same depth limit as arrays
    // do.
    for (int i = 0; i < 500'000; ++i)
        objects += "{\"a\":";
    EXPECT_FALSE(json::parse(objects, &error)) << "objects nest the same way";
    EXPECT_EQ(error.reason, "too deeply nested document");

    // [1, [2, []]] is 12 bytes and 3 levels deep, with 5 values: three arrays and two numbers. It
    // sits exactly at the depth and value limits.
    const json::Limits small{.maxBytes = 16, .maxDepth = 3, .maxValues = 5};
    EXPECT_TRUE(json::parse("[1, [2, []]]", nullptr, small));
    EXPECT_FALSE(json::parse("[[[[]]]]", &error, small));
    EXPECT_EQ(error.reason, "too deeply nested document");
    // There are six values here, the array and five numbers, so the sixth, the 5 at offset 13, is
    // refused.
    EXPECT_FALSE(json::parse("[1, 2, 3, 4, 5]", &error, small));
    EXPECT_EQ(error.reason, "too many values in the document");
    EXPECT_EQ(error.offset, 13u);
    // Fourteen x's plus two quotes make exactly 16 bytes. One more x makes 17, which is refused at
    // offset 0.
    EXPECT_TRUE(json::parse("\"" + std::string(14, 'x') + "\"", nullptr, small));
    EXPECT_FALSE(json::parse("\"" + std::string(15, 'x') + "\"", &error, small));
    EXPECT_EQ(error.reason, "too large a document");
    EXPECT_EQ(error.offset, 0u);
}

// One writer case: the value to write and the exact text expected.
struct Written {
    const char* name;
    json::Value value;
    std::string text;
};

void PrintTo(const Written& row, std::ostream* out) { *out << row.name; }

class JsonWrites : public ::testing::TestWithParam<Written> {};

TEST_P(JsonWrites, AsQuilletAlwaysLaidItOut)
{
    // Writing must give the expected text, and parsing that text and writing it again must give
    // the same text.
    EXPECT_EQ(json::write(GetParam().value), GetParam().text);
    const auto back = json::parse(GetParam().text);
    ASSERT_TRUE(back);
    EXPECT_EQ(json::write(*back), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWrites,
    ::testing::Values(
        Written{"emptyObject", json::Value::Object{}, "{\n}\n"},
        Written{"emptyArray", json::Value::Array{}, "[\n]\n"},
        Written{"keysInOrder",
                json::Value::Object{{"b", 1}, {"a", json::Value::Array{}}, {"c", json::Value::Object{{"z", true}}}},
                "{\n    \"a\": [\n    ],\n    \"b\": 1,\n    \"c\": {\n        \"z\": true\n    }\n}\n"},
        Written{"numbers", json::Value::Array{0, -7, 4294967295u, 1e6, 0.5, json::Value()},
                "[\n    0,\n    -7,\n    4294967295,\n    1000000,\n    0.5,\n    null\n]\n"},
        Written{"escapes", json::Value::Array{"\"\\/\b\f\n\r\t\x01\x1f\x7f"s + "\0"s},
                "[\n    \"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000\"\n]\n"},
        Written{"utf8AsItIs", json::Value::Array{"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80"},
                "[\n    \"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80\"\n]\n"},
        // Each byte outside valid UTF-8 stands for one replacement character.
        Written{"notUtf8", json::Value::Array{"a\xFF" "b\xE6\xBC" "c\xED\xA0\x80" "d\xF0\x9F\x98"},
                "[\n    \"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"\n]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// -0.125 is exact in binary, and nested(20) stays within the default depth of 64, so parsing the
// written text must give a value equal to the original.
TEST(Json, WhatItWritesReadsBackTheSame)
{
    // Keys in order: an object reads back in the order it was written.
    const json::Value value = json::Value::Object{
        {"flags", json::Value::Array{true, false, json::Value()}},
        {"pages", json::Value::Array{json::Value::Object{{"name", "A \"b\" \xC3\xA9"}, {"rows", 10}}, nested(20)}},
        {"ratio", -0.125}};
    const auto back = json::parse(json::write(value));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
}
