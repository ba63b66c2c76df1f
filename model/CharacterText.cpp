/*
 * Turns a character's stored values into the text the editor shows, looking names up in the tables
 * of names::, rules:: and baseTypeTexts(). Numbers outside a table become a decimal number,
 * nullptr or a fallback phrase, except in difficultyAllowedName, whose at() throws. placeText
 * builds its words on containerWord.
 */
#include "CharacterText.h"

#include <cstdio>

#include "BaseTypes.h"
#include "CharacterRules.h"
#include "GameNames.h"

namespace quillet::text {

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // A byte from 0x80 up becomes two UTF-8 bytes, lead then continuation: 0xE9 gives 0xC3
            // 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string className(std::uint16_t charClass)
{
    if (charClass < names::ClassCount)
        return names::ClassNames[charClass];
    // The fallback is the class number in decimal.
    return std::to_string(charClass);
}

std::string difficultyAllowedName(std::uint8_t progressFlags)
{
    // at() throws std::out_of_range if the shown difficulty lies past the end of DifficultyNames.
    return names::DifficultyNames.at(static_cast<std::size_t>(rules::shownDifficulty(progressFlags)));
}

std::string hex(std::uint32_t value, int digits)
{
    char buffer[16];
    // The '*' takes the zero-padded width from digits: hex(13, 2) gives "0x0D".
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(value));
    return buffer;
}

std::string itemTypeName(unsigned baseType)
{
    // The modulo keeps any baseType inside the table, so a too-large number names a listed type.
    const std::string_view text = baseTypeTexts().at(baseType % BaseTypeCount);
    // Without a ':' find gives npos and the whole text is kept.
    return std::string(text.substr(0, text.find(':')));
}

std::string placeText(const VarkanItem& item)
{
    ItemContainer container = ItemContainer::None;
    int row = 0;
    int column = 0;
    item.GetPosition(container, row, column);
    switch (container) {
    case ItemContainer::Stash:
    case ItemContainer::Inventory:
    case ItemContainer::Belt:
    case ItemContainer::Cube:
        return std::string(containerWord(container)) + ' ' + std::to_string(column) + ',' + std::to_string(row);
    case ItemContainer::Equipped: return "equipped slot " + std::to_string(row);
    case ItemContainer::None: break;
    }
    return "unknown place";
}

const char* containerWord(ItemContainer container)
{
    switch (container) {
    case ItemContainer::Stash: return "stash";
    case ItemContainer::Inventory: return "inventory";
    case ItemContainer::Belt: return "belt";
    case ItemContainer::Cube: return "cube";
    case ItemContainer::Equipped: return "equipped";
    case ItemContainer::None: break;
    }
    return "";
}

const char* waypointName(int bit)
{
    const int act = bit / names::WaypointBoxes;
    if (bit < 0 || act >= names::Acts)
        return nullptr;
    // The bit splits into an act (bit / WaypointBoxes) and a box within that act (bit %
    // WaypointBoxes).
    return names::WaypointNames[static_cast<std::size_t>(act)][static_cast<std::size_t>(bit % names::WaypointBoxes)];
}

} // namespace quillet::text
