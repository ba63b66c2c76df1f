#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include "BaseTypes.h"
#include "Vault.h"

namespace quillet::fileio {
struct DiskFingerprint;
}

namespace quillet::ui {

class CharacterSession;

// $XDG_DATA_HOME/quillet/vault.json (on Windows under %LOCALAPPDATA%).
QString vaultFilePath();

// The player's vault while the program runs: its pages, its history, and
// its file, which is written after every change so that an item put in the
// vault is on disk before anything else can happen to it. A vault file that
// cannot be read is never written: the session is read-only and says why.
//
// Each change is read-modify-write under a lock beside the file, so two
// editors sharing one vault merge their changes and never write over each
// other's.
//
// Items moving between the vault and a character carry a mark in the file
// until that character is saved or closed (VaultMarks.h): one taken into a
// character stays in the vault until the character is saved holding it;
// one given by a character is in the vault at once, and leaves it again if
// the character is closed unsaved (its file still holds it) or the move is
// undone and saved. So at every moment each item is in at least one file,
// and once every character is saved or discarded, in exactly one. The
// vault follows the characters' own signals for this: nothing needs to tell
// it that a character was saved or closed.
class VaultSession : public QObject {
    Q_OBJECT

public:
    // `sizes` must outlive the session. `editor` names this editor in the
    // marks (its claim on the autosave store; 0 when it has none).
    VaultSession(const ItemSizeTables& sizes, QString fileName, std::uint64_t editor = 0, QObject* parent = nullptr);
    ~VaultSession() override;

    // Reads the file. None yet: one empty page, nothing written until a
    // change. False when it cannot be used (read-only, readOnlyReason says
    // why).
    bool load();

    const QString& fileName() const { return m_fileName; }
    const Vault& vault() const { return m_vault; }
    bool isReadOnly() const { return !m_readOnlyReason.isEmpty(); }
    const QString& readOnlyReason() const { return m_readOnlyReason; }
    QUndoStack* history() { return &m_history; }
    // Why the last change was refused or could not be written.
    const QString& lastError() const { return m_lastError; }

    // Items are kept without their place in a character (withoutPlace).
    // Each change is one step of the history and is written at once; it is
    // refused (false, nothing changed, lastError set) when the vault is
    // read-only, the item does not fit, or the file could not be written.
    bool put(const VaultPlace& place, const ItemRecord& record, const QString& what);
    // At the first free place of any page; where it went in `where`.
    bool putAnywhere(const ItemRecord& record, const QString& what, VaultPlace* where = nullptr);
    bool remove(std::uint64_t id, const QString& what);

    // What a batch of item files did: how many moved, and a line for each
    // that did not ("name: reason").
    struct Batch {
        int done = 0;
        QStringList refused;
    };
    // The items of these item files, each at the first free place, as one
    // step written once; files holding no item and items no page has room
    // for are listed, and nothing is written when none was added.
    Batch importItemFiles(const QStringList& files);
    // Each item of the page as an item file in `folder`, named after the
    // page, its place and its type; a name already taken is left alone.
    Batch exportPage(std::size_t page, const QString& folder) const;
    bool move(std::uint64_t id, const VaultPlace& to);
    // One cell across (dColumn) or down (dRow) on its page, as Ctrl with an
    // arrow asks: refused at the page's edge and over another item.
    bool moveBy(std::uint64_t id, int dColumn, int dRow);
    bool addPage(const QString& name);
    bool renamePage(std::size_t page, const QString& name);
    bool removePage(std::size_t page);

    // A character the vault follows from now on: its saves and its closing
    // settle the marks it holds, and its edits show whether it still holds
    // what it took.
    void follow(CharacterSession* character);

    // The item goes into `taker`: marked in the file first, so a second
    // editor cannot take it too. False (lastError says why) when another
    // character or editor holds it, or the file could not be written.
    bool take(std::uint64_t id, CharacterSession& taker);
    // The item did not reach `taker` after all (a paste refused).
    void untake(std::uint64_t id, CharacterSession& taker);
    // An item of `giver` put at `place` (or the first free place when none),
    // marked as given; `stillHeld` when the character has not let it go yet.
    // An item the giver had taken from the vault goes back to where it was
    // taken from instead of being copied. Where it went in `where`.
    bool give(const std::optional<VaultPlace>& place, const ItemRecord& record, CharacterSession& giver,
              bool stillHeld, const QString& what, VaultPlace* where = nullptr);
    // A copy of an item like `record` went into `character` besides what it
    // took or gave: its marks count that copy as its own, so a save holding
    // the copy does not take the marked item out of the vault.
    void copiedInto(const ItemRecord& record, CharacterSession& character);
    // How many items `character` gave that go back to its file when it is
    // closed unsaved.
    int givenBackOnDiscard(const CharacterSession* character) const;

