// The vault's file: what earlier versions wrote reads the same and is
// written again byte for byte, what is written reads back, and a document
// that is no vault is refused with its first reason.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ItemFixtures.h"
#include "VaultFile.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

const ItemSizeTables& sizes()
{
    // The tables are built on the first call and shared by every test. parseVault takes them, and
    // the outsideThePage case depends on them for an item's size.
    static const ItemSizeTables tables = buildItemSizeTables(false);
    return tables;
}

ItemRecord record(unsigned type)
{
    return item(type, ItemContainer::None, 0, 0).Raw();
}

ItemRecord magicEmerald()
{
    // Quantity, the magic flag and durability make this record differ from a plain emerald, so the
    // file's first and third items cover more than default values.
    VarkanItem it = item(Emerald, ItemContainer::None, 0, 0);
    it.SetQuantity(3);
    it.SetMagic(true);
    it.SetCurrentDurability(17);
    return it.Raw();
}

// As Quillet 1.1 wrote it: marks with ids beyond what a JSON number holds
// exactly, text that must be escaped, text beyond ASCII, an empty page.
const std::string EarlierFile = R"json({
    "format": 1,
    "pages": [
        {
            "columns": 10,
            "items": [
                {
                    "column": 3,
                    "mark": {
                        "base": 1000000,
                        "editor": "18446744073709551615",
                        "file": "/home/pér/saves/hero \"one\".vks",
                        "fileBase": 0,
                        "holder": "9007199254740993",
                        "kind": "taken"
                    },
                    "record": "0000000000000000d0146800002200000000000000000000000000",
                    "row": 4
                },
                {
                    "column": 0,
                    "record": "000000000000000010000000000000000000000000000000000000",
                    "row": 0
                },
                {
                    "column": 9,
                    "mark": {
                        "base": 2,
                        "editor": "1",
                        "file": "",
                        "fileBase": 7,
                        "holder": "0",
                        "kind": "given"
                    },
                    "record": "0000000000000000d0146800002200000000000000000000000000",
                    "row": 9
                }
            ],
            "name": "Rings \"best\" \\ back/slash\t\u0001\u001f)json" "\x7f" R"json( é漢😀",
            "rows": 10
        },
        {
            "columns": 4,
            "items": [
            ],
            "name": "Empty",
            "rows": 6
        },
        {
            "columns": 100,
            "items": [
                {
                    "column": 99,
                    "record": "0000000000000000d0140000000000000000000000000000000000",
                    "row": 0
                }
            ],
            "name": "Page 3",
            "rows": 1
        }
    ]
}
)json";

// These are the pages EarlierFile must parse to and be written from. The editor id
// 18446744073709551615 is the largest 64-bit unsigned value, and the holder id 9007199254740993 is
// 2^53 + 1, the first integer a double cannot hold. That is why ids are written as decimal
// strings. Pages take name, columns, rows and items. Items take record, column, row, a zero and an
// optional mark, so the first item is column 3, row 4.
std::vector<VaultPage> earlierPages()
{
    const VaultMark taken{VaultMark::Kind::Taken, "/home/p\xC3\xA9r/saves/hero \"one\".vks", 1000000, 0,
                          18446744073709551615ull, 9007199254740993ull};
    const VaultMark given{VaultMark::Kind::Given, "", 2, 7, 1, 0};
    return {{"Rings \"best\" \\ back/slash\t\x01\x1f\x7f \xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80", 10, 10,
             {{magicEmerald(), 3, 4, 0, taken}, {record(Axe), 0, 0, 0, std::nullopt}, {magicEmerald(), 9, 9, 0, given}}},
            {"Empty", 4, 6, {}},
            {"Page 3", 100, 1, {{record(Emerald), 99, 0, 0, std::nullopt}}}};
}

// Items compare without their marks; these tests want the marks too.
void expectSameVault(const std::vector<VaultPage>& actual, const std::vector<VaultPage>& expected)
{
    // Pages compare their items without marks here, so the marks are checked one by one below.
    EXPECT_EQ(actual, expected);
    // ASSERT stops the test before indexing past the shorter list when the sizes differ.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t p = 0; p < actual.size(); ++p) {
        ASSERT_EQ(actual[p].items.size(), expected[p].items.size());
        for (std::size_t i = 0; i < actual[p].items.size(); ++i)
            EXPECT_EQ(actual[p].items[i].mark, expected[p].items[i].mark) << "page " << p << " item " << i;
    }
}

} // namespace

