#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "VarkanItem.h"

// The words the editor uses for a character's values, shared by the
// comparison and the command line so both read alike.
namespace quillet::text {

// The 8-bit bytes of a name, as the editor shows them, in UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// The class name, or the stored number for a class outside the list.
std::string className(std::uint16_t charClass);
// The highest difficulty allowed, as the progress flags store it.
std::string difficultyAllowedName(std::uint8_t progressFlags);
// "0x0D": the value in hex with at least `digits` digits.
std::string hex(std::uint32_t value, int digits);

// The base type's text without its ":RxC" size: "Hand Axe (0x00)".
std::string itemTypeName(unsigned baseType);
// Where the item lies: "stash 5,0" (column,row), "belt 1,2", "cube 0,3",
// "inventory 9,3", "equipped slot 4", or "unknown place".
std::string placeText(const VarkanItem& item);
// "stash", "inventory", "belt", "cube", "equipped"; "" for no container.
const char* containerWord(ItemContainer container);

// The waypoint bit's name ("Cold Plains"), or nullptr for a bit no
// waypoint owns.
const char* waypointName(int bit);

} // namespace quillet::text
