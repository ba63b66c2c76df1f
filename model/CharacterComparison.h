#pragma once

#include <array>
#include <string>
#include <vector>

#include "CharacterDocument.h"
#include "CharacterFields.h"

namespace quillet {

// One difference between two characters, in words, in UTF-8.
// `what` names the thing that changed. A value that changed has both
// `before` and `after` ("Level", "12", "30"); an event has only one of them
// ("Nightmare, Act II", "", "opened"; "Item removed", "Ring (0x119) at
// inventory 3,1", ""). An absent optional field reads "(none)".
struct Change {
    std::string area;
    std::string what;
    std::string before;
    std::string after;

    // The line as shown: "Level: 12 → 30", "Nightmare, Act II: opened". A
    // `what` that already names a property after a colon takes its values
    // after a space: "Item Hand Axe (0x00), stash 5,0: durability 10 → 40".
    std::string text() const;

    friend bool operator==(const Change&, const Change&) = default;
};

// The areas, in the order their changes come.
namespace areas {
inline constexpr const char* Character = "Character";
inline constexpr const char* Skills = "Skills";
inline constexpr const char* ActsAndQuests = "Acts and quests";
inline constexpr const char* Waypoints = "Waypoints";
inline constexpr const char* Items = "Items";
inline constexpr const char* OtherBytes = "Other bytes";
inline constexpr std::array<const char*, 6> All = {Character, Skills, ActsAndQuests, Waypoints, Items, OtherBytes};
} // namespace areas

// Every difference between the two characters, grouped by area in the order
// of areas::All; empty when they are the same. Skill names come from the
// class of `after`. Bytes that no named field explains are given as ranges of
// file offsets in `after`.
std::vector<Change> compareCharacters(const CharacterDocument& before, const CharacterDocument& after);

// The changes in a few words, for a row that has no room for the list:
// "level, gold on person, 3 items". A few values of the character are
// named, more are counted; items are counted once however much of each
// changed. "no changes" when there are none.
std::string summarizeChanges(const std::vector<Change>& changes);

} // namespace quillet
