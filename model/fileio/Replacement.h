#pragma once

// What replacing a file is on every platform: how the atomic write ends,
// what the caller of replaceFileContents is told of it, and the corrupting
// test seam every written file passes.

#include <optional>
#include <string>

#include "FileIO.h"

namespace quillet::fileio::detail {

// How writing a new file beside the target and renaming it over the target
// ended. InUse: another program kept the target open past every retry
// (Windows only).
enum class AtomicResult { Written, NoTemporary, WriteFailed, RenameRefused, InUse };

// What replaceFileContents says after the atomic write of `target` ended in
// `result`, the recovery copy of a written target discarded; nothing where
// the target could not be replaced (no new file beside it, or the rename
// refused), which each platform answers its own way.
std::optional<WriteStatus> replaceOutcome(AtomicResult result, const std::string& target);

// The seam setWriteCorrupterForTesting sets; empty while it is off.
const WriteCorrupter& writeCorrupter();

} // namespace quillet::fileio::detail
