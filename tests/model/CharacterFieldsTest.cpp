/*
 * Checks the table of character fields against the codec. Each row's getter and setter must
 * round-trip through encode and decode and touch only that field's own bytes. Optional rows are
 * switched on by their presence bit, and ids, captions, JSON keys and presence bits are unique.
 * fieldText must render values as the program shows them. The helpers pick, for each field, a
 * value whose bytes all differ from the current ones, and locate a fixed field's first byte in a
 * file with no optional field present.
 */
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CharacterCodec.h"
#include "CharacterFields.h"
#include "SaveFileBuilder.h"

using namespace quillet;
using namespace quillet::layout;
using quillet::testing::SaveFileBuilder;

namespace {

// The file offset of a field's first byte in a file with no optional field
// turned on; the optional fields are placed by the document, not here.
std::size_t fileOffset(const CharacterField& field)
{
    // Header offsets count from the file's start and Vitals offsets from the end of the header.
    // The item count fills the last ItemCountSize bytes of a minimum-size file. Optional fields
    // move with the mask, so they get 0, and the test skips the offset check for them.
    switch (field.block) {
    case FieldBlock::Header: return field.offset;
    case FieldBlock::Vitals: return HeaderSize + field.offset;
    case FieldBlock::ItemCount: return MinimumFileSize - ItemCountSize;
    case FieldBlock::Optional: break;
    }
    return 0;
}

// Collects every index where the two buffers disagree. A size mismatch is reported as a failure,
// but the common prefix is still compared.
std::vector<std::size_t> differingOffsets(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    EXPECT_EQ(a.size(), b.size());
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            offsets.push_back(i);
    return offsets;
}

// A value whose every bit differs from the field's current one, so each of
// its bytes shows in the file; the name and the difficulty take a value of
// their own kind.
FieldValue otherValue(const CharacterField& field, const CharacterDocument& doc)
{
    if (field.id == FieldId::CharName)
        return std::string("Roundtrip");
    const std::int64_t now = fieldNumber(field, doc);
    // The difficulty field holds only a few values, so it is given 1 when it currently reads as
    // Hell and 3 otherwise, rather than a flipped number.
    if (field.id == FieldId::DifficultyAllowed)
        return std::int64_t{now == static_cast<std::int64_t>(HighestDifficulty::Hell) ? 1 : 3};
    // Flipping every bit makes each byte of the field differ, which the byte-count checks in the
    // round-trip test rely on.
    return ~now;
}

bool sameLowBytes(std::int64_t a, std::int64_t b, std::size_t width)
{
    // Only the low width bytes count, because the file stores no more of the value; width 2 gives
    // the mask 0xFFFF. Widths of 8 or more take the full mask, since shifting a 64-bit 1 by 64 is
    // undefined.
    const std::uint64_t mask = width >= 8 ? ~0ULL : (1ULL << (8 * width)) - 1;
    return ((static_cast<std::uint64_t>(a) ^ static_cast<std::uint64_t>(b)) & mask) == 0;
}

} // namespace

