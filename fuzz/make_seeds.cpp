// Writes the fuzzers' starting corpora with the model's own writers:
//   quillet_fuzz_seeds SAVE_FOLDER ITEM_FOLDER VAULT_FOLDER
// Save files: a new character, one with every optional field, items in every
// container and equipped slot, trailing bytes, a disagreeing ItemCount and a
// header-only file. Item files: with and without description, gemmed, and
// with a stated length beyond the data. Vault files: empty, and pages with
// items, both kinds of mark and names to escape.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bits.h"
#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "ItemFile.h"
#include "VaultFile.h"

using namespace quillet;

namespace {

namespace fs = std::filesystem;

// Truncates so that a rerun replaces old seeds instead of extending them. The stream's state after
// the write is returned, so a failure to open and a failure to write both give false.
bool writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Derives every varying field from baseType, so seed items differ without any random source. For
// example, baseType 15 gives quantity 15 % 7 + 1 = 2 and current durability 20 + 15 = 35, and
// since 15 divides by both 3 and 5 the item is both rare and a set item.
VarkanItem makeItem(unsigned baseType, ItemContainer container, int row, int column)
{
    VarkanItem item;
    item.SetBaseType(baseType);
    item.SetIdentified(true);
    item.SetQuantity(baseType % 7 + 1);
    // 20 + baseType % 30 stays within 20..49, so the cast to a byte never truncates.
    item.SetCurrentDurability(static_cast<std::uint8_t>(20 + baseType % 30));
    item.SetMaxDurability(60);
    if (baseType % 3 == 0)
        item.SetRare(true);
    if (baseType % 5 == 0)
        item.SetSetItem(true);
    item.SetPosition(container, row, column);
    return item;
}

CharacterDocument namedCharacter()
{
    CharacterDocument doc;
    doc.SetCharName("Seedling");
    doc.SetCharClass(3);
    doc.SetSelectScreenLevel(24);
    doc.SetLevel(24);
    doc.SetStrength(45);
    doc.SetEnergy(20);
    doc.SetDexterity(35);
    doc.SetVitality(60);
    doc.SetMaxLife(210);
    doc.SetLife(198);
    doc.SetMaxMana(80);
    doc.SetMana(12);
    doc.SetMaxStamina(150);
    doc.SetStamina(140);
    doc.SetHighestDifficulty(HighestDifficulty::Nightmare);
    for (int act = 0; act < 4; ++act) {
        doc.SetActOpen(Difficulty::Normal, act, true);
        // Act n stores quest word 0x1001 + n in quest slot n and opens waypoint n + 1, so each act
        // uses a different slot.
        doc.SetQuestWord(Difficulty::Normal, act, act, static_cast<std::uint16_t>(0x1001 + act));
        doc.SetWaypoint(Difficulty::Normal, act, act + 1, true);
    }
    // Slots 0, 4, ..., 28 get levels 1 to 8. For slot 28 that is 28 / 4 + 1 = 8, and the loop ends
    // before 30.
    for (int slot = 0; slot < 30; slot += 4)
        doc.SetSkillLevel(slot, static_cast<std::uint8_t>(slot / 4 + 1));
    return doc;
}

// Takes the document by value, so the caller's copy stays unchanged. It turns on all five Has
// flags and gives each field a nonzero value.
CharacterDocument withEveryOptionalField(CharacterDocument doc)
{
    doc.SetHasStatPoints(true);
    doc.SetHasSkillPoints(true);
    doc.SetHasExperience(true);
    doc.SetHasGoldPerson(true);
    doc.SetHasGoldStash(true);
    doc.SetStatPoints(5);
    doc.SetSkillPoints(2);
    doc.SetExperience(1'234'567);
    doc.SetGoldPerson(2500);
    doc.SetGoldStash(40000);
    return doc;
}

// Adds one item each to the stash, inventory and cube, then four belt items on a diagonal from row
// 0 column 3 to row 3 column 0, then one per equipped slot from 1 to EquippedSlotCount. baseType
// counts up from 1 so no two items match.
CharacterDocument withItemsEverywhere(CharacterDocument doc)
{
    unsigned baseType = 1;
    doc.appendItem(makeItem(baseType++, ItemContainer::Stash, 3, 5));
    doc.appendItem(makeItem(baseType++, ItemContainer::Inventory, 0, 9));
    doc.appendItem(makeItem(baseType++, ItemContainer::Cube, 2, 1));
    for (int row = 0; row < 4; ++row)
        doc.appendItem(makeItem(baseType++, ItemContainer::Belt, row, 3 - row));
    for (int slot = 1; slot <= EquippedSlotCount; ++slot)
        doc.appendItem(makeItem(baseType++, ItemContainer::Equipped, slot, 0));
    // Makes the stated ItemCount agree with the list. The miscounted seed in main overrides it
    // afterwards.
    doc.SetItemCount(static_cast<std::uint16_t>(doc.itemListCount()));
    return doc;
}

// Appends the bytes 0xA0, 0xA1 and so on. With 13 and 26 that is 0xA0..0xAC and 0xA0..0xB9, which
// are nonzero and so can't be mistaken for padding.
std::vector<std::uint8_t> withTail(std::vector<std::uint8_t> bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<std::uint8_t>(0xA0 + i));
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, 1 a failed write and 0 success.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SAVE_FOLDER ITEM_FOLDER VAULT_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path saves = argv[1];
    const fs::path items = argv[2];
    const fs::path vaults = argv[3];
    // These overloads throw on failure, so a folder that can't be made ends the program with an
    // exception rather than exit code 1.
    fs::create_directories(saves);
    fs::create_directories(items);
    fs::create_directories(vaults);

