#include "SaveFileAdmission.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include <sys/stat.h>

#include "SaveFileLayout.h"

namespace quillet {

namespace {

// The file as the user knows it: its name without the folder, or the whole
// path where it has no last part ("saves/").
std::string shownName(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

std::string systemReason(int error)
{
    return std::generic_category().message(error);
}

SaveFileRead refused(NotASaveFile why, std::string reason)
{
    SaveFileRead read;
    read.refusal = SaveFileRefusal{why, std::move(reason)};
    return read;
}

bool endsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size()
           && std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                         [](char a, char b) {
                             return std::tolower(static_cast<unsigned char>(a))
                                    == std::tolower(static_cast<unsigned char>(b));
                         });
}

} // namespace

bool isItemFileName(std::string_view path)
{
    return endsWithNoCase(path, ".ite") || endsWithNoCase(path, ".item");
}

SaveFileRead readSaveFile(const std::string& path, std::size_t maxBytes)
{
    if (path.empty())
        return refused(NotASaveFile::Unreadable, "No file was named.");
    const std::string name = shownName(path);
    if (isItemFileName(path))
        return refused(NotASaveFile::ItemFile,
                       name + " is an item file. Items are loaded in the item editor, with \"Load item into "
                              "selected slot\".");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return refused(NotASaveFile::Unreadable, name + ": " + systemReason(errno) + ".");
    if (S_ISDIR(st.st_mode))
        return refused(NotASaveFile::NotAFile, name + " is a folder, not a save file.");
    if (!S_ISREG(st.st_mode))
        return refused(NotASaveFile::NotAFile, name + " is not a regular file.");
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return refused(NotASaveFile::TooLarge, name + " is " + std::to_string(st.st_size)
                                                   + " bytes; a save file is at most " + std::to_string(maxBytes)
                                                   + ".");

    SaveFileRead read;
    errno = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = fileio::readRegularFile(path, maxBytes, &read.fingerprint);
    } catch (const std::bad_alloc&) {
        return refused(NotASaveFile::Unreadable, name + ": " + systemReason(ENOMEM) + ".");
    }
    if (!bytes) {
        const int error = errno != 0 ? errno : EIO;
        return refused(NotASaveFile::Unreadable, name + ": " + systemReason(error) + ".");
    }
    // Judged on the bytes read, not the size seen before: the file may have
    // changed in between.
    if (bytes->size() < layout::HeaderSize)
        return refused(NotASaveFile::TooShort, name + " is " + std::to_string(bytes->size())
                                                   + " bytes; a save file is at least "
                                                   + std::to_string(layout::HeaderSize) + ".");
    read.bytes = std::move(*bytes);
    return read;
}

} // namespace quillet
