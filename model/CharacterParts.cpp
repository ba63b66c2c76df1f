#include "CharacterParts.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "Bits.h"
#include "SaveFileLayout.h"

namespace quillet {

using namespace layout;

namespace {

// Where the skill levels and the item count start: after the optional
// fields the header's mask says are there.
struct Sections {
    std::size_t skills;
    std::size_t items;
};

std::optional<Sections> sectionsOf(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < MinimumFileSize)
        return std::nullopt;
    const std::uint32_t mask = bits::getU32(bytes, FieldMaskOffset);
    const auto present = [mask](std::uint32_t bit) -> std::size_t { return (mask & bit) != 0 ? OptionalFieldSize : 0; };
    const std::size_t skills = HeaderSize + present(StatPointsBit) + present(SkillPointsBit) + VitalsSize
                               + present(ExperienceBit) + present(GoldPersonBit) + present(GoldStashBit) + PreSkillSize;
    const std::size_t items = skills + SkillCount + PostSkillSize;
    if (items + ItemCountSize > bytes.size())
        return std::nullopt;
    return Sections{skills, items};
}

} // namespace

unsigned differingParts(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after)
{
    constexpr unsigned All = SheetPart | SkillsPart | ActsPart | ItemsPart;
    const auto a = sectionsOf(before);
    const auto b = sectionsOf(after);
    if (!a || !b)
        return std::ranges::equal(before, after) ? 0 : All;

    // [fromA, toA) of before against [fromB, toB) of after.
    const auto differ = [&](std::size_t fromA, std::size_t toA, std::size_t fromB, std::size_t toB) {
        return !std::ranges::equal(before.subspan(fromA, toA - fromA), after.subspan(fromB, toB - fromB));
    };
    const auto headerDiffers = [&](std::size_t from, std::size_t to) { return differ(from, to, from, to); };
    constexpr std::size_t questsFrom = QuestBlocksBegin;
    constexpr std::size_t questsTo = QuestBlocksEnd;
    constexpr std::size_t waypointsFrom = WaypointBitsBegin;
    constexpr std::size_t waypointsTo = WaypointBitsEnd;

    unsigned parts = 0;
    if (headerDiffers(questsFrom, questsTo) || headerDiffers(waypointsFrom, waypointsTo))
        parts |= ActsPart;
    // The rest of the header, the optional fields, the vitals and the bytes
    // around the skill levels.
    if (headerDiffers(0, questsFrom) || headerDiffers(questsTo, waypointsFrom) || headerDiffers(waypointsTo, HeaderSize)
        || differ(HeaderSize, a->skills, HeaderSize, b->skills)
        || differ(a->skills + SkillCount, a->items, b->skills + SkillCount, b->items))
        parts |= SheetPart;
    // The class names the skills.
    if (differ(a->skills, a->skills + SkillCount, b->skills, b->skills + SkillCount)
        || headerDiffers(CharClassOffset, CharClassOffset + 2))
        parts |= SkillsPart;
    // The count, every item record and whatever trails them.
    if (differ(a->items, before.size(), b->items, after.size()))
        parts |= ItemsPart;
    return parts;
}

} // namespace quillet
