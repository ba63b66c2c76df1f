#include "CharacterCheck.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "BaseTypes.h"
#include "GameSizes.h"
#include "CharacterComparison.h"
#include "CharacterFields.h"
#include "CharacterRules.h"
#include "CharacterText.h"
#include "FreePlace.h"
#include "ItemCells.h"

namespace quillet {

const char* severityName(Severity severity)
{
    return severity == Severity::Problem ? "Problem" : "Note";
}

std::size_t countOf(const std::vector<Finding>& findings, Severity severity)
{
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                  [severity](const Finding& finding) { return finding.severity == severity; }));
}

bool hasProblem(const std::vector<Finding>& findings)
{
    return countOf(findings, Severity::Problem) > 0;
}

namespace {

using std::to_string;

// A caption inside a sentence: "Max life" reads "max life".
std::string lowerFirst(const char* caption)
{
    std::string text(caption);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

class Checker {
public:
    explicit Checker(const CharacterDocument& doc) : m_doc(doc) {}

    std::vector<Finding> run()
    {
        levelAndExperience();
        selectScreenLevel();
        gold();
        vitals();
        itemCount();
        items();
        // Problems, then notes, each in the order found: kept apart while
        // checking, so a file of many thousand findings needs no sort.
        std::vector<Finding> findings = std::move(m_problems);
        findings.reserve(findings.size() + m_notes.size());
        std::move(m_notes.begin(), m_notes.end(), std::back_inserter(findings));
        return findings;
    }

private:
    void add(Severity severity, const char* area, std::string text, std::optional<Mend> mend = std::nullopt)
    {
        std::vector<Finding>& list = severity == Severity::Problem ? m_problems : m_notes;
        list.push_back({severity, area, std::move(text), {}});
        if (mend)
            list.back().mends.push_back(std::move(*mend));
    }

    // The experience the game reads: none written counts as 0.
    std::uint32_t experience() const { return m_doc.HasExperience() ? m_doc.GetExperience() : 0; }

    bool levelInRange() const { return m_doc.GetLevel() >= 0 && m_doc.GetLevel() <= rules::MaxLevel; }

    void levelAndExperience()
    {
        const std::int32_t level = m_doc.GetLevel();
        if (level < 0) {
            add(Severity::Problem, areas::Character, "Level " + to_string(level) + " is below 0.");
            return;
        }
        if (level > rules::MaxLevel) {
            add(Severity::Problem, areas::Character,
                "Level " + to_string(level) + " is above " + to_string(rules::MaxLevel) + ", the highest level.");
            return;
        }
        const auto l = static_cast<std::uint32_t>(level);
        const std::uint32_t exp = experience();
        if (rules::ExperienceForLevel(l, exp) == exp)
            return;
        const std::uint32_t lo = l == 0 ? 0 : rules::ExperienceTable[l - 1];
        const std::uint32_t hi = rules::ExperienceTable[l];
        // As the level box gives it: the boundary shared with the level below
        // is passed by one, so the value belongs to this level alone.
        const std::uint32_t lowest = rules::ExperienceForLevel(l, 0);
        add(Severity::Problem, areas::Character,
            "Experience " + to_string(exp) + " is outside the range of level " + to_string(l) + " (" + to_string(lo)
                + " to " + to_string(hi) + ").",
            Mend{"Set experience to " + to_string(lowest), areas::Character, [lowest](CharacterDocument& doc) {
                     doc.SetExperience(lowest);
                     doc.SetHasExperience(lowest != 0);
                 }});
    }

    void selectScreenLevel()
    {
        const std::uint16_t shown = m_doc.GetSelectScreenLevel();
        const std::int32_t level = m_doc.GetLevel();
        if (shown == level)
            return;
        std::optional<Mend> mend;
        if (levelInRange())
            mend = Mend{"Set the select-screen level to " + to_string(level), areas::Character,
                        [level](CharacterDocument& doc) {
                            doc.SetSelectScreenLevel(static_cast<std::uint16_t>(level));
                        }};
        add(Severity::Note, areas::Character,
            "Select-screen level " + to_string(shown) + " differs from level " + to_string(level) + ".",
            std::move(mend));
    }

    void gold()
    {
        // A level out of range is reported on its own; the limit here never
        // passes the one of the highest level.
        const std::uint32_t level = rules::ClampLevel(m_doc.GetLevel());
        const std::uint32_t limit = rules::GoldLimit(level);
        const std::pair<FieldId, rules::GoldPlace> places[] = {
            {FieldId::GoldPerson, rules::GoldPlace::Person},
            {FieldId::GoldStash, rules::GoldPlace::Stash},
        };
        for (const auto& [id, place] : places) {
            const CharacterField& field = characterField(id);
            const auto amount = static_cast<std::int32_t>(fieldNumber(field, m_doc));
            // Read unsigned, as the gold boxes do: every negative amount is above the limit too.
            if (!isPresent(field, m_doc) || static_cast<std::uint32_t>(amount) <= limit)
                continue;
            add(Severity::Problem, areas::Character,
                std::string(field.caption) + ' ' + to_string(amount)
                    + (amount < 0 ? " is below 0, which the game reads as above " : " is above ") + "the limit of "
                    + to_string(limit) + " for level " + to_string(level) + "; the game would zero it.",
                Mend{"Set " + lowerFirst(field.caption) + " to " + to_string(limit), areas::Character,
                     [place = place, limit](CharacterDocument& doc) { setGold(doc, place, limit); }});
        }
    }

    static void setGold(CharacterDocument& doc, rules::GoldPlace place, std::uint32_t amount)
    {
        const auto value = static_cast<std::int32_t>(amount);
        if (place == rules::GoldPlace::Person) {
            doc.SetGoldPerson(value);
            doc.SetHasGoldPerson(value != 0);
        } else {
            doc.SetGoldStash(value);
            doc.SetHasGoldStash(value != 0);
        }
    }

    void vitals()
    {
        const CharacterDocument& d = m_doc;
        for (const CharacterField& field : characterFields()) {
            if (field.group != FieldGroup::Attribute && field.group != FieldGroup::Vital
                && field.group != FieldGroup::Points)
                continue;
            const std::int64_t value = fieldNumber(field, d);
            if (isPresent(field, d) && value < 0)
                add(Severity::Note, areas::Character, std::string(field.caption) + ' ' + to_string(value) + " is below 0.");
        }

        // Worn items may raise the current value past the stored maximum, so
        // this is no reason to lower it.
        const std::pair<FieldId, FieldId> pairs[] = {
            {FieldId::Life, FieldId::MaxLife},
            {FieldId::Mana, FieldId::MaxMana},
            {FieldId::Stamina, FieldId::MaxStamina},
        };
        for (const auto& [valueId, maxId] : pairs) {
            const CharacterField& field = characterField(valueId);
            const CharacterField& maxField = characterField(maxId);
            const std::int64_t value = fieldNumber(field, d);
            const std::int64_t max = fieldNumber(maxField, d);
            if (value > max)
                add(Severity::Note, areas::Character,
                    std::string(field.caption) + ' ' + to_string(value) + " is above " + lowerFirst(maxField.caption)
                        + ' ' + to_string(max) + '.');
        }
    }

    void itemCount()
    {
        // The count is kept as the file had it; the records are what the game loads.
        const std::size_t records = std::min(m_doc.itemListCount(), CharacterDocument::MaxItems);
        if (m_doc.GetItemCount() == records)
            return;
        const auto count = static_cast<std::uint16_t>(records);
        add(Severity::Problem, areas::Items,
            "Item count " + to_string(m_doc.GetItemCount()) + " differs from the number of items, "
                + to_string(records) + ".",
            Mend{"Set the item count to " + to_string(records), areas::Items,
                 [count](CharacterDocument& doc) { doc.SetItemCount(count); }});
    }

    void items()
    {
        const ItemSizeTables& sizes = this->sizes();
        // Filled item by item in list order, so each overlap is told once, by
        // the later item. Only read through: the tables want non-const items.
        CellTables cells;
        for (std::size_t i = 0; i < m_doc.itemListCount(); ++i) {
            const VarkanItem& item = m_doc.Item(i);
            ItemContainer container = ItemContainer::None;
            int row = 0;
            int column = 0;
            item.GetPosition(container, row, column);
            std::string label = "Item " + text::itemTypeName(item.GetBaseType());
            if (container != ItemContainer::None)
                label += ", " + text::placeText(item);
            const Footprint footprint = footprintAt(container, row, column, sizes.ItemTypeRows[item.GetBaseType()],
                                                    sizes.ItemTypeColumns[item.GetBaseType()]);

            bool placed = true;
            switch (container) {
            case ItemContainer::None:
                add(Severity::Problem, areas::Items, label + " lies in no container.");
                placed = false;
                break;
            case ItemContainer::Equipped:
                if (row < 1 || row > EquippedSlotCount) {
                    add(Severity::Problem, areas::Items,
                        label + " is in no slot; slots run from 1 to " + to_string(EquippedSlotCount) + ".");
                    placed = false;
                }
                break;
            case ItemContainer::Belt: // two bits each for row and column: always inside
                break;
            case ItemContainer::Stash:
            case ItemContainer::Inventory:
            case ItemContainer::Cube:
                placed = insideGrid(label, footprint);
                break;
            }
            if (!placed)
                m_unreachable.push_back({m_problems.size() - 1, i}); // always a problem
            else {
                if (const VarkanItem* other = cells.OtherItemIn(footprint, nullptr))
                    add(Severity::Problem, areas::Items,
                        label + " overlaps " + text::itemTypeName(other->GetBaseType()) + " at "
                            + text::placeText(*other) + ".");
                cells.Fill(footprint, const_cast<VarkanItem*>(&item));
            }

            if (item.GetCurrentDurability() > item.GetMaxDurability())
                add(Severity::Note, areas::Items,
                    label + " has durability " + to_string(item.GetCurrentDurability()) + ", above its maximum "
                        + to_string(item.GetMaxDurability()) + ".");
        }
        unreachableMends(cells);
    }

    // An item outside every grid and slot is shown nowhere, so the item
    // editor cannot reach it: it may move to a free place or go. The places
    // are handed out in list order once every placed item holds its cells,
    // so no two mends of one check name the same place.
    void unreachableMends(CellTables& cells)
    {
        for (const Unreachable& lost : m_unreachable) {
            // Named copies: lambdas may not capture structured bindings in every compiler we build with.
            const std::size_t finding = lost.finding;
            const std::size_t index = lost.item;
            const VarkanItem& item = m_doc.Item(index);
            const std::uint32_t rows = sizes().ItemTypeRows[item.GetBaseType()];
            const std::uint32_t columns = sizes().ItemTypeColumns[item.GetBaseType()];
            std::vector<Mend>& mends = m_problems[finding].mends;
            if (const std::optional<Place> place = firstFreePlace(cells, rows, columns)) {
                cells.Fill(footprintAt(place->container, place->row, place->column, rows, columns),
                           const_cast<VarkanItem*>(&item));
                mends.push_back(Mend{"Move to a free place (" + std::string(text::containerWord(place->container)) + ' '
                                         + to_string(place->column) + ',' + to_string(place->row) + ')',
                                     areas::Items, [index, place = *place](CharacterDocument& doc) {
                                         doc.Item(index).SetPosition(place.container, place.row, place.column);
                                     },
                                     "Move to a free place"});
            }
            // As the item editor's Remove: the count goes down with it.
            mends.push_back(Mend{"Remove", areas::Items, [index](CharacterDocument& doc) {
                                     CellTables unused;
                                     removeItem(doc, unused, &doc.Item(index));
                                 },
                                 "Remove"});
        }
    }

    // The game's own sizes, whatever the item editor was told to ignore.
    static const ItemSizeTables& sizes()
    {
        return gameItemSizes();
    }

    // Whether the item's top-left cell lies in its grid; the finding is
    // added when it does not, or when the rest of the item runs past an edge.
    bool insideGrid(const std::string& label, const Footprint& footprint)
    {
        const GridSize size = CellTables::SizeOf(footprint.container);
        const std::string grid = text::containerWord(footprint.container);
        if (footprint.column >= size.columns || footprint.row >= size.rows) {
            add(Severity::Problem, areas::Items, label + " lies outside the " + grid + ".");
            return false;
        }
        const bool right = footprint.column + footprint.columns > size.columns;
        const bool down = footprint.row + footprint.rows > size.rows;
        if (right || down)
            add(Severity::Problem, areas::Items,
                label + " runs past " + (right ? "the right side" : "") + (right && down ? " and " : "")
                    + (down ? "the bottom" : "") + " of the " + grid + ".");
        return true;
    }

    struct Unreachable {
        std::size_t finding;
        std::size_t item;
    };

    const CharacterDocument& m_doc;
    std::vector<Finding> m_problems;
    std::vector<Finding> m_notes;
    std::vector<Unreachable> m_unreachable;
};

} // namespace

std::vector<Finding> checkCharacter(const CharacterDocument& doc)
{
    return Checker(doc).run();
}

} // namespace quillet
