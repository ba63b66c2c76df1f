#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QFlags>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUndoStack>

#include "CharacterCodec.h"
#include "CharacterDocument.h"
#include "CharacterFile.h"
#include "ItemCells.h"
#include "VarkanItem.h"

// Where the enum lives, so that SheetPart | ItemsPart is the flags type
// wherever a view or the session combines parts.
namespace quillet {
Q_DECLARE_FLAGS(CharacterParts, CharacterPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(CharacterParts)
} // namespace quillet

namespace quillet::ui {

inline constexpr CharacterParts EveryPart = SheetPart | SkillsPart | ActsPart | ItemsPart;

class HistoryStep;

// One open character: its document and its history. Every edit of the
// character goes through here, so this is the one place that sees each
// committed change; the character window and its item editor (through its
// ItemEditModel) are views that fill from it, call it, and listen.
class CharacterSession : public QObject {
    Q_OBJECT

public:
    // Until a file is loaded: the empty character named NewCharacterName,
    // unmodified.
    explicit CharacterSession(QObject* parent = nullptr);
    static constexpr const char* NewCharacterName = "NewHero";

    // On failure the session is unchanged, and `refusal` says why.
    LoadResult load(const std::string& fileName, SaveFileRefusal* refusal = nullptr);
    LoadResult loadRecoveryCopy(const std::string& fileName);
    // Takes `bytes`, edits a crash left unsaved, as the character of
    // fileName (empty: one never saved), modified against `onDisk`, the
    // file's bytes now (empty when there is none), whose fingerprint is
    // `disk`. Nothing is written until the player saves.
    void loadKeptAside(const std::string& fileName, std::span<const std::uint8_t> bytes,
                       std::vector<std::uint8_t> onDisk, const fileio::DiskFingerprint* disk);
    // Views first apply what is still being typed (commitRequested), then
    // the file is written, keeping the original once as "<name>.bak".
    SaveResult save(const std::string& fileName);

    const CharacterDocument& document() const { return m_document; }
    // Modified: the bytes a save would write now differ from the bytes last
    // read or written (for a new character, from the new one). An edit
    // changed back is no modification.
    bool isModified() const { return bytes() != m_savedBytes; }
    // The bytes a save would write now, and the bytes last read or written.
    const std::vector<std::uint8_t>& currentBytes() const { return bytes(); }
    const std::vector<std::uint8_t>& savedBytes() const { return m_savedBytes; }
    // The records of the character's items now, and as its file holds them.
    std::vector<ItemRecord> itemRecords() const;
    std::vector<ItemRecord> savedItemRecords() const;
    // The character as last read or written, to show what a save changes.
    CharacterDocument lastSaved() const { return CharacterCodec::decode(m_savedBytes); }
    const std::string& fileName() const { return m_file.fileName(); }
    // Where the character lives and what was on disk there when last read
    // or written.
    const CharacterFile& file() const { return m_file; }

    // The one way a change reaches the document. Views are told (changed)
    // only when a byte of the file would differ, of the parts whose bytes
    // differ, and only then does the change become a step of the history,
    // named by what ("Level"); the result says whether a byte differs.
    // Keystrokes applied as they are typed (typing) make one step for the
    // box, not one each.
    bool edit(const QString& what, const std::function<void(CharacterDocument&)>& change, bool typing = false);

    // Every committed edit, up to HistoryLimit steps and as many of the
    // newest as fit in the byte budget (the newest always stays). Undo and
    // redo first apply a value still being typed, then put back the whole
    // character; where it lives (the file) is not part of it.
    static constexpr int HistoryLimit = 1000;
    static constexpr std::size_t HistoryByteBudget = std::size_t{64} * 1024 * 1024;
    QUndoStack* history() { return &m_history; }
    // The memory the steps hold; a smaller budget applies from the next edit.
    std::size_t historyBytes() const { return m_historyBytes; }
    void setHistoryByteBudget(std::size_t bytes) { m_historyBudget = bytes; }
    void undo();
    void redo();

    // Tells every view to apply a value still being typed, as leaving its
    // box would; a save, and anything else that reads the whole character,
    // asks first.
    void commitPendingEdits() { emit commitRequested(); }
    // The character's window is closing: every other view closes first.
    void closeViews() { emit closing(); }

signals:
    // Only the parts whose bytes changed: each view refills only what it shows.
    void changed(quillet::CharacterParts parts);
    // isModified() became true or false: after an edit, an undo or redo, a
    // load or a save. An item placed or removed is told on the next turn of
    // the event loop, once for a burst, as it makes the bytes to compare.
    void modifiedChanged(bool modified);
    // Where the character lives changed: a load, a save to another file.
    void fileNameChanged(const QString& fileName);
    void commitRequested();
    // The item list may have changed under a model of it (a load, an undo,
    // an edit of the items): told before `changed`, so the cells follow the
    // list again before any view refills.
    void itemsReplaced();
    // Written to its file, which now holds savedBytes(): whatever must follow
    // a save (the vault settling what the character took or gave) listens
    // here, whichever way the save came about.
    void saved(const QString& fileName);
    // A save wrote the character's header, whether or not the rest followed:
    // the file names the character as the document does.
    void nameWritten();
    // The character's window is closing: every view of it goes too.
    void closing();

private:
    friend class HistoryStep;
    friend class ItemEditModel;
    // The one door for the item editor's model: the document, to give its
    // items their sizes when it builds its cells...
    CharacterDocument& itemDocument() { return m_document; }
    // ...and an item placed, moved or taken out by it, already checked:
    // one step of the history, told as a change of the items (placing,
    // moving or removing an item always changes bytes, so none are compared).
    void changeItems(const QString& what, const std::function<void(CharacterDocument&)>& change);
    // Puts the character back as the bytes hold it, refills every view, and
    // returns the bytes it replaced.
    std::vector<std::uint8_t> exchangeContents(std::vector<std::uint8_t> bytes);
    // The edit has happened; before is the character as it was.
    void record(const QString& what, std::vector<std::uint8_t> before, bool typing = false);
    void keepWithinBudget();
    // The bytes now are the ones on disk.
    void markSaved();
    // Tells of a change of isModified() or of fileName(), if there was one.
    void updateModified();
    void checkModified();
    void updateFileName(const std::string& before);
    const std::vector<std::uint8_t>& bytes() const;
    // The bytes as they are, for a step to keep; they are made again when
    // next asked for.
    std::vector<std::uint8_t> takeBytes();

    CharacterDocument m_document;
    CharacterFile m_file;
    // The newest step while it holds the bytes before it whole (their after
    // side is the session's bytes); steps clear it as they go.
    HistoryStep* m_wholeStep = nullptr;
    bool m_restacking = false;
    // Kept by the steps as they are made, change and go, as the stack
    // deletes steps by itself (past its count limit, on a new edit after
    // an undo, on a merge).
    std::size_t m_historyBytes = 0;
    std::size_t m_historyBudget = HistoryByteBudget;
    QUndoStack m_history;
    // The document's bytes as of the last change, made again only when asked
    // for after an item was placed or removed (which always changes them):
    // moving items about stays as quick as the list itself.
    mutable std::vector<std::uint8_t> m_bytes = CharacterCodec::encode(CharacterDocument());
    mutable bool m_bytesKnown = true;
    std::vector<std::uint8_t> m_savedBytes = m_bytes;
    // isModified() as last told.
    bool m_modified = false;
    QTimer m_modifiedCheck;
};

} // namespace quillet::ui
