#include "CharacterDocument.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "Bits.h"
#include "FileIO.h"

namespace quillet {

using namespace layout;

namespace {

std::string_view firstLine(SaveError error)
{
    switch (error) {
    case SaveError::None:
        return {};
    case SaveError::CouldNotWritePath:
        return "Could not write to the specified path";
    case SaveError::HeaderWriteFailed:
        return "Failed to write character header.  File may be corrupted";
    case SaveError::WriteFailed:
        return "Error writing to file";
    case SaveError::BackupFailed:
        return "Could not make a backup copy of the existing file";
    case SaveError::BackupNameTooLong:
        return "Could not make a backup copy of the existing file\nThe name is too long to add .bak.";
    case SaveError::BackupNameTaken:
        return "Could not make a backup copy of the existing file\nA link or folder already has that name.";
    }
    return "Error writing to file";
}

} // namespace

std::string SaveResult::text() const
{
    std::string out(firstLine(error));
    if (error != SaveError::None && !cause.empty())
        out += "\n" + cause;
    return out;
}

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

std::size_t questWordOffset(Difficulty d, int act, int quest)
{
    return QuestBlockOffset.at(static_cast<std::size_t>(d)) + ActStride * static_cast<std::size_t>(act)
           + QuestWordOffsetInAct + 2 * static_cast<std::size_t>(quest);
}

std::size_t actAccessOffset(Difficulty d, int act)
{
    return QuestBlockOffset.at(static_cast<std::size_t>(d)) + ActStride * static_cast<std::size_t>(act);
}

// Act IV's hidden boxes 6 to 9 name bits beyond the field: no such waypoint.
constexpr std::size_t WaypointFieldBits = 32;

std::size_t waypointBit(int act, int waypoint)
{
    return WaypointsPerAct * static_cast<std::size_t>(act) + static_cast<std::size_t>(waypoint);
}

} // namespace

CharacterDocument CharacterDocument::FromBytes(std::span<const std::uint8_t> bytes)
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

std::size_t CharacterDocument::serializedSize() const
{
    const std::size_t optional = OptionalFieldSize
                                 * static_cast<std::size_t>(m_hasStatPoints + m_hasSkillPoints + m_hasExperience
                                                            + m_hasGoldPerson + m_hasGoldStash);
    return MinimumFileSize + optional + ItemRecordSize * m_items.size() + m_trailingLength;
}

std::vector<std::uint8_t> CharacterDocument::ToBytes() const
{
    SectionWriter out(serializedSize());
    out.write(m_header);
    if (m_hasStatPoints)
        out.writeU32(static_cast<std::uint32_t>(m_statPoints));
    if (m_hasSkillPoints)
        out.writeU32(static_cast<std::uint32_t>(m_skillPoints));
    out.write(m_vitals);
    if (m_hasExperience)
        out.writeU32(m_experience);
    if (m_hasGoldPerson)
        out.writeU32(static_cast<std::uint32_t>(m_goldPerson));
    if (m_hasGoldStash)
        out.writeU32(static_cast<std::uint32_t>(m_goldStash));
    out.write(m_preSkill);
    out.write(m_skillLevels);
    out.write(m_postSkill);
    std::array<std::uint8_t, ItemCountSize> count{};
    bits::setU16(count, 0, m_itemCount);
    out.write(count);
    for (std::size_t i = 0; i < m_items.size(); ++i)
        out.write(m_items.at(i).Raw());
    out.write(TrailingBytes());
    return out.take();
}

LoadResult CharacterDocument::Load(const std::string& fileName, SaveFileRefusal* refusal)
{
    try {
        SaveFileRead read = readSaveFile(fileName, MaxFileSize);
        if (read.refusal) {
            if (refusal != nullptr)
                *refusal = std::move(*read.refusal);
            return LoadResult::CannotOpen;
        }
        CharacterDocument loaded = FromBytes(read.bytes);
        loaded.m_fileName = fileName;
        loaded.m_diskState = read.fingerprint;
        *this = std::move(loaded);
        return LoadResult::Loaded;
    } catch (const std::bad_alloc&) {
        return LoadResult::CannotOpen;
    }
}

unsigned CharacterDocument::replaceContents(std::span<const std::uint8_t> bytes)
{
    CharacterDocument replacement = FromBytes(bytes);
    const unsigned parts = replacement.differingParts(*this);
    // Unchanged items stay where they are, with whatever refers to them.
    if ((parts & ItemsPart) == 0)
        replacement.m_items = std::move(m_items);
    replacement.m_fileName = std::move(m_fileName);
    replacement.m_diskState = std::move(m_diskState);
    *this = std::move(replacement);
    return parts;
}

