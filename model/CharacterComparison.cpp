#include "CharacterComparison.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>

#include "CharacterText.h"
#include "GameNames.h"

namespace quillet {

using namespace layout;

std::string Change::text() const
{
    const bool property = what.find(": ") != std::string::npos;
    std::string line = what;
    if (before.empty() && after.empty())
        return line;
    line += property ? " " : ": ";
    if (!before.empty() && !after.empty())
        return line + before + " → " + after;
    return line + (before.empty() ? after : before);
}

namespace {

const char* yesNo(bool on) { return on ? "yes" : "no"; }

std::string rangeText(std::size_t first, std::size_t last)
{
    return first == last ? std::to_string(first) : std::to_string(first) + "–" + std::to_string(last);
}

struct PlaceKey {
    ItemContainer container = ItemContainer::None;
    int row = 0;
    int column = 0;
    friend bool operator==(const PlaceKey&, const PlaceKey&) = default;
    std::tuple<int, int, int> tied() const { return {static_cast<int>(container), row, column}; }
};

PlaceKey placeOf(const VarkanItem& item)
{
    PlaceKey key;
    item.GetPosition(key.container, key.row, key.column); // None leaves 0,0: all such items share a key
    return key;
}

std::string itemLabel(const VarkanItem& item)
{
    return "Item " + text::itemTypeName(item.GetBaseType()) + ", " + text::placeText(item);
}

std::string itemAt(const VarkanItem& item)
{
    return text::itemTypeName(item.GetBaseType()) + " at " + text::placeText(item);
}

class Comparer {
public:
    Comparer(const CharacterDocument& before, const CharacterDocument& after) : m_before(before), m_after(after) {}

    std::vector<Change> run()
    {
        character();
        skills();
        actsAndQuests();
        waypoints();
        items();
        otherBytes();
        return std::move(m_changes);
    }

private:
    void add(const char* area, std::string what, std::string before, std::string after)
    {
        m_changes.push_back({area, std::move(what), std::move(before), std::move(after)});
    }

    // Adds the change when the texts differ; its header bytes are then explained.
    bool value(const char* area, std::string what, std::string before, std::string after,
               std::size_t headerOffset = 0, std::size_t width = 0)
    {
        if (before == after)
            return false;
        add(area, std::move(what), std::move(before), std::move(after));
        coverHeader(headerOffset, width);
        return true;
    }

    void coverHeader(std::size_t offset, std::size_t width, std::uint8_t bits = 0xFF)
    {
        for (std::size_t i = offset; i < offset + width; ++i)
            m_headerExplained[i] |= bits;
    }

    void character()
    {
        const auto& b = m_before;
        const auto& a = m_after;
        const char* area = areas::Character;
        std::uint8_t flagsExplained = 0;
        for (const CharacterField& field : characterFields()) {
            if (field.group == FieldGroup::Items)
                continue; // told with the items
            std::string before = fieldText(field, b);
            std::string after = fieldText(field, a);
            switch (field.id) {
            case FieldId::CharName: {
                // Bytes after the name's NUL are not part of it.
                const std::size_t nameBytes =
                    std::min(CharNameSize, std::max(b.GetCharName().size(), a.GetCharName().size()) + 1);
                value(area, field.caption, std::move(before), std::move(after), field.offset, nameBytes);
                break;
            }
            case FieldId::DifficultyAllowed:
                // The difficulty owns bits 2-3 and the "beyond Normal" bit it sets with them.
                if (value(area, field.caption, std::move(before), std::move(after)))
                    flagsExplained = ProgressDifficultyMask | ProgressBeyondNormalBit;
                break;
            case FieldId::ProgressFlags:
                if ((b.GetProgressFlags() ^ a.GetProgressFlags()) & ~flagsExplained) {
                    add(area, field.caption, std::move(before), std::move(after));
                    flagsExplained = 0xFF;
                }
                coverHeader(field.offset, 1, flagsExplained);
                break;
            default:
                // Vitals lie outside the header; their bytes are checked
                // against the fields separately, so only header fields count.
                if (field.block == FieldBlock::Header)
                    value(area, field.caption, std::move(before), std::move(after), field.offset, field.width);
                else
                    value(area, field.caption, std::move(before), std::move(after));
            }
        }

        // A presence bit that differs is told by its field appearing or going.
        const std::uint32_t presence = (b.GetFieldMask() ^ a.GetFieldMask()) & PresenceBits;
        for (std::size_t i = 0; i < 4; ++i)
            coverHeader(FieldMaskOffset + i, 1, static_cast<std::uint8_t>(presence >> (8 * i)));
    }

