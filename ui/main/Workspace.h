#pragma once

#include <vector>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "find/FindWorkspace.h"
#include "items/ItemClipboard.h"
#include "kit/Dialogs.h"

class QMdiArea;
class QMdiSubWindow;
class QUndoGroup;
class QWidget;

namespace quillet::ui {

class CharacterSession;
class SnapshotKeeper;
class TItemEditForm;
class TMDIChild;
class VaultDesk;
class VaultForm;
class VaultSession;
struct KeptAside;

// Every open character: its session, its window and its item editor, known
// by the session, and the flows that open, save and close them. The main
// window only delegates; a second kind of document joins here. Find Items
// sees it as its FindWorkspace.
class Workspace : public FindWorkspace {
    Q_OBJECT

public:
    // Windows go into `area`; `window` is the frame whose dialogs these are
    // and whose commands keep their keys from the children's own menus.
    Workspace(QMdiArea* area, QWidget* window);

    // Opens the file in a new character window. Edits of it a crash left
    // unsaved, and the copy a cut-off save kept, are offered first in the
    // Recover window, and a character recovered there opens instead.
    // nullptr when it could not be opened (the user was told). An item file
    // goes to the vault instead (nullptr too).
    TMDIChild* open(const QString& fileName);
    // A file named from outside (the command line, a file manager, a second
    // start): its window to the front when it is open already, else opened.
    TMDIChild* openOrShow(const QString& fileName);
    // The first window of that file, if one is open.
    TMDIChild* windowOf(const QString& fileName) const;
    // Everything kept aside by editors no longer running, offered in the
    // Recover window: once at start, after the files named have opened.
    void offerKeptAside();
    // File > Open: the file the user picks, if any.
    void openChosen();
    // A new character in a window of its own.
    TMDIChild* openNew();

    // Every save of a character goes through here, whichever command or
    // question asked for it: to `fileName`, or its own file when empty. It
    // asks before replacing what the game wrote since, writes the file with
    // every view's typing applied, says why it could not, and puts "Saved"
    // in the status line. What else must follow a save (the vault, the
    // autosaves) listens to the session's saved signal. True when written.
    bool write(CharacterSession* session, const QString& fileName);
    // File > Save: to the character's own file, or Save As for one never
    // saved. True when the file was written.
    bool save(CharacterSession* session);
    // Save As: the dialog, the save, the caption and the status line.
    bool saveAs(CharacterSession* session);
    // Every modified character is asked about before anything closes; a
    // Cancel, or a save that fails, keeps them all (false).
    bool confirmCloseAll();

    // Every open character's session, in opening order.
    const QList<CharacterSession*>& sessions() const override { return m_order; }
    // The background snapshots of every open character's unsaved edits.
    SnapshotKeeper& snapshots() const { return *m_snapshots; }
    // The desktop session is ending: where it lets us ask, every modified
    // character is asked about as on closing (false: a Cancel, the end to be
    // called off); where it does not, each one's snapshot is written at once.
    bool keepForSessionEnd(bool mayAsk);

    // The character of the active window, character window or item editor.
    CharacterSession* activeSession() const;
    TItemEditForm* activeItemEditor() const;
    TMDIChild* characterWindow(const CharacterSession* session) const;
    // The open item editor of a character, or nullptr.
    TItemEditForm* itemEditor(const CharacterSession* session) const;
    // A character's item editor: the open one to the front, or a new one.
    void openItemEditor(CharacterSession* session, bool ignoreItemSizes) override;

    // What Save would change, how the character differs from another save
    // file, and what the game would not accept, each in a window of its own.
    void review(CharacterSession* session);
    void compareChosen(CharacterSession* session);
    void check(CharacterSession* session);

    // The vault and its one window.
    VaultDesk* vault() const { return m_vault; }

    // What Find Items asks: the vault, and a found item shown.
    VaultSession* vaultSession() override;
    CharacterSession* openCharacter(const QString& fileName) override;
    void focusItemSelection(const CharacterSession* session) override;
    ItemEditModel* itemModel(const CharacterSession* session) const override;
    void showVaultPlace(const VaultPlace& place) override;
    VaultForm* activeVault() const;
    // The clipboard's commands on the active item editor or vault window.
    void cut();
    void copy();
    void paste();

    // Undo and redo the active character's last step.
    void undo();
    void redo();
    // The histories of all characters, the active one's active.
    QUndoGroup* history() const { return m_history; }
    void followActiveWindow();
    ItemClipboard& clipboard() { return m_clipboard; }
    const ItemClipboard& clipboard() const { return m_clipboard; }

signals:
    // A text for the status line.
    void message(const QString& text);
    // Find Items, to the front, looking for this type text.
    void findItemsRequested(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Open {
        TMDIChild* window = nullptr;
        QPointer<TItemEditForm> editor;
        // Asked once per close: the frame asks before its children close.
        bool closeConfirmed = false;
    };

    TMDIChild* show(CharacterSession* session, const QString& captionName);
    // Whether the window may close without losing an edit: a modified
    // character asks to be saved (Save, Discard, Cancel).
    bool confirmClose(CharacterSession* session);
    void forget(CharacterSession* session);
    // "Saved <path>", and how many problems the saved character has.
    void showSaved(const TMDIChild* window);
    // The number after the caption of a character's window: the lowest no
    // other window on the same file (or of a new character) has.
    int freeCaptionNumber(const TMDIChild* character) const;
    // Takes the frame's keys off a child's own window menu.
    void yieldMenuKeys(QMdiSubWindow* child) const;
    void addWindow(QMdiSubWindow* child);
    // Shows the Recover window and does what the player chose; the windows
    // of the characters recovered, in the order offered.
    // `fileName` captions them when one file is being opened.
    QList<TMDIChild*> offer(const std::vector<KeptAside>& offers, const QString& fileName = QString());
    TMDIChild* recover(const KeptAside& kept, const QString& fileName);

    QMdiArea* m_area;
    QWidget* m_window;
    QUndoGroup* m_history;
    SnapshotKeeper* m_snapshots;
    VaultDesk* m_vault;
    QHash<const CharacterSession*, Open> m_open;
    // Which window last wrote each file (by its canonical name): a file
    // changed since another window of it read it was saved from there, not
    // by the game, when that window's copy is what the disk holds.
    QHash<QString, QPointer<CharacterSession>> m_lastSaver;
    // Opening order, in which they are asked about on close.
    QList<CharacterSession*> m_order;
    ItemClipboard m_clipboard;
    // What the player answered Later while this editor runs.
    QSet<QString> m_later;
    FileDialog OpenDialog;
    FileDialog SaveDialog1;
    FileDialog CompareDialog;
};

} // namespace quillet::ui