unsigned CharacterDocument::differingParts(const CharacterDocument& other) const
{
    const auto differ = [](const auto& a, const auto& b, std::size_t from, std::size_t to) {
        return !std::equal(a.begin() + static_cast<std::ptrdiff_t>(from), a.begin() + static_cast<std::ptrdiff_t>(to),
                           b.begin() + static_cast<std::ptrdiff_t>(from));
    };
    const std::size_t questsFrom = QuestBlockOffset.front();
    const std::size_t questsTo = QuestBlockOffset.back() + QuestBlockSize;
    const std::size_t waypointsFrom = WaypointBitsOffset.front();
    const std::size_t waypointsTo = WaypointBitsOffset.back() + (WaypointBitsOffset[1] - WaypointBitsOffset[0]);
    static_assert(questsTo <= waypointsFrom && waypointsTo <= HeaderSize);
    static_assert(CharClassOffset + 2 <= questsFrom);

    unsigned parts = 0;
    if (differ(m_header, other.m_header, questsFrom, questsTo)
        || differ(m_header, other.m_header, waypointsFrom, waypointsTo))
        parts |= ActsPart;
    if (differ(m_header, other.m_header, 0, questsFrom) || differ(m_header, other.m_header, questsTo, waypointsFrom)
        || differ(m_header, other.m_header, waypointsTo, HeaderSize) || m_hasStatPoints != other.m_hasStatPoints
        || m_hasSkillPoints != other.m_hasSkillPoints || m_hasExperience != other.m_hasExperience
        || m_hasGoldPerson != other.m_hasGoldPerson || m_hasGoldStash != other.m_hasGoldStash
        || m_statPoints != other.m_statPoints || m_skillPoints != other.m_skillPoints || m_vitals != other.m_vitals
        || m_experience != other.m_experience || m_goldPerson != other.m_goldPerson
        || m_goldStash != other.m_goldStash || m_preSkill != other.m_preSkill || m_postSkill != other.m_postSkill)
        parts |= SheetPart;
    if (m_skillLevels != other.m_skillLevels || differ(m_header, other.m_header, CharClassOffset, CharClassOffset + 2))
        parts |= SkillsPart;
    bool items = m_itemCount != other.m_itemCount || m_items.size() != other.m_items.size()
                 || TrailingBytes().size() != other.TrailingBytes().size()
                 || !std::equal(TrailingBytes().begin(), TrailingBytes().end(), other.TrailingBytes().begin());
    for (std::size_t i = 0; !items && i < m_items.size(); ++i)
        items = m_items.at(i).Raw() != other.m_items.at(i).Raw();
    if (items)
        parts |= ItemsPart;
    return parts;
}

LoadResult CharacterDocument::LoadRecoveryCopy(const std::string& fileName)
{
    try {
        // Judged again here: the file may have changed since the copy was offered.
        const auto copy = fileio::findRecoveryCopy(fileName, MaxFileSize);
        if (!copy || !copy->offered())
            return LoadResult::CannotOpen;
        CharacterDocument loaded = FromBytes(copy->bytes);
        loaded.m_fileName = fileName;
        loaded.m_diskState = copy->disk;
        *this = std::move(loaded);
        return LoadResult::Loaded;
    } catch (const std::bad_alloc&) {
        return LoadResult::CannotOpen;
    }
}

SaveResult CharacterDocument::Save(const std::string& fileName, SaveBackup backup)
{
    const std::string name = std::filesystem::path(fileName).filename().string();
    // A file this large would not open again.
    if (serializedSize() > MaxFileSize)
        return {SaveError::WriteFailed, name + ": a save file holds at most " + std::to_string(MaxItems) + " items."};
    fileio::WriteStatus status = fileio::WriteStatus::WriteFailed;
    fileio::DiskFingerprint written;
    fileio::WriteFailure why;
    try {
        const std::vector<std::uint8_t> bytes = ToBytes();
        if (backup == SaveBackup::KeepOriginal) {
            switch (fileio::backUpOnce(fileName, MaxFileSize, &why)) {
            case fileio::BackupStatus::NotNeeded:
            case fileio::BackupStatus::AlreadyThere:
            case fileio::BackupStatus::Made:
                break;
            case fileio::BackupStatus::Failed:
                return {SaveError::BackupFailed, fileio::failureText(why, fileName + ".bak")};
            case fileio::BackupStatus::NameTooLong:
                return {SaveError::BackupNameTooLong};
            case fileio::BackupStatus::NameTaken:
                return {SaveError::BackupNameTaken};
            }
        }
        status = fileio::replaceFileContents(fileName, bytes, &written, &why);
    } catch (const std::bad_alloc&) {
        return {SaveError::WriteFailed, name + ": " + std::strerror(ENOMEM) + "."}; // nothing reached the disk
    }
    switch (status) {
    case fileio::WriteStatus::Written:
        m_fileName = fileName;
        m_diskState = written;
        return {};
    case fileio::WriteStatus::CannotCreate:
        return {SaveError::CouldNotWritePath, fileio::failureText(why, fileName)};
    case fileio::WriteStatus::WriteFailed:
        return {SaveError::WriteFailed, fileio::failureText(why, fileName)};
    case fileio::WriteStatus::LeftDamaged:
        return {SaveError::HeaderWriteFailed, fileio::failureText(why, fileName)};
    }
    return {SaveError::WriteFailed, fileio::failureText(why, fileName)};
}