    void skills()
    {
        for (int slot = 0; slot < names::SkillSlots; ++slot) {
            const int levelBefore = m_before.GetSkillLevel(slot);
            const int levelAfter = m_after.GetSkillLevel(slot);
            if (levelBefore == levelAfter)
                continue;
            std::string what = "Skill " + std::to_string(slot);
            if (const char* name = names::skillName(m_after.GetCharClass(), slot))
                what += std::string(" (") + name + ")";
            add(areas::Skills, std::move(what), std::to_string(levelBefore), std::to_string(levelAfter));
        }
    }

    void actsAndQuests()
    {
        for (int d = 0; d < names::DifficultyCount; ++d) {
            const auto difficulty = static_cast<Difficulty>(d);
            const std::string prefix = std::string(names::DifficultyNames[static_cast<std::size_t>(d)]) + ", ";
            for (int act = 0; act < names::Acts; ++act) {
                const bool openBefore = m_before.IsActOpen(difficulty, act);
                const bool openAfter = m_after.IsActOpen(difficulty, act);
                if (openBefore != openAfter) {
                    add(areas::ActsAndQuests, prefix + "Act " + names::ActNames[static_cast<std::size_t>(act)], "",
                        openAfter ? "opened" : "closed");
                    coverHeader(QuestBlockOffset[static_cast<std::size_t>(d)] + ActStride * static_cast<std::size_t>(act), 1);
                }
                for (int quest = 0; quest < names::questCount(act + 1); ++quest)
                    questWord(difficulty, prefix, act, quest);
            }
        }
    }

    void questWord(Difficulty difficulty, const std::string& prefix, int act, int quest)
    {
        const std::uint16_t before = m_before.GetQuestWord(difficulty, act, quest);
        const std::uint16_t after = m_after.GetQuestWord(difficulty, act, quest);
        if (before == after)
            return;
        const std::string what = prefix + names::QuestNames[static_cast<std::size_t>(act)][static_cast<std::size_t>(quest)];
        std::uint16_t named = 0;
        for (const NamedBit& status : QuestStatusBitTable) {
            named = static_cast<std::uint16_t>(named | (1U << status.bit));
            if (((before ^ after) >> status.bit) & 1U)
                add(areas::ActsAndQuests, what, "",
                    std::string(status.caption) + (((after >> status.bit) & 1U) ? " set" : " cleared"));
        }
        const auto otherBefore = static_cast<std::uint16_t>(before & ~named);
        const auto otherAfter = static_cast<std::uint16_t>(after & ~named);
        if (otherBefore != otherAfter)
            add(areas::ActsAndQuests, what + ": other bits", text::hex(otherBefore, 4), text::hex(otherAfter, 4));
        coverHeader(QuestBlockOffset[static_cast<std::size_t>(difficulty)] + ActStride * static_cast<std::size_t>(act)
                        + QuestWordOffsetInAct + 2 * static_cast<std::size_t>(quest),
                    2);
    }

    void waypoints()
    {
        for (int d = 0; d < names::DifficultyCount; ++d) {
            const auto difficulty = static_cast<Difficulty>(d);
            const std::uint32_t before = m_before.GetWaypointBits(difficulty);
            const std::uint32_t after = m_after.GetWaypointBits(difficulty);
            const std::string prefix = std::string(names::DifficultyNames[static_cast<std::size_t>(d)]) + ", waypoint ";
            for (int bit = 0; bit < 32; ++bit) {
                if (!(((before ^ after) >> bit) & 1U))
                    continue;
                const char* name = text::waypointName(bit);
                add(areas::Waypoints, prefix + (name ? std::string(name) : "bit " + std::to_string(bit)), "",
                    ((after >> bit) & 1U) ? "found" : "lost");
            }
            coverHeader(WaypointBitsOffset[static_cast<std::size_t>(d)], 4);
        }
    }

