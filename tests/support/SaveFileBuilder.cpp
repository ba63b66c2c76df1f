#include "SaveFileBuilder.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Bits.h"
#include "SaveFileLayout.h"

namespace quillet::testing {

using namespace layout;

std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 31 + seed * 97 + 11) % 251 + 1);
    return bytes;
}

std::vector<std::uint8_t> SaveFileBuilder::build() const
{
    std::vector<std::uint8_t> out = pattern(HeaderSize, 1);
    bits::setU32(out, FieldMaskOffset, fieldMask);
    auto append = [&out](const std::vector<std::uint8_t>& part) { out.insert(out.end(), part.begin(), part.end()); };
    unsigned seed = 2;
    for (std::uint32_t bit : {StatPointsBit, SkillPointsBit}) {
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
    out.push_back(static_cast<std::uint8_t>(itemCount & 0xFF));
    out.push_back(static_cast<std::uint8_t>(itemCount >> 8));
    for (std::size_t i = 0; i < items; ++i)
        append(pattern(ItemRecordSize, 30 + static_cast<unsigned>(i)));
    append(pattern(trailing, 99));
    return out;
}

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "quillet-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Permissions may have been taken away by a test; give them back first.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ec))
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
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

StateHome::StateHome()
{
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms::all);
    std::filesystem::create_directory(m_dir.path() / "state");
    std::filesystem::permissions(m_dir.path() / "state", std::filesystem::perms::all);
    if (const char* previous = std::getenv("XDG_STATE_HOME")) {
        m_hadPrevious = true;
        m_previous = previous;
    }
    ::setenv("XDG_STATE_HOME", (m_dir.path() / "state").c_str(), 1);
}

StateHome::~StateHome()
{
    if (m_hadPrevious)
        ::setenv("XDG_STATE_HOME", m_previous.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

std::vector<std::string> StateHome::recoveryCopies() const
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(recoveryFolder(), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write fixture " + path);
}

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string runInChild(const ChildLimits& limits, const std::function<std::string()>& fn)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "<child failed>";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (limits.dropPrivileges && ::geteuid() == 0) {
            const gid_t nogroup = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0) {
                const std::string text = NoUnprivilegedUser;
                ::_exit(::write(fds[1], text.data(), text.size()) < 0 ? 3 : 0);
            }
        }
        if (limits.fileSizeLimit >= 0) {
            // Without this the kernel kills the writer instead of failing its write.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{static_cast<rlim_t>(limits.fileSizeLimit), static_cast<rlim_t>(limits.fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(4);
        }
        const std::string text = fn();
        const ssize_t n = ::write(fds[1], text.data(), text.size());
        ::_exit(n == static_cast<ssize_t>(text.size()) ? 0 : 5);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed>";
    return text;
}

} // namespace quillet::testing
