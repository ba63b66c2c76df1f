// The lock editors sharing a file take around each read-modify-write: a
// second holder waits, and gives up with "in use" once its patience ends.

#include <chrono>

#include <gtest/gtest.h>

#include "FileLock.h"
#include "SaveFileBuilder.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;

TEST(FileLock, IsHeldByOneAtATimeAndFreeOnceItsHolderLetsGo)
{
    testing::TempDir dir;
    const std::string path = dir.file("vault.json.lock");
    auto first = fileio::FileLock::take(path);
    ASSERT_NE(first, nullptr);

    fileio::WriteFailure why;
    EXPECT_EQ(fileio::FileLock::take(path, 50ms, &why), nullptr);
    EXPECT_EQ(why.cause, fileio::WriteFailure::Cause::InUse);

    first.reset();
    EXPECT_NE(fileio::FileLock::take(path, 50ms), nullptr);
}

TEST(FileLock, AFolderThatCannotHoldItSaysWhy)
{
    testing::TempDir dir;
    fileio::WriteFailure why;
    EXPECT_EQ(fileio::FileLock::take(dir.file("no such folder/vault.json.lock"), 50ms, &why), nullptr);
    EXPECT_EQ(why.cause, fileio::WriteFailure::Cause::System);
    EXPECT_NE(why.error, 0);
}

} // namespace
} // namespace quillet