    // Items are paired in three rounds, each over the items not yet paired,
    // in list order:
    //  1. identical records: the same item, unchanged;
    //  2. records equal apart from their place bits, at different places: the
    //     same item moved;
    //  3. items at the same place: the same item changed there.
    // What is left was removed (before) or added (after). Identical records
    // go first so that of two equal potions the one that stayed is not taken
    // for the one that moved.
    void items()
    {
        const char* area = areas::Items;
        const CharacterField& count = characterField(FieldId::ItemCount);
        value(area, count.caption, fieldText(count, m_before), fieldText(count, m_after));

        const std::size_t countBefore = m_before.itemListCount();
        const std::size_t countAfter = m_after.itemListCount();
        std::vector<std::optional<std::size_t>> pairOf(countBefore);
        std::vector<bool> taken(countAfter, false);
        // Candidates are looked up by key, so a file of many items is paired
        // in n log n, not by comparing every item with every other.
        const auto pairRound = [&](auto keyOf, auto eligible) {
            using Key = decltype(keyOf(m_after.Item(0)));
            struct Waiting {
                std::vector<std::size_t> items; // after indices, in list order
                std::size_t next = 0;           // the items before it are taken
            };
            std::map<Key, Waiting> waiting;
            for (std::size_t j = 0; j < countAfter; ++j)
                if (!taken[j])
                    waiting[keyOf(m_after.Item(j))].items.push_back(j);
            for (std::size_t i = 0; i < countBefore; ++i) {
                if (pairOf[i])
                    continue;
                const auto found = waiting.find(keyOf(m_before.Item(i)));
                if (found == waiting.end())
                    continue;
                Waiting& w = found->second;
                for (std::size_t k = w.next; k < w.items.size(); ++k) {
                    const std::size_t j = w.items[k];
                    if (!taken[j] && eligible(m_before.Item(i), m_after.Item(j))) {
                        pairOf[i] = j;
                        taken[j] = true;
                        break;
                    }
                }
                while (w.next < w.items.size() && taken[w.items[w.next]])
                    ++w.next;
            }
        };
        const auto anyPair = [](const VarkanItem&, const VarkanItem&) { return true; };
        pairRound([](const VarkanItem& item) { return item.Raw(); }, anyPair);
        // Only the first round's pairs tell whether the list was reordered:
        // a move or a new item goes to the end of the list.
        std::vector<std::size_t> unchangedOrder;
        for (std::size_t i = 0; i < countBefore; ++i)
            if (pairOf[i])
                unchangedOrder.push_back(*pairOf[i]);
        const bool reordered = !std::is_sorted(unchangedOrder.begin(), unchangedOrder.end());
        pairRound([](const VarkanItem& item) { return withoutPlace(item.Raw()); },
                  [](const VarkanItem& b, const VarkanItem& a) { return !(placeOf(b) == placeOf(a)); });
        pairRound([](const VarkanItem& item) { return placeOf(item).tied(); }, anyPair);

        for (std::size_t i = 0; i < countBefore; ++i)
            if (!pairOf[i])
                add(area, "Item removed", itemAt(m_before.Item(i)), "");
        for (std::size_t j = 0; j < countAfter; ++j)
            if (!taken[j])
                add(area, "Item added", "", itemAt(m_after.Item(j)));
        for (std::size_t i = 0; i < countBefore; ++i) {
            if (!pairOf[i])
                continue;
            const VarkanItem& b = m_before.Item(i);
            const VarkanItem& a = m_after.Item(*pairOf[i]);
            if (b.Raw() != a.Raw() && !(placeOf(b) == placeOf(a)))
                add(area, "Item moved", "",
                    text::itemTypeName(b.GetBaseType()) + " from " + text::placeText(b) + " to " + text::placeText(a));
        }
        for (std::size_t i = 0; i < countBefore; ++i) {
            if (!pairOf[i])
                continue;
            const VarkanItem& b = m_before.Item(i);
            const VarkanItem& a = m_after.Item(*pairOf[i]);
            if (b.Raw() != a.Raw() && placeOf(b) == placeOf(a))
                itemProperties(b, a);
        }
        if (reordered)
            add(area, "Item order in the file changed", "", "");
    }