// Each field is set alone on a patterned file: the value reads back before
// and after the bytes are written and read again, and only the field's own
// bytes change.
TEST(CharacterFields, EveryFieldRoundTripsThroughTheBytesAndTouchesOnlyItsOwn)
{
    const auto bytes = SaveFileBuilder{}.build();
    for (const CharacterField& field : characterFields()) {
        SCOPED_TRACE(field.caption);
        CharacterDocument doc = CharacterCodec::decode(bytes);
        // The field is turned on before the first encode, so the presence bit's own change stays
        // out of the before-and-after byte comparison.
        setPresent(field, doc, true);
        const std::vector<std::uint8_t> before = CharacterCodec::encode(doc);
        const FieldValue value = otherValue(field, doc);
        field.set(doc, value);

        const FieldValue read = field.get(doc);
        // The flipped 64-bit number comes back cut to the field's width, so numbers are compared
        // only in their stored bytes; strings must match exactly.
        if (const auto* number = std::get_if<std::int64_t>(&value))
            EXPECT_TRUE(sameLowBytes(std::get<std::int64_t>(read), *number, field.width))
                << std::get<std::int64_t>(read) << " read for " << *number;
        else
            EXPECT_EQ(read, value);

        const std::vector<std::uint8_t> after = CharacterCodec::encode(doc);
        const CharacterDocument reloaded = CharacterCodec::decode(after);
        EXPECT_EQ(field.get(reloaded), read);
        EXPECT_TRUE(isPresent(field, reloaded));
        if (field.presenceBit != 0) {
            EXPECT_NE(reloaded.GetFieldMask() & field.presenceBit, 0u);
        }

        // Every changed byte must fall inside one field-wide span, and for a fixed field not
        // before its offset.
        const auto changed = differingOffsets(before, after);
        ASSERT_FALSE(changed.empty());
        EXPECT_LE(changed.back() - changed.front(), field.width - 1) << "bytes beyond the field's width changed";
        if (field.block != FieldBlock::Optional) {
            EXPECT_GE(changed.front(), fileOffset(field));
        }
        // A number flipped in every bit rewrites every byte of its field.
        if (field.shape == FieldShape::Number || field.shape == FieldShape::Hex) {
            EXPECT_EQ(changed.size(), field.width);
            if (field.block != FieldBlock::Optional) {
                EXPECT_EQ(changed.front(), fileOffset(field));
            }
        }
    }
}

TEST(CharacterFields, OptionalFieldsReadAsNoValueWhenAbsentAndTurnOnByTheirOwnBit)
{
    for (const CharacterField& field : characterFields()) {
        if (field.presenceBit == 0)
            continue;
        SCOPED_TRACE(field.caption);
        CharacterDocument doc;
        EXPECT_FALSE(isPresent(field, doc));
        EXPECT_EQ(fieldText(field, doc), NoValue);
        setPresent(field, doc, true);
        // A fresh document's mask is zero, so after setPresent it must equal this one bit exactly.
        EXPECT_EQ(doc.GetFieldMask(), field.presenceBit) << "another field's bit was turned on";
        // A field that was just switched on holds zero until something is written to it.
        EXPECT_EQ(fieldText(field, doc), "0");
    }
}

TEST(CharacterFields, IdsCaptionsAndKeysAreUniqueAndIdsFindTheirField)
{
    std::set<std::string> captions;
    std::set<std::string> keys;
    std::set<std::uint32_t> presenceBits;
    for (const CharacterField& field : characterFields()) {
        EXPECT_TRUE(captions.insert(field.caption).second) << field.caption;
        EXPECT_TRUE(keys.insert(field.jsonKey).second) << field.jsonKey;
        if (field.presenceBit != 0) {
            EXPECT_TRUE(presenceBits.insert(field.presenceBit).second) << field.caption;
        }
        // characterField must return the table's own row, not a copy, so the two addresses match.
        EXPECT_EQ(&characterField(field.id), &field);
    }
    std::uint32_t allBits = 0;
    for (const std::uint32_t bit : presenceBits)
        allBits |= bit;
    // Or-ing the distinct bits and matching PresenceBits shows that each presence bit has a row of
    // its own.
    EXPECT_EQ(allBits, PresenceBits) << "every optional field has a row";
}

TEST(CharacterFields, TextsReadAsTheProgramShowsThem)
{
    CharacterDocument doc;
    doc.SetCharName("Ren\xE9");
    // 0x0D has bits 2 and 3 set, which the difficulty row is expected to show as Hell.
    doc.SetProgressFlags(0x0D);
    doc.SetStamina(-2);
    doc.SetCharClass(200);
    const struct {
        FieldId id;
        std::string text;
    } cases[] = {
        {FieldId::CharName, "Ren\xC3\xA9"},
        {FieldId::CharClass, "200"},
        {FieldId::DifficultyAllowed, "Hell"},
        {FieldId::ProgressFlags, "0x0D"},
        {FieldId::Stamina, "-2"},
        {FieldId::Experience, NoValue},
    };
    // The name's byte 0xE9 is expected back as its two-byte UTF-8 form. Class 200 is expected as a
    // plain number. Experience was never switched on, so it reads as NoValue.
    for (const auto& c : cases)
        EXPECT_EQ(fieldText(characterField(c.id), doc), c.text) << characterField(c.id).caption;
}
