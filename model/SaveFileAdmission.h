#pragma once

// Which files open as characters. Anything else is refused with one sentence
// that names the file and says why, the same in the editor and on the
// command line: a file taken for a character would be written back as one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileIO.h"

namespace quillet {

enum class NotASaveFile {
    Unreadable, // the system's reason is given
    NotAFile,   // a folder, device or pipe
    ItemFile,   // named as an item file
    TooShort,   // shorter than the character header
    TooLarge,   // longer than the largest save file
};

struct SaveFileRefusal {
    NotASaveFile why = NotASaveFile::Unreadable;
    // "ring.ite is 44 bytes; a save file is at least 581."
    std::string reason;
};

// Item files (".ite", ".item", in any case) hold one item, never a
// character. Neither format carries a signature, so the name decides.
bool isItemFileName(std::string_view path);

struct SaveFileRead {
    std::vector<std::uint8_t> bytes; // the whole file, when it is not refused
    fileio::DiskFingerprint fingerprint;
    std::optional<SaveFileRefusal> refusal;
};

// Reads the file at `path` (links followed) if it may be a character save
// file: a regular file not named as an item file, of at least a header's
// bytes and at most maxBytes. A shorter file that is a header's length or
// more still opens: what it lacks reads as zero.
SaveFileRead readSaveFile(const std::string& path, std::size_t maxBytes);

} // namespace quillet
