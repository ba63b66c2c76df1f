/*
 * Builds the one-line messages that readers show when a file cannot be used, and each starts with
 * the file's shown name. notARegularFile asks nodeAt what stands at the path and picks a message
 * from the answer. The other functions only format a name, an error number or a size.
 */
#include "FileReasons.h"

#include <filesystem>
#include <system_error>

#include "FileIO.h"

namespace quillet::reasons {

std::string lastPart(const std::string& path)
{
    const std::u8string name = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
    return std::string(name.begin(), name.end());
}

std::string shownName(const std::string& path)
{
    const std::string name = lastPart(path);
    // A path ending in a separator has an empty filename, so the whole path is shown instead of
    // nothing.
    return name.empty() ? path : name;
}

std::string systemError(const std::string& path, int error)
{
    return shownName(path) + ": " + std::generic_category().message(error) + ".";
}

std::string notARegularFile(const std::string& path, const std::string& what, unsigned long long* size)
{
    // An empty path is answered here, before nodeAt is asked, so no system error text is made for
    // it.
    if (path.empty())
        return "No file was named.";
    int error = 0;
    const auto node = fileio::nodeAt(path, error);
    if (!node)
        return systemError(path, error);
    if (node->kind == fileio::NodeKind::Folder)
        return shownName(path) + " is a folder, not " + what + ".";
    if (node->kind != fileio::NodeKind::File)
        return shownName(path) + " is not a regular file.";
    // The size is written only for a regular file; every path that returns a message leaves it as
    // it was.
    if (size != nullptr)
        *size = static_cast<unsigned long long>(node->size);
    return {};
}

std::string tooShort(const std::string& path, unsigned long long size, const std::string& what,
                     unsigned long long least)
{
    return shownName(path) + " is " + std::to_string(size) + " bytes; " + what + " is at least "
           + std::to_string(least) + ".";
}

std::string tooLarge(const std::string& path, unsigned long long size, const std::string& what,
                     unsigned long long most)
{
    return shownName(path) + " is " + std::to_string(size) + " bytes; " + what + " is at most "
           + std::to_string(most) + ".";
}

} // namespace quillet::reasons