    const CharacterDocument named = namedCharacter();
    // Each helper works on its own copy, so named stays plain for the seeds below that build on
    // it.
    const CharacterDocument full = withItemsEverywhere(withEveryOptionalField(named));
    CharacterDocument miscounted = withItemsEverywhere(named);
    // Leaves every item in the list but states only 2, so the encoded count disagrees with the
    // items that follow.
    miscounted.SetItemCount(2);
    std::vector<std::uint8_t> headerOnly = CharacterCodec::encode(named);
    // Cut down to layout::HeaderSize, well short of the fixed part, so loading it takes the
    // short-file path.
    headerOnly.resize(layout::HeaderSize);

    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> saveSeeds{
        {"new.vks", CharacterCodec::encode(CharacterDocument{})},
        {"named.vks", CharacterCodec::encode(named)},
        {"optional-fields.vks", CharacterCodec::encode(withEveryOptionalField(named))},
        {"items-everywhere.vks", CharacterCodec::encode(full)},
        {"trailing.vks", withTail(CharacterCodec::encode(full), 13)},
        {"count-disagrees.vks", withTail(CharacterCodec::encode(miscounted), 26)},
        {"header-only.vks", headerOnly},
    };

    VarkanItem plain = makeItem(0x19, ItemContainer::Inventory, 1, 1);
    // Rows 3 and columns 1 match the table's 3x1 for id 0x19. Likewise, described below uses 4x2
    // for id 0x46.
    plain.SetRows(3);
    plain.SetColumns(1);
    VarkanItem described = makeItem(0x46, ItemContainer::Stash, 0, 0);
    described.SetRows(4);
    described.SetColumns(2);
    described.SetDescription("Bow of the first seed");
    VarkanItem gemmed = described;
    std::vector<std::uint8_t> gemmedBytes = itemFileBytes(gemmed);
    // Sets the gem count in the written bytes rather than on the item. The item fuzzer expects
    // reading to clear that field, so this seed starts on that path.
    bits::setBits(gemmedBytes, itembits::GemCount, itembits::GemCountWidth, 2);
    std::vector<std::uint8_t> overlong = itemFileBytes(described);
    // States a description length far beyond the bytes that follow, so reading must be bounded by
    // the data actually held.
    bits::setU32(overlong, ItemFileHeaderSize - 4, 0xFFFFFFF0);
    std::vector<std::uint8_t> zeroInside = itemFileBytes(described);
    // A zero at the fourth description byte means the description reads back as only "Bow".
    zeroInside[ItemFileHeaderSize + 3] = 0;

    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> itemSeeds{
        {"plain.ite", itemFileBytes(plain)},
        {"described.ite", itemFileBytes(described)},
        {"gemmed.ite", gemmedBytes},
        {"length-beyond-data.ite", overlong},
        {"zero-in-description.ite", zeroInside},
    };

    const VaultMark taken{VaultMark::Kind::Taken, "/saves/hero.vks", 1, 0, 18446744073709551615ull, 3};
    const VaultMark given{VaultMark::Kind::Given, "", 0, 2, 7, 9};
    // The first page name mixes a quote, a backslash, a tab, a control byte and non-ASCII bytes,
    // all of which the JSON writer has to escape. The three pages differ in size, in item count
    // and in whether items carry a mark.
    const std::vector<VaultPage> filled{
        {"Rings \"and\" \\ things\t\x01 \xC3\xA9", 10, 10,
         {{withoutPlace(plain.Raw()), 0, 0, 0, taken}, {withoutPlace(described.Raw()), 5, 5, 0, given}}},
        {"Empty", 4, 6, {}},
        {"Wide", 100, 1, {{withoutPlace(makeItem(333, ItemContainer::None, 0, 0).Raw()), 99, 0, 0, std::nullopt}}}};
    const std::vector<std::pair<const char*, std::string>> vaultSeeds{
        {"empty.json", vaultJson({{"Page 1", 10, 10, {}}})},
        {"filled.json", vaultJson(filled)},
    };

    // Seeds are written in order. The first failed write returns 1, and files already written stay
    // in place.
    for (const auto& [name, bytes] : saveSeeds)
        if (!writeFile(saves / name, bytes))
            return 1;
    for (const auto& [name, bytes] : itemSeeds)
        if (!writeFile(items / name, bytes))
            return 1;
    for (const auto& [name, text] : vaultSeeds)
        if (!writeFile(vaults / name, std::vector<std::uint8_t>(text.begin(), text.end())))
            return 1;
    std::printf("%zu save seeds in %s, %zu item seeds in %s, %zu vault seeds in %s\n", saveSeeds.size(), saves.c_str(),
                itemSeeds.size(), items.c_str(), vaultSeeds.size(), vaults.c_str());
    return 0;
}
