#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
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

// The player's vault while the program runs: its pages, its history, and
// its file, which is written after every change so that an item put in the
// vault is on disk before anything else can happen to it. A vault file that
// cannot be read is never written: the session is read-only and says why.
//
// An item taken out of the vault into a character is only marked taken:
// it stays in the vault file until that character is saved holding it
// (settleTaken), and is simply back when the character is closed unsaved or
// the paste is undone (release). So at every moment each item is in at
// least one file.
class VaultSession : public QObject {
    Q_OBJECT

public:
    // `sizes` must outlive the session.
    VaultSession(const ItemSizeTables& sizes, QString fileName, QObject* parent = nullptr);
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

    // Taken items: `holder` names whoever holds it now (a character's
    // session), `holderName` is what the window shows ("taken by <name>").
    void markTaken(std::uint64_t id, const QObject* holder, const QString& holderName);
    QString takenBy(std::uint64_t id) const;
    bool isTaken(std::uint64_t id) const { return m_taken.contains(id); }
    // Every item `holder` had taken is back in the vault.
    void release(const QObject* holder);
    void releaseItem(std::uint64_t id);
    // `holder` holds only `held` now: each item it had taken that it no
    // longer holds (the paste undone, the item removed) is back.
    void keepOnlyHeld(const QObject* holder, const std::vector<ItemRecord>& held);
    // `holder` was saved holding `saved`: each item it had taken whose
    // record it holds leaves the vault (one per record held), the others
    // are back. False when the vault could not be written (they stay).
    bool settleTaken(const QObject* holder, const std::vector<ItemRecord>& saved);

    // Applies pages from the history and writes them; used by its steps.
    bool apply(const std::vector<VaultPage>& pages);

signals:
    // The pages changed, or which items are taken.
    void changed();
    // A text for the status line.
    void message(const QString& text);

private:
    struct Taken {
        const QObject* holder = nullptr;
        QString holderName;
    };

    // Writes the changed vault's file, and only then takes it as the vault.
    bool keep(Vault next);
    // Whether someone else wrote the file since it was read or written here.
    bool changedOnDisk() const;
    // Writes `pages` as the vault file; false with lastError set. A file
    // another program wrote meanwhile is read again instead, never written
    // over: what it holds would be lost.
    bool write(const std::vector<VaultPage>& pages);
    // Makes the change in a copy, writes it, and only then keeps it as a step.
    template <typename Change>
    bool change(const QString& what, Change&& edit);
    bool refuse(const QString& why);

    const ItemSizeTables& m_sizes;
    QString m_fileName;
    Vault m_vault;
    QUndoStack m_history;
    QString m_readOnlyReason;
    QString m_lastError;
    QHash<std::uint64_t, Taken> m_taken;
    bool m_backedUp = false;
    // The file as last read or written; none when there was none.
    std::unique_ptr<fileio::DiskFingerprint> m_disk;
};

} // namespace quillet::ui
