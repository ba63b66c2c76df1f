/*
 * Holds the game's experience table and the helpers that keep level, experience, gold and points
 * consistent, plus one-step edits of skills, difficulty, waypoints and quests. Each apply function
 * writes its value into the document and then sets the presence flag from what was stored, so a
 * zero or non-positive value leaves the optional field absent. Level and experience are tied
 * through ExperienceTable: LevelForExperience walks from the current level, and ExperienceForLevel
 * pulls experience into a level's range. The waypoint and quest edits OR bits into the document's
 * words, so bits they do not name are kept.
 */
#include "CharacterRules.h"

#include <algorithm>
#include <cstddef>

namespace quillet::rules {

// Ascending from 0: entry L is the top of level L and entry L-1 its bottom, so level 2 spans 500
// to 1500.
const std::array<std::uint32_t, MaxLevel + 1> ExperienceTable = {
    0u,          500u,        1500u,       3750u,       7875u,       14175u,      22680u,      32886u,      44396u,      57715u,
    72144u,      90180u,      112725u,     140906u,     176132u,     220165u,     275207u,     344008u,     430010u,     537513u,
    671891u,     839864u,     1049830u,    1312287u,    1640359u,    2050449u,    2563061u,    3203826u,    3902260u,    4663553u,
    5493363u,    6397855u,    7383752u,    8458379u,    9629723u,    10906488u,   12298162u,   13815086u,   15468534u,   17270791u,
    19235252u,   21376515u,   23710491u,   26254525u,   29027522u,   32050088u,   35344686u,   38935798u,   42850109u,   47116709u,
    51767302u,   56836449u,   62361819u,   68384473u,   74949165u,   82104680u,   89904191u,   98405658u,   107672256u,  117772849u,
    128782495u,  140783010u,  153863570u,  168121381u,  183662396u,  200602101u,  219066380u,  239192444u,  261129853u,  285041630u,
    311105466u,  339515048u,  370481492u,  404234916u,  441026148u,  481128591u,  524840254u,  572485967u,  624419793u,  681027665u,
    742730244u,  809986056u,  883294891u,  963201521u,  1050299747u, 1145236814u, 1248718217u, 1361512946u, 1484459201u, 1618470619u,
    1764543065u, 1923762030u, 2097310703u, 2286478756u, 2492671933u, 2717422497u, 2962400612u, 3229426756u, 3520485254u, 3837739017u,
};

std::uint32_t GoldLimit(std::uint32_t level)
{
    // Rises by 50000 every five levels: levels 0 to 4 give 50000, level 12 gives (2 + 1) * 50000 =
    // 150000, and level 99 gives 1000000.
    return (level / 5 + 1) * 50000u;
}

std::uint32_t LevelForExperience(std::uint32_t currentLevel, std::uint32_t experience)
{
    // A stored level above 99 starts the search at 99, so the table is never read past its end.
    std::uint32_t level = std::min<std::uint32_t>(currentLevel, MaxLevel);
    // First steps down while the level's bottom is above the experience, then up while its top is
    // below it. From level 10 with 500 the first loop stops at 2, since entry 1 is 500 and not
    // above it. From level 1 with 500 neither loop moves, so that boundary stays at level 1.
    while (level != 0 && ExperienceTable[level - 1] > experience)
        --level;
    while (level < MaxLevel && ExperienceTable[level] < experience)
        ++level;
    return level;
}

std::uint32_t ClampLevel(std::int32_t level)
{
    // For example, -1 reads as 4294967295 and becomes 99.
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(level), MaxLevel);
}

std::uint32_t ExperienceForLevel(std::uint32_t level, std::uint32_t experience)
{
    // Level 0 has bottom and top both 0, so it forces experience to 0. Otherwise a value below the
    // bottom becomes bottom plus one, and one above the top becomes the top: level 2 with 100
    // gives 501, with 2000 gives 1500, and exactly 500 stays. The level must be at most 99, or the
    // table is read out of range.
    const std::uint32_t lo = level == 0 ? 0 : ExperienceTable[level - 1];
    const std::uint32_t hi = ExperienceTable[level];
    if (lo > experience)
        experience = lo + 1;
    if (hi < experience)
        experience = hi;
    return experience;
}

namespace {

// Member-function pointers that let applyGold treat the person and stash fields alike.
struct GoldAccess {
    void (CharacterDocument::*set)(std::int32_t);
    std::int32_t (CharacterDocument::*get)() const;
    void (CharacterDocument::*setHas)(bool);
};

GoldAccess goldAccess(GoldPlace place)
{
    if (place == GoldPlace::Person)
        return {&CharacterDocument::SetGoldPerson, &CharacterDocument::GetGoldPerson,
                &CharacterDocument::SetHasGoldPerson};
    return {&CharacterDocument::SetGoldStash, &CharacterDocument::GetGoldStash, &CharacterDocument::SetHasGoldStash};
}

constexpr std::uint32_t AllWaypointsOfFourActs = 0x3FFFFFFF;
constexpr std::uint16_t BothCompletionFlags = 0x1001;
constexpr std::uint16_t CainQuestStatus = 0x900E;
constexpr int ActI = 0, ActIV = 3; // counted from 0, as the document does
// Index of act I's fourth quest, counted from 0.
constexpr int SearchForCain = 3;

} // namespace