    void itemProperties(const VarkanItem& b, const VarkanItem& a)
    {
        using namespace itembits;
        const std::string subject = itemLabel(b) + ": ";
        ItemRecord named{};
        const auto property = [&](const char* what, std::string before, std::string after, std::size_t first,
                                  std::size_t width) {
            for (std::size_t bit = first; bit < first + width; ++bit)
                named[bit / 8] = static_cast<std::uint8_t>(named[bit / 8] | (1U << (bit % 8)));
            if (before != after)
                add(areas::Items, subject + what, std::move(before), std::move(after));
        };
        property("durability", std::to_string(b.GetCurrentDurability()), std::to_string(a.GetCurrentDurability()),
                 CurrentDurability, DurabilityWidth);
        property("max durability", std::to_string(b.GetMaxDurability()), std::to_string(a.GetMaxDurability()),
                 MaxDurability, DurabilityWidth);
        property("quantity", std::to_string(b.GetQuantity()), std::to_string(a.GetQuantity()), Quantity, QuantityWidth);
        property("base type", text::itemTypeName(b.GetBaseType()), text::itemTypeName(a.GetBaseType()), BaseType,
                 BaseTypeWidth);
        property("identified", yesNo(b.IsIdentified()), yesNo(a.IsIdentified()), Identified, 1);
        property("socketed", yesNo(b.IsSocketed()), yesNo(a.IsSocketed()), Socketed, 1);
        property("magic", yesNo(b.IsMagic()), yesNo(a.IsMagic()), Magic, 1);
        property("set item", yesNo(b.IsSetItem()), yesNo(a.IsSetItem()), SetItem, 1);
        property("special flag 1", yesNo(b.IsRare()), yesNo(a.IsRare()), Rare, 1);
        property("newbie", yesNo(b.IsNewbie()), yesNo(a.IsNewbie()), Newbie, 1);
        property("special flag 2", yesNo(b.IsFlag2()), yesNo(a.IsFlag2()), Flag2, 1);
        for (std::size_t i = 0; i < ItemRecordSize; ++i) {
            if ((b.Raw()[i] ^ a.Raw()[i]) & ~named[i]) {
                add(areas::Items, subject + "other bytes changed", "", "");
                break;
            }
        }
    }

    // Offsets of the sections in `after`, with or without its optional fields.
    void otherBytes()
    {
        const auto& a = m_after;
        std::vector<std::size_t> offsets;
        const auto header = [&](std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
            for (std::size_t i = 0; i < HeaderSize; ++i)
                if ((before[i] ^ after[i]) & ~m_headerExplained[i])
                    offsets.push_back(i);
        };
        header(m_before.CharacterHeader(), a.CharacterHeader());

        const auto block = [&](std::size_t start, std::span<const std::uint8_t> before,
                               std::span<const std::uint8_t> after, std::span<const std::uint8_t> explained) {
            for (std::size_t i = 0; i < before.size(); ++i)
                if (before[i] != after[i] && (explained.empty() || !explained[i]))
                    offsets.push_back(start + i);
        };
        const auto optionalBytes = [](std::initializer_list<bool> present) {
            return OptionalFieldSize * static_cast<std::size_t>(std::count(present.begin(), present.end(), true));
        };
        const std::size_t vitalsStart = HeaderSize + optionalBytes({a.HasStatPoints(), a.HasSkillPoints()});
        // Every vitals byte the character area names.
        std::array<std::uint8_t, VitalsSize> vitalsNamed{};
        for (const CharacterField& field : characterFields())
            if (field.block == FieldBlock::Vitals)
                std::fill_n(vitalsNamed.begin() + static_cast<std::ptrdiff_t>(field.offset), field.width, 1);
        block(vitalsStart, m_before.VitalsBlock(), a.VitalsBlock(), vitalsNamed);
        const std::size_t preSkillStart =
            vitalsStart + VitalsSize + optionalBytes({a.HasExperience(), a.HasGoldPerson(), a.HasGoldStash()});
        block(preSkillStart, m_before.PreSkillBytes(), a.PreSkillBytes(), {});
        block(preSkillStart + PreSkillSize + SkillCount, m_before.PostSkillBytes(), a.PostSkillBytes(), {});

        const std::size_t trailingStart = preSkillStart + PreSkillSize + SkillCount + PostSkillSize + ItemCountSize
                                          + ItemRecordSize * a.itemListCount();
        const auto trailingBefore = m_before.TrailingBytes();
        const auto trailingAfter = a.TrailingBytes();
        const std::size_t common = std::min(trailingBefore.size(), trailingAfter.size());
        block(trailingStart, trailingBefore.first(common), trailingAfter.first(common), {});

        for (std::size_t i = 0; i < offsets.size();) {
            std::size_t j = i;
            while (j + 1 < offsets.size() && offsets[j + 1] == offsets[j] + 1)
                ++j;
            add(areas::OtherBytes, "Other bytes changed", "", rangeText(offsets[i], offsets[j]));
            i = j + 1;
        }
        if (trailingBefore.size() != trailingAfter.size())
            add(areas::OtherBytes, "Trailing bytes", std::to_string(trailingBefore.size()),
                std::to_string(trailingAfter.size()));
    }

