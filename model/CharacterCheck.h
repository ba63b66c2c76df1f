#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "CharacterDocument.h"

namespace quillet {

// Problem: the game crashes on it, refuses it or resets it. Note: odd, but
// the game plays on.
enum class Severity { Problem, Note };

// "Problem" or "Note".
const char* severityName(Severity severity);

// The one safe change that clears a finding. It sets the value the check
// chose, so it is meant for the document that was checked.
struct Mend {
    std::string text; // "Set experience to 7876"
    std::string area; // where the change shows, one of areas::All
    std::function<void(CharacterDocument&)> apply;
    // The button's word where a finding offers more than one way; empty for
    // the usual single "Mend".
    std::string label = {};
};

// One thing the game would not take as it is, in words, in UTF-8. `area`
// is the comparison's (areas::Character or areas::Items); `text` is one
// sentence that names the field or the item as the windows do ("Item Great
// Axe (0x08), stash 5,0 runs past the right side of the stash."). Each mend
// clears it alone; most findings have one or none, an item the editor cannot
// show has two ("Move to a free place (inventory 0,0)", "Remove").
struct Finding {
    Severity severity = Severity::Problem;
    std::string area;
    std::string text;
    std::vector<Mend> mends;
};

// What is wrong with the character as the game would read the file the
// document writes (an optional field it would not write counts as 0).
// Problems come first, then notes; within each, the character before its
// items and the items in list order.
std::vector<Finding> checkCharacter(const CharacterDocument& doc);

std::size_t countOf(const std::vector<Finding>& findings, Severity severity);
bool hasProblem(const std::vector<Finding>& findings);

} // namespace quillet
