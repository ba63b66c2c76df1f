#pragma once

// The words for why a file could not be read, shared by every reader so
// each names the file and the cause the same way.

#include <string>

namespace quillet::reasons {

// The last part of a path, "" for "saves/". Paths are UTF-8 here, and the
// standard library's narrow strings are the system's code page on Windows,
// so the name goes through char8_t both ways.
std::string lastPart(const std::string& path);

// The file as the user knows it: its name without the folder, or the whole
// path where it has no last part ("saves/").
std::string shownName(const std::string& path);

// "hero.vks: No such file or directory." for a system error number.
std::string systemError(const std::string& path, int error);

// Why the file at `path` is no regular file (it is a folder, a device or a
// pipe, or cannot be found), or empty when it is one. Links are followed.
// `what` names the kind of file wanted ("a save file"); `size` is set to
// the file's size when it is one.
std::string notARegularFile(const std::string& path, const std::string& what, unsigned long long* size = nullptr);

// "ring.ite is 44 bytes; a save file is at least 581." and "... at most".
std::string tooShort(const std::string& path, unsigned long long size, const std::string& what,
                     unsigned long long least);
std::string tooLarge(const std::string& path, unsigned long long size, const std::string& what,
                     unsigned long long most);

} // namespace quillet::reasons