void applyExperience(CharacterDocument& doc, std::uint32_t experience)
{
    doc.SetExperience(experience);
    doc.SetHasExperience(experience != 0);
    // The level is searched from the stored one after the experience is written; experience 0
    // marks the field absent.
    const std::uint32_t level = LevelForExperience(static_cast<std::uint32_t>(doc.GetLevel()), experience);
    doc.SetLevel(static_cast<std::int32_t>(level));
}

void applyLevel(CharacterDocument& doc, std::int32_t level)
{
    const std::uint32_t clamped = ClampLevel(level);
    doc.SetLevel(static_cast<std::int32_t>(clamped));
    // The presence flag follows the pulled-in value, so level 0 ends with experience 0 and the
    // field absent.
    doc.SetExperience(ExperienceForLevel(clamped, doc.GetExperience()));
    doc.SetHasExperience(doc.GetExperience() != 0);
}

bool applyGold(CharacterDocument& doc, GoldPlace place, std::int32_t amount)
{
    const GoldAccess gold = goldAccess(place);
    (doc.*gold.set)(amount);
    const std::uint32_t limit = GoldLimit(static_cast<std::uint32_t>(doc.GetLevel()));
    // Compared unsigned, so any negative amount counts as above the limit: at level 12, either
    // 200000 or -5 stores 150000 and returns true.
    const bool tooHigh = static_cast<std::uint32_t>(amount) > limit;
    if (tooHigh)
        (doc.*gold.set)(static_cast<std::int32_t>(limit));
    (doc.*gold.setHas)((doc.*gold.get)() != 0);
    return tooHigh;
}

void applyPoints(CharacterDocument& doc, PointsKind kind, std::int32_t points)
{
    if (kind == PointsKind::Stat) {
        doc.SetStatPoints(points);
        // Zero and negative points are still written but leave the field absent.
        doc.SetHasStatPoints(points > 0);
    } else {
        doc.SetSkillPoints(points);
        doc.SetHasSkillPoints(points > 0);
    }
}

void maxSkills(CharacterDocument& doc)
{
    for (std::size_t slot = 0; slot < layout::SkillCount; ++slot)
        doc.SetSkillLevel(static_cast<int>(slot), MaxSkillLevel);
}

int shownDifficulty(std::uint8_t progressFlags)
{
    return std::min((progressFlags & layout::ProgressDifficultyMask) >> layout::ProgressDifficultyShift, 2);
}

void setDifficultyAllowed(CharacterDocument& doc, int index)
{
    switch (index) {
    case 0:
        doc.SetHighestDifficulty(HighestDifficulty::Normal);
        break;
    case 1:
        doc.SetHighestDifficulty(HighestDifficulty::Nightmare);
        break;
    case 2:
        doc.SetHighestDifficulty(HighestDifficulty::Hell);
        break;
    default:
        break;
    }
}

std::uint16_t withQuestStatus(std::uint16_t word, std::uint16_t status)
{
    // Bits outside QuestStatusMask come from word and bits inside it from status; status bits
    // outside the mask are ignored.
    return static_cast<std::uint16_t>((word & ~QuestStatusMask) | (status & QuestStatusMask));
}

void setAllWaypoints(CharacterDocument& doc, Difficulty difficulty)
{
    // OR keeps bits already set, including 30 and 31, and the loop starts at act index 1, so act
    // I's open flag is left as it is.
    doc.SetWaypointBits(difficulty, doc.GetWaypointBits(difficulty) | AllWaypointsOfFourActs);
    for (int act = 1; act <= ActIV; ++act) // acts II, III and IV
        doc.SetActOpen(difficulty, act, true);
}

void applyCowLevel(CharacterDocument& doc, Difficulty difficulty)
{
    // OR adds the flags to act IV's quests 1 and 2 without clearing anything, while the Cain quest
    // goes through withQuestStatus so that only its status bits are replaced.
    for (int quest : {1, 2}) // the second and third quests
        doc.SetQuestWord(difficulty, ActIV, quest, doc.GetQuestWord(difficulty, ActIV, quest) | BothCompletionFlags);
    doc.SetQuestWord(difficulty, ActI, SearchForCain,
                     withQuestStatus(doc.GetQuestWord(difficulty, ActI, SearchForCain), CainQuestStatus));
}

} // namespace quillet::rules
