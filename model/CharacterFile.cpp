/*
 * Binds a character document to a file path and to the disk fingerprint seen there. It loads
 * through readSaveFile or a recovery copy, and saves through the codec and fileio. Both loads
 * decode first and then hand the result to adopt, which cannot throw, so the document, the name
 * and the fingerprint change together. A save updates the name and fingerprint only after the
 * write reports Written. Failures become a SaveError plus a cause string, which SaveResult::text
 * joins under a fixed first line; changedOnDisk compares the stored fingerprint with the file now
 * at the bound name.
 */
#include "CharacterFile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "FileIO.h"
#include "FileReasons.h"
#include "SaveFileAdmission.h"

namespace quillet {

namespace {

// Maps each error to the fixed first line the user sees; None gives an empty view, so text() of a
// success is empty.
std::string_view firstLine(SaveError error)
{
    switch (error) {
    case SaveError::None:
        return {};
    case SaveError::CouldNotWritePath:
        return "Could not write to the specified path";
    case SaveError::HeaderWriteFailed:
        return "Failed to write character header.  File may be corrupted";
    case SaveError::WriteFailed:
        return "Error writing to file";
    case SaveError::BackupFailed:
        return "Could not make a backup copy of the existing file";
    case SaveError::BackupNameTooLong:
        return "Could not make a backup copy of the existing file\nThe name is too long to add .bak.";
    case SaveError::BackupNameTaken:
        return "Could not make a backup copy of the existing file\nA link or folder already has that name.";
    }
    // Reached only for a value outside the enumerators, which falls back to the generic write
    // message.
    return "Error writing to file";
}

} // namespace

std::string SaveResult::text() const
{
    std::string out(firstLine(error));
    // The cause is dropped for None, and a failure with no known cause shows its first line alone.
    if (error != SaveError::None && !cause.empty())
        out += "\n" + cause;
    return out;
}

LoadResult CharacterFile::load(const std::string& fileName, CharacterDocument& document, SaveFileRefusal* refusal)
{
    // Only std::bad_alloc is turned into CannotOpen here. Reading, decoding and allocating the
    // shared fingerprint all finish before adopt runs, so a failed allocation leaves the document
    // and this binding untouched.
    try {
        SaveFileRead read = readSaveFile(fileName, CharacterCodec::MaxFileSize);
        if (read.refusal) {
            // A refusal is reported as CannotOpen either way; its reason is moved out only when
            // the caller passed somewhere to put it.
            if (refusal != nullptr)
                *refusal = std::move(*read.refusal);
            return LoadResult::CannotOpen;
        }
        adopt(document, CharacterCodec::decode(read.bytes), fileName,
              std::make_shared<const fileio::DiskFingerprint>(read.fingerprint));
        return LoadResult::Loaded;
    } catch (const std::bad_alloc&) {
        return LoadResult::CannotOpen;
    }
}

void CharacterFile::adopt(CharacterDocument& document, CharacterDocument loaded, std::string fileName,
                          std::shared_ptr<const fileio::DiskFingerprint> disk) noexcept
{
    // Everything that can throw is done by now: the document and the file
    // change together or not at all.
    document = std::move(loaded);
    m_fileName = std::move(fileName);
    m_diskState = std::move(disk);
}

LoadResult CharacterFile::loadRecoveryCopy(const std::string& fileName, CharacterDocument& document)
{
    try {
        // Judged again here: the file may have changed since the copy was offered.
        const auto copy = fileio::findRecoveryCopy(fileName, CharacterCodec::MaxFileSize);
        // A copy that is absent or no longer offered counts as a failed open, and the document
        // stays as it was.
        if (!copy || !copy->offered())
            return LoadResult::CannotOpen;
        // Stays null when no file stands at the name now, so changedOnDisk answers Unchanged for
        // lack of anything to compare.
        std::shared_ptr<const fileio::DiskFingerprint> disk;
        if (copy->disk)
            disk = std::make_shared<const fileio::DiskFingerprint>(*copy->disk);
        adopt(document, CharacterCodec::decode(copy->bytes), fileName, std::move(disk));
        return LoadResult::Loaded;
    } catch (const std::bad_alloc&) {
        return LoadResult::CannotOpen;
    }
}

SaveResult CharacterFile::save(const CharacterDocument& document, const std::string& fileName, SaveBackup backup)
{
    // Only the last part of the path goes into the size and out-of-memory messages; the fileio
    // messages get the full path.
    const std::string name = reasons::lastPart(fileName);
    // A file this large would not open again.
    if (CharacterCodec::encodedSize(document) > CharacterCodec::MaxFileSize)
        return {SaveError::WriteFailed,
                name + ": a save file holds at most " + std::to_string(CharacterDocument::MaxItems) + " items."};
    fileio::WriteStatus status = fileio::WriteStatus::WriteFailed;
    fileio::DiskFingerprint written;
    fileio::WriteFailure why;
    std::shared_ptr<fileio::DiskFingerprint> disk;
    // The name is copied inside the try, so this copy, which can throw, happens before the disk is
    // touched and the success branch only moves it.
    std::string boundName;
    try {
        const std::vector<std::uint8_t> bytes = CharacterCodec::encode(document);
        // Made before the write, so that once the file is written, taking
        // it as this binding's cannot fail.
        disk = std::make_shared<fileio::DiskFingerprint>();
        boundName = fileName;
        // The backup runs before the write. NotNeeded, AlreadyThere and Made all go on to the
        // write; every other status returns without writing and without changing the binding.
        if (backup == SaveBackup::KeepOriginal) {
            switch (fileio::backUpOnce(fileName, CharacterCodec::MaxFileSize, &why)) {
            case fileio::BackupStatus::NotNeeded:
            case fileio::BackupStatus::AlreadyThere:
            case fileio::BackupStatus::Made:
                break;
            case fileio::BackupStatus::Failed:
                // This cause names the backup path, fileName with .bak added, rather than the file
                // being saved.
                return {SaveError::BackupFailed, fileio::failureText(why, fileName + ".bak")};
            case fileio::BackupStatus::NameTooLong:
                // These two statuses carry their whole explanation in the first line, so no cause
                // is given.
                return {SaveError::BackupNameTooLong, {}};
            case fileio::BackupStatus::NameTaken:
                return {SaveError::BackupNameTaken, {}};
            }
        }
        status = fileio::replaceFileContents(fileName, bytes, &written, &why);
    } catch (const std::bad_alloc&) {
        return {SaveError::WriteFailed, name + ": " + std::strerror(ENOMEM) + "."}; // nothing reached the disk
    }
    switch (status) {
    // Only a full write rebinds: the written fingerprint fills the object allocated earlier, and
    // then the name and fingerprint are moved in.
    case fileio::WriteStatus::Written:
        *disk = written;
        m_fileName = std::move(boundName);
        m_diskState = std::move(disk);
        return {};
    case fileio::WriteStatus::CannotCreate:
        return {SaveError::CouldNotWritePath, fileio::failureText(why, fileName)};
    case fileio::WriteStatus::WriteFailed:
        return {SaveError::WriteFailed, fileio::failureText(why, fileName)};
    // LeftDamaged is the only write outcome reported as HeaderWriteFailed.
    case fileio::WriteStatus::LeftDamaged:
        return {SaveError::HeaderWriteFailed, fileio::failureText(why, fileName)};
    }
    // Fallback for a status outside the enumerators.
    return {SaveError::WriteFailed, fileio::failureText(why, fileName)};
}

fileio::DiskChange CharacterFile::changedOnDisk() const
{
    return m_diskState ? fileio::diskChanged(m_fileName, *m_diskState) : fileio::DiskChange::Unchanged;
}

} // namespace quillet