    // The clipboard holds the item after a Cut: nobody may take it meanwhile.
    void holdForClipboard(std::uint64_t id);
    void releaseFromClipboard(std::uint64_t id);

    // Whether the item may not be taken, removed or cut now, and who holds
    // it ("hero.vks", "hero.vks in another editor", "the clipboard").
    bool isTaken(std::uint64_t id) const { return !takenBy(id).isEmpty(); }
    QString takenBy(std::uint64_t id) const;
    // What the vault's window says of the item: "Taken by hero.vks",
    // "Given by hero.vks", or nothing.
    QString markText(std::uint64_t id) const;
    // Why it cannot be taken (by `taker`, when one is named) or removed, as
    // a sentence; empty when it can. Its giver may take it back.
    QString refusalFor(std::uint64_t id, const CharacterSession* taker = nullptr) const;

    // Settles the marks of editors no longer running, each by reading the
    // character's file, except those on files `pending` names (a crash's
    // autosave of it still to be recovered or discarded).
    void settleDeadMarks(const std::function<bool(const std::string& file)>& pending);

    // Applies pages from the history and writes them; used by its steps.
    bool apply(const std::vector<VaultPage>& pages);

signals:
    // The pages changed, or which items are taken.
    void changed();
    // A text for the status line.
    void message(const QString& text);

private:
    struct Holder {
        CharacterSession* session = nullptr;
        std::uint64_t serial = 0;
    };

    // Writes the changed vault's file, and only then takes it as the vault.
    bool keep(Vault next);
    // Whether someone else wrote the file since it was read or written here.
    bool changedOnDisk() const;
    // Reads what another editor wrote meanwhile, keeping the ids of the
    // items that are still where they were.
    bool catchUp();
    bool write(const std::vector<VaultPage>& pages);
    // Makes the change in a copy under the lock, after reading what another
    // editor wrote meanwhile, writes it, and only then keeps it; a step of
    // the history when `what` is not empty.
    template <typename Change>
    bool change(const QString& what, Change&& edit);
    bool refuse(const QString& why);
    std::uint64_t serialOf(const CharacterSession* character) const;
    CharacterSession* holderOf(const VaultMark& mark) const;
    bool isOwnMark(const VaultMark& mark) const { return mark.editor == m_editor && holderOf(mark) != nullptr; }
    VaultMark markFor(VaultMark::Kind kind, const CharacterSession& character, std::uint32_t base,
                      std::uint32_t fileBase) const;
    void forgetUnmarked();
    // Whether the mark's character is gone without settling it: this
    // editor's, of a character no longer open; another's, of an editor no
    // longer running (`running` remembers each editor asked about).
    bool isLeftBehind(const VaultMark& mark, std::map<std::uint64_t, bool>& running) const;
    bool isGiven(std::uint64_t id) const;
    // Which marked items `character` holds now, as far as its edits show,
    // and which its file holds.
    void followEdits(const CharacterSession* character);
    // The marks of `character`, and of dead editors on `file`, settled
    // against the records its file holds now.
    void settle(const CharacterSession* character, const std::string& file, const std::vector<ItemRecord>& onDisk,
                MarkBase base);

    const ItemSizeTables& m_sizes;
    QString m_fileName;
    std::uint64_t m_editor = 0;
    Vault m_vault;
    QUndoStack m_history;
    QString m_readOnlyReason;
    QString m_lastError;
    QList<Holder> m_holders;
    std::uint64_t m_lastSerial = 0;
    // Marked items whose character holds them now (taken), or holds them
    // again (given, the move undone).
    QSet<std::uint64_t> m_heldNow;
    // Marked items its character's file holds now (given, not yet saved
    // without them): not the vault's to hand out either.
    QSet<std::uint64_t> m_inFile;
    QSet<std::uint64_t> m_onClipboard;
    bool m_backedUp = false;
    // The file as last read or written; none when there was none.
    std::unique_ptr<fileio::DiskFingerprint> m_disk;
};

} // namespace quillet::ui