TEST(VaultFile, ReadsWhatEarlierVersionsWroteAndWritesItAgainByteForByte)
{
    // An empty problem means the document was accepted.
    const VaultRead read = parseVault(EarlierFile, sizes());
    ASSERT_EQ(read.problem, "");
    expectSameVault(read.pages, earlierPages());
    // Byte-for-byte equality pins the writer to the file's layout: keys in alphabetical order,
    // four-space indents, an empty items list split over two lines and a closing newline.
    EXPECT_EQ(vaultJson(earlierPages()), EarlierFile);
}

TEST(VaultFile, WritesWhatItReadsBack)
{
    const VaultMark mark{VaultMark::Kind::Given, "saves/a.vks", 0, 1, 42, 7};
    // A marked and an unmarked item, plus a page with no items whose name needs escaping, go
    // through a single round trip.
    const std::vector<VaultPage> pages{
        {"Rings", 10, 10, {{record(Emerald), 3, 4, 0, std::nullopt}, {record(Axe), 0, 0, 0, mark}}},
        {"Axes & \"things\"", 4, 6, {}}};
    const std::string json = vaultJson(pages);
    // The writer stamps format 1, the only format parseVault accepts.
    EXPECT_NE(json.find("\"format\": 1"), std::string::npos);
    const VaultRead read = parseVault(json, sizes());
    EXPECT_EQ(read.problem, "");
    expectSameVault(read.pages, pages);
}

// A name held in another encoding is written as earlier versions wrote it,
// one U+FFFD for each byte that is not UTF-8, so the file stays readable.
TEST(VaultFile, WritesBytesThatAreNotUtf8AsReplacementCharacters)
{
    // The literal is split so that \xFE is not read together with the following b as one longer
    // hex escape; \xBD before b in the expected text is split for the same reason. 0xFF, 0xFE and
    // a lone 0xC3 followed by a space each become U+FFFD (UTF-8 bytes EF BF BD), which gives three
    // replacements.
    const std::string json = vaultJson({{"a\xFF\xFE" "b\xC3 c", 10, 10, {}}});
    EXPECT_NE(json.find("\"name\": \"a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD c\",\n"), std::string::npos) << json;
    // Replacement characters are valid UTF-8, so the written file parses again.
    const VaultRead read = parseVault(json, sizes());
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.pages.size(), 1u);
}

struct Unreadable {
    const char* name;
    std::string json;
    const char* problem;
};

// gtest calls this to print a parameter, so a failing case shows its name rather than the raw
// bytes of the struct.
void PrintTo(const Unreadable& row, std::ostream* out) { *out << row.name; }

class VaultFileProblems : public ::testing::TestWithParam<Unreadable> {};

TEST_P(VaultFileProblems, NamesTheFirstReason)
{
    const VaultRead read = parseVault(GetParam().json, sizes());
    EXPECT_EQ(read.problem, GetParam().problem);
    // A refused document yields no pages at all, not even the pages read before the problem.
    EXPECT_TRUE(read.pages.empty());
}

// Page opens a 10 by 10 page and its items list. Item is an all-zero record at column 0, row 0,
// left open for more keys. Mark holds every mark key except editor and holder, which each case
// adds.
const std::string Page = R"({"format": 1, "pages": [{"name": "A", "columns": 10, "rows": 10, "items": [)";
const std::string Item = R"({"record": "000000000000000000000000000000000000000000000000000000", "column": 0, "row": 0)";
const std::string Mark = R"("kind": "taken", "file": "f", "base": 0, "fileBase": 0)";

