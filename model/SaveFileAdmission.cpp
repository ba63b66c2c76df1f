#include "SaveFileAdmission.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <new>

#include "FileReasons.h"
#include "SaveFileLayout.h"

namespace quillet {

namespace {

constexpr const char* SaveFile = "a save file";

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
    if (isItemFileName(path))
        return refused(NotASaveFile::ItemFile,
                       reasons::shownName(path)
                           + " is an item file. Items are loaded in the item editor, with \"Load item into "
                             "selected slot\".");
    // Read first and look for the reason only when that fails: a good file
    // costs one open and read, nothing more.
    SaveFileRead read;
    errno = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = fileio::readRegularFile(path, maxBytes, &read.fingerprint);
    } catch (const std::bad_alloc&) {
        return refused(NotASaveFile::Unreadable, reasons::systemError(path, ENOMEM));
    }
    if (!bytes) {
        const int readError = errno;
        // Only a failed look-up sets errno here; a folder or device does not.
        errno = 0;
        unsigned long long size = 0;
        if (std::string why = reasons::notARegularFile(path, SaveFile, &size); !why.empty())
            return refused(errno != 0 ? NotASaveFile::Unreadable : NotASaveFile::NotAFile, std::move(why));
        if (size > maxBytes)
            return refused(NotASaveFile::TooLarge, reasons::tooLarge(path, size, SaveFile, maxBytes));
        return refused(NotASaveFile::Unreadable, reasons::systemError(path, readError != 0 ? readError : EIO));
    }
    // Judged on the bytes read, which are what would be edited and saved.
    if (bytes->size() < layout::HeaderSize)
        return refused(NotASaveFile::TooShort, reasons::tooShort(path, bytes->size(), SaveFile, layout::HeaderSize));
    read.bytes = std::move(*bytes);
    return read;
}

} // namespace quillet
