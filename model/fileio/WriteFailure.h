#pragma once

// Recording why a write of the file layer failed.

#include <string>

#include "FileIO.h"

namespace quillet::fileio::detail {

// Sets `why` (when given) to `cause` alone, with errno `error` and the
// recovery `folder` where they apply.
void noteFailure(WriteFailure* why, WriteFailure::Cause cause, int error, const std::string& folder = {});

// A system call refused the step: errno says why.
void noteSystemFailure(WriteFailure* why);

void noteRecoveryFailure(WriteFailure* why, RecoveryTrust trust, const std::string& folder);

} // namespace quillet::fileio::detail