// Byte offsets count from zero: {"format": 1, is 13 bytes long, so the unterminated object is
// reported at its end, and the second "format" starts at byte 14. Pages and items are numbered
// from 1. Only whole numbers name a format, so 1.5 and 1e300 do not. Mark ids must be decimal
// strings that fit in 64 bits, so a number, 18446744073709551616 (2^64), -1 and an empty string
// are all refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, VaultFileProblems,
    ::testing::Values(
        Unreadable{"notJson", "{\"format\": 1,", "it is not JSON (unterminated object at byte 13)"},
        Unreadable{"duplicateKey", R"({"format": 1, "format": 2, "pages": []})", "it is not JSON (duplicate key at byte 14)"},
        Unreadable{"tooDeep", std::string(100'000, '['), "it is not JSON (too deeply nested document at byte 64)"},
        Unreadable{"array", "[]", "it is not a vault (no object at the top)"},
        Unreadable{"noFormat", "{\"pages\": []}", "it names no format"},
        Unreadable{"newer", "{\"format\": 2, \"pages\": []}", "it was written in format 2 by a newer Quillet"},
        Unreadable{"older", "{\"format\": 0, \"pages\": []}", "format 0 is not one Quillet knows"},
        Unreadable{"fractionalFormat", "{\"format\": 1.5, \"pages\": []}", "it names no format"},
        Unreadable{"hugeFormat", "{\"format\": 1e300, \"pages\": []}", "it names no format"},
        Unreadable{"noPages", "{\"format\": 1}", "it has no list of pages"},
        Unreadable{"pageWithoutRows", R"({"format": 1, "pages": [{"name": "A", "columns": 10, "items": []}]})",
                   "page 1 is not whole (a name, columns, rows and items)"},
        Unreadable{"pageNotAnObject", R"({"format": 1, "pages": [[]]})",
                   "page 1 is not whole (a name, columns, rows and items)"},
        Unreadable{"secondPageNotWhole",
                   R"({"format": 1, "pages": [{"name": "A", "columns": 10, "rows": 10, "items": []}, {"name": "B"}]})",
                   "page 2 is not whole (a name, columns, rows and items)"},
        Unreadable{"shortRecord", Page + R"({"record": "00ff", "column": 0, "row": 0}]}]})",
                   "item 1 on page 1 has a record that is not 54 hex digits"},
        Unreadable{"itemWithoutRow",
                   Page + R"({"record": "000000000000000000000000000000000000000000000000000000", "column": 0}]}]})",
                   "item 1 on page 1 is not whole (a record, a column and a row)"},
        Unreadable{"markNotAnObject", Page + Item + R"(, "mark": null}]}]})",
                   "item 1 on page 1 has a mark that is not whole"},
        Unreadable{"markIdAsNumber", Page + Item + R"(, "mark": {)" + Mark + R"(, "editor": 1, "holder": "2"}}]}]})",
                   "item 1 on page 1 has a mark that is not whole"},
        Unreadable{"markIdBeyond64Bits",
                   Page + Item + R"(, "mark": {)" + Mark + R"(, "editor": "18446744073709551616", "holder": "2"}}]}]})",
                   "item 1 on page 1 has a mark that is not whole"},
        Unreadable{"markIdNegative", Page + Item + R"(, "mark": {)" + Mark + R"(, "editor": "-1", "holder": "2"}}]}]})",
                   "item 1 on page 1 has a mark that is not whole"},
        Unreadable{"markIdEmpty", Page + Item + R"(, "mark": {)" + Mark + R"(, "editor": "", "holder": "2"}}]}]})",
                   "item 1 on page 1 has a mark that is not whole"},
        Unreadable{"markUnknownKind",
                   Page + Item
                       + R"(, "mark": {"kind": "lent", "file": "f", "base": 0, "fileBase": 0, "editor": "1", "holder": "2"}}]}]})",
                   "item 1 on page 1 has a mark that is not whole"},
        Unreadable{"markNegativeBase",
                   Page + Item
                       + R"(, "mark": {"kind": "given", "file": "f", "base": -1, "fileBase": 0, "editor": "1", "holder": "2"}}]}]})",
                   "item 1 on page 1 has a mark that is not whole"},
        Unreadable{"outsideThePage", // type 0 is 3 x 1
                   Page + R"({"record": "000000000000000000000000000000000000000000000000000000", "column": 9, "row": 9}]}]})",
                   "item 1 on page 1 lies outside the page"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VaultFile, RefusesADocumentLargerThanAVaultWithoutReadingIt)
{
    // A valid vault fills the first 26 bytes and spaces pad the document to one byte past
    // VaultFileMaxSize, so size is the only possible reason for refusal.
    std::string large(VaultFileMaxSize + 1, ' ');
    large.replace(0, 26, R"({"format": 1, "pages": []})");
    EXPECT_EQ(parseVault(large, sizes()).problem, "it is larger than 64 MiB");
    // Dropping one byte leaves exactly VaultFileMaxSize bytes, which still parse, so only sizes
    // above the limit are refused.
    large.pop_back();
    EXPECT_EQ(parseVault(large, sizes()).problem, "") << "white space up to the limit is still a vault";
}
