#pragma once

// What a recovery copy found for a file is worth, judged the same way on
// every platform once the store has read the copy from a place it trusts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "FileIO.h"

namespace quillet::fileio::detail {

// `copy` (its file already named) judged from its bytes `stored` for the
// file at `absoluteTarget`, which is read through the file layer's face:
// nothing when it is another file's copy under the same hash; Damaged when
// it is cut short, flipped, of a layout that cannot tell, or keeps more
// than `maxBytes`; otherwise its kept bytes, and its state against the file
// there now (with that file's fingerprint when it could be read).
std::optional<RecoveryCopy> judgeRecoveryCopy(RecoveryCopy copy, std::span<const std::uint8_t> stored,
                                              const std::string& absoluteTarget, std::size_t maxBytes);

} // namespace quillet::fileio::detail
