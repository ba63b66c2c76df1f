#pragma once

// What the save file a snapshot names is now, judged the same way on every
// platform through the file layer's face.

#include "SnapshotStore.h"

namespace quillet::fileio::detail {

// Sets `found`'s base (and the file's fingerprint, when it can be read)
// from the file at its snapshot's path: something there that is not a save
// that can be read counts as Changed.
void judgeFoundBase(FoundSnapshot& found);

} // namespace quillet::fileio::detail
