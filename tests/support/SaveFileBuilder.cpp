/*
 * Builds save-file bytes section by section, makes and removes scratch folders, points the
 * platform's state-folder variable at one for a test's life, and reads and writes whole files.
 * build() lays out the header, the optional fields that fieldMask selects, the fixed blocks, a
 * two-byte item count and the item records, filling each run from pattern() with its own seed so a
 * misplaced byte shows. StateHome holds a TempDir member, so that folder exists before the
 * variable points at it and is removed only after the destructor body has put the variable back.
 */
#include "SaveFileBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

#include "Bits.h"
#include "SaveFileLayout.h"

namespace quillet::testing {

using namespace layout;

std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
{
    // Each byte is (i*31 + seed*97 + 11) % 251 + 1, so values run from 1 to 251 and are never 0;
    // for seed 1 the first bytes are 109, 140, 171, and a run repeats only after 251 bytes.
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + seed * 97 + 11) % 251 + 1);
    return bytes;
}

std::vector<std::uint8_t> SaveFileBuilder::build() const
{
    std::vector<std::uint8_t> out = pattern(HeaderSize, 1);
    // The mask goes into the patterned header, so only its four bytes at FieldMaskOffset lose the
    // pattern.
    bits::setU32(out, FieldMaskOffset, fieldMask);
    auto append = [&out](const std::vector<std::uint8_t>& part) { out.insert(out.end(), part.begin(), part.end()); };
    unsigned seed = 2;
    for (std::uint32_t bit : {StatPointsBit, SkillPointsBit}) {
        // The seed moves on for every bit whether or not it is set, so a present field gets the
        // same bytes (seeds 3 and 4 here, 5 to 7 below) whatever other bits the mask holds.
        ++seed;
        if (fieldMask & bit)
            append(pattern(OptionalFieldSize, seed));
    }
    append(pattern(VitalsSize, 10));
    for (std::uint32_t bit : {ExperienceBit, GoldPersonBit, GoldStashBit}) {
        ++seed;
        if (fieldMask & bit)
            append(pattern(OptionalFieldSize, seed));
    }
    append(pattern(PreSkillSize + SkillCount + PostSkillSize, 20));
    // Low byte first, taken from itemCount rather than items, so a test can claim more or fewer
    // records than follow.
    out.push_back(static_cast<std::uint8_t>(itemCount & 0xFF));
    out.push_back(static_cast<std::uint8_t>(itemCount >> 8));
    for (std::size_t i = 0; i < items; ++i)
        append(pattern(ItemRecordSize, 30 + static_cast<unsigned>(i)));
    append(pattern(trailing, 99));
    return out;
}

TempDir::TempDir()
{
    // A name no one else has, made with create_directory's refusal of an
    // existing folder standing in for mkdtemp, which not every system has.
    std::random_device seed;
    std::mt19937 random(seed());
    constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Up to 100 six-character names are tried; create_directory returns false for a name already
    // taken and throws on other failures.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "quillet-test-";
        for (int i = 0; i < 6; ++i)
            name += Letters[random() % Letters.size()];
        const std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
        if (std::filesystem::create_directory(candidate)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made");
}

TempDir::~TempDir()
{
    // Every step takes the error code, so the destructor never throws and failures are ignored.
    std::error_code ec;
    // Permissions may have been taken away by a test; give them back first.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ec))
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    // The loop above covers only entries below the root, so the root gets owner access back
    // separately before removal.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Where the file layer looks for its state folder on this platform.
#ifdef _WIN32
constexpr const char* StateVariable = "LOCALAPPDATA";
#else
constexpr const char* StateVariable = "XDG_STATE_HOME";
#endif

void setVariable(const char* name, const std::string& value)
{
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

void unsetVariable(const char* name)
{
#ifdef _WIN32
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

} // namespace

StateHome::StateHome()
{
    // Everyone may enter the scratch folder and its state folder, so a child running as another
    // user can still make its recovery folder there.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms::all);
    std::filesystem::create_directory(m_dir.path() / "state");
    std::filesystem::permissions(m_dir.path() / "state", std::filesystem::perms::all);
    // An unset variable is remembered apart from an empty one, so the destructor removes it
    // instead of leaving it set.
    if (const char* previous = std::getenv(StateVariable)) {
        m_hadPrevious = true;
        m_previous = previous;
    }
    setVariable(StateVariable, (m_dir.path() / "state").string());
}

StateHome::~StateHome()
{
    if (m_hadPrevious)
        setVariable(StateVariable, m_previous);
    else
        unsetVariable(StateVariable);
}

std::vector<std::string> StateHome::recoveryCopies() const
{
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a recovery folder that does not exist yet gives an empty list instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(recoveryFolder(), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed through write, so this one check covers both
    // opening and writing.
    if (!out)
        throw std::runtime_error("cannot write fixture " + path);
}

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // In blocks, not a character at a time: tests read files of hundreds of
    // kilobytes in loops, and a debug build with the sanitizers crawls through
    // a stream iterator.
    std::vector<std::uint8_t> bytes;
    char block[1 << 16];
    // read fails on the last, short block but gcount still gives its length, so that block is
    // kept; the next pass reads nothing and ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.insert(bytes.end(), block, block + in.gcount());
    return bytes;
}

} // namespace quillet::testing
