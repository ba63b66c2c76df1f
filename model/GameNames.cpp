/*
 * Holds the name tables that GameNames.h declares, along with the two lookups over them. The rows
 * of SkillNameTable follow the order of ClassNames, so row 1 is the Sorceress list. WaypointNames
 * and QuestNames are indexed by act counting from 0. In act IV's rows, nullptr fills the places
 * where that act has fewer waypoints and quests than the others.
 */
#include "GameNames.h"

#include <cstddef>

namespace quillet::names {

// Each class row must hold exactly SkillSlots names, and a name's position in the row is its slot,
// so moving an entry changes the skill that a stored slot shows.
const std::array<std::array<const char*, SkillSlots>, ClassCount> SkillNameTable = {{
    {"Magic Arrow", "Fire Arrow", "Inner Sight", "Critical Sight", "Jab", "Cold Arrow", "Multiple Shot", "Dodge",
     "Power Strike", "Poison Javelin", "Exploding Arrow", "Slow Missiles", "Avoid", "Impale", "Lightning Bolt",
     "Ice Arrow", "Guided Arrow", "Penetrate", "Charged Strike", "Plague Javelin", "Strafe", "Immolation Arrow",
     "Decoy", "Evade", "Fend", "Freezing Arrow", "Valkyrie", "Pierce", "Lightning Strike", "Lightning Fury"},
    {"Fire Bolt", "Warmth", "Charged Bolt", "Ice Bolt", "Frozen Armor", "Inferno", "Static Field", "Telekenesis",
     "Frost Nova", "Ice Blast", "Blaze", "Fire Ball", "Nova", "Lightning", "Shiver Armor", "Fire Wall", "Enchantment",
     "Chain Lightning", "Teleport", "Glacial Spike", "Meteor", "Thunder Strom", "Energy Shield", "Blizzard",
     "Chilling Armor", "Fire Mastery", "Hydra", "Lightning Mastery", "Frozen Orb", "Cold Mastery"},
    {"Amplify Damage", "Teeth", "Bone Armor", "Skeleton Mastery", "Raise Skeleton", "Dim Vision", "Weaken",
     "Poison Dagger", "Corpe Explosion", "Clay Golem", "Iron Maiden", "Terror", "Bone Wall", "Golem Mastery",
     "Raise Skeletal Mage", "Confuse", "Life Trap", "Poison Explosion", "Bone Spear", "Blood Golem", "Attract",
     "Decrepify", "Bone Prison", "Summon Resist", "Iron Golem", "Lower Resist", "Poison Nova", "Bone Spirit",
     "Fire Golem", "Revive"},
    {"Sacrifice", "Smite", "Might", "Prayer", "Resist Fire", "Holy Bolt", "Holy Fire", "Thorns", "Defiance",
     "Resist Cold", "Zeal", "Charge", "Blessed Aim", "Cleansing", "Resist Lightning", "Vengence", "Blessed Hammer",
     "Concentration", "Holy Freeze", "Vigor", "Conversion", "Holy Shield", "Holy Shock", "Sanctuary", "Meditation",
     "Fist of Heavens", "Fanaticism", "Conviction", "Redemtion", "Salvation"},
    {"Bash", "Sword Mastery", "Axe Mastery", "Mace Mastery", "Howl", "Find Potion", "Leap", "Double Swing",
     "Pole Arm Mastery", "Throwing Mastery", "Spear Mastery", "Taunt", "Shout", "Stun", "Double Throw",
     "Increased Stamina", "Find Item", "Leap Attack", "Concentrate", "Iron Skin", "Battle Cry", "Frenzy",
     "Increased Speed", "Battle Orders", "Grim Wand", "Whirlwind", "Berserk", "Natural Resistance", "War Cry",
     "Battle Command"},
}};

// Act IV has three waypoints, and its other six boxes are nullptr, which lets callers tell a
// missing waypoint from a name.
const std::array<std::array<const char*, WaypointBoxes>, Acts> WaypointNames = {{
    {"Rogue Encampment", "Cold Plains", "Stony Field", "Dark Wood", "Black Marsh", "Outer Cloister", "Jail",
     "Inner Cloister", "Catacombs"},
    {"Lut Gholein", "Sewers", "Dry Hills", "Halls of the Dead", "Far Oasis", "Lost City", "Pallace Cellar",
     "Arcane Sanctuary", "Canyon of the Magi"},
    {"Kurast Docks", "Spider Forest", "Great Marsh", "Flayer Jungle", "Lower Kurast", "Kurast Bazaar", "Upper Kurast",
     "Travincal", "Durance of Hate"},
    {"Pandemonium Fortress", "City of the Damned", "River of Flame", nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr},
}};

// Act IV fills only its first three quest entries, which matches questCount(4).
const std::array<std::array<const char*, MaxQuests>, Acts> QuestNames = {{
    {"Den of Evil", "Sister's Burial Grounds", "Tools of the Trade", "The Search for Cain", "The Forgotten Tower",
     "Sisters to the Slaughter"},
    {"Radament's Lair", "The Horadric Staff", "Tainted Sun", "Arcane Sanctuary", "The Summoner", "The Seven Tombs"},
    {"Lam Esen's Tomb", "Blade of the Old Religion", "Khalim's Will", "The Golden Bird", "The Blackened Temple",
     "The Guardian"},
    {"The Fallen Angel", "Terror's End", "Hell's Forge", nullptr, nullptr, nullptr},
}};

// This takes the act as 1 to 4, unlike the tables, which count from 0: questCount(4) is 3, and
// every other value, 0 or 5 included, gives MaxQuests, which is 6.
int questCount(int act)
{
    return act == 4 ? 3 : MaxQuests;
}

const char* skillName(int charClass, int slot)
{
    // Both indexes are tested before the table is read, so a stored class of 5 or a negative slot
    // gives nullptr instead of a read past the arrays; skillName(1, 0) gives "Fire Bolt".
    if (charClass < 0 || charClass >= ClassCount || slot < 0 || slot >= SkillSlots)
        return nullptr;
    return SkillNameTable[static_cast<std::size_t>(charClass)][static_cast<std::size_t>(slot)];
}

} // namespace quillet::names