    const CharacterDocument& m_before;
    const CharacterDocument& m_after;
    std::vector<Change> m_changes;
    // Per header byte, the bits whose difference a reported change explains.
    std::array<std::uint8_t, HeaderSize> m_headerExplained{};
};

} // namespace

std::vector<Change> compareCharacters(const CharacterDocument& before, const CharacterDocument& after)
{
    return Comparer(before, after).run();
}

std::string summarizeChanges(const std::vector<Change>& changes)
{
    // More values than this are counted, not named.
    constexpr std::size_t NamedValues = 3;
    std::vector<std::string> values;
    std::size_t skills = 0;
    bool quests = false;
    bool waypoints = false;
    bool itemCount = false;
    std::vector<std::string> items;
    bool otherBytes = false;
    const std::string itemCountCaption = characterField(FieldId::ItemCount).caption;
    for (const Change& change : changes) {
        const std::string_view area = change.area;
        if (area == areas::Character) {
            std::string name = change.what;
            if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z')
                name[0] = static_cast<char>(name[0] - 'A' + 'a');
            values.push_back(std::move(name));
        } else if (area == areas::Skills) {
            ++skills;
        } else if (area == areas::ActsAndQuests) {
            quests = true;
        } else if (area == areas::Waypoints) {
            waypoints = true;
        } else if (area == areas::Items) {
            if (change.what == itemCountCaption) {
                itemCount = true;
                continue;
            }
            // One item's properties share the subject before the colon; an
            // item added or removed is told by its own line.
            const std::size_t colon = change.what.find(": ");
            std::string subject = colon != std::string::npos ? change.what.substr(0, colon)
                                                             : change.what + '\n' + change.before + '\n' + change.after;
            if (std::find(items.begin(), items.end(), subject) == items.end())
                items.push_back(std::move(subject));
        } else {
            otherBytes = true;
        }
    }

    const auto counted = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::vector<std::string> parts;
    if (values.size() > NamedValues)
        parts.push_back(counted(values.size(), "character value", "character values"));
    else
        parts.insert(parts.end(), values.begin(), values.end());
    if (skills > 0)
        parts.push_back(counted(skills, "skill", "skills"));
    if (quests)
        parts.emplace_back("acts and quests");
    if (waypoints)
        parts.emplace_back("waypoints");
    if (!items.empty())
        parts.push_back(counted(items.size(), "item", "items"));
    else if (itemCount)
        parts.emplace_back("item count");
    if (otherBytes)
        parts.emplace_back("other bytes");
    if (parts.empty())
        return "no changes";
    std::string out = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        out += ", " + parts[i];
    return out;
}

} // namespace quillet
