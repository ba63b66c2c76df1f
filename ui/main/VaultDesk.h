#pragma once

#include <cstdint>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "items/VaultForm.h"

class QMdiArea;
class QUndoGroup;

namespace quillet::ui {

class CharacterSession;
class VaultSession;

// The vault as the workspace's second kind of document: its session, read
// at first use, its one window, and the characters it follows, so that an
// item a character took from the vault, or gave it, is in exactly one file
// once that character is saved or closed.
class VaultDesk : public QObject {
    Q_OBJECT

public:
    // `editor` names this editor in the vault's marks.
    VaultDesk(QMdiArea* area, QUndoGroup* history, std::uint64_t editor, QObject* parent = nullptr);
    ~VaultDesk() override;

    // The vault, read from its file the first time.
    VaultSession* session();
    // The open vault window, or nullptr.
    VaultForm* window() const { return m_window; }
    // File > Vault: the one window, to the front.
    VaultForm* show();
    // Adds the item of an item file at the first free place, saying where
    // in the status line; a file that is not one is said in a message.
    bool addItemFile(const QString& fileName);

    // A character now open: the vault follows its saves and its closing.
    void follow(CharacterSession* character);
    // At start, once crashed editors' autosaves have been offered: the marks
    // those editors left are settled by reading the characters' files,
    // except where an autosave of the file is still to be decided or the
    // file is open here (its save or close settles them).
    void settleLeftMarks();
    // How many items the character gave the vault go back to its file when
    // it is closed unsaved.
    int givenBackOnDiscard(const CharacterSession* character) const;

signals:
    void message(const QString& text);
    // A right click or the menu key on a cell of the vault's window.
    void cellMenuRequested(const QPoint& at);

private:
    QMdiArea* m_area;
    QUndoGroup* m_history;
    std::uint64_t m_editor;
    VaultSession* m_session = nullptr;
    QList<QPointer<CharacterSession>> m_characters;
    QPointer<VaultForm> m_window;
};

} // namespace quillet::ui
