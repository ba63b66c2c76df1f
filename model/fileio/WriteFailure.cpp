/*
 * Records why a write failed and turns that record into a message for the user. The note functions
 * reset the whole record before filling it, so no field of an earlier failure survives, and they
 * do nothing when given no record. failureText picks the sentence by cause, names the file by the
 * last part of its path and shows the recovery folder through displayPath.
 */
#include "fileio/WriteFailure.h"

#include <cerrno>
#include <cstring>

#include "FileReasons.h"

namespace quillet::fileio {

namespace detail {

void noteFailure(WriteFailure* why, WriteFailure::Cause cause, int error, const std::string& folder)
{
    if (why == nullptr)
        return;
    *why = WriteFailure{};
    why->cause = cause;
    why->error = error;
    why->folder = folder;
}

void noteSystemFailure(WriteFailure* why)
{
    // errno is read at the call, so this must come straight after the failing call, before
    // anything else can change it.
    noteFailure(why, WriteFailure::Cause::System, errno);
}

void noteRecoveryFailure(WriteFailure* why, RecoveryTrust trust, const std::string& folder)
{
    noteFailure(why, WriteFailure::Cause::RecoveryFolderUntrusted, 0, folder);
    // Set after noteFailure, which would otherwise reset it.
    if (why != nullptr)
        why->trust = trust;
}
} // namespace detail

std::string failureText(const WriteFailure& failure, const std::string& path)
{
    const std::string name = reasons::lastPart(path);
    switch (failure.cause) {
    case WriteFailure::Cause::None:
        return {};
    case WriteFailure::Cause::NotAFile:
        // File and Other fall through to the general sentence below.
        switch (failure.node) {
        case NodeKind::Folder:
            return "A folder now has this name.";
        case NodeKind::Pipe:
            return "A pipe now has this name.";
        case NodeKind::Device:
            return "A device now has this name.";
        case NodeKind::Socket:
            return "A socket now has this name.";
        case NodeKind::File:
        case NodeKind::Other:
            break;
        }
        return "Something other than a file now has this name.";
    case WriteFailure::Cause::ReadBackDiffers:
        return name + ": the bytes read back were not the ones written.";
    case WriteFailure::Cause::NoRecoveryFolder:
        return "No recovery folder can be named: neither XDG_STATE_HOME nor HOME is set.";
    case WriteFailure::Cause::RecoveryFolderUntrusted:
        return recoveryTrustText(failure.trust, failure.folder);
    case WriteFailure::Cause::RecoveryNameTaken:
        return "The recovery folder " + displayPath(failure.folder) + " holds another file's copy under this one's name.";
    case WriteFailure::Cause::RecoveryFolderUnusable:
        // A full disk gets its own sentence; any other errno is appended through strerror, and 0
        // adds nothing.
        if (failure.error == ENOSPC)
            return "The disk of the recovery folder " + displayPath(failure.folder) + " is full.";
        return "The recovery folder " + displayPath(failure.folder) + " cannot be written"
               + (failure.error != 0 ? std::string(": ") + std::strerror(failure.error) : std::string()) + ".";
    case WriteFailure::Cause::InUse:
        return "Another program has the file open (is the game running?)";
    case WriteFailure::Cause::System:
        if (failure.error == ENOSPC)
            return "The disk is full.";
#ifdef EDQUOT
        if (failure.error == EDQUOT)
            return "The disk quota is used up.";
#endif
        // An errno of 0 is shown as an unknown error.
        return name + ": " + (failure.error != 0 ? std::strerror(failure.error) : "unknown error") + ".";
    }
    // Reached only for a cause value outside the enumerators, which gives no text.
    return {};
}
} // namespace quillet::fileio
