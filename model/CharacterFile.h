#pragma once

// The binding of a character to its file. The file layer's declarations stay
// out of this header, so a window that holds a session sees none of them.

#include <memory>
#include <string>

namespace quillet {

class CharacterDocument;
struct SaveFileRefusal;

namespace fileio {
struct DiskFingerprint;
enum class DiskChange;
} // namespace fileio

enum class LoadResult { Loaded, CannotOpen };

// HeaderWriteFailed is kept for the one failure that leaves the file damaged:
// rewritten in place, cut short and not put back (its recovery copy remains).
enum class SaveError {
    None,
    CouldNotWritePath,
    HeaderWriteFailed,
    WriteFailed,
    BackupFailed,
    BackupNameTooLong,
    BackupNameTaken,
};

// Whether a save first keeps the file it replaces as "<name>.bak".
enum class SaveBackup { None, KeepOriginal };

struct SaveResult {
    SaveError error = SaveError::None;
    // The real cause, when one is known: the file name and the system's
    // reason, a full disk, what now stands at the name, or what is wrong
    // with the recovery folder.
    std::string cause;
    bool ok() const { return error == SaveError::None; }
    // The text the user is shown for a failure, the cause on its second
    // line; empty on success.
    std::string text() const;
};

// Where a character lives and what was on disk there when it was last read
// or written. It reads a document from the file and writes one to it through
// CharacterCodec, and tells whether someone else has written the file since.
// The document knows nothing of it: undoing an edit, for one, leaves it be.
class CharacterFile {
public:
    // Only a file readSaveFile admits is loaded. On CannotOpen the document
    // and this binding are left as they were and `refusal`, when given, says
    // why.
    LoadResult load(const std::string& fileName, CharacterDocument& document, SaveFileRefusal* refusal = nullptr);
    // Loads the recovery copy kept for fileName by a save that was cut off
    // while rewriting it in place, when the copy is offered (see
    // fileio::findRecoveryCopy); fileName() becomes fileName, so a save puts
    // the recovered bytes back, and diskState() is the file as it is now, so
    // a later write by someone else is not overwritten without a question.
    LoadResult loadRecoveryCopy(const std::string& fileName, CharacterDocument& document);
    // Takes a character kept aside elsewhere (edits a crash left unsaved) as
    // the one of fileName (empty for one never saved), whose file is `disk`
    // now (nullptr: none is there). A save writes it there, asking first if
    // someone else writes the file meanwhile.
    void adoptKeptAside(CharacterDocument& document, CharacterDocument kept, std::string fileName,
                        const fileio::DiskFingerprint* disk);
    // On failure this binding is unchanged. With KeepOriginal an existing
    // file is first copied to "<fileName>.bak" unless that exists already;
    // if the copy cannot be made nothing is saved. Bytes above
    // CharacterCodec::MaxFileSize are never written.
    SaveResult save(const CharacterDocument& document, const std::string& fileName,
                    SaveBackup backup = SaveBackup::None);

    // Empty until a load or save.
    const std::string& fileName() const { return m_fileName; }
    // What was on disk at fileName() when it was last read (load) or
    // written (save), or the cut-off file a recovery copy was loaded over;
    // null before any of them.
    const fileio::DiskFingerprint* diskState() const { return m_diskState.get(); }
    // Whether fileName() still holds what diskState() saw: ask before a save
    // (the game may have written the file since) or when the window comes
    // back into focus. Changed means other bytes, Missing no file; equal
    // bytes with a new time or inode are Unchanged. Without a diskState()
    // there is nothing to compare, and the answer is Unchanged.
    fileio::DiskChange changedOnDisk() const;

private:
    // Takes what a load read; the copies that can fail are made before.
    void adopt(CharacterDocument& document, CharacterDocument loaded, std::string fileName,
               std::shared_ptr<const fileio::DiskFingerprint> disk) noexcept;

    std::string m_fileName;
    // Shared between copies, as it never changes once taken.
    std::shared_ptr<const fileio::DiskFingerprint> m_diskState;
};

} // namespace quillet