fileio::DiskChange CharacterDocument::ChangedOnDisk() const
{
    return m_diskState ? fileio::diskChanged(m_fileName, *m_diskState) : fileio::DiskChange::Unchanged;
}

std::string CharacterDocument::GetCharName() const
{
    const auto begin = m_header.begin() + CharNameOffset;
    const auto end = std::find(begin, begin + CharNameSize, std::uint8_t{0});
    return std::string(begin, end);
}

void CharacterDocument::SetCharName(std::string_view name)
{
    const std::size_t length = std::min(name.size(), CharNameMaxLength);
    std::memcpy(m_header.data() + CharNameOffset, name.data(), length);
    m_header[CharNameOffset + length] = 0;
}

std::uint8_t CharacterDocument::GetProgressFlags() const { return m_header[ProgressFlagsOffset]; }
void CharacterDocument::SetProgressFlags(std::uint8_t flags) { m_header[ProgressFlagsOffset] = flags; }

HighestDifficulty CharacterDocument::GetHighestDifficulty() const
{
    switch ((GetProgressFlags() & ProgressDifficultyMask) >> ProgressDifficultyShift) {
    case 0:
        return HighestDifficulty::Normal;
    case 1:
        return HighestDifficulty::Nightmare;
    default:
        return HighestDifficulty::Hell;
    }
}

void CharacterDocument::SetHighestDifficulty(HighestDifficulty difficulty)
{
    auto flags = static_cast<std::uint8_t>(GetProgressFlags() & ~ProgressDifficultyMask);
    flags |= static_cast<std::uint8_t>(static_cast<unsigned>(difficulty) << ProgressDifficultyShift);
    if (difficulty == HighestDifficulty::Normal)
        flags &= static_cast<std::uint8_t>(~ProgressBeyondNormalBit);
    else
        flags |= ProgressBeyondNormalBit;
    SetProgressFlags(flags);
}

std::uint16_t CharacterDocument::GetCharClass() const { return bits::getU16(m_header, CharClassOffset); }
void CharacterDocument::SetCharClass(std::uint16_t charClass) { bits::setU16(m_header, CharClassOffset, charClass); }
std::uint16_t CharacterDocument::GetSelectScreenLevel() const { return bits::getU16(m_header, SelectScreenLevelOffset); }
void CharacterDocument::SetSelectScreenLevel(std::uint16_t level) { bits::setU16(m_header, SelectScreenLevelOffset, level); }

std::uint8_t CharacterDocument::GetActAccessByte(Difficulty d, int act) const
{
    return m_header.at(actAccessOffset(d, act));
}
void CharacterDocument::SetActAccessByte(Difficulty d, int act, std::uint8_t value)
{
    m_header.at(actAccessOffset(d, act)) = value;
}
bool CharacterDocument::IsActOpen(Difficulty d, int act) const { return GetActAccessByte(d, act) != 0; }
void CharacterDocument::SetActOpen(Difficulty d, int act, bool open)
{
    SetActAccessByte(d, act, open ? static_cast<std::uint8_t>(GetActAccessByte(d, act) | ActOpenBit) : 0);
}

std::uint16_t CharacterDocument::GetQuestWord(Difficulty d, int act, int quest) const
{
    return bits::getU16(m_header, questWordOffset(d, act, quest));
}
void CharacterDocument::SetQuestWord(Difficulty d, int act, int quest, std::uint16_t word)
{
    bits::setU16(m_header, questWordOffset(d, act, quest), word);
}

