#include "CharacterCodec.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Bits.h"

namespace quillet {

using namespace layout;

namespace {

// Reads sections in file order. A read past the end delivers what is left and
// leaves the rest of the destination as it was (zero in a new document).
class SectionReader {
public:
    explicit SectionReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t read(std::span<std::uint8_t> into)
    {
        const std::size_t n = std::min(into.size(), m_bytes.size() - m_pos);
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos), n, into.begin());
        m_pos += n;
        return n;
    }

    template <typename Int>
    void readOptional(bool present, Int& value)
    {
        value = 0;
        if (!present)
            return;
        std::array<std::uint8_t, OptionalFieldSize> field{};
        read(field);
        value = static_cast<Int>(bits::getU32(field, 0));
    }

    std::span<const std::uint8_t> rest() const { return m_bytes.subspan(m_pos); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

class SectionWriter {
public:
    explicit SectionWriter(std::size_t size) { m_bytes.reserve(size); }
    void write(std::span<const std::uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void writeU32(std::uint32_t value)
    {
        std::array<std::uint8_t, OptionalFieldSize> field{};
        bits::setU32(field, 0, value);
        write(field);
    }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace

CharacterDocument CharacterCodec::decode(std::span<const std::uint8_t> bytes)
{
    CharacterDocument doc;
    SectionReader in(bytes);
    in.read(doc.m_header);
    const std::uint32_t mask = doc.GetFieldMask();
    doc.m_hasStatPoints = mask & StatPointsBit;
    doc.m_hasSkillPoints = mask & SkillPointsBit;
    doc.m_hasExperience = mask & ExperienceBit;
    doc.m_hasGoldPerson = mask & GoldPersonBit;
    doc.m_hasGoldStash = mask & GoldStashBit;
    in.readOptional(doc.m_hasStatPoints, doc.m_statPoints);
    in.readOptional(doc.m_hasSkillPoints, doc.m_skillPoints);
    in.read(doc.m_vitals);
    in.readOptional(doc.m_hasExperience, doc.m_experience);
    in.readOptional(doc.m_hasGoldPerson, doc.m_goldPerson);
    in.readOptional(doc.m_hasGoldStash, doc.m_goldStash);
    in.read(doc.m_preSkill);
    in.read(doc.m_skillLevels);
    in.read(doc.m_postSkill);
    std::array<std::uint8_t, ItemCountSize> count{};
    in.read(count);
    doc.m_itemCount = bits::getU16(count, 0);

    // Every whole record up to the end is an item, whatever ItemCount says.
    const std::span<const std::uint8_t> records = in.rest();
    const std::size_t whole = records.size() / ItemRecordSize;
    doc.m_items.reserve(whole);
    for (std::size_t i = 0; i < whole; ++i)
        doc.m_items.emplace(records.subspan(i * ItemRecordSize, ItemRecordSize));
    const auto tail = records.subspan(whole * ItemRecordSize);
    std::copy(tail.begin(), tail.end(), doc.m_trailing.begin());
    doc.m_trailingLength = tail.size();
    return doc;
}

std::size_t CharacterCodec::encodedSize(const CharacterDocument& doc)
{
    const std::size_t optional = OptionalFieldSize
                                 * static_cast<std::size_t>(doc.m_hasStatPoints + doc.m_hasSkillPoints
                                                            + doc.m_hasExperience + doc.m_hasGoldPerson
                                                            + doc.m_hasGoldStash);
    return MinimumFileSize + optional + ItemRecordSize * doc.m_items.size() + doc.m_trailingLength;
}

std::vector<std::uint8_t> CharacterCodec::encode(const CharacterDocument& doc)
{
    SectionWriter out(encodedSize(doc));
    out.write(doc.m_header);
    if (doc.m_hasStatPoints)
        out.writeU32(static_cast<std::uint32_t>(doc.m_statPoints));
    if (doc.m_hasSkillPoints)
        out.writeU32(static_cast<std::uint32_t>(doc.m_skillPoints));
    out.write(doc.m_vitals);
    if (doc.m_hasExperience)
        out.writeU32(doc.m_experience);
    if (doc.m_hasGoldPerson)
        out.writeU32(static_cast<std::uint32_t>(doc.m_goldPerson));
    if (doc.m_hasGoldStash)
        out.writeU32(static_cast<std::uint32_t>(doc.m_goldStash));
    out.write(doc.m_preSkill);
    out.write(doc.m_skillLevels);
    out.write(doc.m_postSkill);
    std::array<std::uint8_t, ItemCountSize> count{};
    bits::setU16(count, 0, doc.m_itemCount);
    out.write(count);
    for (std::size_t i = 0; i < doc.m_items.size(); ++i)
        out.write(doc.m_items.at(i).Raw());
    out.write(doc.TrailingBytes());
    return out.take();
}

unsigned CharacterCodec::replaceContents(CharacterDocument& document, std::span<const std::uint8_t> bytes)
{
    CharacterDocument replacement = decode(bytes);
    const unsigned parts = differingParts(replacement, document);
    // Unchanged items stay where they are, with whatever refers to them.
    if ((parts & ItemsPart) == 0)
        replacement.m_items = std::move(document.m_items);
    document = std::move(replacement);
    return parts;
}

unsigned CharacterCodec::differingParts(const CharacterDocument& a, const CharacterDocument& b)
{
    const auto differ = [](const auto& x, const auto& y, std::size_t from, std::size_t to) {
        return !std::equal(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to),
                           y.begin() + static_cast<std::ptrdiff_t>(from));
    };
    constexpr std::size_t questsFrom = QuestBlocksBegin;
    constexpr std::size_t questsTo = QuestBlocksEnd;
    constexpr std::size_t waypointsFrom = WaypointBitsBegin;
    constexpr std::size_t waypointsTo = WaypointBitsEnd;

    unsigned parts = 0;
    if (differ(a.m_header, b.m_header, questsFrom, questsTo) || differ(a.m_header, b.m_header, waypointsFrom, waypointsTo))
        parts |= ActsPart;
    if (differ(a.m_header, b.m_header, 0, questsFrom) || differ(a.m_header, b.m_header, questsTo, waypointsFrom)
        || differ(a.m_header, b.m_header, waypointsTo, HeaderSize) || a.m_hasStatPoints != b.m_hasStatPoints
        || a.m_hasSkillPoints != b.m_hasSkillPoints || a.m_hasExperience != b.m_hasExperience
        || a.m_hasGoldPerson != b.m_hasGoldPerson || a.m_hasGoldStash != b.m_hasGoldStash
        || a.m_statPoints != b.m_statPoints || a.m_skillPoints != b.m_skillPoints || a.m_vitals != b.m_vitals
        || a.m_experience != b.m_experience || a.m_goldPerson != b.m_goldPerson || a.m_goldStash != b.m_goldStash
        || a.m_preSkill != b.m_preSkill || a.m_postSkill != b.m_postSkill)
        parts |= SheetPart;
    if (a.m_skillLevels != b.m_skillLevels || differ(a.m_header, b.m_header, CharClassOffset, CharClassOffset + 2))
        parts |= SkillsPart;
    const auto trailingA = a.TrailingBytes();
    const auto trailingB = b.TrailingBytes();
    bool items = a.m_itemCount != b.m_itemCount || a.m_items.size() != b.m_items.size()
                 || !std::equal(trailingA.begin(), trailingA.end(), trailingB.begin(), trailingB.end());
    for (std::size_t i = 0; !items && i < a.m_items.size(); ++i)
        items = a.m_items.at(i).Raw() != b.m_items.at(i).Raw();
    if (items)
        parts |= ItemsPart;
    return parts;
}

} // namespace quillet
