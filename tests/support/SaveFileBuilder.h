#pragma once

// Test support: save files and item files made in code, and scratch folders.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillet::testing {

// A save file whose every byte is distinct enough that a byte moved, lost or
// rewritten shows in a comparison. Presence bits are taken from fieldMask.
struct SaveFileBuilder {
    std::uint32_t fieldMask = 0;
    std::size_t items = 0;
    std::uint16_t itemCount = 0;
    std::size_t trailing = 0;

    SaveFileBuilder& withFieldMask(std::uint32_t mask) { fieldMask = mask; return *this; }
    SaveFileBuilder& withItems(std::size_t n) { items = n; itemCount = static_cast<std::uint16_t>(n); return *this; }
    SaveFileBuilder& withItemCount(std::uint16_t n) { itemCount = n; return *this; }
    SaveFileBuilder& withTrailing(std::size_t n) { trailing = n; return *this; }

    std::vector<std::uint8_t> build() const;
};

// A patterned byte run: the seed keeps runs of different sections apart.
std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Names in the folder, sorted, for spotting leftover temporary files.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path m_path;
};

// Points XDG_STATE_HOME (LOCALAPPDATA on Windows) at a fresh folder for the life of the object (the
// previous value comes back after), so recovery copies land where a test can
// see them. Children that drop privileges may create their folder there too.
class StateHome {
public:
    StateHome();
    ~StateHome();
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;
#ifdef _WIN32
    std::filesystem::path recoveryFolder() const { return m_dir.path() / "state" / "Quillet" / "recovery"; }
#else
    std::filesystem::path recoveryFolder() const { return m_dir.path() / "state" / "quillet" / "recovery"; }
#endif
    // Names in the recovery folder, sorted; empty when there is none.
    std::vector<std::string> recoveryCopies() const;

private:
    TempDir m_dir;
    bool m_hadPrevious = false;
    std::string m_previous;
};

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readBytes(const std::string& path);

struct ChildLimits {
    long fileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, -1 for none
    bool dropPrivileges = false; // when root, run as an unprivileged user so permissions bite
};

// What runInChild gives when it was asked to drop privileges and could not
// (a root without the right to change user, as in some containers).
inline constexpr const char* NoUnprivilegedUser = "<no unprivileged user>";

// Runs fn in a forked child under the given limits (not on Windows) and returns the text it
// produced; a crashed or killed child gives "<child failed>".
std::string runInChild(const ChildLimits& limits, const std::function<std::string()>& fn);

} // namespace quillet::testing