std::uint32_t CharacterDocument::GetWaypointBits(Difficulty d) const
{
    return bits::getU32(m_header, WaypointBitsOffset.at(static_cast<std::size_t>(d)));
}
void CharacterDocument::SetWaypointBits(Difficulty d, std::uint32_t value)
{
    bits::setU32(m_header, WaypointBitsOffset.at(static_cast<std::size_t>(d)), value);
}
bool CharacterDocument::GetWaypoint(Difficulty d, int act, int waypoint) const
{
    const std::size_t bit = waypointBit(act, waypoint);
    return bit < WaypointFieldBits && ((GetWaypointBits(d) >> bit) & 1U);
}
void CharacterDocument::SetWaypoint(Difficulty d, int act, int waypoint, bool on)
{
    const std::size_t position = waypointBit(act, waypoint);
    if (position >= WaypointFieldBits)
        return;
    const std::uint32_t bit = 1U << position;
    const std::uint32_t value = GetWaypointBits(d);
    SetWaypointBits(d, on ? (value | bit) : (value & ~bit));
}

std::uint32_t CharacterDocument::GetFieldMask() const { return bits::getU32(m_header, FieldMaskOffset); }
void CharacterDocument::SetFieldMask(std::uint32_t mask) { bits::setU32(m_header, FieldMaskOffset, mask); }

void CharacterDocument::setPresence(bool& flag, std::uint32_t maskBit, bool on)
{
    flag = on;
    const std::uint32_t mask = GetFieldMask();
    SetFieldMask(on ? (mask | maskBit) : (mask & ~maskBit));
}

void CharacterDocument::SetHasStatPoints(bool on) { setPresence(m_hasStatPoints, StatPointsBit, on); }
void CharacterDocument::SetHasSkillPoints(bool on) { setPresence(m_hasSkillPoints, SkillPointsBit, on); }
void CharacterDocument::SetHasExperience(bool on) { setPresence(m_hasExperience, ExperienceBit, on); }
void CharacterDocument::SetHasGoldPerson(bool on) { setPresence(m_hasGoldPerson, GoldPersonBit, on); }
void CharacterDocument::SetHasGoldStash(bool on) { setPresence(m_hasGoldStash, GoldStashBit, on); }

std::int32_t CharacterDocument::GetStrength() const { return bits::getI32(m_header, StrengthOffset); }
void CharacterDocument::SetStrength(std::int32_t v) { bits::setI32(m_header, StrengthOffset, v); }
std::int32_t CharacterDocument::GetEnergy() const { return bits::getI32(m_header, EnergyOffset); }
void CharacterDocument::SetEnergy(std::int32_t v) { bits::setI32(m_header, EnergyOffset, v); }
std::int32_t CharacterDocument::GetDexterity() const { return bits::getI32(m_header, DexterityOffset); }
void CharacterDocument::SetDexterity(std::int32_t v) { bits::setI32(m_header, DexterityOffset, v); }
std::int32_t CharacterDocument::GetVitality() const { return bits::getI32(m_header, VitalityOffset); }
void CharacterDocument::SetVitality(std::int32_t v) { bits::setI32(m_header, VitalityOffset, v); }

std::int32_t CharacterDocument::GetMaxLife() const { return bits::getI32(m_vitals, MaxLifeOffset); }
void CharacterDocument::SetMaxLife(std::int32_t v) { bits::setI32(m_vitals, MaxLifeOffset, v); }
std::int32_t CharacterDocument::GetLife() const { return bits::getI32(m_vitals, LifeOffset); }
void CharacterDocument::SetLife(std::int32_t v) { bits::setI32(m_vitals, LifeOffset, v); }
std::int32_t CharacterDocument::GetMaxMana() const { return bits::getI32(m_vitals, MaxManaOffset); }
void CharacterDocument::SetMaxMana(std::int32_t v) { bits::setI32(m_vitals, MaxManaOffset, v); }
std::int32_t CharacterDocument::GetMana() const { return bits::getI32(m_vitals, ManaOffset); }
void CharacterDocument::SetMana(std::int32_t v) { bits::setI32(m_vitals, ManaOffset, v); }
std::int16_t CharacterDocument::GetMaxStamina() const { return bits::getI16(m_vitals, MaxStaminaOffset); }
void CharacterDocument::SetMaxStamina(std::int16_t v) { bits::setI16(m_vitals, MaxStaminaOffset, v); }
std::int16_t CharacterDocument::GetStamina() const { return bits::getI16(m_vitals, StaminaOffset); }
void CharacterDocument::SetStamina(std::int16_t v) { bits::setI16(m_vitals, StaminaOffset, v); }
std::int32_t CharacterDocument::GetLevel() const { return bits::getI32(m_vitals, LevelOffset); }
void CharacterDocument::SetLevel(std::int32_t v) { bits::setI32(m_vitals, LevelOffset, v); }

} // namespace quillet
