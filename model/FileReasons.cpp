#include "FileReasons.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace quillet::reasons {

std::string shownName(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? path : name;
}

std::string systemError(const std::string& path, int error)
{
    return shownName(path) + ": " + std::generic_category().message(error) + ".";
}

std::string notARegularFile(const std::string& path, const std::string& what, unsigned long long* size)
{
    if (path.empty())
        return "No file was named.";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return systemError(path, errno);
    if (S_ISDIR(st.st_mode))
        return shownName(path) + " is a folder, not " + what + ".";
    if (!S_ISREG(st.st_mode))
        return shownName(path) + " is not a regular file.";
    if (size != nullptr)
        *size = static_cast<unsigned long long>(st.st_size);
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
